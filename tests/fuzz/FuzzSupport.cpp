#include "FuzzSupport.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

const std::string& ScratchFolder() {
    static const std::string Folder = [] {
        struct stat Status {};
        std::string Template = (stat("/dev/shm", &Status) == 0 && S_ISDIR(Status.st_mode))
                                   ? "/dev/shm/mgx-fuzz-XXXXXX"
                                   : "/tmp/mgx-fuzz-XXXXXX";
        if (!mkdtemp(Template.data()))
            std::abort();
        return Template;
    }();
    return Folder;
}

void WriteFile(const std::string& Path, std::string_view Bytes) {
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(Fd >= 0);
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Count = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        FUZZ_CHECK(Count > 0);
        Done += static_cast<std::size_t>(Count);
    }
    FUZZ_CHECK(::close(Fd) == 0);
}

bool ReadFile(const std::string& Path, std::string& Bytes) {
    Bytes.clear();
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    char Block[65536];
    for (;;) {
        const ssize_t Count = ::read(Fd, Block, sizeof Block);
        FUZZ_CHECK(Count >= 0);
        if (Count == 0)
            break;
        Bytes.append(Block, static_cast<std::size_t>(Count));
    }
    ::close(Fd);
    return true;
}

void EmptyScratchFolder() {
    DIR* Dir = ::opendir(ScratchFolder().c_str());
    FUZZ_CHECK(Dir != nullptr);
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        if (Name == "." || Name == "..")
            continue;
        const std::string Path = ScratchFolder() + "/" + Name;
        if (::unlink(Path.c_str()) != 0)
            FUZZ_CHECK(::rmdir(Path.c_str()) == 0);
    }
    ::closedir(Dir);
}

int OpenDescriptorCount() {
    DIR* Dir = ::opendir("/proc/self/fd");
    FUZZ_CHECK(Dir != nullptr);
    int Count = 0;
    while (const dirent* Entry = ::readdir(Dir))
        Count += Entry->d_name[0] != '.';
    ::closedir(Dir);
    return Count - 1;
}

TRateModel FallbackRates() {
    TRateModel Model;
    for (std::size_t I = 0; I < RateCount; ++I) {
        Model.Betrag[I] = 0;
        Model.Bezeichnung[I] = "Lesefehler!";
    }
    return Model;
}

TRateModel RatesFromBytes(std::string_view Bytes) {
    TRateModel Model;
    for (std::size_t I = 0; I < RateCount; ++I) {
        const auto* Entry = reinterpret_cast<const unsigned char*>(Bytes.data() + I * 44);
        Model.Betrag[I] = static_cast<std::uint16_t>(Entry[0] + 256 * Entry[1]);
        Model.Bezeichnung[I] =
            std::string(reinterpret_cast<const char*>(Entry + 3), std::min<unsigned>(Entry[2], 41));
    }
    return Model;
}

std::string AmountText(unsigned Betrag) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "%u,%02u", Betrag / 100, Betrag % 100);
    return Text;
}

} // namespace fuzz

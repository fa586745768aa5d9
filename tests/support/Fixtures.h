// Small helpers shared by the test rooms: member records and rate tables built
// from bytes, a temporary folder that cleans up after itself, and files read
// back as bytes. Header only, so every test program can use it without a
// library of its own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mgxtest {

// One short text field: length byte, then Capacity storage bytes. Storage
// beyond the text is filled with Junk, so a reader that shows more than the
// length byte allows is caught.
inline std::string ShortString(std::string_view Text, std::size_t Capacity, char Junk = '#',
                               int LengthByte = -1) {
    std::string Field(Capacity + 1, Junk);
    Field[0] = static_cast<char>(LengthByte >= 0 ? LengthByte : static_cast<int>(Text.size()));
    Field.replace(1, std::min(Text.size(), Capacity), Text.substr(0, Capacity));
    return Field;
}

struct TMember {
    std::string Nachname, Vorname, Free1, Free2, Free3, Free4, Free5;
    std::uint8_t Bezahlt = 0;
    std::uint8_t Beitragssatz = 0;
};

// 173 bytes: the older layout.
inline std::string MglRecord(const TMember& M) {
    std::string R = ShortString(M.Nachname, 20) + ShortString(M.Vorname, 20) +
                    ShortString(M.Free1, 25) + ShortString(M.Free2, 25) + ShortString(M.Free3, 25) +
                    ShortString(M.Free4, 25) + ShortString(M.Free5, 25);
    R += static_cast<char>(M.Bezahlt);
    if (R.size() != 173)
        throw std::logic_error("MGL record is not 173 bytes");
    return R;
}

// 174 bytes: the older layout plus the Beitragssatz byte.
inline std::string MgbRecord(const TMember& M) {
    return MglRecord(M) + static_cast<char>(M.Beitragssatz);
}

struct TRate {
    std::uint16_t Betrag = 0;
    std::string Bezeichnung;
};

// 924 bytes: 21 entries of Betrag (little-endian) and a 41-character label.
// Places not given hold Betrag 0 and an empty label with junk storage.
inline std::string RateTableBytes(const std::vector<TRate>& Rates) {
    std::string Bytes;
    for (std::size_t I = 0; I < 21; ++I) {
        const TRate Rate = I < Rates.size() ? Rates[I] : TRate{};
        Bytes += static_cast<char>(Rate.Betrag & 0xFF);
        Bytes += static_cast<char>(Rate.Betrag >> 8);
        Bytes += ShortString(Rate.Bezeichnung, 41, '~');
    }
    return Bytes;
}

inline void WriteBytes(const std::string& Path, std::string_view Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        throw std::runtime_error("cannot write fixture " + Path);
}

inline std::string ReadBytes(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TTempDir {
public:
    TTempDir() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "mgx-test-XXXXXX").string();
        if (!mkdtemp(Pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = Pattern;
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    ~TTempDir() {
        std::error_code Ignored;
        // A test may have taken the rights away; give them back so the
        // removal can go through.
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, Ignored);
        std::filesystem::remove_all(FPath, Ignored);
    }

    const std::string& Path() const { return FPath; }
    // Lets a process without root rights work in the folder.
    void OpenToEveryone() const {
        std::filesystem::permissions(FPath, std::filesystem::perms::all);
    }
    std::string operator/(std::string_view Name) const { return FPath + "/" + std::string(Name); }

    // The names in the folder, so a test can tell that nothing was created.
    std::set<std::string> Names() const {
        std::set<std::string> Result;
        for (const auto& Entry : std::filesystem::directory_iterator(FPath))
            Result.insert(Entry.path().filename().string());
        return Result;
    }

private:
    std::string FPath;
};

// Changes the working folder for the lifetime of the object.
class TWorkingDir {
public:
    explicit TWorkingDir(const std::string& Path) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(Path);
    }
    TWorkingDir(const TWorkingDir&) = delete;
    TWorkingDir& operator=(const TWorkingDir&) = delete;
    ~TWorkingDir() {
        std::error_code Ignored;
        std::filesystem::current_path(FOld, Ignored);
    }

private:
    std::filesystem::path FOld;
};

// How many file descriptors the process holds right now.
inline std::size_t OpenDescriptorCount() {
    std::size_t Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count;
}

// Root reads and writes whatever the permission bits say, so a test about a
// write-protected or unreadable file gives up root first (call it in a child
// process, e.g. inside EXPECT_EXIT). False when that is not possible.
inline bool DropRoot() {
    if (geteuid() != 0)
        return true;
    const gid_t Nobody = 65534;
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0 &&
           geteuid() != 0;
}

// Whether a child process of this one can give up root (a container may
// forbid it); tests that need DropRoot skip when it cannot.
inline bool CanDropRoot() {
    if (geteuid() != 0)
        return true;
    const pid_t Child = fork();
    if (Child == 0)
        _exit(DropRoot() ? 0 : 1);
    int Status = 0;
    return Child > 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) &&
           WEXITSTATUS(Status) == 0;
}

// Windows line end.
inline constexpr std::string_view CRLF = "\r\n";

} // namespace mgxtest

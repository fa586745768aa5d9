#include "FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fsys {

namespace {

TFileInfo InfoOf(const struct stat& Status) {
    TFileInfo Info;
    Info.Kind = S_ISREG(Status.st_mode)    ? TFileKind::Regular
                : S_ISDIR(Status.st_mode)  ? TFileKind::Directory
                : S_ISFIFO(Status.st_mode) ? TFileKind::Pipe
                                           : TFileKind::Other;
    Info.Size = Info.Kind == TFileKind::Regular ? static_cast<std::uint64_t>(Status.st_size) : 0;
    Info.Identity = {static_cast<std::uint64_t>(Status.st_dev),
                     static_cast<std::uint64_t>(Status.st_ino)};
    return Info;
}

} // namespace

THandle Open(const std::string& Path, TOpenMode Mode) {
    // O_NONBLOCK keeps a FIFO from stalling the open of a member file.
    int Flags = O_CLOEXEC;
    switch (Mode) {
    case TOpenMode::omRead:
        Flags |= O_RDONLY | O_NONBLOCK;
        break;
    case TOpenMode::omWrite:
        Flags |= O_WRONLY | O_CREAT;
        break;
    case TOpenMode::omWriteCreateNew:
        Flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    case TOpenMode::omWriteExisting:
        Flags |= O_WRONLY;
        break;
    }
    return ::open(Path.c_str(), Flags, 0666);
}

int FileStatus(THandle File, TFileInfo* Info) {
    struct stat Status {};
    if (::fstat(static_cast<int>(File), &Status) != 0)
        return -1;
    *Info = InfoOf(Status);
    return 0;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return -1;
    *Info = InfoOf(Status);
    return 0;
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    return ::read(static_cast<int>(File), Buffer, Count);
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    return ::write(static_cast<int>(File), Buffer, Count);
}

int Truncate(THandle File, std::uint64_t Length) {
    return ::ftruncate(static_cast<int>(File), static_cast<off_t>(Length));
}

THandle DuplicateStandardOutput() {
    return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

int Close(THandle File) {
    return ::close(static_cast<int>(File));
}

int ListFolder(const std::string& Folder, std::vector<std::string>* Names) {
    const std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.empty() ? "." : Folder.c_str()),
                                                  closedir);
    if (!Dir)
        return -1;
    Names->clear();
    errno = 0;
    while (const dirent* Entry = readdir(Dir.get())) {
        const std::string Name = Entry->d_name;
        if (Name != "." && Name != "..")
            Names->push_back(Name);
    }
    return errno == 0 ? 0 : -1;
}

} // namespace fsys

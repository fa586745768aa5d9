// The real POSIX file services, each call first offered to the armed fault
// (FaultPlan.h). Linked in place of FileSystemPosix.cpp by the fault tests.
#include "FaultPlan.h"
#include "FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fsys {

using faults::TOperation;

// The real services, reached through the platform's calls here again, since
// this file is linked in place of FileSystemPosix.cpp.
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

int FdOf(THandle File) {
    return static_cast<int>(File);
}

// As in FileSystemPosix.cpp: above the standard streams, blocking for writing.
int Settled(int Fd, TOpenMode Mode) {
    if (Fd < 0)
        return Fd;
    if (Fd <= STDERR_FILENO) {
        const int Moved = ::fcntl(Fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int Saved = errno;
        ::close(Fd);
        errno = Saved;
        if (Moved < 0)
            return Moved;
        Fd = Moved;
    }
    if (!IsReading(Mode)) {
        const int Flags = ::fcntl(Fd, F_GETFL);
        if (Flags < 0 || ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK) < 0) {
            const int Saved = errno;
            ::close(Fd);
            errno = Saved;
            return -1;
        }
    }
    return Fd;
}

THandle Named(int Fd, std::string Name) {
    return faults::Remember(Fd, std::move(Name));
}

} // namespace

THandle Open(const std::string& Path, TOpenMode Mode) {
    if (faults::ShouldFail(TOperation::Open, Path))
        return NoHandle;
    int Flags = O_CLOEXEC;
    switch (Mode) {
    case TOpenMode::omRead:
    case TOpenMode::omReadAlongside:
        Flags |= O_RDONLY | O_NONBLOCK;
        break;
    case TOpenMode::omWrite:
        Flags |= O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY;
        break;
    case TOpenMode::omWriteCreateNew:
        Flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        break;
    case TOpenMode::omWriteExisting:
        Flags |= O_WRONLY | O_NONBLOCK | O_NOCTTY;
        break;
    }
    return Named(Settled(::open(Path.c_str(), Flags, 0666), Mode), Path);
}

int FileStatus(THandle File, TFileInfo* Info) {
    if (faults::ShouldFail(TOperation::FileStatus, faults::NameOf(File)))
        return -1;
    struct stat Status {};
    if (::fstat(FdOf(File), &Status) != 0)
        return -1;
    *Info = InfoOf(Status);
    return 0;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    if (faults::ShouldFail(TOperation::PathStatus, Path))
        return -1;
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return -1;
    *Info = InfoOf(Status);
    return 0;
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    const ssize_t Done = ::read(FdOf(File), Buffer, Count);
    if (Done > 0)
        faults::CountRead(Name, static_cast<std::uint64_t>(Done));
    return Done;
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Write, Name))
        return -1;
    ssize_t Done;
    while ((Done = ::write(FdOf(File), Buffer, Count)) < 0 &&
           (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd Wait{FdOf(File), POLLOUT, 0};
        if (::poll(&Wait, 1, -1) < 0)
            return -1;
    }
    if (Done > 0)
        faults::CountWritten(Name, static_cast<std::uint64_t>(Done));
    return Done;
}

std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    return ::pread(FdOf(File), Buffer, Count, static_cast<off_t>(Offset));
}

int Truncate(THandle File, std::uint64_t Length) {
    if (faults::ShouldFail(TOperation::Truncate, faults::NameOf(File)))
        return -1;
    return ::ftruncate(FdOf(File), static_cast<off_t>(Length));
}

THandle DuplicateStandardOutput() {
    if (faults::ShouldFail(TOperation::Duplicate, "<stdout>"))
        return NoHandle;
    return Named(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0), "<stdout>");
}

int Close(THandle File) {
    const std::string Name = faults::NameOf(File);
    faults::Forget(File);
    // Linux releases the descriptor even when close reports a failure, so the
    // injected failure releases it too: a leak the export causes stays visible.
    const bool Fail = faults::ShouldFail(TOperation::Close, Name);
    const int Saved = errno;
    const int Result = ::close(FdOf(File));
    if (Fail) {
        errno = Saved;
        return -1;
    }
    return Result;
}

int ListFolder(const std::string& Folder, std::vector<std::string>* Names) {
    if (faults::ShouldFail(TOperation::ListFolder, Folder))
        return -1;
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

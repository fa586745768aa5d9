#include "PosixFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace posixfiles {

using namespace fsys;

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
    Info.Modified =
        static_cast<std::int64_t>(Status.st_mtim.tv_sec) * 1000000000 + Status.st_mtim.tv_nsec;
    return Info;
}

#if defined(__linux__)
// File systems whose inode numbers may change between two looks at one file:
// FUSE (without use_ino, and behind it any remote), NFS, SMB, 9P (containers,
// WSL), Ceph, AFS, Coda, and overlays whose layers lie on several file systems.
bool KeepsIdentity(const struct statfs& System) {
    switch (static_cast<unsigned long>(System.f_type)) {
    case 0x65735546UL: // FUSE
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x73757245UL: // Coda
    case 0x794C7630UL: // overlay
        return false;
    default:
        return true;
    }
}
#endif

// A descriptor just opened, made ready for use: above the standard streams,
// so that a closed standard output is never mistaken for a member file that
// took its number, and blocking again for writing, now that a pipe's reader
// is known to be there.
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

// One write; while the descriptor is non-blocking (a pipe made so by its
// reader) and the pipe is full, waits until it takes more.
std::ptrdiff_t WriteWaiting(int Fd, const void* Buffer, std::size_t Count) {
    for (;;) {
        const ssize_t Done = ::write(Fd, Buffer, Count);
        if (Done >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Done;
        pollfd Wait{Fd, POLLOUT, 0};
        if (::poll(&Wait, 1, -1) < 0)
            return -1; // EINTR included: the caller decides whether to go on
    }
}

} // namespace

THandle Open(const std::string& Path, TOpenMode Mode) {
    // O_NONBLOCK keeps a FIFO from stalling any open: a member file without a
    // writer reads as empty, a target without a reader fails with ENXIO.
    int Flags = O_CLOEXEC;
    switch (Mode) {
    case TOpenMode::omRead:
    case TOpenMode::omReadAlongside:
        Flags |= O_RDONLY | O_NONBLOCK;
        break;
    case TOpenMode::omWriteCreateNew:
        Flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        break;
    case TOpenMode::omWriteExisting:
        Flags |= O_WRONLY | O_NONBLOCK | O_NOCTTY;
        break;
    }
    return Settled(::open(Path.c_str(), Flags, 0666), Mode);
}

int FileStatus(THandle File, TFileInfo* Info) {
    struct stat Status {};
    if (::fstat(static_cast<int>(File), &Status) != 0)
        return -1;
    *Info = InfoOf(Status);
#if defined(__linux__)
    struct statfs System {};
    Info->StableIdentity = ::fstatfs(static_cast<int>(File), &System) != 0 || KeepsIdentity(System);
#endif
    return 0;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return -1;
    *Info = InfoOf(Status);
#if defined(__linux__)
    struct statfs System {};
    Info->StableIdentity = ::statfs(Path.c_str(), &System) != 0 || KeepsIdentity(System);
#endif
    return 0;
}

bool IsLink(const std::string& Path) {
    struct stat Status {};
    return ::lstat(Path.c_str(), &Status) == 0 && S_ISLNK(Status.st_mode);
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    return ::read(static_cast<int>(File), Buffer, Count);
}

std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    return ::pread(static_cast<int>(File), Buffer, Count, static_cast<off_t>(Offset));
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    return WriteWaiting(static_cast<int>(File), Buffer, Count);
}

std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int Milliseconds) {
    const int Fd = static_cast<int>(File);
    pollfd Wait{Fd, POLLOUT, 0};
    const int Ready = ::poll(&Wait, 1, Milliseconds);
    if (Ready <= 0) {
        if (Ready == 0)
            errno = EAGAIN;
        return -1;
    }
    // A pipe that polls writable takes PIPE_BUF bytes at once; a larger write
    // to one that blocks would wait for the reader again.
    return ::write(Fd, Buffer, std::min<std::size_t>(Count, PIPE_BUF));
}

int Truncate(THandle File, std::uint64_t Length) {
    return ::ftruncate(static_cast<int>(File), static_cast<off_t>(Length));
}

int LockForWriting(THandle File) {
    // A lock of the open file itself, not of the process: it lasts exactly
    // as long as this handle, whatever else the process opens and closes.
    struct flock Lock {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK)
    const int Command = F_OFD_SETLK;
#else
    const int Command = F_SETLK;
#endif
    if (::fcntl(static_cast<int>(File), Command, &Lock) == 0)
        return 0;
    if (errno == EACCES)
        errno = EAGAIN;
    return -1;
}

int Position(THandle File, std::uint64_t* Offset) {
    const off_t At = ::lseek(static_cast<int>(File), 0, SEEK_CUR);
    if (At < 0)
        return -1;
    *Offset = static_cast<std::uint64_t>(At);
    return 0;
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

std::string FinalName(THandle File) {
    // Linux keeps the name a descriptor was opened under, links followed,
    // as a link of its own; a pipe's reads "pipe:[...]".
    const std::string Link = "/proc/self/fd/" + std::to_string(File);
    std::string Name(PATH_MAX, '\0');
    const ssize_t Length = ::readlink(Link.c_str(), Name.data(), Name.size());
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Name.size() || Name[0] != '/')
        return {};
    Name.resize(static_cast<std::size_t>(Length));
    return Name;
}

} // namespace posixfiles

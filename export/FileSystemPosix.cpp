#include "FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

namespace fsys {

int Open(const char* Path, int Flags, mode_t Mode) {
    return ::open(Path, Flags, Mode);
}
int FileStatus(int Fd, struct stat* Status) {
    return ::fstat(Fd, Status);
}
int PathStatus(const char* Path, struct stat* Status) {
    return ::stat(Path, Status);
}
ssize_t Read(int Fd, void* Buffer, size_t Count) {
    return ::read(Fd, Buffer, Count);
}
ssize_t Write(int Fd, const void* Buffer, size_t Count) {
    return ::write(Fd, Buffer, Count);
}
int Truncate(int Fd, off_t Length) {
    return ::ftruncate(Fd, Length);
}
int Duplicate(int Fd) {
    return ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
}
int Close(int Fd) {
    return ::close(Fd);
}

} // namespace fsys

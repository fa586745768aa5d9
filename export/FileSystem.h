// The file services the export stands on. Every touch of the disk made by the
// export goes through these few calls, so that a test build can link its own
// implementation and make any single operation fail. Each call behaves like its
// POSIX namesake: -1 (or a negative count) on failure with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace fsys {

int Open(const char* Path, int Flags, mode_t Mode = 0);
int FileStatus(int Fd, struct stat* Status);
int PathStatus(const char* Path, struct stat* Status);
ssize_t Read(int Fd, void* Buffer, size_t Count);
ssize_t Write(int Fd, const void* Buffer, size_t Count);
int Truncate(int Fd, off_t Length);
int Duplicate(int Fd);
int Close(int Fd);

} // namespace fsys

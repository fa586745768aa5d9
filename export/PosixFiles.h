// The file services on POSIX, under names of their own: the real ones
// (FileSystemPosix.cpp) hand every call on to these, and so does the
// stand-in of the fault tests after it has offered the call to its fault.
#pragma once

#include "FileSystem.h"

namespace posixfiles {

fsys::THandle Open(const std::string& Path, fsys::TOpenMode Mode);
int FileStatus(fsys::THandle File, fsys::TFileInfo* Info);
int PathStatus(const std::string& Path, fsys::TFileInfo* Info);
bool IsLink(const std::string& Path);
std::ptrdiff_t Read(fsys::THandle File, void* Buffer, std::size_t Count);
std::ptrdiff_t ReadAt(fsys::THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset);
std::ptrdiff_t Write(fsys::THandle File, const void* Buffer, std::size_t Count);
std::ptrdiff_t WriteWithin(fsys::THandle File, const void* Buffer, std::size_t Count,
                           int Milliseconds);
int Truncate(fsys::THandle File, std::uint64_t Length);
int LockForWriting(fsys::THandle File);
int Position(fsys::THandle File, std::uint64_t* Offset);
fsys::THandle DuplicateStandardOutput();
int Close(fsys::THandle File);
int ListFolder(const std::string& Folder, std::vector<std::string>* Names);
std::string FinalName(fsys::THandle File);

} // namespace posixfiles

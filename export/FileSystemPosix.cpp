// The real file services on POSIX.
#include "FileSystem.h"
#include "PosixFiles.h"

namespace fsys {

// Each service hands its arguments unchanged to the function of the same name in posixfiles and
// returns its answer as it is. Nothing runs after the inner call, so the errno it leaves reaches
// the caller; a step added behind it could overwrite the reason. The qualifier must stay, since a
// bare name would find the function itself and recurse without end.
THandle Open(const std::string& Path, TOpenMode Mode) {
    return posixfiles::Open(Path, Mode);
}
int FileStatus(THandle File, TFileInfo* Info) {
    return posixfiles::FileStatus(File, Info);
}
int PathStatus(const std::string& Path, TFileInfo* Info) {
    return posixfiles::PathStatus(Path, Info);
}
bool IsLink(const std::string& Path) {
    return posixfiles::IsLink(Path);
}
std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    return posixfiles::Read(File, Buffer, Count);
}
std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    return posixfiles::ReadAt(File, Buffer, Count, Offset);
}
std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    return posixfiles::Write(File, Buffer, Count);
}
// Milliseconds is passed on here, whereas the Win32 version ignores it and calls Write.
std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int Milliseconds) {
    return posixfiles::WriteWithin(File, Buffer, Count, Milliseconds);
}
int Truncate(THandle File, std::uint64_t Length) {
    return posixfiles::Truncate(File, Length);
}
// The result must be checked: only the Win32 version answers a constant 0.
int LockForWriting(THandle File) {
    return posixfiles::LockForWriting(File);
}
int Position(THandle File, std::uint64_t* Offset) {
    return posixfiles::Position(File, Offset);
}
THandle DuplicateStandardOutput() {
    return posixfiles::DuplicateStandardOutput();
}
int Close(THandle File) {
    return posixfiles::Close(File);
}
int ListFolder(const std::string& Folder, std::vector<std::string>* Names) {
    return posixfiles::ListFolder(Folder, Names);
}
std::string FinalName(THandle File) {
    return posixfiles::FinalName(File);
}

} // namespace fsys

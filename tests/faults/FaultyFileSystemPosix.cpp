// The real POSIX file services, each call first offered to the armed fault
// (FaultPlan.h). Linked in place of FileSystemPosix.cpp by the fault tests.
#include "FaultPlan.h"
#include "FileSystem.h"
#include "PosixFiles.h"

#include <cerrno>
#include <unistd.h>

namespace fsys {

using faults::TOperation;

// The fault is asked before the real open, so an injected failure neither creates nor changes a
// file.
THandle Open(const std::string& Path, TOpenMode Mode) {
    if (faults::ShouldFail(TOperation::Open, Path))
        return NoHandle;
    return faults::Remember(posixfiles::Open(Path, Mode), Path);
}

int FileStatus(THandle File, TFileInfo* Info) {
    if (faults::ShouldFail(TOperation::FileStatus, faults::NameOf(File)))
        return -1;
    const int Result = posixfiles::FileStatus(File, Info);
    // Info is altered only after a success, when it holds a real answer.
    if (Result == 0)
        faults::TUnstableIdentities::Apply(*Info);
    return Result;
}

int PathStatus(const std::string& Path, TFileInfo* Info) {
    if (faults::ShouldFail(TOperation::PathStatus, Path))
        return -1;
    const int Result = posixfiles::PathStatus(Path, Info);
    if (Result == 0)
        faults::TUnstableIdentities::Apply(*Info);
    return Result;
}

// TOperation has no entry for this call, so no fault can be aimed at it and it does not shift any
// call number.
bool IsLink(const std::string& Path) {
    return posixfiles::IsLink(Path);
}

std::ptrdiff_t Read(THandle File, void* Buffer, std::size_t Count) {
    const std::string Name = faults::NameOf(File);
    // Failing before the real read leaves the file position alone, so a repeated call gets the
    // bytes this one would have got.
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    // A lowered limit looks like an ordinary short read: Count 4096 with PartBytes 100 moves at
    // most 100 bytes, and the caller has to ask again for the rest.
    const std::ptrdiff_t Done =
        posixfiles::Read(File, Buffer, faults::TRewriteWhileRead::ReadLimit(Name, Count));
    // A result of -1 would turn into a huge unsigned number and ruin the counter.
    if (Done > 0)
        faults::CountRead(Name, static_cast<std::uint64_t>(Done));
    // Runs after the bytes are in Buffer, so the rewrite can only affect later reads. A read that
    // finds the end of the file uses up one of the Times as well.
    faults::TRewriteWhileRead::AfterRead(Name);
    return Done;
}

std::ptrdiff_t ReadAt(THandle File, void* Buffer, std::size_t Count, std::uint64_t Offset) {
    const std::string Name = faults::NameOf(File);
    // Shares TOperation::Read with Read, so a call number runs over both functions together.
    if (faults::ShouldFail(TOperation::Read, Name))
        return -1;
    const std::ptrdiff_t Done =
        posixfiles::ReadAt(File, Buffer, faults::TRewriteWhileRead::ReadLimit(Name, Count), Offset);
    faults::TRewriteWhileRead::AfterRead(Name);
    return Done;
}

std::ptrdiff_t Write(THandle File, const void* Buffer, std::size_t Count) {
    const std::string Name = faults::NameOf(File);
    if (faults::ShouldFail(TOperation::Write, Name))
        return -1;
    const std::ptrdiff_t Done = posixfiles::Write(File, Buffer, Count);
    // Done may be less than Count; the counter takes what really reached the file, which is what
    // the tests compare the target with.
    if (Done > 0) {
        faults::CountWritten(Name, static_cast<std::uint64_t>(Done));
        faults::TWriteBeside::AfterWrite(Name);
    }
    return Done;
}

std::ptrdiff_t WriteWithin(THandle File, const void* Buffer, std::size_t Count, int Milliseconds) {
    const std::string Name = faults::NameOf(File);
    // Counted as a Write like the plain one, so a call number covers both kinds of write.
    if (faults::ShouldFail(TOperation::Write, Name))
        return -1;
    const std::ptrdiff_t Done = posixfiles::WriteWithin(File, Buffer, Count, Milliseconds);
    if (Done > 0)
        faults::CountWritten(Name, static_cast<std::uint64_t>(Done));
    return Done;
}

int Truncate(THandle File, std::uint64_t Length) {
    if (faults::ShouldFail(TOperation::Truncate, faults::NameOf(File)))
        return -1;
    return posixfiles::Truncate(File, Length);
}

int LockForWriting(THandle File) {
    return posixfiles::LockForWriting(File);
}

int Position(THandle File, std::uint64_t* Offset) {
    return posixfiles::Position(File, Offset);
}

THandle DuplicateStandardOutput() {
    // Standard output has no path, so this fixed name is what a fault's suffix must match, here
    // and in later writes and the close.
    if (faults::ShouldFail(TOperation::Duplicate, "<stdout>"))
        return NoHandle;
    return faults::Remember(posixfiles::DuplicateStandardOutput(), "<stdout>");
}

int Close(THandle File) {
    // The name has to be fetched before Forget drops it, and it is dropped before the real close
    // frees the number for another open.
    const std::string Name = faults::NameOf(File);
    faults::Forget(File);
    // Linux releases the descriptor even when close reports a failure, so the
    // injected failure releases it too: a leak the export causes stays visible.
    const bool Fail = faults::ShouldFail(TOperation::Close, Name);
    // The real close may overwrite errno, so the injected code is kept here and put back for the
    // caller.
    const int Saved = errno;
    const int Result = posixfiles::Close(File);
    if (Fail) {
        errno = Saved;
        return -1;
    }
    return Result;
}

int ListFolder(const std::string& Folder, std::vector<std::string>* Names) {
    // Matched by the folder exactly as the caller wrote it, a trailing slash included.
    if (faults::ShouldFail(TOperation::ListFolder, Folder))
        return -1;
    return posixfiles::ListFolder(Folder, Names);
}
std::string FinalName(THandle File) {
    return posixfiles::FinalName(File);
}

} // namespace fsys

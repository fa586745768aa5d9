#include "TextFileWriter.h"

#include "FileSystem.h"
#include "InOutError.h"

#include <cerrno>

namespace {

// Whether the target is the member file. Where the system cannot name the
// volume of an inherited standard output (Wine), the file index alone decides:
// refusing an export is better than appending it to the member file.
bool IsProtected(const TFileIdentity& Target, const TFileIdentity& Protected) {
    return Target == Protected || (Target.Device == 0 && Target.Index == Protected.Index);
}

[[noreturn]] void RaiseTargetIsSource() {
    throw EInOutError(EBUSY, "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei");
}

} // namespace

TTextFileWriter::~TTextFileWriter() {
    if (!FFile.IsOpen() || FFailed)
        return;
    try {
        Flush();
    } catch (const EInOutError&) {
        // The failure that abandoned the export is the one to report.
    }
}

void TTextFileWriter::Create(const std::string& FileName, const TFileIdentity& Protected) {
    if (FileName.empty())
        throw EInOutError(EINVAL);
    // Not emptied on open: the identity check must come before anything is emptied.
    TFileHandle File(fsys::Open(FileName, fsys::TOpenMode::omWrite));
    if (!File.IsOpen()) {
        // Where the system locks the open member file (Windows), the open is
        // refused before the identity can be compared; the report still
        // names the file it is.
        const int Error = errno;
        fsys::TFileInfo Info;
        if (Error == EBUSY && fsys::PathStatus(FileName, &Info) == 0 && Info.Identity == Protected)
            RaiseTargetIsSource();
        throw EInOutError(Error);
    }
    Adopt(std::move(File), Protected, true);
}

void TTextFileWriter::CreateOnStandardOutput(const TFileIdentity& Protected) {
    TFileHandle File(fsys::DuplicateStandardOutput());
    if (!File.IsOpen())
        RaiseLastError();
    // The shell has opened standard output already; what it holds stays.
    Adopt(std::move(File), Protected, false);
}

void TTextFileWriter::Adopt(TFileHandle File, const TFileIdentity& Protected, bool Truncate) {
    fsys::TFileInfo Info;
    if (fsys::FileStatus(File.Handle(), &Info) != 0)
        RaiseLastError();
    if (IsProtected(Info.Identity, Protected))
        RaiseTargetIsSource();
    // An empty file is left alone: on ext4 even a truncation that changes
    // nothing makes the close write the whole new text out at once (the
    // file system's guard for files replaced by truncation), which added
    // about 10 ms, an eighth, to an export of 1,000,000 members.
    if (Truncate && Info.Kind == fsys::TFileKind::Regular && Info.Size > 0 &&
        fsys::Truncate(File.Handle(), 0) != 0)
        RaiseLastError();
    FFile = std::move(File);
    FBuffer.resize(BlockSize + Slack);
    FUsed = 0;
    FFailed = false;
}

void TTextFileWriter::MakeRoom(std::size_t Count) {
    // Whole blocks go out and the rest moves to the front, so every write
    // covers whole pages at block-aligned places of the file: the page cache
    // then takes them in large pieces, where unaligned writes cost the kernel
    // about half as much time again.
    const std::size_t Whole = FUsed - FUsed % BlockSize;
    WriteOut(Whole);
    std::memmove(FBuffer.data(), FBuffer.data() + Whole, FUsed - Whole);
    FUsed -= Whole;
    if (FUsed + Count > FBuffer.size())
        FBuffer.resize(FUsed + Count);
}

void TTextFileWriter::Flush() {
    WriteOut(FUsed);
    FUsed = 0;
}

void TTextFileWriter::WriteOut(std::size_t Size) {
    std::size_t Done = 0;
    while (Done < Size) {
        const std::ptrdiff_t Count =
            fsys::Write(FFile.Handle(), FBuffer.data() + Done, Size - Done);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0) {
            const int Code = Count < 0 ? errno : ENOSPC;
            // What is left cannot be written in order any more; drop it so
            // nothing tries again.
            FFailed = true;
            FUsed = 0;
            throw EInOutError(Code);
        }
        Done += static_cast<std::size_t>(Count);
    }
}

void TTextFileWriter::Close() {
    Flush();
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FFile.Close();
}

#include "MemberRecords.h"

#include "FileSystem.h"
#include "InOutError.h"

#include <algorithm>
#include <cerrno>

void TMemberRecordMGL::Decode(const unsigned char* Bytes) noexcept {
    Nachname.Decode(Bytes + NachnameOffset);
    Vorname.Decode(Bytes + VornameOffset);
    Free1.Decode(Bytes + Free1Offset);
    Free2.Decode(Bytes + Free2Offset);
    Free3.Decode(Bytes + Free3Offset);
    Free4.Decode(Bytes + Free4Offset);
    Free5.Decode(Bytes + Free5Offset);
    Bezahlt = Bytes[BezahltOffset];
}

void TMemberRecordMGB::Decode(const unsigned char* Bytes) noexcept {
    TMemberRecordMGL::Decode(Bytes);
    Beitragssatz = Bytes[BeitragssatzOffset];
}

namespace {

const char* const NoRegularFileText = "Die Quelldatei ist keine gewöhnliche Datei";

} // namespace

void TMemberFileReader::Open(const std::string& FileName, MemberFormat Format) {
    // Read-only: the member file is never written, and a write-protected one
    // must export.
    TFileHandle File(fsys::Open(FileName, fsys::TOpenMode::omRead));
    if (!File.IsOpen()) {
        // A socket cannot be opened at all ("no device"): it is no file.
        const int Reason = errno;
        fsys::TFileInfo Info;
        if (Reason == ENXIO && fsys::PathStatus(FileName, &Info) == 0 &&
            Info.Kind != fsys::TFileKind::Regular)
            throw EInOutError(EINVAL, NoRegularFileText);
        throw EInOutError(Reason);
    }
    fsys::TFileInfo Info;
    if (fsys::FileStatus(File.Handle(), &Info) != 0)
        RaiseLastError();
    if (Info.Kind == fsys::TFileKind::Directory)
        throw EInOutError(EISDIR);
    // A pipe or device has no size to compare the position with.
    if (Info.Kind != fsys::TFileKind::Regular)
        throw EInOutError(EINVAL, NoRegularFileText);
    FFile = std::move(File);
    FFormat = Format;
    FIdentity = Info.Identity;
    FInfo = Info;
    FPosition = 0;
    FSize = Info.Size;
    // A small file needs no more than itself and the byte whose read finds
    // its end; the reads are the same as with a whole block.
    const auto Block = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, FSize + 1));
    FBuffer.resize(Block + ReadAhead);
    FBlockEnd = Block;
    FBufferStart = FBufferEnd = 0;
    FPendingError = 0;
}

void TMemberFileReader::Refill() {
    // The part of a record the last block ended with moves to the front.
    const std::size_t Left = FBufferEnd - FBufferStart;
    std::memmove(FBuffer.data(), FBuffer.data() + FBufferStart, Left);
    FBufferStart = 0;
    FBufferEnd = Left;
    while (FBufferEnd < FBlockEnd) {
        const std::ptrdiff_t Count =
            fsys::Read(FFile.Handle(), FBuffer.data() + FBufferEnd, FBlockEnd - FBufferEnd);
        if (Count < 0) {
            if (errno == EINTR)
                continue;
            if (FBufferEnd - FBufferStart < RecordSizeOf(FFormat))
                RaiseLastError();
            // A damaged spot must not cost the intact records read before it.
            FPendingError = errno;
            break;
        }
        if (Count == 0)
            break;
        FBufferEnd += static_cast<std::size_t>(Count);
    }
}

const unsigned char* TMemberFileReader::NextRecord(MemberFormat Format) {
    if (!FFile.IsOpen())
        throw EInOutError(EBADF, "Die Mitglieder-Datei ist nicht geöffnet");
    if (Format != FFormat)
        throw EInOutError(EINVAL, "Der Datensatz passt nicht zum Format der Mitglieder-Datei");
    const std::size_t Size = RecordSizeOf(FFormat);
    if (FBufferEnd - FBufferStart < Size) {
        if (FPendingError != 0)
            throw EInOutError(FPendingError);
        Refill();
        if (FBufferEnd - FBufferStart < Size)
            throw EInOutError(ioReadBeyondEnd);
    }
    const unsigned char* Record = FBuffer.data() + FBufferStart;
    FBufferStart += Size;
    FPosition += Size;
    return Record;
}

void TMemberFileReader::ReadRecord(TMemberRecordMGL& Record) {
    Record.Decode(NextRecord(mfMGL));
}

void TMemberFileReader::ReadRecord(TMemberRecordMGB& Record) {
    Record.Decode(NextRecord(mfMGB));
}

void TMemberFileReader::Close() {
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FBlockEnd = FBufferStart = FBufferEnd = 0;
    const int Pending = FPendingError;
    FPendingError = 0;
    FFile.Close();
    if (Pending != 0)
        throw EInOutError(Pending);
}

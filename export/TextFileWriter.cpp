#include "TextFileWriter.h"

#include "FileSystem.h"
#include "InOutError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace {

// How long a stop waits for a pipe's reader to take the rest of the line
// begun there: long enough for a reader that is merely slow, short enough
// that one signal ends the export when the reader takes nothing.
constexpr std::chrono::milliseconds FinishTime{1000};

// By default a file size limit (ulimit -f) ends the process in the middle of
// a line. Ignored, it makes the write fail with EFBIG, which is reported and
// leaves whole lines. A handler the program set itself is left alone.
void LetFileSizeLimitFailWrites() {
#if defined(SIGXFSZ)
    const auto Before = std::signal(SIGXFSZ, SIG_IGN);
    if (Before != SIG_DFL && Before != SIG_ERR)
        std::signal(SIGXFSZ, Before);
#endif
}

[[noreturn]] void RaiseChanged() {
    throw EInOutError(EEXIST, "Die Ziel-Datei wurde nach der Prüfung angelegt oder ausgetauscht; "
                              "es wurde nichts überschrieben");
}

const char* const LockedText = "Die Ziel-Datei ist gesperrt: Ein anderer Export oder ein anderes "
                               "Programm schreibt sie gerade; "
                               "es wurde nichts geschrieben";
const char* const WrittenMeanwhileText =
    "Ein anderes Programm hat die Ziel-Datei während des Exports verändert; sie enthält nicht "
    "allein den Export";
const char* const MissingFolderText =
    "Der Ordner, in dem die Ziel-Datei liegen soll, existiert nicht";

} // namespace

TTextFileWriter::~TTextFileWriter() {
    // A target whose close failed after its last block was written has given
    // up its buffer: nothing is left to write out.
    if (!FFile.IsOpen() || FFailed || FBuffer.empty())
        return;
    try {
        // Whole lines only: a line cut short by the failure stays out.
        WriteOut(FLineEnds.empty() ? 0 : FLineEnds.back());
    } catch (const EInOutError&) {
        // The failure that abandoned the export is the one to report.
    }
}

void TTextFileWriter::Create(const std::string& FileName,
                             const std::optional<fsys::TFileInfo>& Seen, const TGuard& Guard) {
    if (FileName.empty())
        throw EInOutError(EINVAL);
    Prepare();
    FName = FileName;
    // Not emptied on open: the guard must come before anything is emptied.
    TFileHandle File(fsys::Open(FileName, Seen ? fsys::TOpenMode::omWriteExisting
                                               : fsys::TOpenMode::omWriteCreateNew));
    if (!File.IsOpen()) {
        if ((!Seen && errno == EEXIST) || (Seen && errno == ENOENT))
            RaiseChanged();
        if (!Seen && (errno == ENOENT || errno == ENOTDIR))
            throw EInOutError(errno, MissingFolderText);
        if (errno == ENXIO && Seen && Seen->Kind == fsys::TFileKind::Pipe)
            throw EInOutError(ENXIO, "Die Ziel-Datei ist eine Pipe ohne Leser");
        // Where the system locks the files the export reads (Windows), the
        // open is refused before the guard could look at the target: it still
        // gets to say which file the target is.
        const int Error = errno;
        fsys::TFileInfo Info;
        if (Error == EBUSY && Guard && fsys::PathStatus(FileName, &Info) == 0)
            Guard(fsys::NoHandle, Info);
        throw EInOutError(Error);
    }
    if (Seen) {
        fsys::TFileInfo Info;
        if (fsys::FileStatus(File.Handle(), &Info) != 0)
            RaiseLastError();
        if (!fsys::SameFileSeen(*Seen, Info))
            RaiseChanged();
    }
    Adopt(std::move(File), Guard, true);
}

void TTextFileWriter::CreateOnStandardOutput(const TGuard& Guard) {
    Prepare();
    TFileHandle File(fsys::DuplicateStandardOutput());
    if (!File.IsOpen()) {
        if (errno == EBADF)
            throw EInOutError(EBADF, ClosedStandardOutputText);
        RaiseLastError();
    }
    // The shell has opened standard output already; what it holds stays.
    FName.clear();
    Adopt(std::move(File), Guard, false);
}

void TTextFileWriter::Prepare() {
    // Memory that runs short must do so before the target is opened, not
    // once it has been emptied: the buffer's whole size, and room for the
    // ends of as many lines as it can hold (a member's line has six
    // separators and CR LF at least), are asked for now. Untouched, the
    // room costs no memory until it is used.
    FBuffer.reserve(BlockSize + Slack);
    FLineEnds.reserve((BlockSize + Slack) / 8 + 1);
}

void TTextFileWriter::Adopt(TFileHandle File, const TGuard& Guard, bool Truncate) {
    LetFileSizeLimitFailWrites();
    fsys::TFileInfo Info;
    if (fsys::FileStatus(File.Handle(), &Info) != 0)
        RaiseLastError();
    // Held until the target is closed, so that two exports to one file never
    // both write it: the second is refused before it empties anything.
    const bool Regular = Info.Kind == fsys::TFileKind::Regular;
    if (Regular && fsys::LockForWriting(File.Handle()) != 0 && errno == EAGAIN)
        throw EInOutError(EBUSY, LockedText);
    if (Guard)
        Guard(File.Handle(), Info);
    // An empty file is left alone: on ext4 even a truncation that changes
    // nothing makes the close write the whole new text out at once (the
    // file system's guard for files replaced by truncation).
    if (Truncate && Regular && Info.Size > 0 && fsys::Truncate(File.Handle(), 0) != 0)
        RaiseLastError();
    FFile = std::move(File);
    FBuffer.resize(FirstSize);
    FUsed = 0;
    FFailed = false;
    // Grows with the lines of the first block and keeps its room after that;
    // reserved up front it would cost a small export a block's worth.
    FLineEnds.clear();
    FWritten = FWholeLines = 0;
    // Standard output that holds text of its own: where ours began is not
    // known, so a torn line there cannot be cut away.
    FCanCut = Regular && (Truncate || Info.Size == 0);
    FRegular = Regular;
}

void TTextFileWriter::MakeRoom(std::size_t Count) {
    // A small export never needs the whole block, and a fresh block costs
    // the allocator a mapping of its own each time: the buffer starts small
    // and grows to full size. Nothing goes out before it is full-sized, so
    // the writes are the same as if it had started that way.
    constexpr std::size_t FullSize = BlockSize + Slack;
    if (FBuffer.size() < FullSize) {
        if (FUsed + Count <= FullSize) {
            FBuffer.resize(std::min(FullSize, std::max(FUsed + Count, 2 * FBuffer.size())));
            return;
        }
        FBuffer.resize(FullSize);
    }
    // Whole blocks go out and the rest moves to the front, so every write
    // covers whole pages at block-aligned places of the file: the page cache
    // then takes them in large pieces, where unaligned writes cost the kernel
    // about half as much time again.
    WriteOut(FUsed - FUsed % BlockSize);
    if (FUsed + Count > FBuffer.size())
        FBuffer.resize(FUsed + Count);
}

void TTextFileWriter::Flush() {
    WriteOut(FUsed);
}

void TTextFileWriter::WriteOut(std::size_t Size) {
    std::size_t Done = 0;
    while (Done < Size) {
        const std::ptrdiff_t Count =
            fsys::Write(FFile.Handle(), FBuffer.data() + Done, Size - Done);
        if (Count < 0 && errno == EINTR) {
            // A write held up by a full pipe, interrupted by a signal that
            // asks the export to stop.
            if (FCancelled && FCancelled())
                Fail(FinishLine(Done), EInOutError(ioCancelled, CancelledText));
            continue;
        }
        if (Count <= 0)
            Fail(Done, EInOutError(Count < 0 ? errno : ENOSPC));
        Done += static_cast<std::size_t>(Count);
        // A signal that cuts short a write which already sent part of its
        // block makes it answer that part, not EINTR.
        if (Done < Size && FCancelled && FCancelled())
            Fail(FinishLine(Done), EInOutError(ioCancelled, CancelledText));
    }
    // The lines that reached the file leave the buffer.
    const auto Out = std::upper_bound(FLineEnds.begin(), FLineEnds.end(), Size);
    if (Out != FLineEnds.begin())
        FWholeLines = FWritten + *(Out - 1);
    FLineEnds.erase(FLineEnds.begin(), Out);
    for (std::size_t& End : FLineEnds)
        End -= Size;
    std::memmove(FBuffer.data(), FBuffer.data() + Size, FUsed - Size);
    FUsed -= Size;
    FWritten += Size;
}

std::size_t TTextFileWriter::FinishLine(std::size_t Done) {
    // A target that can be cut back loses the torn line anyway. Elsewhere (a
    // pipe, a standard output that held text before) the line the written
    // bytes end in is finished, so its reader never gets half a member. A
    // reader that takes nothing more gets FinishTime, and one more
    // interruption gives up on the line at once.
    const auto End = std::lower_bound(FLineEnds.begin(), FLineEnds.end(), Done);
    if (FCanCut || End == FLineEnds.end())
        return Done;
    return WriteWithinFinishTime(Done, *End);
}

std::size_t TTextFileWriter::WriteWithinFinishTime(std::size_t Done, std::size_t End) {
    using Clock = std::chrono::steady_clock;
    const auto Deadline = Clock::now() + FinishTime;
    while (Done < End) {
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
        if (Left.count() <= 0)
            break;
        const std::ptrdiff_t Count = fsys::WriteWithin(FFile.Handle(), FBuffer.data() + Done,
                                                       End - Done, static_cast<int>(Left.count()));
        if (Count <= 0)
            break;
        Done += static_cast<std::size_t>(Count);
    }
    return Done;
}

void TTextFileWriter::Fail(std::size_t Done, EInOutError Error) {
    // What is left cannot be written in order any more; drop it so nothing
    // tries again, and cut away the part of a line that did reach the file.
    const auto Out = std::upper_bound(FLineEnds.begin(), FLineEnds.end(), Done);
    const std::uint64_t Whole = Out != FLineEnds.begin() ? FWritten + *(Out - 1) : FWholeLines;
    bool Torn = Whole < FWritten + Done;
    if (Torn && FCanCut)
        Torn = fsys::Truncate(FFile.Handle(), Whole) != 0;
    FFailed = true;
    FUsed = 0;
    FLineEnds.clear();
    // Whoever reads the target must learn of a torn line that stays in it;
    // a reader that closed the pipe reads nothing any more.
    if (Torn && Error.ErrorCode() != EPIPE)
        Error =
            EInOutError(Error.ErrorCode(), std::string(Error.what()) + "; " + IncompleteLineText);
    if (Error.ErrorCode() != ioCancelled)
        Error.NameFile(TFileRole::frTarget, FName);
    throw Error;
}

void TTextFileWriter::Cancel() {
    // The buffer ends with a whole line here. A target that can be cut back
    // gets it from the destructor. Elsewhere a reader that takes nothing
    // more must not hold up the stop: the lines get FinishTime, and what does
    // not get out in that time is dropped (and a torn line told).
    if (!FCanCut)
        Fail(WriteWithinFinishTime(0, FUsed), EInOutError(ioCancelled, CancelledText));
    throw EInOutError(ioCancelled, CancelledText);
}

void TTextFileWriter::SettleEnd() {
    fsys::TFileInfo Info;
    if (fsys::FileStatus(FFile.Handle(), &Info) != 0)
        RaiseLastError();
    // A file that began with our text holds exactly what was written, unless
    // another writer that takes no lock changed its length meanwhile.
    if (FCanCut && Info.Size != FWritten)
        throw EInOutError(EBUSY, WrittenMeanwhileText);
    if (FCanCut)
        return;
    // Standard output opened onto an old file without emptying it (1<>FILE):
    // its old text behind ours is cut off, as a new file would not have it.
    std::uint64_t End = 0;
    if (fsys::Position(FFile.Handle(), &End) != 0)
        RaiseLastError();
    if (Info.Size > End && fsys::Truncate(FFile.Handle(), End) != 0) {
        const int Reason = errno;
        throw EInOutError(Reason, "Hinter dem Export steht noch alter Inhalt der Ausgabedatei, "
                                  "der sich nicht abschneiden ließ: " +
                                      InOutErrorText(Reason));
    }
}

bool TTextFileWriter::Discard() noexcept {
    FFailed = true;
    FUsed = 0;
    FLineEnds.clear();
    return FFile.IsOpen() && FCanCut && fsys::Truncate(FFile.Handle(), 0) == 0;
}

void TTextFileWriter::Close() {
    Flush();
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    try {
        if (FRegular)
            SettleEnd();
        FFile.Close();
    } catch (EInOutError& Error) {
        // Everything is out already; nothing is left for the destructor.
        FFailed = true;
        Error.NameFile(TFileRole::frTarget, FName);
        throw;
    }
}

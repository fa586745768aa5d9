// The target text file, written through one large buffer: one write per block,
// never one per line. The file only ever holds whole lines: after a failed
// write it is cut back to the end of the last whole line that reached it.
// Its failures name the target (TFileRole::frTarget).
#pragma once

#include "FileHandle.h"
#include "InOutError.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a failure adds to its text when the part of a line that reached the
// target could not be cut away again.
constexpr const char* IncompleteLineText = "die letzte Zeile im Ziel kann unvollständig sein";

class TTextFileWriter {
public:
    static constexpr std::size_t BlockSize = 256 * 1024;
    // Room behind the block for what crosses its end: a line.
    static constexpr std::size_t Slack = 32 * 1024;
    // What the buffer starts with; it grows to BlockSize + Slack as needed.
    static constexpr std::size_t FirstSize = 8 * 1024;

    // Looks at the target just opened, before anything in it is emptied, and
    // raises EInOutError to refuse it.
    using TGuard = std::function<void(fsys::THandle File, const fsys::TFileInfo& Info)>;
    // Asked at every line's start; true stops the export there.
    using TCancelled = std::function<bool()>;

    TTextFileWriter() = default;
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;
    // An abandoned target still receives every complete line already written.
    ~TTextFileWriter();

    // Opens the named file as the overwrite check saw it: where it saw
    // nothing, a new file is created and nothing that appeared meanwhile is
    // touched (nor a link followed); where it saw a file, that very file is
    // opened, and emptied only after Guard let it pass.
    void Create(const std::string& FileName, const std::optional<fsys::TFileInfo>& Seen,
                const TGuard& Guard);
    // Writes to the process's standard output instead of a named file.
    void CreateOnStandardOutput(const TGuard& Guard);
    void SetCancelled(TCancelled Cancelled) { FCancelled = std::move(Cancelled); }

    void Write(std::string_view Text) {
        if (FUsed + Text.size() > FBuffer.size())
            MakeRoom(Text.size());
        std::memcpy(FBuffer.data() + FUsed, Text.data(), Text.size());
        FUsed += Text.size();
    }
    void Write(char C) {
        if (FUsed == FBuffer.size())
            MakeRoom(1);
        FBuffer[FUsed++] = C;
    }
    void EndLine() {
        Write(std::string_view("\r\n", 2));
        FLineEnds.push_back(FUsed);
    }

    // Room for one more line of at most Count bytes, for a caller that fills
    // the buffer itself and then hands back where the line ends. Asking once
    // per line keeps the per-byte bounds checks out of the export's loop;
    // a line's start is also where a cancelled export stops.
    char* Reserve(std::size_t Count) {
        if (FCancelled && FCancelled())
            Cancel();
        // A full block goes out once the line that crosses its end is in,
        // not when the slack runs out: less is then moved to the front.
        if (FUsed + Count > FBuffer.size() || FUsed >= BlockSize)
            MakeRoom(Count);
        return FBuffer.data() + FUsed;
    }
    // Ends the line begun at Reserve.
    void Commit(const char* End) {
        FUsed = static_cast<std::size_t>(End - FBuffer.data());
        FLineEnds.push_back(FUsed);
    }

    // Stops the export when the user asked it to, for a caller that writes
    // no lines (a workbook).
    void CheckCancelled() {
        if (FCancelled && FCancelled())
            Cancel();
    }

    void Flush();
    void Close();
    // Gives up a target that must not be read as finished (a workbook
    // without its end): nothing more is written, and a target that can be
    // cut back is emptied. Answers whether it was.
    bool Discard() noexcept;

private:
    void Prepare();
    // Before the close of a regular file: what lies behind the export in it.
    void SettleEnd();
    void Adopt(TFileHandle File, const TGuard& Guard, bool Truncate);
    void MakeRoom(std::size_t Count);
    // Writes the first Size bytes of the buffer and drops them from it.
    void WriteOut(std::size_t Size);
    // Writes on from Done to the end of the line it lies in, where the
    // target cannot be cut back; answers how far the bytes got.
    std::size_t FinishLine(std::size_t Done);
    // Writes on from Done to End, but for no longer than a reader that takes
    // nothing may hold up a stop; answers how far the bytes got.
    std::size_t WriteWithinFinishTime(std::size_t Done, std::size_t End);
    [[noreturn]] void Fail(std::size_t Done, EInOutError Error);
    [[noreturn]] void Cancel();

    TFileHandle FFile;
    std::string FName; // empty for standard output
    std::vector<char> FBuffer;
    std::size_t FUsed = 0;
    bool FFailed = false;
    TCancelled FCancelled;
    // Where lines end: buffer offsets of the lines not yet written out, and
    // the text's byte count up to the last line that reached the file.
    std::vector<std::size_t> FLineEnds;
    std::uint64_t FWritten = 0;
    std::uint64_t FWholeLines = 0;
    // A regular file whose text began at byte 0 can be cut back.
    bool FCanCut = false;
    bool FRegular = false;
};

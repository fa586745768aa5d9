// The target text file, written through one large buffer: one write per block,
// never one per line.
#pragma once

#include "FileHandle.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TTextFileWriter {
public:
    static constexpr std::size_t BlockSize = 256 * 1024;
    // Room behind the block for the line that crosses its end.
    static constexpr std::size_t Slack = 4096;
    // What the buffer starts with; it grows to BlockSize + Slack as needed.
    static constexpr std::size_t FirstSize = 2 * Slack;

    TTextFileWriter() = default;
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;
    // An abandoned target still receives every complete line already written.
    ~TTextFileWriter();

    // Creates or empties the named file. A name that leads to the file
    // Protected (the member file, under any other name or link) is refused
    // before anything is truncated.
    void Create(const std::string& FileName, const TFileIdentity& Protected);
    // Writes to the process's standard output instead of a named file.
    void CreateOnStandardOutput(const TFileIdentity& Protected);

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
    void EndLine() { Write(std::string_view("\r\n", 2)); }

    // Room for Count more bytes, for a caller that fills the buffer itself and
    // then hands back where it stopped. Asking once per line keeps the
    // per-byte bounds checks out of the export's loop.
    char* Reserve(std::size_t Count) {
        if (FUsed + Count > FBuffer.size())
            MakeRoom(Count);
        return FBuffer.data() + FUsed;
    }
    void Commit(const char* End) { FUsed = static_cast<std::size_t>(End - FBuffer.data()); }

    void Flush();
    void Close();

private:
    void Adopt(TFileHandle File, const TFileIdentity& Protected, bool Truncate);
    void MakeRoom(std::size_t Count);
    void WriteOut(std::size_t Count);

    TFileHandle FFile;
    std::vector<char> FBuffer;
    std::size_t FUsed = 0;
    bool FFailed = false;
};

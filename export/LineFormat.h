// Lines for programs that read CSV: fields quoted where a reader would
// otherwise split them, texts in Windows-1252 or UTF-8. The window's plain
// lines are written by the export itself; this only counts how many of them
// a reader would take apart wrongly.
#pragma once

#include "MemberRecords.h"
#include "MessageBox.h"
#include "RateTable.h"
#include "TextExport.h"
#include "TextFileWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The lines are looked at 16 bytes at a time, a few instructions for a whole
// block, so that neither counting in the plain lines nor the fast road of the
// formatted ones costs a branch per byte. Other compilers than GCC and Clang
// take the byte-by-byte road.
#if defined(__GNUC__)
#define MGX_BYTE_BLOCKS 1
using TByteBlock = signed char __attribute__((vector_size(16)));

inline TByteBlock LoadBlock(const char* P) noexcept {
    TByteBlock Block;
    std::memcpy(&Block, P, sizeof Block);
    return Block;
}

// -1 in the places before Count, 0 from there on.
inline TByteBlock FirstBytes(std::ptrdiff_t Count) noexcept {
    const TByteBlock Index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return Index < static_cast<signed char>(std::min<std::ptrdiff_t>(Count, 16));
}

inline bool AnyByte(TByteBlock Block) noexcept {
    std::uint64_t Halves[2];
    std::memcpy(Halves, &Block, sizeof Block);
    return (Halves[0] | Halves[1]) != 0;
}
#endif

// Bytes a plain line may read beyond its end (see PlainLineMisread): the
// writer reserves them with the line.
constexpr std::size_t PlainLineOverrun = 16;

// A plain line (CR LF at its end) is misread when it holds more bytes that a
// reader splits at than it has column boundaries: a separator, CR or LF
// inside a field. Reads up to PlainLineOverrun bytes beyond End.
inline bool PlainLineMisread(const char* Line, const char* End, char S,
                             std::size_t Separators) noexcept {
    std::size_t Splits = 0;
    End -= 2;
#ifdef MGX_BYTE_BLOCKS
    // Each place counts at most one byte per block, and a half's eight
    // places sum up in one byte: lines up to 31 blocks (496 bytes) long.
    TByteBlock Counts = {};
    const char* P = Line;
    for (; P + 16 <= End; P += 16) {
        const TByteBlock Block = LoadBlock(P);
        Counts -= (Block == S) | (Block == '\r') | (Block == '\n');
    }
    if (P < End) {
        const TByteBlock Block = LoadBlock(P);
        Counts -= ((Block == S) | (Block == '\r') | (Block == '\n')) & FirstBytes(End - P);
    }
    // The sum of a half's eight places lands in its top byte.
    std::uint64_t Halves[2];
    std::memcpy(Halves, &Counts, sizeof Counts);
    constexpr std::uint64_t Ones = 0x0101010101010101;
    Splits = ((Halves[0] * Ones) >> 56) + ((Halves[1] * Ones) >> 56);
#else
    for (const char* P = Line; P < End; ++P)
        Splits += static_cast<std::size_t>((*P == S) | (*P == '\r') | (*P == '\n'));
#endif
    return Splits != Separators;
}

// The checks that only the command line's choices need, run after the
// separator's own: a CSV separator a reader cannot tell from quoting or line
// ends, and a named rate file that does not exist. Each failure is shown and
// answers false; nothing has been opened then.
bool CheckLineFormat(const TExportOptions& Options, MemberFormat Format,
                     const TShowMessageBox& ShowMessageBox);

struct TLineColumns {
    bool RateName = false;   // .MGB sources only
    bool RateAmount = false; // .MGB sources only
    bool Paid = false;
};

// Writes the byte order mark when asked, the header line when asked and one
// line per member as Options.Csv and Options.Encoding say. Options have
// passed the checks.
void WriteFormattedLines(TMemberFileReader& Source, TTextFileWriter& Target,
                         const TExportOptions& Options, MemberFormat Format,
                         const TLineColumns& Columns, const TRateTable& Rates,
                         TExportStatistics& Statistics);

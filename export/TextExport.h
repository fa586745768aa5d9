// The export: a member file becomes a delimited text file, one line per member.
#pragma once

#include "MessageBox.h"

#include <cstdint>
#include <string>

// The character set of the written texts. The window writes Windows-1252,
// the code page of the member file; the command line may ask for UTF-8.
enum class TTextEncoding { teWindows1252, teUtf8 };

struct TExportOptions {
    std::string SourceFileName;
    std::string TargetFileName;
    // The separator as the user typed it (UTF-8); after its checks the export
    // takes it as the one Windows-1252 byte that parts the columns.
    std::string Separator = ";";
    bool WithFieldNames = false;
    bool WithRateName = false;   // .MGB sources only
    bool WithRateAmount = false; // .MGB sources only
    bool WithPaid = false;
    // The command-line tool's "-": write to standard output. TargetFileName
    // then only takes part in the first check, and nothing is overwritten by name.
    bool ToStandardOutput = false;

    // The command line's choices for tools that read CSV. Left as they are,
    // the export writes the window's bytes.
    bool Csv = false; // fields quoted where needed, as RFC 4180 has it
    TTextEncoding Encoding = TTextEncoding::teWindows1252;
    bool ByteOrderMark = false; // UTF-8 only: lets Excel recognise the encoding
    // The rate file of an .MGB export; empty takes the one beside the member file.
    std::string RateFileName;
};

// What a completed export tells a caller that wants to know more than the outcome.
struct TExportStatistics {
    // Members whose line holds the separator, CR or LF inside a field, so that
    // a reader splits it into other columns or lines. Quoted fields (Csv)
    // never count.
    std::uint64_t MembersMisread = 0;
};

enum class TExportOutcome {
    eoCompleted,
    eoStoppedAtCheck, // a message was shown; nothing was opened or written
};

// Checks the options, asking ShowMessageBox where the user must be told or
// asked, then writes the target. A failed file operation is raised as
// EInOutError; both files are closed by then and the target keeps every line
// written before the failure.
TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox);
// The same, filling Statistics as the lines are written.
TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox,
                                TExportStatistics& Statistics);

// Hundredths as a decimal number with a comma: 7 gives "0,07", 1250 "12,50".
std::string FormatRateAmount(std::uint16_t Betrag);

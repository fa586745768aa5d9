// The export: a member file becomes a delimited text file, one line per member.
#pragma once

#include "MessageBox.h"

#include <cstdint>
#include <string>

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

// Hundredths as a decimal number with a comma: 7 gives "0,07", 1250 "12,50".
std::string FormatRateAmount(std::uint16_t Betrag);

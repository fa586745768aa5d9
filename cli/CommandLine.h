// The command line read into what main() does: an export with its options,
// the help or the version, or a usage error that names what is wrong.
#pragma once

#include "ExportOptions.h"

#include <string>
#include <vector>

enum class TAction { acExport, acHelp, acVersion, acUsageError };

struct TCommandLine {
    TAction Action = TAction::acExport;
    TExportOptions Options;
    // --summary: the Beitragsübersicht on standard output instead of an export.
    bool Summary = false;
    // -y: the overwrite question is answered Yes without asking.
    bool Overwrite = false;
    // -q: no notes after the export.
    bool Quiet = false;
    // --encoding was given, whichever: a workbook has no encoding to choose.
    bool EncodingGiven = false;
    // acUsageError: what is wrong, in one line.
    std::string Fault;
};

// Reads argv as getopt_long does: options and operands in any order, "--"
// ends the options.
TCommandLine ReadCommandLine(int argc, char* argv[]);

// Every word of the command line after the program's name that may name a
// file, read or not: each word itself, and the value of a --name=value word.
std::vector<std::string> CommandLineNames(int argc, char* argv[]);

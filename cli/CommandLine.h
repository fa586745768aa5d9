// The command line read into what main() does: an export with its options,
// the help or the version, or a usage error that names what is wrong.
#pragma once

#include "ExportOptions.h"

#include <string>

enum class TAction { acExport, acHelp, acVersion, acUsageError };

struct TCommandLine {
    TAction Action = TAction::acExport;
    TExportOptions Options;
    // -y: the overwrite question is answered Yes without asking.
    bool Overwrite = false;
    // --encoding was given, whichever: a workbook has no encoding to choose.
    bool EncodingGiven = false;
    // acUsageError: what is wrong, in one line.
    std::string Fault;
};

// Reads argv as getopt_long does: options and operands in any order, "--"
// ends the options.
TCommandLine ReadCommandLine(int argc, char* argv[]);

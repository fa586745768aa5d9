// Every option of the command line, once: the parser reads its names from
// here, --help its lines, and mgx-option-docs (OptionDocs.cpp) writes the
// manual page's synopsis and options, the bash completion's lists and the
// README's table from it at build time. A new option is one entry here and
// one case in CommandLine.cpp.
#pragma once

#include <span>
#include <string>

enum class TOptionId {
    oiSeparator,
    oiHeader,
    oiRateName,
    oiRateAmount,
    oiPaid,
    oiOverwrite,
    oiQuiet,
    oiCsv,
    oiEncoding,
    oiBom,
    oiRates,
    oiXlsx,
    oiSummary,
    oiUnpaid,
    oiHelp,
    oiVersion,
};

// What the bash completion offers for an option's value.
enum class TValueCompletion { vcNothing, vcFile, vcChoices };

struct TOptionDef {
    TOptionId Id;
    // '\0' for an option that has only its long name.
    char Short;
    const char* Long;
    // The value's name in the synopsis and the help (ZEICHEN), or nullptr
    // for an option that takes none.
    const char* Value;
    TValueCompletion Completion;
    // vcChoices: the words offered, parted by spaces.
    const char* Choices;
    // --help and --version have a synopsis of their own in the manual page
    // and none in --help.
    bool InSynopsis;
    // The lines of --help behind the option's names, parted by \n; the first
    // starts in column 28, the others are indented to it.
    const char* Help;
    // Where Windows' cmd is typed differently: its own lines, else nullptr.
    const char* HelpWindows;
    // The manual page's paragraph under the option's tag, in roff.
    const char* Manual;
    // The README's cell for it, in Markdown, on one line.
    const char* Readme;
};

std::span<const TOptionDef> OptionTable();

// The option of that getopt_long value (OptionValue).
const TOptionDef* OptionOfValue(int Value);

// What getopt_long answers for the option: its letter, or a number above
// every byte for an option that has none.
int OptionValue(const TOptionDef& Option);

// The option's words in a synopsis: "[-s ZEICHEN]", "[--csv]".
std::string SynopsisWord(const TOptionDef& Option);

// The synopsis, Lead first ("Aufruf: mitgliederexport-cli"), the options in
// brackets and the operands, wrapped before column 80 with the lines after
// the first indented by eight spaces; ends with a line end.
std::string SynopsisLines(const std::string& Lead);

// The warning after a completed export whose lines a spreadsheet will take
// apart: one text for the window, the browser page and the command line.
#pragma once

#include "ExportOptions.h"

#include <string>
#include <string_view>

inline constexpr const char* SplitRowsCaption = "Warnung!";

// What helps against a line break in a field, as the window and the command
// line say it: a front end without the command line names its own remedy.
inline constexpr const char* CommandLineLineBreakRemedy =
    "mitgliederexport-cli --csv setzt solche Felder in Anführungszeichen.";

// The warning's text for the report of a completed export with the separator
// as typed: how many members, what their fields hold, and what helps (against
// a line break: LineBreakRemedy, a sentence). Empty when no line will be split.
std::string SplitRowsWarning(const TExportReport& Report, std::string_view Separator,
                             std::string_view LineBreakRemedy = CommandLineLineBreakRemedy);

// The suggested separator alone, as a sentence ("In keinem Feld kommt "|"
// vor."); empty when the report suggests none.
std::string SuggestedSeparatorText(const TExportReport& Report);

// The warning after a completed export whose lines a spreadsheet will take
// apart: one text for the window, the browser page and the command line.
#pragma once

#include "ExportOptions.h"

#include <string>
#include <string_view>

inline constexpr const char* SplitRowsCaption = "Warnung!";

// The warning's text for the report of a completed export with the separator
// as typed: how many members, what their fields hold, and what helps. Empty
// when no line will be split.
std::string SplitRowsWarning(const TExportReport& Report, std::string_view Separator);

// The suggested separator alone, as a sentence ("In keinem Feld kommt "|"
// vor."); empty when the report suggests none.
std::string SuggestedSeparatorText(const TExportReport& Report);

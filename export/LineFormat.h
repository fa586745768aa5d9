// The lines of an export, all from one coder: a table says what each
// Windows-1252 byte of a text becomes in the target. The window's plain
// lines (Windows-1252, nothing quoted) and the command line's CSV and UTF-8
// lines differ only in that table.
#pragma once

#include "ExportOptions.h"
#include "MemberRecords.h"
#include "MessageBox.h"
#include "RateTable.h"
#include "TextFileWriter.h"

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
// line per member as Options.Csv and Options.Encoding say, the rates from
// Rates. Options have passed the checks. Report, where a caller passes one,
// counts the members a reader would take apart wrongly and says what their
// fields hold. Answers false when the suggested separator is left for
// SuggestFromEveryField: the lines looked only at the first candidate (and
// the tab), so that a plain export pays next to nothing for it.
bool WriteMemberLines(TMemberFileReader& Source, TTextFileWriter& Target,
                      const TExportOptions& Options, MemberFormat Format,
                      const TLineColumns& Columns, const TRateTable& Rates, TExportReport* Report);

// Reads every member of Source, opened afresh, and settles the report's
// suggested separator from all its fields, as the lines would hold them.
void SuggestFromEveryField(TMemberFileReader& Source, const TExportOptions& Options,
                           MemberFormat Format, const TLineColumns& Columns,
                           const TRateTable& Rates, TExportReport& Report);

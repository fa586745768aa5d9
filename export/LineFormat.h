// The lines of an export, all from one coder: a table says what each
// Windows-1252 byte of a text becomes in the target. The window's plain
// lines (Windows-1252, nothing quoted) and the command line's CSV and UTF-8
// lines differ only in that table.
#pragma once

#include "Columns.h"
#include "ExportOptions.h"
#include "MemberRecords.h"
#include "MessageBox.h"
#include "RateTable.h"
#include "TextFileWriter.h"

#include <memory>

// The checks that only the command line's choices need, run after the
// separator's own: a CSV separator a reader cannot tell from quoting or line
// ends, and a named rate file that does not exist. Each failure is shown and
// answers false; nothing has been opened then.
bool CheckLineFormat(const TExportOptions& Options, MemberFormat Format,
                     const TShowMessageBox& ShowMessageBox);

// The lines of one export, made ready before any file is opened: the coder,
// the header line and the end of every rate's line are built here, so that
// writing them allocates nothing and memory that runs short does so before
// the target is emptied. Options have passed the checks; Rates is filled.
class TMemberLines {
public:
    TMemberLines(const TExportOptions& Options, MemberFormat Format, const TColumns& Columns,
                 const TRateTable& Rates);
    TMemberLines(const TMemberLines&) = delete;
    TMemberLines& operator=(const TMemberLines&) = delete;
    ~TMemberLines();

    // Writes the byte order mark when asked, the header line when asked and
    // one line per member as Options.Csv and Options.Encoding say. Report,
    // where a caller passes one, counts the members a reader would take
    // apart wrongly, says what their fields hold and suggests a separator
    // that no field holds, all from this one pass.
    void Write(TMemberFileReader& Source, TTextFileWriter& Target, TExportReport* Report) const;

private:
    struct TParts;
    std::unique_ptr<const TParts> FParts;
};

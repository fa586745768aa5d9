// The export: a member file becomes a delimited text file, one line per member.
#pragma once

#include "ExportOptions.h"
#include "FileSystem.h"
#include "MemberRecords.h"
#include "MessageBox.h"

#include <optional>
#include <string>
#include <string_view>

// Checks the options, asking ShowMessageBox where the user must be told or
// asked, then writes the target. A failed file operation is raised as
// EInOutError; both files are closed by then and the target keeps every line
// written before the failure.
//
// A failure that concerns one file names it (EInOutError::Role, FileName).
// Never written: the member file, the rate file that belongs to it (found by
// its name in any letter case, or reached under any other name), and a file
// that holds the very bytes of either (the same file on a second mount).
TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox,
                                TExportReport* Report = nullptr);

// The export's checks of what is only read: the member file exists and is
// named as one, a rate file named in Options exists, and the separator can
// part the columns that Options.Csv asks for. Answers the
// member file's format, or nothing after showing why not.
std::optional<MemberFormat> CheckMemberFile(const TExportOptions& Options,
                                            const TShowMessageBox& ShowMessageBox);

// Fills RateTable for a member file of Format: from the rate file Options
// name, else from the one beside the member file. An .MGL has no rates.
void LoadRatesOf(const TExportOptions& Options, MemberFormat Format,
                 const TShowMessageBox& ShowMessageBox);

// The format the export reads a member file of this name in: the last three
// characters, in any letter case, are MGL or MGB, with or without a dot
// before them.
std::optional<MemberFormat> MemberFormatOfName(std::string_view Name);

// Whether the export would read a file of this name as a member file (as
// MemberFormatOfName does) or as a rate file (it ends in .BTR, in any letter
// case): a text under it would be read as one, so none is written. The one
// rule for every target, whatever its file system says of it.
bool NamedLikeTolmarixFile(const std::string& Name);

// Whether the export refuses the target whatever the answer to the overwrite
// question: it is the member file or one of its rate files, by name or by
// another name that leads there, or a file under one of Tolmarix's names.
// Asks nothing and changes nothing; a copy with the same bytes is found
// only once the target is open.
bool TargetRefusedAnyway(const TExportOptions& Options);

// Raises EInOutError when File, a target as opened, is a file under one of
// Tolmarix's names reached by another name (a link, standard output
// redirected by the shell): perhaps another club's member file or a backup.
void RefuseTolmarixFileBehind(fsys::THandle File);

// The target's name that the window and the command line propose for a
// member file: its whole name followed by ".TXT".
std::string ProposedTargetName(const std::string& MemberFileName);

// Whether the export writes a workbook (.xlsx) rather than a text file: when
// asked to, or when the target's name ends in .xlsx. A workbook holds every
// member or is discarded; only a text file keeps the whole lines written
// before a failure.
bool WritesWorkbook(const TExportOptions& Options);

// The application's error report, as every front end shows it: a failure
// raised out of an export becomes a text and a caption of its own.
#pragma once

#include "InOutError.h"
#include "MessageBox.h"

#include <exception>
#include <string>

// The report ends a text with a full stop when its last character sorts
// after the full stop (so "...gefunden" gains one, "...!" and "...)" do not).
std::string WithFullStop(std::string Text);

// The program's title as the error report shows it: the program file's name
// without folder and without anything from its first dot on, every letter
// after the first lower case ("C:\Programme\MITGLIEDEREXPORT.EXE" gives
// "Mitgliederexport", "/usr/bin/mitgliederexport" "mitgliederexport").
std::string ProgramTitle(const std::string& ProgramPath);

struct TErrorReport {
    std::string Text;
    std::string Caption;
};

// What the report of a failure with the text What shows, for the program
// started as ProgramPath.
TErrorReport ErrorReportFor(const std::string& What, const std::string& ProgramPath);

// A file failure's text, led by the file it concerns, so that the member
// file, the rate file and the target are told apart. Standard output has no
// name; an empty target name is a name of its own.
std::string NamingTheFile(const EInOutError& Error, bool ToStandardOutput);

// What the report says of a failure: its own text, but the German one where
// the library's own would be English (memory that ran out).
std::string FailureText(const std::exception& Failure);

// Shows the report of a failure raised out of an event handler: its text,
// the program's title as caption, an error icon and OK.
void ShowErrorReport(const std::exception& Failure, const std::string& ProgramPath,
                     const TShowMessageBox& ShowMessageBox);

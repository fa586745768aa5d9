// The column separator as every front end passes it: the text the user typed
// (UTF-8), which the export writes in the target's encoding.
#pragma once

#include "MessageBox.h"

#include <optional>
#include <string>
#include <string_view>

// The byte for Typed, or nothing after telling the user through
// ShowMessageBox why there is none: the text is empty, holds more than one
// character, or its character has no byte in Windows-1252. One rule for the
// window and the command line alike.
std::optional<char> SeparatorByte(std::string_view Typed, const TShowMessageBox& ShowMessageBox);

// The same rule for a UTF-8 target, which holds every character: refuses only
// an empty text, more than one character, or bytes that are no UTF-8; the
// separator is then written as typed.
bool SeparatorFitsUtf8(std::string_view Typed, const TShowMessageBox& ShowMessageBox);

// Whether Typed holds more than one character (a byte that is no UTF-8
// counting as one): the window and the export refuse it as a check, the
// command line as wrong usage.
bool SeparatorHasSeveralCharacters(std::string_view Typed);

// Why Typed cannot part columns that a reader tells from the line around
// them, or nothing: CR and LF end a line for every reader, and where fields
// are quoted (Csv) a quote opens one. The command line refuses such a
// separator before anything else; the export, for its CSV lines.
std::optional<std::string> SeparatorBreaksLines(std::string_view Typed, bool Csv);

// The column separator as every front end passes it: the text the user typed
// (UTF-8), which the export turns into the one Windows-1252 byte it writes.
#pragma once

#include "MessageBox.h"

#include <optional>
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

// Texts are UTF-8 inside the program and UTF-16 wherever Windows takes them:
// file names, command-line arguments, the console, the window's controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Nothing when the text is not valid UTF-8: a file name must not be guessed.
std::optional<std::wstring> Utf8ToUtf16Exact(std::string_view Text);
// Invalid bytes become U+FFFD, for texts that are only shown.
std::wstring Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::wstring_view Text);

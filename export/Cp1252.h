// Windows-1252, the code page of every text in a member file, against the
// UTF-8 that terminals and the window toolkit speak.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The byte for one Unicode code point, or nothing when the code page has none.
std::optional<char> Cp1252FromCodePoint(char32_t CodePoint);
// Converts UTF-8 text; nothing when a character has no Windows-1252 byte or
// the text is not valid UTF-8.
std::optional<std::string> Utf8ToCp1252(std::string_view Utf8);
std::string Cp1252ToUtf8(std::string_view Text);

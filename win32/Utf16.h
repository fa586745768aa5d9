// Texts are UTF-8 inside the program and UTF-16 wherever Windows takes them.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::wstring_view Text);

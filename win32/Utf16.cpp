/*
 * Converts text between UTF-8 and UTF-16 in two calls each way: the first, given no buffer,
 * returns the length needed, and the second fills a string of that length.
 */
#include "Utf16.h"

#include <windows.h>

std::wstring Utf8ToUtf16(std::string_view Text) {
    if (Text.empty())
        return {};
    // With an explicit size no terminator is needed or counted: "ä" gives 2 bytes in, 1 unit out.
    const int Size = static_cast<int>(Text.size());
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0);
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Wide.data(), Length);
    return Wide;
}

std::string Utf16ToUtf8(std::wstring_view Text) {
    if (Text.empty())
        return {};
    const int Size = static_cast<int>(Text.size());
    const int Length =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Narrow(static_cast<std::size_t>(Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Narrow.data(), Length, nullptr, nullptr);
    return Narrow;
}

/*
 * Converts whole texts between UTF-8 and UTF-16 by calling Windows twice, first to measure the
 * result and then to fill a string of that size. Both ways into UTF-16 share Widened and differ in
 * its flags and in what a failure becomes.
 */
#include "Utf16.h"

#include <climits>
#include <windows.h>

namespace {

std::optional<std::wstring> Widened(std::string_view Text, DWORD Flags) {
    // Windows reports a length of 0 as an error, so an empty text is answered here and stays
    // distinct from a failure.
    if (Text.empty())
        return std::wstring();
    if (Text.size() > INT_MAX)
        return std::nullopt;
    const int Size = static_cast<int>(Text.size());
    const int Length = MultiByteToWideChar(CP_UTF8, Flags, Text.data(), Size, nullptr, 0);
    if (Length <= 0)
        return std::nullopt;
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, Flags, Text.data(), Size, Wide.data(), Length) != Length)
        return std::nullopt;
    return Wide;
}

} // namespace

std::optional<std::wstring> Utf8ToUtf16Exact(std::string_view Text) {
    return Widened(Text, MB_ERR_INVALID_CHARS);
}

std::wstring Utf8ToUtf16(std::string_view Text) {
    // A failed conversion looks like an empty text here.
    return Widened(Text, 0).value_or(std::wstring());
}

std::string Utf16ToUtf8(std::wstring_view Text) {
    if (Text.empty() || Text.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Text.size());
    const int Length =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
    if (Length <= 0)
        return {};
    std::string Narrow(static_cast<std::size_t>(Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Narrow.data(), Length, nullptr, nullptr);
    return Narrow;
}

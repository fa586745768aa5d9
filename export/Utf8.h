// UTF-8, the encoding of every text the program takes from its user and of
// file names on POSIX: one reading of it for everything that takes it apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TUtf8Sequence {
    // Bytes it takes, at least one. A broken sequence takes its lead byte
    // and the continuation bytes behind it, as far as the lead byte asks.
    std::size_t Length;
    // Nothing when the bytes are no valid UTF-8: a stray or truncated
    // sequence, an overlong form, a surrogate or a value beyond U+10FFFF.
    std::optional<char32_t> CodePoint;
};

// The sequence at the front of Text, which must not be empty.
TUtf8Sequence DecodeUtf8(std::string_view Text);

void AppendUtf8(std::string& Out, char32_t CodePoint);

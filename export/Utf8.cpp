/*
 * Reads and writes UTF-8 one code point at a time. The decoder's Length is at least 1 even for
 * broken bytes, so a caller that advances by it gets through any text.
 */
#include "Utf8.h"

TUtf8Sequence DecodeUtf8(std::string_view Text) {
    const auto Lead = static_cast<unsigned char>(Text[0]);
    const std::size_t Length = Lead < 0x80             ? 1
                               : (Lead & 0xE0) == 0xC0 ? 2
                               : (Lead & 0xF0) == 0xE0 ? 3
                               : (Lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (Length == 0)
        return {1, std::nullopt};
    // Keeps the lead byte's payload bits: for E2 82 AC the mask is 0x0F, and C goes from 0x2 over
    // 0x82 to 0x20AC.
    char32_t C = Length == 1 ? Lead : Lead & (0x7F >> Length);
    std::size_t Taken = 1;
    for (; Taken < Length && Taken < Text.size(); ++Taken) {
        const auto Next = static_cast<unsigned char>(Text[Taken]);
        // The byte that breaks the sequence is not taken, so it can start the next one.
        if ((Next & 0xC0) != 0x80)
            break;
        C = (C << 6) | (Next & 0x3F);
    }
    // Indexed by Length to catch overlong forms: C0 80 gives 0, below 0x80, and is refused with
    // both bytes taken.
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Taken < Length || C < Smallest[Length] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
        return {Taken, std::nullopt};
    return {Length, C};
}

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

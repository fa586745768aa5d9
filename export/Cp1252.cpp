/*
 * Converts between UTF-8 and Windows-1252 with a single table for the bytes 0x80 to 0x9F; outside
 * that range byte and code point are equal. Encoding searches the table and gives up the whole
 * text at the first character without a byte, while decoding indexes it directly.
 */
#include "Cp1252.h"

#include "Utf8.h"

#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F. The five bytes Windows leaves
// undefined map to the C1 control of the same number, as Windows does.
constexpr std::array<char32_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

std::optional<char> Cp1252FromCodePoint(char32_t CodePoint) {
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<char>(CodePoint);
    // U+2013 stands at place 22 and gives 0x96; U+0080 is not in the table and gives nothing.
    for (std::size_t I = 0; I < High.size(); ++I)
        if (High[I] == CodePoint)
            return static_cast<char>(0x80 + I);
    return std::nullopt;
}

std::optional<std::string> Utf8ToCp1252(std::string_view Utf8) {
    std::string Out;
    Out.reserve(Utf8.size());
    for (std::size_t I = 0; I < Utf8.size();) {
        const TUtf8Sequence Sequence = DecodeUtf8(Utf8.substr(I));
        const auto Byte =
            Sequence.CodePoint ? Cp1252FromCodePoint(*Sequence.CodePoint) : std::nullopt;
        if (!Byte)
            return std::nullopt;
        Out += *Byte;
        I += Sequence.Length;
    }
    return Out;
}

std::string Cp1252ToUtf8(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size() * 2);
    for (const char Ch : Text) {
        // Where char is signed, bytes from 0x80 up would be negative and miss the table.
        const auto Byte = static_cast<unsigned char>(Ch);
        AppendUtf8(Out, Byte >= 0x80 && Byte < 0xA0 ? High[Byte - 0x80] : char32_t(Byte));
    }
    return Out;
}

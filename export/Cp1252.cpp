#include "Cp1252.h"

#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F. The five bytes Windows leaves
// undefined map to the C1 control of the same number, as Windows does.
constexpr std::array<char32_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

} // namespace

std::optional<char> Cp1252FromCodePoint(char32_t CodePoint) {
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<char>(CodePoint);
    for (std::size_t I = 0; I < High.size(); ++I)
        if (High[I] == CodePoint)
            return static_cast<char>(0x80 + I);
    return std::nullopt;
}

std::optional<std::string> Utf8ToCp1252(std::string_view Utf8) {
    std::string Out;
    Out.reserve(Utf8.size());
    for (std::size_t I = 0; I < Utf8.size();) {
        const auto Lead = static_cast<unsigned char>(Utf8[I]);
        const std::size_t Length = Lead < 0x80             ? 1
                                   : (Lead & 0xE0) == 0xC0 ? 2
                                   : (Lead & 0xF0) == 0xE0 ? 3
                                   : (Lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (Length == 0 || I + Length > Utf8.size())
            return std::nullopt;
        char32_t C = Length == 1 ? Lead : Lead & (0x7F >> Length);
        for (std::size_t K = 1; K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Utf8[I + K]);
            if ((Next & 0xC0) != 0x80)
                return std::nullopt;
            C = (C << 6) | (Next & 0x3F);
        }
        const bool Overlong =
            (Length == 2 && C < 0x80) || (Length == 3 && C < 0x800) || (Length == 4 && C < 0x10000);
        const auto Byte = Overlong ? std::nullopt : Cp1252FromCodePoint(C);
        if (!Byte)
            return std::nullopt;
        Out += *Byte;
        I += Length;
    }
    return Out;
}

std::string Cp1252ToUtf8(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size() * 2);
    for (const char Ch : Text) {
        const auto Byte = static_cast<unsigned char>(Ch);
        AppendUtf8(Out, Byte >= 0x80 && Byte < 0xA0 ? High[Byte - 0x80] : char32_t(Byte));
    }
    return Out;
}

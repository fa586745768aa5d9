#include "CaseFold.h"

namespace {

char32_t LowerCodePoint(char32_t C) {
    if (C >= U'A' && C <= U'Z')
        return C + 0x20;
    // Latin-1 Supplement: À to Þ except ×.
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7)
        return C + 0x20;
    if (C == 0x178) // Ÿ
        return 0xFF;
    // Latin Extended-A: pairs of upper and lower case. Dotted İ and dotless ı
    // are left alone: their partners are the ASCII i and I.
    if ((C >= 0x100 && C <= 0x12F) || (C >= 0x132 && C <= 0x137) || (C >= 0x14A && C <= 0x177))
        return C | 1;
    if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E))
        return (C & 1) != 0 ? C + 1 : C;
    // Greek.
    if ((C >= 0x391 && C <= 0x3A1) || (C >= 0x3A3 && C <= 0x3AB))
        return C + 0x20;
    if (C == 0x3C2) // final sigma: Windows raises it to Σ like σ
        return 0x3C3;
    if (C == 0x386)
        return 0x3AC;
    if (C >= 0x388 && C <= 0x38A)
        return C + 0x25;
    if (C == 0x38C)
        return 0x3CC;
    if (C == 0x38E || C == 0x38F)
        return C + 0x3F;
    // Cyrillic.
    if (C >= 0x410 && C <= 0x42F)
        return C + 0x20;
    if (C >= 0x400 && C <= 0x40F)
        return C + 0x50;
    return C;
}

// Decodes one UTF-8 sequence at Name[I]; answers its length, 0 when the bytes
// there are no valid sequence of two or three bytes (ASCII and four-byte
// sequences have no letters to fold here).
std::size_t Decode(std::string_view Name, std::size_t I, char32_t* C) {
    const auto Byte = [&](std::size_t K) { return static_cast<unsigned char>(Name[I + K]); };
    const auto Follows = [&](std::size_t K) {
        return I + K < Name.size() && (Byte(K) & 0xC0) == 0x80;
    };
    if ((Byte(0) & 0xE0) == 0xC0 && Byte(0) >= 0xC2 && Follows(1)) {
        *C = static_cast<char32_t>(((Byte(0) & 0x1F) << 6) | (Byte(1) & 0x3F));
        return 2;
    }
    if ((Byte(0) & 0xF0) == 0xE0 && Follows(1) && Follows(2)) {
        *C = static_cast<char32_t>(((Byte(0) & 0x0F) << 12) | ((Byte(1) & 0x3F) << 6) |
                                   (Byte(2) & 0x3F));
        return *C >= 0x800 ? 3 : 0;
    }
    return 0;
}

void Encode(char32_t C, std::string& Out) {
    if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

} // namespace

std::string FoldCase(std::string_view Name) {
    std::string Out;
    Out.reserve(Name.size());
    for (std::size_t I = 0; I < Name.size();) {
        char32_t C = 0;
        if (const std::size_t Length = Decode(Name, I, &C)) {
            // Every fold here stays within its own encoded length.
            Encode(LowerCodePoint(C), Out);
            I += Length;
            continue;
        }
        const char Byte = Name[I++];
        Out += Byte >= 'A' && Byte <= 'Z' ? static_cast<char>(Byte - 'A' + 'a') : Byte;
    }
    return Out;
}

bool SameIgnoringCase(std::string_view A, std::string_view B) {
    return FoldCase(A) == FoldCase(B);
}

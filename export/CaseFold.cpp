#include "CaseFold.h"

#include "Utf8.h"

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

} // namespace

std::string FoldCase(std::string_view Name) {
    std::string Out;
    Out.reserve(Name.size());
    for (std::size_t I = 0; I < Name.size();) {
        // Letters to fold are two- and three-byte sequences; every fold here
        // stays within its own encoded length.
        const TUtf8Sequence Sequence = DecodeUtf8(Name.substr(I));
        if (Sequence.CodePoint && (Sequence.Length == 2 || Sequence.Length == 3)) {
            AppendUtf8(Out, LowerCodePoint(*Sequence.CodePoint));
            I += Sequence.Length;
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

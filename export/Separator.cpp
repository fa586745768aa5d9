#include "Separator.h"

#include "Cp1252.h"

#include <cstddef>
#include <string>

namespace {

struct TFirstCharacter {
    std::size_t Length;                // bytes it takes
    std::optional<char32_t> CodePoint; // nothing when it is no valid UTF-8
};

// A broken sequence counts as one character: its lead byte and the
// continuation bytes that follow it, as far as the lead byte asks for them.
TFirstCharacter FirstCharacter(std::string_view Text) {
    const auto Lead = static_cast<unsigned char>(Text[0]);
    const std::size_t Length = Lead < 0x80             ? 1
                               : (Lead & 0xE0) == 0xC0 ? 2
                               : (Lead & 0xF0) == 0xE0 ? 3
                               : (Lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (Length == 0)
        return {1, std::nullopt};
    char32_t C = Length == 1 ? Lead : Lead & (0x7F >> Length);
    std::size_t Taken = 1;
    for (; Taken < Length && Taken < Text.size(); ++Taken) {
        const auto Next = static_cast<unsigned char>(Text[Taken]);
        if ((Next & 0xC0) != 0x80)
            break;
        C = (C << 6) | (Next & 0x3F);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Taken < Length || C < Smallest[Length] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
        return {Taken, std::nullopt};
    return {Length, C};
}

// The first two refusals, the same for every encoding: nothing typed, or
// more than one character.
std::optional<TFirstCharacter> OneCharacter(std::string_view Typed,
                                            const TShowMessageBox& ShowMessageBox) {
    if (Typed.empty()) {
        ShowMessageBox("Bitte geben Sie ein Trennzeichen für die Felder an!", "Fehler",
                       TMessageBoxStyle::mbError);
        return std::nullopt;
    }
    const TFirstCharacter First = FirstCharacter(Typed);
    if (First.Length < Typed.size()) {
        ShowMessageBox(
            "Bitte geben Sie nur ein einziges Zeichen als Trennzeichen für die Felder an!",
            "Fehler", TMessageBoxStyle::mbError);
        return std::nullopt;
    }
    return First;
}

// Bytes that are no UTF-8 are shown as the replacement character, so the
// message itself stays readable text.
void RefuseSeparator(std::string_view Typed, const TFirstCharacter& First,
                     std::string_view CharacterSet, const TShowMessageBox& ShowMessageBox) {
    const std::string Shown = First.CodePoint ? std::string(Typed) : "\uFFFD";
    ShowMessageBox("Das Trennzeichen \"" + Shown + "\" gibt es im " + std::string(CharacterSet) +
                       " nicht. Bitte geben Sie ein anderes Trennzeichen an!",
                   "Fehler", TMessageBoxStyle::mbError);
}

} // namespace

std::optional<char> SeparatorByte(std::string_view Typed, const TShowMessageBox& ShowMessageBox) {
    const auto First = OneCharacter(Typed, ShowMessageBox);
    if (!First)
        return std::nullopt;
    const std::optional<char> Byte =
        First->CodePoint ? Cp1252FromCodePoint(*First->CodePoint) : std::nullopt;
    if (!Byte)
        RefuseSeparator(Typed, *First, "Windows-Zeichensatz (Windows-1252)", ShowMessageBox);
    return Byte;
}

bool SeparatorFitsUtf8(std::string_view Typed, const TShowMessageBox& ShowMessageBox) {
    const auto First = OneCharacter(Typed, ShowMessageBox);
    if (!First)
        return false;
    if (!First->CodePoint)
        RefuseSeparator(Typed, *First, "Unicode-Zeichensatz (UTF-8)", ShowMessageBox);
    return First->CodePoint.has_value();
}

/*
 * Checks the text typed as column separator against the target's encoding. SeparatorByte and
 * SeparatorFitsUtf8 both send it through OneCharacter, which refuses an empty text or several
 * characters, and then test the decoded code point; a refusal is shown to the user before they
 * return. SeparatorBreaksLines stands apart: it shows nothing and hands its reason back, so a
 * caller has to ask it separately.
 */
#include "Separator.h"

#include "Cp1252.h"
#include "Utf8.h"

#include <cstddef>
#include <string>

namespace {

// The first two refusals, the same for every encoding: nothing typed, or
// more than one character.
std::optional<TUtf8Sequence> OneCharacter(std::string_view Typed,
                                          const TShowMessageBox& ShowMessageBox) {
    if (Typed.empty()) {
        ShowMessageBox("Bitte geben Sie ein Trennzeichen für die Felder an!", "Fehler",
                       TMessageBoxStyle::mbError);
        return std::nullopt;
    }
    if (SeparatorHasSeveralCharacters(Typed)) {
        ShowMessageBox(
            "Bitte geben Sie nur ein einziges Zeichen als Trennzeichen für die Felder an!",
            "Fehler", TMessageBoxStyle::mbError);
        return std::nullopt;
    }
    // A single byte that is no UTF-8 gets this far and is decoded without a CodePoint, so callers
    // must test for one before using it.
    return DecodeUtf8(Typed);
}

// Bytes that are no UTF-8 are shown as the replacement character, so the
// message itself stays readable text.
void RefuseSeparator(std::string_view Typed, const TUtf8Sequence& First,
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

bool SeparatorHasSeveralCharacters(std::string_view Typed) {
    // The euro sign is three bytes and decodes with Length 3, so it is one character; "ab" gives
    // Length 1 of 2 bytes and is several.
    return !Typed.empty() && DecodeUtf8(Typed).Length < Typed.size();
}

std::optional<std::string> SeparatorBreaksLines(std::string_view Typed, bool Csv) {
    // Whole texts are compared: CR and LF together pass here and are left to
    // SeparatorHasSeveralCharacters.
    if (Typed == "\r" || Typed == "\n")
        return "Das Trennzeichen kann kein Wagenrücklauf (CR) und kein Zeilenvorschub (LF) sein: "
               "es zerteilt jede Zeile.";
    if (Csv && Typed == "\"")
        return "Im CSV-Format kann das Trennzeichen kein Anführungszeichen sein.";
    return std::nullopt;
}

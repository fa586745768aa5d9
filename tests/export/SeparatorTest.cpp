// The one rule for the separator: the typed text (UTF-8) becomes one
// Windows-1252 byte, or a message says why it cannot.
#include "Separator.h"
#include "Cp1252.h"
#include "MessageBoxLog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string Empty = "Bitte geben Sie ein Trennzeichen für die Felder an!";
const std::string TooMany =
    "Bitte geben Sie nur ein einziges Zeichen als Trennzeichen für die Felder an!";

std::string Foreign(const std::string& Shown) {
    return "Das Trennzeichen \"" + Shown +
           "\" gibt es im Windows-Zeichensatz (Windows-1252) nicht. Bitte geben Sie ein anderes "
           "Trennzeichen an!";
}

TEST(SeparatorByte, TakesOneCharacterOfWindows1252OrSaysWhyNot) {
    struct TCase {
        const char* Label;
        std::string Typed;
        std::optional<char> Byte;
        std::string Message; // empty when none is shown
    };
    const TCase Cases[] = {
        {"semicolon", ";", ';', ""},
        {"tab", "\t", '\t', ""},
        {"space", " ", ' ', ""},
        {"section sign", "§", '\xA7', ""},
        {"euro sign", "€", '\x80', ""},
        {"y with diaeresis", "ÿ", '\xFF', ""},
        {"empty", "", std::nullopt, Empty},
        {"two characters", "ab", std::nullopt, TooMany},
        {"a character and a foreign one", ";→", std::nullopt, TooMany},
        {"a foreign one and a character", "→;", std::nullopt, TooMany},
        {"arrow", "→", std::nullopt, Foreign("→")},
        {"Han character", "漢", std::nullopt, Foreign("漢")},
        // Outside the Basic Multilingual Plane: shown whole, not half of it.
        {"emoji", "😀", std::nullopt, Foreign("😀")},
        {"c with caron", "č", std::nullopt, Foreign("č")},
        // Not UTF-8 at all (a Latin-1 terminal): one character nobody can name.
        {"lone Latin-1 byte", "\xE4", std::nullopt, Foreign("\uFFFD")},
        {"overlong semicolon", "\xC0\xBB", std::nullopt, Foreign("\uFFFD")},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt, Foreign("\uFFFD")},
        {"cut-off sequence", "\xE2\x82", std::nullopt, Foreign("\uFFFD")},
        {"cut-off sequence, then a character", "\xE2\x82;", std::nullopt, TooMany},
        {"stray continuation byte", "\x80", std::nullopt, Foreign("\uFFFD")},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TMessageLog Log;
        EXPECT_EQ(SeparatorByte(C.Typed, Log.Box()), C.Byte);
        if (C.Message.empty())
            EXPECT_TRUE(Log.Calls.empty());
        else
            EXPECT_EQ(Log.Calls,
                      (std::vector<TMessage>{{C.Message, "Fehler", TMessageBoxStyle::mbError}}));
    }
}

// Every byte the export can write has a character the user can type.
TEST(SeparatorByte, EveryByteOfTheCodePageCanBeTyped) {
    for (int Value = 0; Value < 256; ++Value) {
        const char Byte = static_cast<char>(Value);
        TMessageLog Log;
        EXPECT_EQ(SeparatorByte(Cp1252ToUtf8(std::string(1, Byte)), Log.Box()),
                  std::optional<char>(Byte))
            << Value;
        EXPECT_TRUE(Log.Calls.empty()) << Value;
    }
}

// A separator that readers take for the line's own structure: CR and LF
// always, the quote where fields are quoted. The command line and the CSV
// export both refuse by this one rule.
TEST(SeparatorBreaksLines, LineEndsAlwaysAndTheQuoteInCsv) {
    const std::string LineEnd = "Das Trennzeichen kann kein Wagenrücklauf (CR) und kein "
                                "Zeilenvorschub (LF) sein: es zerteilt jede Zeile.";
    const std::string Quote = "Im CSV-Format kann das Trennzeichen kein Anführungszeichen sein.";
    struct TCase {
        std::string Typed;
        bool Csv;
        std::optional<std::string> Refusal;
    };
    const TCase Cases[] = {
        {"\r", false, LineEnd},    {"\n", false, LineEnd},       {"\r", true, LineEnd},
        {"\n", true, LineEnd},     {"\"", true, Quote},          {"\"", false, std::nullopt},
        {";", true, std::nullopt}, {",", true, std::nullopt},    {"\t", false, std::nullopt},
        {"→", true, std::nullopt}, {"\r\n", true, std::nullopt}, // two characters: another check
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SeparatorBreaksLines(C.Typed, C.Csv), C.Refusal)
            << testing::PrintToString(C.Typed) << (C.Csv ? " csv" : "");
}

} // namespace

// The small text helpers: amounts, error texts and the Windows-1252 conversion.
#include "CaseFold.h"
#include "Cp1252.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "RateTable.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(FormatRateAmount, HundredthsWithCommaAndTwoDecimals) {
    struct TCase {
        std::uint16_t Betrag;
        const char* Text;
    };
    const TCase Cases[] = {
        {0, "0,00"},       {1, "0,01"},       {7, "0,07"},     {9, "0,09"},     {10, "0,10"},
        {42, "0,42"},      {99, "0,99"},      {100, "1,00"},   {101, "1,01"},   {999, "9,99"},
        {1000, "10,00"},   {1250, "12,50"},   {1500, "15,00"}, {9999, "99,99"}, {10000, "100,00"},
        {10005, "100,05"}, {65535, "655,35"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(FormatRateAmount(C.Betrag), C.Text) << C.Betrag;
}

// The names Windows opens as a device, and the names near them that are files.
TEST(WindowsNames, DevicesAndStreamsByName) {
    const struct {
        const char* Name;
        const char* Device;
        const char* StreamOwner;
    } Cases[] = {
        {"NUL", "NUL", ""},
        {"nul.xlsx", "NUL", ""},
        {"Nul.Txt.", "NUL", ""},
        {"C:\\Daten\\aux.txt", "AUX", ""},
        {"d/con .txt ", "CON", ""},
        {"C:prn", "PRN", ""},
        {"COM1", "COM1", ""},
        {"com9.mgb", "COM9", ""},
        {"LPT1:", "LPT1", "LPT1"},
        {"COM0", "", ""},
        {"COM10", "", ""},
        {"nul1.txt", "", ""},
        {"console.txt", "", ""},
        {"aux\\liste.txt", "", ""},
        {"xnul", "", ""},
        {"C:\\Daten\\MITGLIED.MGB:strom", "", "C:\\Daten\\MITGLIED.MGB"},
        {"MITGLIED.BTR:strom:$DATA", "", "MITGLIED.BTR"},
        {"C:liste.txt", "", ""},
        {"C:\\liste.txt", "", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(fsys::WindowsDeviceName(C.Name), C.Device);
        EXPECT_EQ(fsys::WindowsStreamOwner(C.Name), C.StreamOwner);
    }
}

TEST(InOutError, CarriesCodeAndGermanText) {
    struct TCase {
        int Code;
        const char* Text;
    };
    const TCase Cases[] = {
        {ioReadBeyondEnd, "Lesen über das Dateiende hinaus"},
        {ENOENT, "Datei nicht gefunden"},
        {EACCES, "Zugriff verweigert"},
        {EBUSY, "Freigabeverletzung: Die Datei wird bereits verwendet"},
        {EINVAL, "Ungültiger Dateiname"},
        {ENOSPC, "Der Datenträger ist voll"},
        {EROFS, "Zugriff verweigert: Der Datenträger ist schreibgeschützt"},
        {EFBIG, "Die Datei ist zu groß"},
        {EPIPE, "Die Pipe wurde vom Leser geschlossen"},
        {EBADF, "Die Datei ist nicht (mehr) geöffnet"},
        {EINTR, "Der Vorgang wurde unterbrochen"},
        {EAGAIN, "Die Datei nimmt vorübergehend nichts an"},
        {ENXIO, "Das Gerät oder der Leser am anderen Ende fehlt"},
        {EEXIST, "Die Datei existiert bereits"},
        {ENODEV, "Das Gerät unterstützt diesen Zugriff nicht"},
        {ESPIPE, "Die Datei erlaubt keinen Zugriff an beliebiger Stelle"},
        // As the report of memory that ran out says it.
        {ENOMEM, "Nicht genug Arbeitsspeicher"},
#if defined(_WIN32)
        // The rest by number, with the system's own words where it has any:
        // Windows' C library has them for the classic codes only.
        {ECHILD, "E/A-Fehler 10 (No child processes)"},
        {EPROTO, "E/A-Fehler 134"},
#else
        // The rest by number, with the system's own words where it has any.
        {EPROTO, "E/A-Fehler 71 (Protocol error)"},
#endif
        {12345, "E/A-Fehler 12345"},
    };
    for (const TCase& C : Cases) {
        const EInOutError E(C.Code);
        EXPECT_EQ(E.ErrorCode(), C.Code);
        EXPECT_STREQ(E.what(), C.Text);
    }
    errno = EISDIR;
    try {
        RaiseLastError();
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode(), EISDIR);
        EXPECT_STREQ(E.what(), "Der Name bezeichnet einen Ordner, keine Datei");
        return;
    }
    ADD_FAILURE() << "RaiseLastError did not raise";
}

// Letter case folded as the Windows file system folds it, for UTF-8 names.
TEST(CaseFold, FoldsLettersBeyondAscii) {
    struct TCase {
        const char* A;
        const char* B;
        bool Same;
    };
    const TCase Cases[] = {
        {"MITGLIED.BTR", "mitglied.btr", true},
        {"FÖRDERVEREIN.BTR", "Förderverein.BTR", true},
        {"ÄÖÜ ÀÉÎÕ ØÞ", "äöü àéîõ øþ", true},
        {"×", "÷", false}, // signs, no letters
        {"ŁÓDŹ ŻÓŁĆ ČŘŠŽ ŐŰ", "łódź żółć čřšž őű", true},
        {"Ÿ", "ÿ", true},
        {"ΑΘΗΝΑ ΣΟΦΙΑ Ά", "αθηνα σοφια ά", true},
        {"ΣΟΦΟΣ", "σοφος", true},
        {"МОСКВА ЁЛКА ЄІЇ", "москва ёлка єії", true},
        {"ß", "ss", false}, // no expansions: one letter stays one letter
        {"straße", "STRAßE", true},
        {"\xC4RGER", "\xE4rger", false}, // single-byte code page: only ASCII folds
        {"\xC4RGER", "\xC4rger", true},
        {"A\xC3", "a\xC3", true}, // a sequence cut short
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SameIgnoringCase(C.A, C.B), C.Same) << C.A << " / " << C.B;
}

// Every byte of the code page survives the way to UTF-8 and back.
TEST(Cp1252, EveryByteRoundTrips) {
    for (int B = 0; B < 256; ++B) {
        const std::string Byte(1, static_cast<char>(B));
        const std::string Utf8 = Cp1252ToUtf8(Byte);
        const auto Back = Utf8ToCp1252(Utf8);
        ASSERT_TRUE(Back.has_value()) << B;
        EXPECT_EQ(*Back, Byte) << B;
    }
}

TEST(Cp1252, KnownCharacters) {
    struct TCase {
        const char* Utf8;
        const char* Cp1252;
    };
    const TCase Cases[] = {
        {"Straße", "Stra\xDF"
                   "e"},
        {"Ärger über Öl", "\xC4rger \xFC"
                          "ber \xD6l"},
        {"€", "\x80"},
        {"§", "\xA7"},
        {"„Zitat“", "\x84Zitat\x93"},
        {"Š–™", "\x8A\x96\x99"},
        {";", ";"},
        {"", ""},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(Utf8ToCp1252(C.Utf8), std::optional<std::string>(C.Cp1252)) << C.Utf8;
        EXPECT_EQ(Cp1252ToUtf8(C.Cp1252), C.Utf8) << C.Utf8;
    }
}

TEST(Cp1252, RefusesWhatTheCodePageCannotHoldAndBrokenUtf8) {
    const char* Refused[] = {
        "漢",               // no Windows-1252 byte
        "\xF0\x9F\x98\x80", // U+1F600, four bytes
        "Ł",                // Latin, but not in this code page
        "\x80",             // continuation byte without a lead
        "\xC3",             // sequence cut short
        "a\xE2\x82",        // three-byte sequence cut short
        "\xC0\xBB",         // overlong ';'
        "\xE0\x80\xBB",     // overlong ';' in three bytes
        "\xED\xA0\x80",     // UTF-16 surrogate
        "\xFF",             // never valid in UTF-8
        "\xC3\x28",         // lead followed by an ASCII byte
    };
    for (const char* Text : Refused)
        EXPECT_FALSE(Utf8ToCp1252(Text).has_value()) << testing::PrintToString(Text);
    EXPECT_EQ(Cp1252FromCodePoint(U'€'), std::optional<char>('\x80'));
    EXPECT_EQ(Cp1252FromCodePoint(U'ÿ'), std::optional<char>('\xFF'));
    EXPECT_FALSE(Cp1252FromCodePoint(0x100).has_value());
    EXPECT_FALSE(Cp1252FromCodePoint(0x2022 + 1).has_value());
}

} // namespace

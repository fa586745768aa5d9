// Golden records: one .MGL record, one .MGB record and one rate entry written
// out byte by byte, as a hex dump of Tolmarix's files shows them, each with
// the exact line it must give. Every other test builds its records from the
// core's own layout constants, so two swapped fields would pass there; here
// the bytes stand on their own.
#include "Files.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

using namespace mgxtest;

namespace {

// Hex pairs, spaces between them ignored.
std::string Bytes(std::initializer_list<std::string_view> Rows) {
    std::string Out;
    for (const std::string_view Row : Rows)
        for (std::size_t I = 0; I < Row.size(); ++I) {
            if (Row[I] == ' ')
                continue;
            Out += static_cast<char>(std::stoi(std::string(Row.substr(I, 2)), nullptr, 16));
            ++I;
        }
    return Out;
}

// Each text is a length byte and its storage; behind the text the storage
// holds what an earlier, longer text left there, which no line may show.
const std::string MglRecord = Bytes({
    // Nachname: 6, "Müller" (ü is FC), then leftovers
    "06 4D FC 6C 6C 65 72 7E 7E 7E 7E 7E 7E 7E 7E 7E 7E 7E 7E 7E 7E",
    // Vorname: 4, "Anna"
    "04 41 6E 6E 61 23 23 23 23 23 23 23 23 23 23 23 23 23 23 23 23",
    // Free1: 11, "Hauptstr. 1"
    "0B 48 61 75 70 74 73 74 72 2E 20 31 78 78 78 78 78 78 78 78 78 78 78 78 78 78",
    // Free2: 11, "12345 Stadt"
    "0B 31 32 33 34 35 20 53 74 61 64 74 79 79 79 79 79 79 79 79 79 79 79 79 79 79",
    // Free3: 9, "0123-4567"
    "09 30 31 32 33 2D 34 35 36 37 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A",
    // Free4: 8, "Vorstand"
    "08 56 6F 72 73 74 61 6E 64 21 21 21 21 21 21 21 21 21 21 21 21 21 21 21 21 21",
    // Free5: 9, "seit 1990"
    "09 73 65 69 74 20 31 39 39 30 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F",
    // Bezahlt
    "01",
});

const std::string MgbRecord = Bytes({
    // Nachname: 4, "Weiß" (ß is DF)
    "04 57 65 69 DF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    // Vorname: 6, "Jürgen"
    "06 4A FC 72 67 65 6E 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    // Free1: 25, the whole storage, "Am Lindenbaum 12, Hinterh"
    "19 41 6D 20 4C 69 6E 64 65 6E 62 61 75 6D 20 31 32 2C 20 48 69 6E 74 65 72 68",
    // Free2: empty
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    // Free3: 10, "€ 5 Spende" (€ is 80)
    "0A 80 20 35 20 53 70 65 6E 64 65 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    // Free4: 12, "Kassenprüfer"
    "0C 4B 61 73 73 65 6E 70 72 FC 66 65 72 00 00 00 00 00 00 00 00 00 00 00 00 00",
    // Free5: 13, "Tel. 0711/123"
    "0D 54 65 6C 2E 20 30 37 31 31 2F 31 32 33 00 00 00 00 00 00 00 00 00 00 00 00",
    // Bezahlt: no; Beitragssatz: 2
    "00 02",
});

// Entry 2 of the rate file: Betrag 1250 (little-endian E2 04), then 6,
// "Jugend" and leftovers. The other twenty entries are zero bytes.
const std::string RateEntry = Bytes({
    "E2 04 06 4A 75 67 65 6E 64 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A",
    "2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A",
});

std::string RateFile() {
    return std::string(2 * 44, '\0') + RateEntry + std::string(18 * 44, '\0');
}

TEST(GoldenRecord, TheBytesAreWhatTolmarixWrites) {
    EXPECT_EQ(MglRecord.size(), 173u);
    EXPECT_EQ(MgbRecord.size(), 174u);
    EXPECT_EQ(RateEntry.size(), 44u);
    EXPECT_EQ(RateFile().size(), 924u);
}

TEST(GoldenRecord, EachRecordGivesItsLine) {
    struct TCase {
        const char* Name;
        const std::string& Record;
        const char* Extension;
        bool Csv;
        TTextEncoding Encoding;
        const char* Separator;
        std::string_view Line;
    };
    const TCase Cases[] = {
        {"MGL, Windows-1252", MglRecord, ".MGL", false, TTextEncoding::teWindows1252, ";",
         "M\xFCller;Anna;Hauptstr. 1;12345 Stadt;0123-4567;Vorstand;seit 1990;X\r\n"},
        {"MGB, Windows-1252", MgbRecord, ".MGB", false, TTextEncoding::teWindows1252, ";",
         "Wei\xDF;J\xFCrgen;Am Lindenbaum 12, Hinterh;;\x80 5 Spende;Kassenpr\xFC"
         "fer;Tel. 0711/123;Jugend;12,50; \r\n"},
        {"MGL, CSV in UTF-8", MglRecord, ".MGL", true, TTextEncoding::teUtf8, ",",
         "M\xC3\xBCller,Anna,Hauptstr. 1,12345 Stadt,0123-4567,Vorstand,seit 1990,X\r\n"},
        {"MGB, CSV in UTF-8", MgbRecord, ".MGB", true, TTextEncoding::teUtf8, ",",
         "Wei\xC3\x9F,J\xC3\xBCrgen,\"Am Lindenbaum 12, Hinterh\",,\xE2\x82\xAC 5 Spende,"
         "Kassenpr\xC3\xBC"
         "fer,Tel. 0711/123,Jugend,\"12,50\", \r\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempDir Dir;
        const std::string Source = Dir / (std::string("GOLD") + C.Extension);
        WriteBytes(Source, C.Record);
        WriteBytes(Dir / "GOLD.BTR", RateFile());
        TExportOptions Options;
        Options.SourceFileName = Source;
        Options.TargetFileName = Dir / "GOLD.TXT";
        Options.Separator = C.Separator;
        Options.WithRateName = Options.WithRateAmount = Options.WithPaid = true;
        Options.Csv = C.Csv;
        Options.Encoding = C.Encoding;
        TMessageLog Log;
        ASSERT_EQ(ExportMemberFile(Options, Log.Box()), TExportOutcome::eoCompleted);
        EXPECT_TRUE(Log.Calls.empty());
        EXPECT_EQ(ReadBytes(Dir / "GOLD.TXT"), C.Line);
    }
}

} // namespace

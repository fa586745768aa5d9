// The workbook (.xlsx): its checksum, its zip container, the rule that picks
// it, and the sheet's cells for awkward members. That the workbook opens in
// real spreadsheet programs is shown by tests/xlsx, which reads it with
// openpyxl and LibreOffice.
#include "Workbook.h"
#include "Cp1252.h"
#include "Crc32.h"
#include "Fixtures.h"
#include "InOutError.h"
#include "MessageBoxLog.h"
#include "RateTable.h"
#include "RecordBits.h"
#include "TextExport.h"
#include "Zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace mgxtest;

namespace {

// A fixture's text in the member file's code page.
std::string W(const std::string& Utf8) {
    return Utf8ToCp1252(Utf8).value();
}

// ---------------------------------------------------------------------------
// CRC-32

TEST(Crc32, KnownValues) {
    struct TCase {
        std::string Bytes;
        std::uint32_t Crc;
    };
    const TCase Cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(1000, '\0'), 0x060B1780},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(Crc32(0, C.Bytes.data(), C.Bytes.size()), C.Crc) << C.Bytes.size();
        EXPECT_EQ(Crc32Tables(0, C.Bytes.data(), C.Bytes.size()), C.Crc) << C.Bytes.size();
    }
}

// Every length around the fast roads' block sizes (16, 64 and 256 bytes,
// and several rounds of their loops), at every alignment, in one piece and
// in two: the fast roads and the tables agree.
TEST(Crc32, FastRoadAgreesWithTables) {
    std::string Bytes(2100, '\0');
    std::uint32_t Seed = 12345;
    for (char& B : Bytes) {
        Seed = Seed * 1103515245 + 12345;
        B = static_cast<char>(Seed >> 16);
    }
    for (std::size_t Offset = 0; Offset < 16; ++Offset)
        for (std::size_t Size = 0; Size + Offset <= Bytes.size(); Size += (Size < 600 ? 1 : 37)) {
            const char* P = Bytes.data() + Offset;
            const std::uint32_t Expected = Crc32Tables(0, P, Size);
            ASSERT_EQ(Crc32(0, P, Size), Expected) << Offset << " " << Size;
            const std::size_t Half = Size / 3;
            ASSERT_EQ(Crc32(Crc32(0, P, Half), P + Half, Size - Half), Expected);
        }
}

// ---------------------------------------------------------------------------
// The bytes of a record that need more than a copy into a cell or a line

#ifdef MGX_WIDE_BLOCKS
// The bits of the first Size bytes of both roads' answers.
template <std::size_t Size>
void ExpectSameBits(const TRecordBits& Narrow, const TRecordBits& Wide) {
    for (std::size_t Word = 0; Word < 3; ++Word) {
        const std::size_t Bits = std::min<std::size_t>(64, Size - std::min(Size, 64 * Word));
        const std::uint64_t Mask = Bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Bits) - 1;
        ASSERT_EQ(Narrow.Rare[Word] & Mask, Wide.Rare[Word] & Mask) << Size << " word " << Word;
        ASSERT_EQ(Narrow.Wide[Word] & Mask, Wide.Wide[Word] & Mask) << Size << " word " << Word;
    }
}

// Every byte value at every place of a record of either size, the other
// bytes a mix of all values.
template <typename TCheck> void ForEveryByteEverywhere(TCheck Check) {
    std::vector<unsigned char> Record(3 * 64);
    for (std::size_t I = 0; I < Record.size(); ++I)
        Record[I] = static_cast<unsigned char>(I * 37 + 11);
    for (int Value = 0; Value < 256; ++Value)
        for (std::size_t At = 0; At < 174; ++At) {
            std::vector<unsigned char> Changed = Record;
            Changed[At] = static_cast<unsigned char>(Value);
            Check(Changed.data());
        }
}
#endif

// Where the processor has AVX-512's byte instructions, a record is looked at
// 64 bytes at a time: that road must find the same bytes as the 16-byte road.
TEST(RecordBits, WideRoadAgreesWithNarrow) {
#ifndef MGX_WIDE_BLOCKS
    GTEST_SKIP() << "no 64-byte road on this platform";
#else
    if (!HasWideBlocks())
        GTEST_SKIP() << "the processor lacks AVX-512's byte instructions";
    ForEveryByteEverywhere([](const unsigned char* Record) {
        ExpectSameBits<173>(RecordBitsNarrow<173>(Record, TCellMarks{}),
                            RecordBitsWide<173>(Record, TCellMarks{}));
        ExpectSameBits<174>(RecordBitsNarrow<174>(Record, TCellMarks{}),
                            RecordBitsWide<174>(Record, TCellMarks{}));
    });
#endif
}

// The same for a line's bits, with the marks of Windows-1252 and UTF-8
// lines, of a separator from 0x80 on (the euro sign, the section sign), and
// of quoted lines, where CR stands in for the first free separator.
TEST(RecordBits, LineWideRoadAgreesWithNarrow) {
#ifndef MGX_WIDE_BLOCKS
    GTEST_SKIP() << "no 64-byte road on this platform";
#else
    if (!HasWideBlocks())
        GTEST_SKIP() << "the processor lacks AVX-512's byte instructions";
    const auto Byte = [](int Value) { return static_cast<signed char>(Value); };
    const TLineMarks Cases[] = {
        {.Flip = Byte(0x82), .Below = Byte(0x21 - 0x80), .Separator = ';', .FirstFree = '|'},
        {.Flip = 0x02, .Keep = 0x7F, .Below = 0x21, .Separator = ';', .FirstFree = '|'},
        {.Flip = Byte(0x82), .Below = Byte(0x21 - 0x80), .Separator = Byte(0x80), .FirstFree = ';'},
        {.Flip = 0x02, .Keep = 0x7F, .Below = 0x21, .Separator = Byte(0xA7), .FirstFree = ';'},
        {.Flip = 0x02, .Keep = 0x7F, .Below = 0x21, .Separator = ',', .FirstFree = '\r'},
    };
    for (const TLineMarks& Marks : Cases) {
        SCOPED_TRACE(testing::Message() << "separator " << int(Marks.Separator));
        ForEveryByteEverywhere([&](const unsigned char* Record) {
            ExpectSameBits<173>(RecordBitsNarrow<173>(Record, Marks),
                                RecordBitsWide<173>(Record, Marks));
            ExpectSameBits<174>(RecordBitsNarrow<174>(Record, Marks),
                                RecordBitsWide<174>(Record, Marks));
        });
    }
#endif
}

// A text without rare bytes in UTF-8, on every road: each byte from 0xA0 on
// becomes its two bytes, the others are copied, the answered end is where
// the text's UTF-8 ends, and nothing is written further than the roads may.
// Every length up to a text's storage, with up to three wide bytes at every
// place and with every byte wide.
TEST(RecordBits, WideRunsPutTextsInUtf8) {
    using TPut = char* (*)(char*, const char*, std::size_t, std::uint32_t);
    std::vector<std::pair<const char*, TPut>> Roads = {{"runs", &PutWideRuns<false>}};
#ifdef MGX_WIDE_BLOCKS
    if (HasWideBlocks())
        Roads.emplace_back("at once", &PutWideAtOnce);
#endif
    const auto Check = [&](std::size_t Size, std::uint32_t Wide) {
        std::string Text(Size + WideRunCopy, '-');
        for (std::size_t I = 0; I < Size; ++I)
            Text[I] = static_cast<char>(Wide >> I & 1 ? 0xA0 + (I * 37 + Size) % 96
                                                      : 'a' + (I * 7 + Size) % 26);
        const std::string Expected = Cp1252ToUtf8(Text.substr(0, Size));
        for (const auto& [Name, Put] : Roads) {
            std::string Out(Expected.size() + WideRunsBeyond + 16, '#');
            const char* End = Put(Out.data(), Text.data(), Size, Wide);
            ASSERT_EQ(End - Out.data(), static_cast<std::ptrdiff_t>(Expected.size()))
                << Name << " size " << Size << " wide " << Wide;
            ASSERT_EQ(Out.substr(0, Expected.size()), Expected) << Name << " wide " << Wide;
            ASSERT_EQ(Out.substr(Out.size() - 16), std::string(16, '#')) << Name;
        }
    };
    constexpr std::size_t Longest = TMemberRecordMGL::TFree::Capacity;
    for (std::size_t Size = 0; Size <= Longest; ++Size) {
        const std::uint32_t InText = (std::uint32_t{1} << Size) - 1;
        Check(Size, InText);
        // Bit Size stands for no wide byte.
        for (std::size_t A = 0; A <= Size; ++A)
            for (std::size_t B = A; B <= Size; ++B)
                for (std::size_t C = B; C <= Size; ++C)
                    Check(Size, ((std::uint32_t{1} << A) | (std::uint32_t{1} << B) |
                                 (std::uint32_t{1} << C)) &
                                    InText);
    }
}

// White space appended that brings any CRC to any other: 48 bytes, each a
// space or a tab, always reach every value (the workbook's sheet relies on it).
TEST(Crc32, PatchReachesTheWantedValue) {
    std::uint32_t Seed = 7;
    const auto Next = [&] {
        Seed = Seed * 1664525 + 1013904223;
        return Seed;
    };
    for (int Case = 0; Case < 200; ++Case) {
        const std::string Before(Case % 37, static_cast<char>(Next()));
        const std::uint32_t Crc = Crc32(0, Before.data(), Before.size());
        const std::uint32_t Wanted = Case == 0 ? 0 : Case == 1 ? 0xFFFFFFFF : Next();
        const auto Patch = Crc32Patch(Crc, Wanted, 48, ' ', '\t');
        ASSERT_TRUE(Patch.has_value()) << Case;
        ASSERT_EQ(Patch->size(), 48u);
        EXPECT_EQ(Patch->find_first_not_of(" \t"), std::string::npos);
        EXPECT_EQ(Crc32(Crc, Patch->data(), Patch->size()), Wanted) << Case;
    }
    // Too few bytes cannot reach every value.
    int Reached = 0;
    for (std::uint32_t Wanted = 0; Wanted < 64; ++Wanted)
        Reached += Crc32Patch(0, Wanted * 0x9E3779B9, 8, ' ', '\t').has_value();
    EXPECT_LT(Reached, 64);
}

// ---------------------------------------------------------------------------
// The zip container, read back by its own rules.

std::uint32_t Get16(const std::string& B, std::size_t At) {
    return static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8;
}
std::uint32_t Get32(const std::string& B, std::size_t At) {
    return Get16(B, At) | Get16(B, At + 2) << 16;
}

// The entries of a stored zip, found through its central directory, each
// checked against its local header and its CRC.
std::map<std::string, std::string> Unzip(const std::string& Zip) {
    std::map<std::string, std::string> Entries;
    EXPECT_GE(Zip.size(), 22u);
    if (Zip.size() < 22)
        return Entries;
    const std::size_t EndAt = Zip.size() - 22;
    EXPECT_EQ(Get32(Zip, EndAt), 0x06054B50u) << "end record";
    const std::uint32_t Count = Get16(Zip, EndAt + 10);
    const std::uint32_t DirectorySize = Get32(Zip, EndAt + 12);
    std::size_t At = Get32(Zip, EndAt + 16);
    EXPECT_EQ(At + DirectorySize, EndAt);
    for (std::uint32_t I = 0; I < Count; ++I) {
        EXPECT_EQ(Get32(Zip, At), 0x02014B50u) << "directory entry " << I;
        EXPECT_EQ(Get16(Zip, At + 10), 0u) << "stored";
        const std::uint32_t Crc = Get32(Zip, At + 16);
        const std::uint32_t Size = Get32(Zip, At + 20);
        EXPECT_EQ(Get32(Zip, At + 24), Size);
        const std::uint32_t NameLength = Get16(Zip, At + 28);
        const std::uint32_t Local = Get32(Zip, At + 42);
        const std::string Name = Zip.substr(At + 46, NameLength);
        At += 46 + NameLength + Get16(Zip, At + 30) + Get16(Zip, At + 32);

        EXPECT_EQ(Get32(Zip, Local), 0x04034B50u) << Name;
        EXPECT_EQ(Get16(Zip, Local + 6) & 8, 0u) << "sizes in the local header: " << Name;
        EXPECT_EQ(Get32(Zip, Local + 14), Crc) << Name;
        EXPECT_EQ(Get32(Zip, Local + 18), Size) << Name;
        EXPECT_EQ(Get32(Zip, Local + 22), Size) << Name;
        EXPECT_EQ(Zip.substr(Local + 30, Get16(Zip, Local + 26)), Name);
        const std::string Bytes =
            Zip.substr(Local + 30 + NameLength + Get16(Zip, Local + 28), Size);
        EXPECT_EQ(Crc32(0, Bytes.data(), Bytes.size()), Crc) << Name;
        Entries[Name] = Bytes;
    }
    return Entries;
}

TEST(Zip, EntriesReadBackThroughTheDirectory) {
    TZipArchive Zip;
    std::string Bytes = Zip.Entry("a.xml", "<a/>");
    const std::string Big(100000, 'z');
    Bytes += Zip.EntryHeader("dir/b.xml", Crc32(0, Big.data(), Big.size()), Big.size());
    Bytes += Big;
    Bytes += Zip.Entry("empty", "");
    EXPECT_EQ(Zip.Size(), Bytes.size());
    Bytes += Zip.End();
    const auto Entries = Unzip(Bytes);
    ASSERT_EQ(Entries.size(), 3u);
    EXPECT_EQ(Entries.at("a.xml"), "<a/>");
    EXPECT_EQ(Entries.at("dir/b.xml"), Big);
    EXPECT_EQ(Entries.at("empty"), "");
}

TEST(Zip, RefusesToGrowBeyondFourGiB) {
    TZipArchive Zip;
    (void)Zip.EntryHeader("big", 0, TZipArchive::MaxSize - 100);
    EXPECT_THROW((void)Zip.EntryHeader("more", 0, 100), EInOutError);
}

// ---------------------------------------------------------------------------
// Which targets are workbooks.

TEST(Workbook, NamesEndingInXlsxInAnyCase) {
    for (const char* Name : {"m.xlsx", "M.XLSX", "Mitglieder.Xlsx", ".xlsx", "a/b.xlsX"})
        EXPECT_TRUE(NamesWorkbook(Name)) << Name;
    for (const char* Name : {"", "xlsx", "m.xls", "m.xlsx.txt", "mxlsx", "m.csv"})
        EXPECT_FALSE(NamesWorkbook(Name)) << Name;
        // Windows saves these as m.xlsx; elsewhere they keep their own ending.
#if defined(_WIN32)
    constexpr bool SavedAsXlsx = true;
#else
    constexpr bool SavedAsXlsx = false;
#endif
    for (const char* Name : {"m.xlsx.", "m.xlsx ", "m.xlsx. ."})
        EXPECT_EQ(NamesWorkbook(Name), SavedAsXlsx) << Name;
}

// ---------------------------------------------------------------------------
// The sheet of a whole export.

const std::vector<TRate> Rates = {{2500, W("Fördermitglied")}, {9000, "Familie"}, {7, "Kind"}};

std::string ExportedSheet(const TTempDir& Dir, const std::vector<TMember>& Members,
                          MemberFormat Format, TExportOptions O, const std::string& Target,
                          std::string_view Junk = "#") {
    const std::string Source = Dir / (Format == mfMGB ? "M.MGB" : "M.MGL");
    WriteBytes(Source, MemberFileBytes(Members, Format, Junk));
    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
    O.SourceFileName = Source;
    O.TargetFileName = Dir / Target;
    std::filesystem::remove(PathOf(Dir / Target));
    TMessageLog Log;
    EXPECT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    EXPECT_TRUE(Log.Calls.empty());
    const auto Entries = Unzip(ReadBytes(Dir / Target));
    for (const char* Part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                             "xl/_rels/workbook.xml.rels", "xl/styles.xml"})
        EXPECT_EQ(Entries.count(Part), 1u) << Part;
    const auto Sheet = Entries.find("xl/worksheets/sheet1.xml");
    return Sheet == Entries.end() ? "" : Sheet->second;
}

// The cells between <sheetData> and </sheetData>.
std::string Rows(const std::string& Sheet) {
    const auto Start = Sheet.find("<sheetData>");
    const auto End = Sheet.find("</sheetData>");
    if (Start == std::string::npos || End == std::string::npos)
        return "";
    return Sheet.substr(Start + 11, End - Start - 11);
}

std::string Text(const std::string& T) {
    return "<c t=\"inlineStr\"><is><t>" + T + "</t></is></c>";
}

// Each awkward text as its cell: converted to UTF-8, the XML's own
// characters escaped, what XML forbids written as the format's escape.
TEST(Workbook, AwkwardTextsBecomeTheirCells) {
    struct TCase {
        std::string Field; // Windows-1252
        std::string Cell;
    };
    const TCase Cases[] = {
        {"01067 Dresden", Text("01067 Dresden")},
        {"\xD6lm\xFChlenweg \x80", Text("Ölmühlenweg €")},
        {"a<b>&\"c;'", Text("a&lt;b&gt;&amp;\"c;'")},
        {"Zeile\r\nzwei", Text("Zeile&#13;\nzwei")},
        {std::string("A\0B\x01\x1F\x7F", 6), Text("A_x0000_B_x0001__x001F_\x7F")},
        {"_x0041_", Text("_x005F_x0041_")},
        {"_x00e4_ und _x12", Text("_x005F_x00e4_ und _x12")},
        {std::string("_x0041\x01", 7), Text("_x005F_x0041_x0001_")},
        {"_xABCG_", Text("_xABCG_")},
        // Shorter escapes, which LibreOffice reads as well.
        {"_xA_ Tel_x1F_", Text("_x005F_xA_ Tel_x005F_x1F_")},
        {std::string("_x00\x01", 5), Text("_x005F_x00_x0001_")},
        {"_x12345_", Text("_x12345_")},
        {" vorn", "<c t=\"inlineStr\"><is><t xml:space=\"preserve\"> vorn</t></is></c>"},
        {"hinten\t", "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">hinten\t</t></is></c>"},
        {"", "<c/>"},
        {"\x81\x8D", Text("\xC2\x81\xC2\x8D")},
    };
    TTempDir Dir;
    for (const TCase& C : Cases) {
        const TMember Member{C.Field, "", "", "", "", "", "", 0, 0};
        const std::string Sheet = ExportedSheet(Dir, {Member}, mfMGL, {}, "m.xlsx");
        EXPECT_EQ(Rows(Sheet), "<row r=\"1\">" + C.Cell + "<c/><c/><c/><c/><c/><c/></row>")
            << C.Field;
    }
}

// A text's cell as the format wants it, worked out byte by byte, for texts
// without an underscore that could start an escape.
std::string CellOf(const std::string& Field) {
    if (Field.empty())
        return "<c/>";
    const auto Space = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; };
    std::string Cell = Space(Field.front()) || Space(Field.back())
                           ? "<c t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                           : "<c t=\"inlineStr\"><is><t>";
    for (const char C : Field) {
        const auto Byte = static_cast<unsigned char>(C);
        constexpr char Hex[] = "0123456789ABCDEF";
        if (C == '\r')
            Cell += "&#13;";
        else if (Byte < 0x20 && C != '\t' && C != '\n')
            Cell += std::string("_x00") + Hex[Byte >> 4] + Hex[Byte & 15] + "_";
        else if (C == '<')
            Cell += "&lt;";
        else if (C == '>')
            Cell += "&gt;";
        else if (C == '&')
            Cell += "&amp;";
        else
            Cell += Cp1252ToUtf8(std::string(1, C));
    }
    return Cell + "</t></is></c>";
}

// Every byte at every place of a text, in texts of both storage sizes and
// in every column, with awkward bytes in the storage behind the text: each
// text becomes its cell, and the rows have the sizes the first pass
// measured (or the export fails). However the texts are looked at in
// blocks, a byte at a block's edge is among these.
TEST(Workbook, EveryByteAtEveryPlace) {
    struct TPlace {
        std::size_t Length, At;
    };
    std::vector<TPlace> Places = {{1, 0}, {5, 4}, {10, 9}, {17, 16}, {21, 20}};
    for (std::size_t At = 0; At < TMemberRecordMGL::TFree::Capacity; ++At)
        Places.push_back({TMemberRecordMGL::TFree::Capacity, At});
    std::vector<TMember> Members;
    for (int Byte = 0; Byte < 256; ++Byte)
        for (const TPlace& Place : Places) {
            const auto Probe = [&](std::size_t Capacity) {
                std::string Text(std::min(Place.Length, Capacity), 'a');
                Text[std::min(Place.At, Capacity - 1)] = static_cast<char>(Byte);
                return Text;
            };
            const std::string Name = Probe(TMemberRecordMGL::TName::Capacity);
            const std::string Free = Probe(TMemberRecordMGL::TFree::Capacity);
            Members.push_back({Name, Name, Free, Free, W("äöü"), Free, Free, 0, 0});
        }
    TTempDir Dir;
    const std::string Sheet = ExportedSheet(Dir, Members, mfMGL, {}, "m.xlsx", "<\x01\x80_ ");
    std::string Left = Rows(Sheet);
    for (std::size_t I = 0; I < Members.size(); ++I) {
        const TMember& M = Members[I];
        std::string Row = "<row r=\"" + std::to_string(I + 1) + "\">";
        for (const TTextField& Field : MemberTextFields)
            Row += CellOf(M.*Field.Text);
        Row += "</row>";
        ASSERT_EQ(Left.substr(0, Row.size()), Row) << "byte " << I / Places.size();
        Left.erase(0, Row.size());
    }
    EXPECT_EQ(Left, "");
}

TEST(Workbook, HeaderRateAmountAndPaidColumns) {
    TTempDir Dir;
    TExportOptions O;
    O.WithFieldNames = O.WithRateName = O.WithRateAmount = O.WithPaid = true;
    const std::vector<TMember> Members = {
        {W("Weiß"), W("Sören"), W("Hauptstraße 4"), W("97070 Würzburg"), "0229/626652", "", "Nr. 3",
         1, 0},
        {"Kind", "", "", "", "", "", "", 0, 2},
        {"Hoch", "", "", "", "", "", "", 7, 21},      // beyond the table
        {W("Höher"), "", "", "", "", "", "", 0, 255}, // beyond the table
        {"Voll", "", "", "", "", "", "", 0, 1},
    };
    const std::string Sheet = ExportedSheet(Dir, Members, mfMGB, O, "Mitglieder.XLSX");
    const std::string Header =
        "<row r=\"1\">" + std::string("<c t=\"inlineStr\" s=\"1\"><is><t>Nachname</t></is></c>") +
        "<c t=\"inlineStr\" s=\"1\"><is><t>Vorname</t></is></c>";
    EXPECT_EQ(Rows(Sheet).substr(0, Header.size()), Header);
    const auto Row = [&](int N) {
        const std::string R = Rows(Sheet);
        const auto Start = R.find("<row r=\"" + std::to_string(N) + "\">");
        return R.substr(Start, R.find("</row>", Start) + 6 - Start);
    };
    const std::string Amount = "<c s=\"2\"><v>";
    EXPECT_NE(Row(2).find(Text("0229/626652") + "<c/>" + Text("Nr. 3") + Text("Fördermitglied") +
                          Amount + "25</v></c>" + Text("X") + "</row>"),
              std::string::npos)
        << Row(2);
    EXPECT_NE(Row(3).find(Text("Kind") + Amount + "0.07</v></c></row>"), std::string::npos)
        << Row(3);
    EXPECT_NE(Row(4).find(Text("Lesefehler!") + Amount + "0</v></c>" + Text("X") + "</row>"),
              std::string::npos)
        << Row(4);
    EXPECT_NE(Row(5).find(Text("Lesefehler!") + Amount + "0</v></c></row>"), std::string::npos);
    EXPECT_NE(Row(6).find(Text("Familie") + Amount + "90</v></c></row>"), std::string::npos);
    // Frozen header, filter over every row, ten columns.
    EXPECT_NE(Sheet.find("<dimension ref=\"A1:J6\"/>"), std::string::npos);
    EXPECT_NE(Sheet.find("state=\"frozen\""), std::string::npos);
    EXPECT_NE(Sheet.find("<autoFilter ref=\"A1:J6\"/>"), std::string::npos);
    // The widest text of a column sets its width: "Beitragssatz (Bezeichnung)"
    // with the filter's button, "97070 Würzburg" (14) beside "Free2".
    EXPECT_NE(Sheet.find("<col min=\"8\" max=\"8\" width=\"29\" customWidth=\"1\"/>"),
              std::string::npos);
    EXPECT_NE(Sheet.find("<col min=\"4\" max=\"4\" width=\"17\" customWidth=\"1\"/>"),
              std::string::npos);
}

TEST(Workbook, WithoutHeaderNothingIsFrozenOrFiltered) {
    TTempDir Dir;
    const std::string Sheet =
        ExportedSheet(Dir, {{"A", "B", "", "", "", "", "", 1, 0}}, mfMGB, {}, "m.xlsx");
    EXPECT_EQ(Rows(Sheet), "<row r=\"1\">" + Text("A") + Text("B") + "<c/><c/><c/><c/><c/></row>");
    EXPECT_EQ(Sheet.find("pane"), std::string::npos);
    EXPECT_EQ(Sheet.find("autoFilter"), std::string::npos);
    EXPECT_NE(Sheet.find("<dimension ref=\"A1:G1\"/>"), std::string::npos);
    const std::string Empty = ExportedSheet(Dir, {}, mfMGL, {}, "e.xlsx");
    EXPECT_EQ(Rows(Empty), "");
    EXPECT_NE(Empty.find("<dimension ref=\"A1\"/>"), std::string::npos);
}

// The same members give the same bytes: what the window and the command
// line write can be compared whole.
TEST(Workbook, SameMembersSameBytes) {
    TTempDir Dir;
    const std::vector<TMember> Members(300, {"Name", "Vorname", "x", "", "", "", "", 1, 1});
    ExportedSheet(Dir, Members, mfMGB, {}, "a.xlsx");
    ExportedSheet(Dir, Members, mfMGB, {}, "b.xlsx");
    EXPECT_EQ(ReadBytes(Dir / "a.xlsx"), ReadBytes(Dir / "b.xlsx"));
}

// The export option makes a workbook of any name, and keeps text targets
// text; a text export of a .xlsx name is never written.
TEST(Workbook, OptionOrNameDecides) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MemberFileBytes({{"A", "", "", "", "", "", "", 0, 0}}, mfMGL));
    TMessageLog Log;
    TExportOptions O;
    O.SourceFileName = Dir / "M.MGL";
    O.TargetFileName = Dir / "m.txt";
    ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    EXPECT_EQ(ReadBytes(Dir / "m.txt"), "A;;;;;;\r\n");
    O.Workbook = true;
    O.TargetFileName = Dir / "m2.txt";
    ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    EXPECT_EQ(ReadBytes(Dir / "m2.txt").substr(0, 4), "PK\x03\x04");
}

// The checks of a text export hold for a workbook, in their order; the
// separator is checked though a workbook does not use it.
TEST(Workbook, ChecksComeFirst) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MemberFileBytes({{"A", "", "", "", "", "", "", 0, 0}}, mfMGL));
    WriteBytes(Dir / "old.xlsx", "alt");
    TExportOptions O;
    O.SourceFileName = Dir / "M.MGL";
    O.TargetFileName = Dir / "old.xlsx";
    TMessageLog Log;
    EXPECT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoStoppedAtCheck);
    ASSERT_EQ(Log.Calls.size(), 1u);
    EXPECT_EQ(Log.Calls[0].Caption, "Warunung!");
    EXPECT_EQ(ReadBytes(Dir / "old.xlsx"), "alt");
    O.Separator = "";
    TMessageLog Yes;
    EXPECT_EQ(ExportMemberFile(O, Yes.AnswerYes()), TExportOutcome::eoStoppedAtCheck);
    ASSERT_EQ(Yes.Calls.size(), 2u);
    EXPECT_EQ(Yes.Calls[1].Text, "Bitte geben Sie ein Trennzeichen für die Felder an!");
    EXPECT_EQ(ReadBytes(Dir / "old.xlsx"), "alt");
}

#if !defined(_WIN32)
// More members than a sheet holds: refused by the file's size before
// anything is opened or created. The member file is sparse, so the test
// writes nothing of its size.
TEST(Workbook, MoreMembersThanASheetHoldsAreRefused) {
    TTempDir Dir;
    struct TCase {
        std::uint64_t Members;
        bool Header;
        bool Refused;
    };
    const TCase Cases[] = {{SheetRowLimit, false, false},
                           {SheetRowLimit, true, true},
                           {SheetRowLimit - 1, true, false},
                           {SheetRowLimit + 1, false, true}};
    for (const TCase& C : Cases) {
        const std::string Source = Dir / "M.MGL";
        WriteBytes(Source, "");
        ASSERT_EQ(truncate(Source.c_str(), static_cast<off_t>(C.Members * 173)), 0);
        TExportOptions O;
        O.SourceFileName = Source;
        O.TargetFileName = Dir / "m.xlsx";
        O.WithFieldNames = C.Header;
        TMessageLog Log;
        if (!C.Refused) {
            // Let through: the export reads all of it; cancelled at once
            // after the checks, it writes nothing either.
            O.CancelRequested = [] { return true; };
            EXPECT_THROW(ExportMemberFile(O, Log.Box()), EInOutError);
            EXPECT_TRUE(Log.Calls.empty());
        } else {
            EXPECT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoStoppedAtCheck);
            ASSERT_EQ(Log.Calls.size(), 1u);
            EXPECT_EQ(Log.Calls[0], (TMessage{SheetTooSmallText(C.Members, C.Header), "Fehler",
                                              TMessageBoxStyle::mbError}));
        }
        EXPECT_EQ(Dir.Names(), std::set<std::string>{"M.MGL"});
    }
    EXPECT_EQ(SheetTooSmallText(1048577, true),
              "Die Mitgliederdatei enthält 1048577 Mitglieder, ein Excel-Arbeitsblatt fasst aber "
              "nur 1048575 unter der Zeile der Feldbeschriftungen. Bitte exportieren Sie in eine "
              "Textdatei!");
}
#endif

// A member file that changed between the two passes: rows of another size
// than the header announced are noticed; rows of the same size make a
// whole workbook of what the second pass read.
TEST(Workbook, MembersThatChangedBetweenThePasses) {
    TTempDir Dir;
    WriteBytes(Dir / "a.MGL", MemberFileBytes({{"Alt", "", "", "", "", "", "", 0, 0}}, mfMGL));
    WriteBytes(Dir / "b.MGL", MemberFileBytes({{"Neu!", "", "", "", "", "", "", 0, 0}}, mfMGL));
    WriteBytes(Dir / "c.MGL", MemberFileBytes({{"Neu", "", "", "", "", "", "", 0, 0}}, mfMGL));
    const TColumns Columns;
    TMemberFileReader First;
    First.Open(Dir / "a.MGL", mfMGL);
    const TSheetPlan Plan = PlanSheet(First, mfMGL, Columns, RateTable, {});
    EXPECT_EQ(Plan.Members, 1u);
    {
        TMemberFileReader Second;
        Second.Open(Dir / "b.MGL", mfMGL);
        TTextFileWriter Target;
        Target.Create(Dir / "b.xlsx", std::nullopt, {});
        try {
            WriteWorkbook(Second, Target, mfMGL, Columns, RateTable, Plan);
            ADD_FAILURE() << "no failure";
        } catch (const EInOutError& Error) {
            EXPECT_STREQ(Error.what(), MemberFileChangedText);
        }
        EXPECT_TRUE(Target.Discard());
        Target.Close();
        EXPECT_EQ(ReadBytes(Dir / "b.xlsx"), "");
    }
    TMemberFileReader Second;
    Second.Open(Dir / "c.MGL", mfMGL);
    TTextFileWriter Target;
    Target.Create(Dir / "c.xlsx", std::nullopt, {});
    WriteWorkbook(Second, Target, mfMGL, Columns, RateTable, Plan);
    Target.Close();
    EXPECT_EQ(Rows(Unzip(ReadBytes(Dir / "c.xlsx")).at("xl/worksheets/sheet1.xml")),
              "<row r=\"1\">" + Text("Neu") + "<c/><c/><c/><c/><c/><c/></row>");
}

// What the first pass measures is what the second writes, byte for byte,
// for texts of every kind: the archive's header depends on it.
TEST(Workbook, MeasuredRowsAreTheWrittenOnes) {
    TTempDir Dir;
    std::vector<TMember> Members;
    std::uint32_t Seed = 1;
    const std::string Alphabet =
        std::string("aZ09 _x<>&\"\r\n\t\x01\x1F\x7F\x80\x81\xE4\xFF_x0041_", 26);
    for (int I = 0; I < 2000; ++I) {
        TMember M;
        for (const TTextField& Field : MemberTextFields) {
            Seed = Seed * 1103515245 + 12345;
            std::string Text;
            const std::size_t Length = (Seed >> 8) % (Field.Capacity + 1);
            for (std::size_t J = 0; J < Length; ++J) {
                Seed = Seed * 1103515245 + 12345;
                // Mostly plain letters, now and then an awkward byte.
                Text += (Seed >> 24) % 4 != 0 ? static_cast<char>('a' + (Seed >> 16) % 26)
                                              : Alphabet[(Seed >> 16) % Alphabet.size()];
            }
            M.*Field.Text = Text;
        }
        M.Bezahlt = static_cast<std::uint8_t>(I % 3);
        M.Beitragssatz = static_cast<std::uint8_t>(I % 25);
        Members.push_back(M);
    }
    TExportOptions O;
    O.WithFieldNames = O.WithRateName = O.WithRateAmount = O.WithPaid = true;
    // The export fails when the rows' sizes differ from the measured ones.
    EXPECT_FALSE(ExportedSheet(Dir, Members, mfMGB, O, "m.xlsx").empty());
}

} // namespace

// The workbook (.xlsx): its zip container, the rule that picks it, and the
// sheet's cells for awkward members. That the workbook opens in real
// spreadsheet programs is shown by tests/xlsx, which reads it with several
// of them.
#include "Workbook.h"
#include "Cp1252.h"
#include "Fixtures.h"
#include "InOutError.h"
#include "MessageBoxLog.h"
#include "RateTable.h"
#include "TextExport.h"
#include "TextFileWriter.h"
#include "Zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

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
// The zip container, read back by its own rules, its bytes unpacked by zlib.

std::uint32_t Get16(const std::string& B, std::size_t At) {
    return static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8;
}
std::uint32_t Get32(const std::string& B, std::size_t At) {
    return Get16(B, At) | Get16(B, At + 2) << 16;
}

std::string Inflate(const std::string& Packed) {
    z_stream Stream{};
    EXPECT_EQ(inflateInit2(&Stream, -MAX_WBITS), Z_OK);
    Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.data()));
    Stream.avail_in = static_cast<uInt>(Packed.size());
    std::string Out;
    char Buffer[16384];
    int Result = Z_OK;
    while (Result == Z_OK) {
        Stream.next_out = reinterpret_cast<Bytef*>(Buffer);
        Stream.avail_out = sizeof Buffer;
        Result = inflate(&Stream, Z_NO_FLUSH);
        Out.append(Buffer, sizeof Buffer - Stream.avail_out);
    }
    EXPECT_EQ(Result, Z_STREAM_END) << "a whole deflate stream";
    EXPECT_EQ(Stream.avail_in, 0u) << "nothing behind the stream";
    inflateEnd(&Stream);
    return Out;
}

// The entries of a zip, found through its central directory, each checked
// against its local header, its data descriptor and its CRC; the entries
// lie one after the other, with nothing between them.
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
    std::size_t Next = 0; // where the next entry must begin
    for (std::uint32_t I = 0; I < Count; ++I) {
        EXPECT_EQ(Get32(Zip, At), 0x02014B50u) << "directory entry " << I;
        EXPECT_EQ(Get16(Zip, At + 10), 8u) << "deflated";
        const std::uint32_t Crc = Get32(Zip, At + 16);
        const std::uint32_t Packed = Get32(Zip, At + 20);
        const std::uint32_t Size = Get32(Zip, At + 24);
        const std::uint32_t NameLength = Get16(Zip, At + 28);
        const std::uint32_t Local = Get32(Zip, At + 42);
        const std::string Name = Zip.substr(At + 46, NameLength);
        At += 46 + NameLength + Get16(Zip, At + 30) + Get16(Zip, At + 32);

        EXPECT_EQ(Local, Next) << Name;
        EXPECT_EQ(Get32(Zip, Local), 0x04034B50u) << Name;
        EXPECT_EQ(Get16(Zip, Local + 6) & 8, 8u) << "sizes after the bytes: " << Name;
        EXPECT_EQ(Get16(Zip, Local + 8), 8u) << Name;
        EXPECT_EQ(Zip.substr(Local + 30, Get16(Zip, Local + 26)), Name);
        const std::size_t BytesAt = Local + 30 + NameLength + Get16(Zip, Local + 28);
        const std::string Bytes = Inflate(Zip.substr(BytesAt, Packed));
        EXPECT_EQ(Bytes.size(), Size) << Name;
        EXPECT_EQ(
            crc32(0, reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<uInt>(Bytes.size())),
            Crc)
            << Name;
        const std::size_t Descriptor = BytesAt + Packed;
        EXPECT_EQ(Get32(Zip, Descriptor), 0x08074B50u) << Name;
        EXPECT_EQ(Get32(Zip, Descriptor + 4), Crc) << Name;
        EXPECT_EQ(Get32(Zip, Descriptor + 8), Packed) << Name;
        EXPECT_EQ(Get32(Zip, Descriptor + 12), Size) << Name;
        Next = Descriptor + 16;
        Entries[Name] = Bytes;
    }
    EXPECT_EQ(Next, Get32(Zip, EndAt + 16)) << "the directory right after the entries";
    return Entries;
}

// Entries of every kind, whole or in pieces of any size, come back as they
// went in.
TEST(Zip, EntriesReadBackThroughTheDirectory) {
    std::string Mixed(3'000'000, '\0');
    std::uint32_t Seed = 7;
    for (std::size_t I = 0; I < Mixed.size(); ++I) {
        Seed = Seed * 1103515245 + 12345;
        // Half the bytes repeat, half do not: both kinds of deflate block.
        Mixed[I] =
            I % 200000 < 100000 ? static_cast<char>('a' + I % 7) : static_cast<char>(Seed >> 16);
    }
    struct TEntry {
        std::string Name;
        std::string Bytes;
        std::size_t Piece; // 0: added whole
    };
    const std::vector<TEntry> Cases = {
        {"a.xml", "<a/>", 0},
        {"empty", "", 0},
        {"dir/mixed.bin", Mixed, 0},
        {"pieces/1", Mixed.substr(0, 100000), 1},
        {"pieces/777", Mixed, 777},
        {"pieces/70000", Mixed, 70000},
        {"begun, nothing written", "", 1},
    };
    TTempDir Dir;
    {
        TTextFileWriter Target;
        Target.Create(Dir / "t.zip", std::nullopt, {});
        TZipWriter Zip(Target);
        for (const TEntry& E : Cases) {
            if (E.Piece == 0) {
                Zip.Add(E.Name, E.Bytes);
                continue;
            }
            Zip.Begin(E.Name);
            for (std::size_t At = 0; At < E.Bytes.size(); At += E.Piece)
                Zip.Write(std::string_view(E.Bytes).substr(At, E.Piece));
            Zip.End();
        }
        Zip.Finish();
        Target.Close();
        EXPECT_EQ(Zip.Size(), ReadBytes(Dir / "t.zip").size());
    }
    const std::string Bytes = ReadBytes(Dir / "t.zip");
    EXPECT_LT(Bytes.size(), 4 * Mixed.size() / 2) << "deflated";
    const auto Entries = Unzip(Bytes);
    ASSERT_EQ(Entries.size(), Cases.size());
    for (const TEntry& E : Cases)
        EXPECT_TRUE(Entries.at(E.Name) == E.Bytes) << E.Name;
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

// A text cell at Ref ("B7").
std::string Text(const std::string& Ref, const std::string& T) {
    return "<c r=\"" + Ref + "\" t=\"inlineStr\"><is><t>" + T + "</t></is></c>";
}

// Each awkward text as its cell: converted to UTF-8, the XML's own
// characters escaped, what XML forbids written as the format's escape.
TEST(Workbook, AwkwardTextsBecomeTheirCells) {
    struct TCase {
        std::string Field; // Windows-1252
        std::string Cell;
    };
    const TCase Cases[] = {
        {"01067 Dresden", "01067 Dresden"},
        {"\xD6lm\xFChlenweg \x80", "Ölmühlenweg €"},
        {"a<b>&\"c;'", "a&lt;b&gt;&amp;\"c;'"},
        // CR by XML's reference; tab and LF as they are.
        {"Zeile\r\nzwei\tdrei", "Zeile&#13;\nzwei\tdrei"},
        {std::string("A\0B\x01\x1F\x7F", 6), "A_x0000_B_x0001__x001F_\x7F"},
        // A text that reads as an escape keeps its underscore by one.
        {"_x0041_", "_x005F_x0041_"},
        {"_X0041_", "_x005F_X0041_"},
        {"_x00e4_ und _x12", "_x005F_x00e4_ und _x12"},
        {"a_x0041__x0042_b", "a_x005F_x0041__x005F_x0042_b"},
        {std::string("_x0041\x01", 7), "_x005F_x0041_x0001_"},
        {"_x0041\rx", "_x0041&#13;x"},
        // Shorter shapes, which LibreOffice reads as escapes too.
        {"_xA_ Tel_x1F_", "_x005F_xA_ Tel_x005F_x1F_"},
        {std::string("_x00\x01", 5), "_x005F_x00_x0001_"},
        {"_Xa_", "_x005F_Xa_"},
        // Shapes that are no escape stay as they are.
        {"_xABCG_", "_xABCG_"},
        {"_x_", "_x_"},
        {"_x12345_", "_x12345_"},
        {"_x0041", "_x0041"},
        {"_y0041_", "_y0041_"},
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},
    };
    TTempDir Dir;
    for (const TCase& C : Cases) {
        const TMember Member{C.Field, "", "", "", "", "", "", 0, 0};
        const std::string Sheet = ExportedSheet(Dir, {Member}, mfMGL, {}, "m.xlsx");
        EXPECT_EQ(Rows(Sheet), "<row r=\"1\">" + Text("A1", C.Cell) + "</row>") << C.Field;
    }
    // White space at either end is kept by saying so; an empty text is no
    // cell at all.
    const TMember Spaces{" vorn", "hinten\t", "", "\nx", "", "", "", 0, 0};
    EXPECT_EQ(Rows(ExportedSheet(Dir, {Spaces}, mfMGL, {}, "m.xlsx")),
              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> "
              "vorn</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t "
              "xml:space=\"preserve\">hinten\t</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t "
              "xml:space=\"preserve\">\nx</t></is></c></row>");
}

// A text's cell as the format wants it, worked out byte by byte, for texts
// without an underscore that could start an escape.
std::string CellOf(const std::string& Ref, const std::string& Field) {
    if (Field.empty())
        return "";
    const auto Space = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; };
    std::string Cell =
        "<c r=\"" + Ref + "\" t=\"inlineStr\"><is><t" +
        (Space(Field.front()) || Space(Field.back()) ? " xml:space=\"preserve\">" : ">");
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
// text becomes its cell, and nothing of the storage behind it shows.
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
        char Column = 'A';
        for (const TTextField& Field : MemberTextFields)
            Row += CellOf(Column++ + std::to_string(I + 1), M.*Field.Text);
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
        "<row r=\"1\">" +
        std::string("<c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>Nachname</t></is></c>") +
        "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t>Vorname</t></is></c>";
    EXPECT_EQ(Rows(Sheet).substr(0, Header.size()), Header);
    const auto Row = [&](int N) {
        const std::string R = Rows(Sheet);
        const auto Start = R.find("<row r=\"" + std::to_string(N) + "\">");
        return R.substr(Start, R.find("</row>", Start) + 6 - Start);
    };
    const auto Amount = [](const std::string& Ref) { return "<c r=\"" + Ref + "\" s=\"2\"><v>"; };
    EXPECT_NE(Row(2).find(Text("E2", "0229/626652") + Text("G2", "Nr. 3") +
                          Text("H2", "Fördermitglied") + Amount("I2") + "25</v></c>" +
                          Text("J2", "X") + "</row>"),
              std::string::npos)
        << Row(2);
    EXPECT_EQ(Row(3), "<row r=\"3\">" + Text("A3", "Kind") + Text("H3", "Kind") + Amount("I3") +
                          "0.07</v></c></row>");
    EXPECT_NE(Row(4).find(Text("H4", "Lesefehler!") + Amount("I4") + "0</v></c>" + Text("J4", "X") +
                          "</row>"),
              std::string::npos)
        << Row(4);
    EXPECT_NE(Row(5).find(Text("H5", "Lesefehler!") + Amount("I5") + "0</v></c></row>"),
              std::string::npos);
    EXPECT_NE(Row(6).find(Text("H6", "Familie") + Amount("I6") + "90</v></c></row>"),
              std::string::npos);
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
    EXPECT_EQ(Rows(Sheet), "<row r=\"1\">" + Text("A1", "A") + Text("B1", "B") + "</row>");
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

// A member file that changed between the two passes, by its size or by
// any byte of its records, fails the export before the archive is whole;
// the same members again make the workbook.
TEST(Workbook, MembersThatChangedBetweenThePasses) {
    const TMember Alt{"Alt", "", "", "", "", "", "", 0, 0};
    struct TCase {
        const char* Label;
        std::string Bytes;
        bool Changed;
    };
    const TCase Cases[] = {
        {"the same", MemberFileBytes({Alt}, mfMGL), false},
        {"a longer text", MemberFileBytes({{"Neu!", "", "", "", "", "", "", 0, 0}}, mfMGL), true},
        {"a text of the same length",
         MemberFileBytes({{"Neu", "", "", "", "", "", "", 0, 0}}, mfMGL), true},
        {"paid now", MemberFileBytes({{"Alt", "", "", "", "", "", "", 1, 0}}, mfMGL), true},
        {"the storage behind a text", MemberFileBytes({Alt}, mfMGL, "*"), true},
        {"one member more", MemberFileBytes({Alt, Alt}, mfMGL), true},
        {"no member", "", true},
    };
    TTempDir Dir;
    WriteBytes(Dir / "a.MGL", MemberFileBytes({Alt}, mfMGL));
    const TColumns Columns;
    TMemberFileReader First;
    First.Open(Dir / "a.MGL", mfMGL);
    const TSheetPlan Plan = PlanSheet(First, mfMGL, Columns, RateTable, {});
    EXPECT_EQ(Plan.Members, 1u);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        WriteBytes(Dir / "b.MGL", C.Bytes);
        TMemberFileReader Second;
        Second.Open(Dir / "b.MGL", mfMGL);
        TTextFileWriter Target;
        Target.Create(Dir / "b.xlsx", std::nullopt, {});
        try {
            WriteWorkbook(Second, Target, mfMGL, Columns, RateTable, Plan);
            EXPECT_FALSE(C.Changed) << "no failure";
            Target.Close();
            EXPECT_EQ(Rows(Unzip(ReadBytes(Dir / "b.xlsx")).at("xl/worksheets/sheet1.xml")),
                      "<row r=\"1\">" + Text("A1", "Alt") + "</row>");
        } catch (const EInOutError& Error) {
            EXPECT_TRUE(C.Changed) << Error.what();
            EXPECT_STREQ(Error.what(), MemberFileChangedText);
            EXPECT_TRUE(Target.Discard());
            Target.Close();
            EXPECT_EQ(ReadBytes(Dir / "b.xlsx"), "");
        }
        std::filesystem::remove(PathOf(Dir / "b.xlsx"));
    }
}

// ---------------------------------------------------------------------------
// The sheet "Beiträge".

// Every workbook has it, after "Mitglieder": counts as numbers, amounts as
// numbers in #,##0.00 (style 3, bold 4), the header and the total bold
// (style 1), empty cells left out.
TEST(Workbook, SummarySheetCells) {
    const auto Number = [](const std::string& Ref, const std::string& V, int Style = 0) {
        return "<c r=\"" + Ref + "\"" + (Style ? " s=\"" + std::to_string(Style) + "\"" : "") +
               "><v>" + V + "</v></c>";
    };
    const auto Bold = [](const std::string& Ref, const std::string& T) {
        return "<c r=\"" + Ref + "\" s=\"1\" t=\"inlineStr\"><is><t>" + T + "</t></is></c>";
    };
    const std::string MgbHeader = "<row r=\"1\">" + Bold("A1", "Nr.") + Bold("B1", "Beitragssatz") +
                                  Bold("C1", "Betrag") + Bold("D1", "Mitglieder") +
                                  Bold("E1", "Bezahlt") + Bold("F1", "Soll") + Bold("G1", "Ist") +
                                  Bold("H1", "Offen") + "</row>";
    const struct {
        const char* Label;
        MemberFormat Format;
        std::vector<TMember> Members;
        std::string Rows;
    } Cases[] = {
        {"MGB",
         mfMGB,
         {{"A", "", "", "", "", "", "", 1, 1},
          {"B", "", "", "", "", "", "", 0, 1},
          {"C", "", "", "", "", "", "", 1, 0},
          {"D", "", "", "", "", "", "", 0, 25}},
         MgbHeader + "<row r=\"2\">" + Number("A2", "0") + Text("B2", "Fördermitglied") +
             Number("C2", "25", 3) + Number("D2", "1") + Number("E2", "1") + Number("F2", "25", 3) +
             Number("G2", "25", 3) + Number("H2", "0", 3) + "</row><row r=\"3\">" +
             Number("A3", "1") + Text("B3", "Familie") + Number("C3", "90", 3) + Number("D3", "2") +
             Number("E3", "1") + Number("F3", "180", 3) + Number("G3", "90", 3) +
             Number("H3", "90", 3) + "</row><row r=\"4\">" + Text("B4", "Lesefehler!") +
             Number("C4", "0", 3) + Number("D4", "1") + Number("E4", "0") + Number("F4", "0", 3) +
             Number("G4", "0", 3) + Number("H4", "0", 3) + "</row><row r=\"5\">" +
             Bold("B5", "Summe") + Number("D5", "4", 1) + Number("E5", "2", 1) +
             Number("F5", "205", 4) + Number("G5", "115", 4) + Number("H5", "90", 4) + "</row>"},
        {"empty MGB",
         mfMGB,
         {},
         MgbHeader + "<row r=\"2\">" + Bold("B2", "Summe") + Number("D2", "0", 1) +
             Number("E2", "0", 1) + Number("F2", "0", 4) + Number("G2", "0", 4) +
             Number("H2", "0", 4) + "</row>"},
        {"MGL",
         mfMGL,
         {{"A", "", "", "", "", "", "", 1, 0},
          {"B", "", "", "", "", "", "", 0, 0},
          {"C", "", "", "", "", "", "", 255, 0}},
         "<row r=\"1\">" + Bold("A1", "Mitglieder") + Bold("B1", "Bezahlt") +
             Bold("C1", "Nicht bezahlt") + "</row><row r=\"2\">" + Number("A2", "3") +
             Number("B2", "2") + Number("C2", "1") + "</row>"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        const std::string Source = Dir / (C.Format == mfMGB ? "M.MGB" : "M.MGL");
        WriteBytes(Source, MemberFileBytes(C.Members, C.Format));
        WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
        TExportOptions O;
        O.SourceFileName = Source;
        O.TargetFileName = Dir / "M.xlsx";
        TMessageLog Log;
        ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
        const auto Entries = Unzip(ReadBytes(Dir / "M.xlsx"));
        ASSERT_EQ(Entries.count("xl/worksheets/sheet2.xml"), 1u);
        EXPECT_EQ(Rows(Entries.at("xl/worksheets/sheet2.xml")), C.Rows);
        const std::string& Book = Entries.at("xl/workbook.xml");
        EXPECT_NE(Book.find("<sheet name=\"Mitglieder\" sheetId=\"1\" r:id=\"rId2\"/><sheet "
                            "name=\"Beiträge\" sheetId=\"2\" r:id=\"rId3\"/>"),
                  std::string::npos)
            << Book;
    }
}

// The workbook of the unpaid members: its first sheet is that of a member
// file that holds only them, its sheet "Beiträge" that of every member.
TEST(Workbook, UnpaidMembersFirstEveryMemberInTheSums) {
    const std::vector<TMember> Members = {{"Paid", "Eins", "", "", "", "", "", 1, 1},
                                          {"Open", "Zwei", "a;b", "", "", "", "", 0, 2},
                                          {"Paid", "Drei", "", "", "", "", "", 255, 0},
                                          {"Open", "Vier", "", "", "", "", "", 0, 25},
                                          {"Open", "Fünf", "", "", "", "", "", 0, 1}};
    for (const MemberFormat Format : {mfMGB, mfMGL}) {
        SCOPED_TRACE(Format);
        TTempDir Dir;
        const std::string Ext = Format == mfMGB ? ".MGB" : ".MGL";
        std::vector<TMember> Open;
        for (const TMember& M : Members)
            if (M.Bezahlt == 0)
                Open.push_back(M);
        WriteBytes(Dir / ("M" + Ext), MemberFileBytes(Members, Format));
        WriteBytes(Dir / ("O" + Ext), MemberFileBytes(Open, Format));
        WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
        WriteBytes(Dir / "O.BTR", RateFileBytes(Rates));
        const auto Book = [&](const std::string& Source, bool UnpaidOnly) {
            TExportOptions O;
            O.SourceFileName = Dir / Source;
            O.TargetFileName = Dir / (Source + (UnpaidOnly ? ".open" : "") + ".xlsx");
            O.WithFieldNames = O.WithRateName = O.WithRateAmount = O.WithPaid = true;
            O.UnpaidOnly = UnpaidOnly;
            TMessageLog Log;
            TExportReport Report;
            EXPECT_EQ(ExportMemberFile(O, Log.Box(), &Report), TExportOutcome::eoCompleted);
            EXPECT_EQ(Report.MembersExported, UnpaidOnly         ? Open.size()
                                              : Source[0] == 'O' ? Open.size()
                                                                 : Members.size());
            return Unzip(ReadBytes(O.TargetFileName));
        };
        const auto Unpaid = Book("M" + Ext, true);
        const auto Filtered = Book("O" + Ext, false);
        const auto Whole = Book("M" + Ext, false);
        EXPECT_EQ(Unpaid.at("xl/worksheets/sheet1.xml"), Filtered.at("xl/worksheets/sheet1.xml"));
        EXPECT_EQ(Unpaid.at("xl/worksheets/sheet2.xml"), Whole.at("xl/worksheets/sheet2.xml"));
        EXPECT_NE(Unpaid.at("xl/worksheets/sheet1.xml"), Whole.at("xl/worksheets/sheet1.xml"));
    }
}

} // namespace

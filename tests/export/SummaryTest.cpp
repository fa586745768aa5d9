// The Beitragsübersicht: the sums of member files whose sums are known, and
// the table as a terminal and a CSV reader get it.
#include "Summary.h"
#include "Cp1252.h"
#include "Fixtures.h"
#include "InOutError.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace mgxtest;

namespace {

// Rates with amounts whose sums show a wrong factor, and a label with an umlaut.
const std::vector<TRate> Rates = {
    {0, "Beitragsfrei"}, {5000, "Voll"},        {2500, "Ermäßigt"},
    {1250, "Jugend"},    {65535, "Höchstsatz"}, {1, "Ein Cent"},
};

// The text must have a Windows-1252 form, because the result of Utf8ToCp1252 is dereferenced
// without a check. Use it for literals such as "Ermäßigt", not for characters like an arrow.
std::string Latin(std::string_view Utf8) {
    return *Utf8ToCp1252(Utf8);
}

// A rate file holding Rates in its first places and then, up to 20, the
// amount 100 × place and the label "Satz <place>".
std::vector<TRate> EveryRate() {
    std::vector<TRate> All = Rates;
    // Only the labels taken from Rates need the conversion. The "Satz" labels added below are
    // plain ASCII, which has the same bytes in UTF-8 and Windows-1252.
    for (TRate& Rate : All)
        Rate.Bezeichnung = Latin(Rate.Bezeichnung);
    // Rates fills places 0 to 5, so the first place added is 6 with the amount 600. The last is 20
    // with 2000, which the case "rate numbers above 20" relies on.
    for (std::size_t I = All.size(); I < RateCount; ++I)
        All.push_back({static_cast<std::uint16_t>(100 * I), "Satz " + std::to_string(I)});
    return All;
}

// rfMissing writes no file at all, rfShort leaves off the last byte of the table, and rfLong adds
// bytes behind it.
enum TRateFile { rfFull, rfMissing, rfShort, rfLong };

// An expected row, written by hand. Open is a stored number here, while TSummaryRow works it out
// in Open(), so the comparison tests that calculation too.
struct TRow {
    // Empty for the row that gathers members without a known rate, and for the total.
    std::optional<std::uint8_t> Number;
    std::string Name; // Windows-1252
    std::uint16_t Betrag;
    // Money is in cents. Due is Members times Betrag, PaidSum is Paid times Betrag, and Open is
    // the rest: five members at 5000, three of them paid, give 25000, 15000 and 10000.
    std::uint64_t Members, Paid, Due, PaidSum, Open;
};

// Members on a rate, each with its paid byte.
struct TOn {
    std::uint8_t Rate;
    // One byte for each member. Any byte other than 0 counts as paid, so {0, 1, 255, 0x80, 0}
    // means five members, three of them paid.
    std::vector<std::uint8_t> PaidBytes;
};

struct TCase {
    const char* Label;
    MemberFormat Format;
    std::vector<TOn> Members;
    TRateFile RateFile;
    // In the order of the rate numbers, with the fallback row last. A rate without members has no
    // row.
    std::vector<TRow> Rows; // without the total
    // Only the counts and sums are compared with the summary. The word "Summe" is checked in the
    // SummaryTable tests, where the printed table supplies it.
    TRow Total;
    // True only for a rate file that exists but is too short. A missing file makes the rates fall
    // back without a message.
    bool RateMessage = false;
};

const std::string Fallback = "Lesefehler!";

std::vector<TCase> Cases() {
    std::vector<TCase> All;
    {
        // Every rate 0 to 20 with one paid and one unpaid member.
        TCase C{"every rate", mfMGB, {}, rfFull, {}, {}};
        // The amounts of all 21 rates add up to 93786, and each rate has two members, so Due ends
        // at 187572. Half of that is exact because each rate adds an even amount.
        std::uint64_t Due = 0;
        for (std::uint8_t R = 0; R < RateCount; ++R) {
            C.Members.push_back({R, {1, 0}});
            const TRate Rate = EveryRate()[R];
            C.Rows.push_back({R, Rate.Bezeichnung, Rate.Betrag, 2, 1, 2u * Rate.Betrag, Rate.Betrag,
                              Rate.Betrag});
            Due += 2u * Rate.Betrag;
        }
        C.Total = {std::nullopt, "Summe", 0, 42, 21, Due, Due / 2, Due / 2};
        All.push_back(C);
    }
    All.push_back({"paid bytes 0, 1 and 255",
                   mfMGB,
                   {{1, {0, 1, 255, 0x80, 0}}},
                   rfFull,
                   {{1, "Voll", 5000, 5, 3, 25000, 15000, 10000}},
                   {std::nullopt, "Summe", 0, 5, 3, 25000, 15000, 10000}});
    // Rate 4 appears twice among the members and must give one row: 3 + 1 members, 2 of them paid.
    // Its Due of 262140 does not fit in 16 bits, so a sum kept in the type of Betrag would show up
    // here.
    All.push_back({"rates in any order, a rate once",
                   mfMGB,
                   {{4, {1, 1, 0}}, {2, {0}}, {4, {0}}, {5, {255}}},
                   rfFull,
                   {{2, Latin("Ermäßigt"), 2500, 1, 0, 2500, 0, 2500},
                    {4, Latin("Höchstsatz"), 65535, 4, 2, 262140, 131070, 131070},
                    {5, "Ein Cent", 1, 1, 1, 1, 1, 0}},
                   {std::nullopt, "Summe", 0, 6, 3, 264641, 131071, 133570}});
    // Rate 20 is the last valid number. The members on 21 and 255 share one fallback row with the
    // amount 0: they count among the 6 members of the total but add nothing to its sums.
    All.push_back({"rate numbers above 20",
                   mfMGB,
                   {{21, {1}}, {1, {1, 0}}, {255, {0, 0}}, {20, {1}}},
                   rfFull,
                   {{1, "Voll", 5000, 2, 1, 10000, 5000, 5000},
                    {20, "Satz 20", 2000, 1, 1, 2000, 2000, 0},
                    {std::nullopt, Fallback, 0, 3, 1, 0, 0, 0}},
                   {std::nullopt, "Summe", 0, 6, 3, 12000, 7000, 5000}});
    // Without the file even the valid numbers 1 and 3 fall back, and all four members land in a
    // single row.
    All.push_back({"no rate file",
                   mfMGB,
                   {{1, {1, 0}}, {3, {1}}, {30, {0}}},
                   rfMissing,
                   {{std::nullopt, Fallback, 0, 4, 2, 0, 0, 0}},
                   {std::nullopt, "Summe", 0, 4, 2, 0, 0, 0}});
    // A short file is rejected as a whole. Rates 1 and 2 lie complete within its bytes, yet their
    // members fall back, and the message appears.
    All.push_back({"a rate file of 923 bytes",
                   mfMGB,
                   {{1, {1, 0}}, {2, {0}}},
                   rfShort,
                   {{std::nullopt, Fallback, 0, 3, 1, 0, 0, 0}},
                   {std::nullopt, "Summe", 0, 3, 1, 0, 0, 0},
                   true});
    // Bytes behind the table are ignored, without a message.
    All.push_back({"a rate file longer than its table",
                   mfMGB,
                   {{3, {1, 1}}},
                   rfLong,
                   {{3, "Jugend", 1250, 2, 2, 2500, 2500, 0}},
                   {std::nullopt, "Summe", 0, 2, 2, 2500, 2500, 0}});
    All.push_back({"empty MGB", mfMGB, {}, rfFull, {}, {std::nullopt, "Summe", 0, 0, 0, 0, 0, 0}});
    // An .MGL has no rates, whatever a rate file beside it holds.
    All.push_back(
        {"MGL", mfMGL, {{0, {1, 0, 255, 0}}}, rfFull, {}, {std::nullopt, "", 0, 4, 2, 0, 0, 0}});
    All.push_back({"empty MGL", mfMGL, {}, rfMissing, {}, {std::nullopt, "", 0, 0, 0, 0, 0, 0}});
    return All;
}

// Writes the members in the order of the case, not sorted by rate, so the order of the expected
// rows has to come from the summary itself.
std::string MemberBytes(const TCase& C) {
    std::vector<TMember> Members;
    for (const TOn& On : C.Members)
        for (const std::uint8_t Paid : On.PaidBytes)
            Members.push_back({"N", "V", "", "", "", "", "", Paid, On.Rate});
    return MemberFileBytes(Members, C.Format);
}

// The file has the same name as M.MGB except for its extension. No case sets RateFileName, so the
// summary has to find it by that name.
void WriteRateFile(const TTempDir& Dir, TRateFile Kind) {
    const std::string Table = RateFileBytes(EveryRate());
    if (Kind == rfFull)
        WriteBytes(Dir / "M.BTR", Table);
    else if (Kind == rfShort)
        WriteBytes(Dir / "M.BTR", Table.substr(0, RateTableSize - 1));
    else if (Kind == rfLong)
        WriteBytes(Dir / "M.BTR", Table + std::string(1076, '\x7F'));
}

// Uses EXPECT throughout, so one run reports every field that differs and not just the first.
void ExpectRow(const TSummaryRow& Got, const TRow& Want) {
    EXPECT_EQ(Got.Number, Want.Number);
    EXPECT_EQ(Got.Name, Want.Name);
    EXPECT_EQ(Got.Betrag, Want.Betrag);
    EXPECT_EQ(Got.Members, Want.Members);
    EXPECT_EQ(Got.Paid, Want.Paid);
    EXPECT_EQ(Got.Due, Want.Due);
    EXPECT_EQ(Got.PaidSum, Want.PaidSum);
    EXPECT_EQ(Got.Open(), Want.Open);
}

// Leaves RateFileName empty, which means the rate file beside the source, and sets no target,
// since the summary writes none.
TExportOptions SummaryOf(const std::string& Source) {
    TExportOptions O;
    O.SourceFileName = Source;
    return O;
}

const TMessage RateMessage{"Die Beitragssätze ließen sich nicht einlesen!", "Fehler",
                           TMessageBoxStyle::mbError};

} // namespace

TEST(Summary, MemberFilesWithKnownSums) {
    for (const TCase& C : Cases()) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        const std::string Name = Dir / (C.Format == mfMGB ? "M.MGB" : "M.MGL");
        WriteBytes(Name, MemberBytes(C));
        WriteRateFile(Dir, C.RateFile);
        // What an earlier load left in the table must not count.
        RateTable.fill(TRateEntry{});
        TMessageLog Log;
        const std::optional<TSummary> Got = SummariseMemberFile(SummaryOf(Name), Log.Box());
        // Has to stop the test here, because the lines below dereference Got.
        ASSERT_TRUE(Got);
        EXPECT_EQ(Got->Format, C.Format);
        // The loop below indexes both lists by the expected size, so a different number of rows
        // must end the test first.
        ASSERT_EQ(Got->Rows.size(), C.Rows.size());
        for (std::size_t I = 0; I < C.Rows.size(); ++I) {
            SCOPED_TRACE(I);
            ExpectRow(Got->Rows[I], C.Rows[I]);
        }
        EXPECT_EQ(Got->Total.Members, C.Total.Members);
        EXPECT_EQ(Got->Total.Paid, C.Total.Paid);
        EXPECT_EQ(Got->Total.Due, C.Total.Due);
        EXPECT_EQ(Got->Total.PaidSum, C.Total.PaidSum);
        EXPECT_EQ(Got->Total.Open(), C.Total.Open);
        EXPECT_EQ(Log.Calls,
                  C.RateMessage ? std::vector<TMessage>{RateMessage} : std::vector<TMessage>{});
    }
}

// Sums beyond 32 bits stay exact: 70,000 members on the highest amount.
TEST(Summary, SumsBeyond32BitsAreExact) {
    TTempDir Dir;
    std::string Bytes;
    // 70,000 × 65535 cents are 4,587,450,000, more than the 4,294,967,295 that 32 bits hold. Every
    // second member has paid, which makes 35,000 × 65535 = 2,293,725,000.
    constexpr std::uint64_t Count = 70000;
    for (std::uint64_t I = 0; I < Count; ++I)
        AppendMemberRecord(Bytes, {"N", "V", "", "", "", "", "", std::uint8_t(I % 2), 4}, mfMGB);
    WriteBytes(Dir / "M.MGB", Bytes);
    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
    TMessageLog Log;
    const auto Got = SummariseMemberFile(SummaryOf(Dir / "M.MGB"), Log.Box());
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Total.Due, 4587450000u);
    EXPECT_EQ(Got->Total.PaidSum, 2293725000u);
    EXPECT_EQ(FormatCents(Got->Total.Due), "45874500,00");
}

// A file cut within a member fails as the export of it fails, naming the
// member file.
TEST(Summary, CutFileFailsAsTheExport) {
    const struct {
        const char* Label;
        MemberFormat Format;
        int Whole;
        // Bytes of the member that is cut off. It must be less than a whole record, which is 173
        // bytes for MGL and 174 for MGB; otherwise the file would not end within a member.
        std::size_t Remainder;
    } Cases[] = {
        {"one byte of MGL", mfMGL, 0, 1},
        {"MGL cut in the third member", mfMGL, 2, 172},
        {"MGB cut in the 9001st member", mfMGB, 9000, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        const std::string Name = Dir / (C.Format == mfMGB ? "C.MGB" : "C.MGL");
        std::string Bytes;
        for (int I = 0; I < C.Whole; ++I)
            AppendMemberRecord(Bytes, {"N", "V", "", "", "", "", "", 1, 1}, C.Format);
        // The cut piece comes from an MGB record for both formats, as only its length matters.
        Bytes += MgbRecord({}).substr(0, C.Remainder);
        WriteBytes(Name, Bytes);
        // Returns a copy of the exception, so its code, text and file name can still be compared
        // after the catch block. An exception of another type passes through and fails the test.
        const auto FailureOf = [](const auto& Do) -> std::optional<EInOutError> {
            try {
                Do();
            } catch (const EInOutError& Error) {
                return Error;
            }
            return std::nullopt;
        };
        TMessageLog Log;
        TExportOptions Export = SummaryOf(Name);
        // Only the export needs a target. The summary below gets fresh options without one.
        Export.TargetFileName = Dir / "C.TXT";
        const auto ExportFailure = FailureOf([&] { ExportMemberFile(Export, Log.Box()); });
        const auto SummaryFailure =
            FailureOf([&] { SummariseMemberFile(SummaryOf(Name), Log.Box()); });
        ASSERT_TRUE(ExportFailure);
        ASSERT_TRUE(SummaryFailure);
        EXPECT_EQ(SummaryFailure->ErrorCode(), ioReadBeyondEnd);
        EXPECT_EQ(SummaryFailure->ErrorCode(), ExportFailure->ErrorCode());
        // The export adds only what its target kept.
        EXPECT_EQ(std::string(SummaryFailure->what()) +
                      "; im Ziel stehen nur die Mitglieder vor dem Fehler",
                  ExportFailure->what());
        EXPECT_EQ(SummaryFailure->Role(), TFileRole::frMember);
        EXPECT_EQ(SummaryFailure->FileName(), Name);
    }
}

// The export's checks of the member file, and only those: the summary has
// no target.
TEST(Summary, ChecksOfTheMemberFile) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGB", "");
    // The file exists, so the check for a missing source passes and the check of the name has to
    // refuse it.
    WriteBytes(Dir / "M.TXT", "");
    const TMessage Missing{"Die angegebene Quelldatei existiert nicht!", "Fehler!",
                           TMessageBoxStyle::mbWarning};
    const TMessage NoMemberFile{"Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also "
                                "keine gültige Mitgliederdatei!",
                                "Fehler", TMessageBoxStyle::mbError};
    const TMessage NoRateFile{"Die angegebene Beitragssatzdatei existiert nicht!", "Fehler!",
                              TMessageBoxStyle::mbWarning};
    const struct {
        const char* Label;
        std::string Source;
        // Empty means the rate file beside the member file, which may be missing: the last case
        // has none and shows no message. A file named here must exist.
        std::string Rates;
        std::vector<TMessage> Messages;
    } Cases[] = {
        {"missing", Dir / "X.MGB", "", {Missing}},
        {"empty name", "", "", {Missing}},
        {"not a member file", Dir / "M.TXT", "", {NoMemberFile}},
        {"named rate file missing", Dir / "M.MGB", Dir / "X.BTR", {NoRateFile}},
        {"member file", Dir / "M.MGB", "", {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        TExportOptions O = SummaryOf(C.Source);
        O.RateFileName = C.Rates;
        TMessageLog Log;
        // A summary comes back exactly when no message was shown. The empty M.MGB is a valid
        // member file without members.
        EXPECT_EQ(SummariseMemberFile(O, Log.Box()).has_value(), C.Messages.empty());
        EXPECT_EQ(Log.Calls, C.Messages);
    }
}

// ---------------------------------------------------------------------------
// The table as text, against models written out here.

namespace {

// Rows as SummariseMemberFile would return them, with the label already in Windows-1252. The sums
// fit together: 16 members, 11 paid, 57500 due and 42500 paid leave 15000 open.
TSummary Example() {
    TSummary S;
    S.Format = mfMGB;
    S.Rows.push_back({0, "Beitragsfrei", 0, 2, 0, 0, 0});
    S.Rows.push_back({1, "Voll", 5000, 10, 7, 50000, 35000});
    // This label contains the semicolon and quotation marks, so the CSV test has to quote the
    // field and double the marks inside it.
    S.Rows.push_back({2, Latin("Ermäßigt; \"alt\""), 2500, 3, 3, 7500, 7500});
    S.Rows.push_back({std::nullopt, "Lesefehler!", 0, 1, 1, 0, 0});
    // The name is left empty on purpose: "Summe" in the expected texts must come from the code
    // that prints the table.
    S.Total = {std::nullopt, "", 0, 16, 11, 57500, 42500};
    return S;
}

} // namespace

TEST(SummaryTable, AlignedText) {
    // Texts left, numbers right, two spaces between; widths in characters.
    const std::string Model =
        "Nr.  Beitragssatz     Betrag  Mitglieder  Bezahlt    Soll     Ist   Offen\n"
        "  0  Beitragsfrei       0,00           2        0    0,00    0,00    0,00\n"
        "  1  Voll              50,00          10        7  500,00  350,00  150,00\n"
        "  2  Ermäßigt; \"alt\"   25,00           3        3   75,00   75,00    0,00\n"
        "     Lesefehler!        0,00           1        1    0,00    0,00    0,00\n"
        "     Summe                            16       11  575,00  425,00  150,00\n";
    EXPECT_EQ(SummaryText(Example()), Model);

    // The format stays at its default, which SummaryText prints as an MGL table: no rates or
    // amounts, and the unpaid members as the difference, 1234 - 1000 = 234.
    TSummary Mgl;
    Mgl.Total = {std::nullopt, "", 0, 1234, 1000, 0, 0};
    EXPECT_EQ(SummaryText(Mgl), "Mitglieder  Bezahlt  Nicht bezahlt\n"
                                "      1234     1000            234\n");
}

// A field is quoted when it contains the separator or a quotation mark. With the comma this
// applies to every amount, such as "50,00"; with the semicolon only to the one label. Rows without
// a number start with an empty field.
TEST(SummaryTable, Csv) {
    const struct {
        const char* Label;
        std::string Separator;
        TTextEncoding Encoding;
        std::string Model;
    } Cases[] = {
        {"semicolon, Windows-1252", ";", TTextEncoding::teWindows1252,
         "Nr.;Beitragssatz;Betrag;Mitglieder;Bezahlt;Soll;Ist;Offen\r\n"
         "0;Beitragsfrei;0,00;2;0;0,00;0,00;0,00\r\n"
         "1;Voll;50,00;10;7;500,00;350,00;150,00\r\n"
         "2;\"" +
             Latin("Ermäßigt") +
             "; \"\"alt\"\"\";25,00;3;3;75,00;75,00;0,00\r\n"
             ";Lesefehler!;0,00;1;1;0,00;0,00;0,00\r\n"
             ";Summe;;16;11;575,00;425,00;150,00\r\n"},
        {"comma, UTF-8: the amounts are quoted", ",", TTextEncoding::teUtf8,
         "Nr.,Beitragssatz,Betrag,Mitglieder,Bezahlt,Soll,Ist,Offen\r\n"
         "0,Beitragsfrei,\"0,00\",2,0,\"0,00\",\"0,00\",\"0,00\"\r\n"
         "1,Voll,\"50,00\",10,7,\"500,00\",\"350,00\",\"150,00\"\r\n"
         "2,\"Ermäßigt; \"\"alt\"\"\",\"25,00\",3,3,\"75,00\",\"75,00\",\"0,00\"\r\n"
         ",Lesefehler!,\"0,00\",1,1,\"0,00\",\"0,00\",\"0,00\"\r\n"
         ",Summe,,16,11,\"575,00\",\"425,00\",\"150,00\"\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        TExportOptions O;
        O.Csv = true;
        O.Separator = C.Separator;
        O.Encoding = C.Encoding;
        EXPECT_EQ(SummaryCsv(Example(), O), C.Model);
    }
}

TEST(SummaryTable, CentsOfAnySize) {
    const struct {
        // The last case is the largest 64-bit value. Its exact text shows that the amount is
        // neither rounded nor passed through a smaller type, and 7 shows that the cents keep two
        // digits.
        std::uint64_t Cents;
        const char* Text;
    } Cases[] = {{0, "0,00"},       {7, "0,07"},
                 {42, "0,42"},      {100, "1,00"},
                 {65535, "655,35"}, {18446744073709551615u, "184467440737095516,15"}};
    for (const auto& C : Cases)
        EXPECT_EQ(FormatCents(C.Cents), C.Text) << C.Cents;
}

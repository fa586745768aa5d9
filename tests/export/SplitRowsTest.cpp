// Rows a spreadsheet will split: after a completed export without quoting,
// the report counts the members whose line a reader takes apart wrongly, and
// names a separator that no field holds, so the treasurer can export again.
#include "Fixtures.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

using namespace mgxtest;

namespace {

// A member picks a rate by its index, 0 to 2. The label of index 2 holds a "|", so that candidate
// is taken as soon as the label is written. Amounts are in hundredths: 2500 is written as 25,00
// and so holds a comma.
const std::vector<TRate> Rates = {{0, "Beitragsfrei"}, {2500, "Voll"}, {1250, "Halb|Jahr"}};

// None of these texts holds ";", "|", a tab, "#", "~", a comma or an "X", so under those
// separators the member is misread only through what a case adds. Four of them do hold a space.
TMember Plain(std::string Name, std::uint8_t Paid = 0, std::uint8_t Rate = 0) {
    return {std::move(Name), "Vorname", "Weg 1", "12345 Ort", "0123/456",
            "seit 1990",     "Nr. 1",   Paid,    Rate};
}

// Puts the text under test into the last of the seven texts and leaves the rest as in Plain, so
// one character decides the case.
TMember With(std::string Free5, std::uint8_t Paid = 0, std::uint8_t Rate = 0) {
    TMember M = Plain("Name", Paid, Rate);
    M.Free5 = std::move(Free5);
    return M;
}

// Separator is the typed text in UTF-8, so "€" is several bytes here, while the suggestion is a
// single character.
struct TSplitCase {
    const char* Label;
    std::vector<TMember> Members;
    std::string Separator = ";";
    bool RateName = false, RateAmount = false, Paid = false;
    TTextEncoding Encoding = TTextEncoding::teWindows1252;
    // What the report must say.
    std::uint64_t Misread;
    // Both flags can be set in one report: a line break in one member and the separator in another
    // give a count of 2.
    bool SeparatorInField;
    bool LineBreakInField;
    // The first of ";", "|", tab, "#" and "~" that is neither in use nor held by a written field.
    // With ";" in use and fields holding "|" and a tab, that is "#". Empty when none is free, or
    // when no other separator would help.
    std::optional<char> Suggested;
};

// The count is of members, not of places: with the space as separator, Plain has one in four
// texts, yet two such members give 2. Paid marks count by what is written, so 1 and 7 both become
// an "X". The members' texts are Windows-1252, where \x80 is the euro sign that the UTF-8 case
// uses as its separator.
const TSplitCase SplitCases[] = {
    {"nothing to split",
     {Plain("A"), Plain("B")},
     ";",
     true,
     true,
     true,
     TTextEncoding::teWindows1252,
     0,
     false,
     false,
     std::nullopt},
    {"the separator in a text",
     {Plain("A"), With("Platzwart; Gärtner"), Plain("C")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     '|'},
    {"| is taken too, so the tab",
     {With("a;b"), With("x|y"), Plain("C")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     '\t'},
    {"| and the tab taken: #",
     {With("a;b"), With("x|y"), With("t\tt")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     '#'},
    {"everything but ~ taken",
     {With("a;b"), With("x|y"), With("t\tt"), With("Nr. #4")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     '~'},
    {"every candidate taken",
     {With("a;b"), With("x|y"), With("t\tt"), With("Nr. #4"), With("~ca.")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     std::nullopt},
    // The texts the export writes itself are fields as well.
    {"a comma separator and the amounts",
     {Plain("A", 0, 1), Plain("B", 1, 2), Plain("C")},
     ",",
     false,
     true,
     false,
     TTextEncoding::teWindows1252,
     3,
     true,
     false,
     ';'},
    {"X as separator and the paid mark",
     {Plain("A", 1), Plain("B", 0), Plain("C", 7)},
     "X",
     false,
     false,
     true,
     TTextEncoding::teWindows1252,
     2,
     true,
     false,
     ';'},
    {"a space as separator and the unpaid mark",
     {Plain("A", 1), Plain("B", 0)},
     " ",
     false,
     false,
     true,
     TTextEncoding::teWindows1252,
     2,
     true,
     false,
     ';'},
    {"the rate label holds the first free one",
     {Plain("A", 0, 2), With("a;b")},
     ";",
     true,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     '\t'},
    {"the same label left out of the line",
     {Plain("A", 0, 2), With("a;b")},
     ";",
     false,
     true,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     '|'},
    {"another separator: ; is free",
     {With("x|y"), Plain("B")},
     "|",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     true,
     false,
     ';'},
    // A line break splits the line whatever the separator: no other one helps.
    {"only a line break",
     {With("Zeile\r\nzwei"), Plain("B")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     1,
     false,
     true,
     std::nullopt},
    {"a line break and the separator",
     {With("Zeile\nzwei"), With("a;b"), Plain("C")},
     ";",
     false,
     false,
     false,
     TTextEncoding::teWindows1252,
     2,
     true,
     true,
     '|'},
    {"UTF-8 without quoting",
     {With("5 \x80"), Plain("B")},
     "€",
     false,
     false,
     false,
     TTextEncoding::teUtf8,
     1,
     true,
     false,
     ';'},
};

// Holds no state: every case builds its own folder, files and options in the test body, so cases
// can run alone or in any order.
class SplitRows : public testing::TestWithParam<TSplitCase> {};

TEST_P(SplitRows, ReportCountsAndSuggests) {
    const TSplitCase& C = GetParam();
    TTempDir Folder;
    WriteBytes(Folder / "M.MGB", MemberFileBytes(C.Members, mfMGB));
    // The rates must lie beside the member file under the same base name. Without them the label
    // "Halb|Jahr" would not be written, and the case that needs its "|" would suggest another
    // separator.
    WriteBytes(Folder / "M.BTR", RateFileBytes(Rates));
    TExportOptions O;
    O.SourceFileName = Folder / "M.MGB";
    O.TargetFileName = Folder / "M.TXT";
    O.Separator = C.Separator;
    O.WithFieldNames = true; // the header line is no member
    O.WithRateName = C.RateName;
    O.WithRateAmount = C.RateAmount;
    O.WithPaid = C.Paid;
    O.Encoding = C.Encoding;
    TMessageLog Log;
    TExportReport Report;
    ASSERT_EQ(ExportMemberFile(O, Log.Box(), &Report), TExportOutcome::eoCompleted);
    // Findings about split rows go into the report alone; no message box is shown for them.
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_EQ(Report.MembersMisread, C.Misread);
    EXPECT_EQ(Report.SeparatorInField, C.SeparatorInField);
    EXPECT_EQ(Report.LineBreakInField, C.LineBreakInField);
    EXPECT_EQ(Report.SuggestedSeparator, C.Suggested);
    // Quoted, nothing is split, so there is nothing to suggest.
    if (C.Encoding == TTextEncoding::teUtf8 || C.Separator != ";")
        return;
    // The same options again apart from quoting and target, so a difference in the report comes
    // from the quoting. The new name avoids the overwrite question, since M.TXT exists by now.
    O.Csv = true;
    O.TargetFileName = Folder / "M.csv";
    TExportReport Quoted;
    ASSERT_EQ(ExportMemberFile(O, Log.Box(), &Quoted), TExportOutcome::eoCompleted);
    // Holds for the cases with line breaks too: inside quotes, a line break does not end the row.
    EXPECT_EQ(Quoted.MembersMisread, 0u);
    EXPECT_EQ(Quoted.SuggestedSeparator, std::nullopt);
}

// Test names may hold only letters, digits and underscores and must differ within the suite. "| is
// taken too, so the tab" becomes "__is_taken_too__so_the_tab"; a new label must still be unique
// after this change.
INSTANTIATE_TEST_SUITE_P(Report, SplitRows, testing::ValuesIn(SplitCases), [](const auto& Info) {
    std::string Name;
    // isalnum is undefined for negative values other than EOF, hence the cast to unsigned char
    // before the call.
    for (const char C : std::string(Info.param.Label))
        Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
    return Name;
});

// What lies behind a text's length in its storage is no field: a "|" there
// must not cost the suggestion. And a candidate seen only in the last of
// many members, blocks after the first, still counts.
TEST(SplitRowsReport, StorageBehindTheTextAndFarMembersAreLookedAtRightly) {
    TTempDir Folder;
    std::vector<TMember> Members(3000, Plain("Viele"));
    // The one misread member. Without it there would be no reason for a suggestion, and the test
    // could not see which candidates are free.
    Members[10] = With("a;b");
    // The last argument fills the storage behind the texts with every candidate. A search over raw
    // records would find all of them taken and suggest nothing.
    WriteBytes(Folder / "M.MGL", MemberFileBytes(Members, mfMGL, "|#~\t;"));
    TExportOptions O;
    O.SourceFileName = Folder / "M.MGL";
    O.TargetFileName = Folder / "M.TXT";
    TMessageLog Log;
    TExportReport Report;
    ASSERT_EQ(ExportMemberFile(O, Log.Box(), &Report), TExportOutcome::eoCompleted);
    EXPECT_EQ(Report.MembersMisread, 1u);
    EXPECT_EQ(Report.SuggestedSeparator, std::optional<char>('|'));

    // The last member's text takes "|" in the first round, which leaves the tab, and "|", tab and
    // "#" in the second, which leaves "~".
    for (const auto& [Last, Suggested] :
         {std::pair<std::string, char>{"x|y", '\t'}, {"x|y\tz#", '~'}}) {
        SCOPED_TRACE(Last);
        Members.back() = With(Last);
        WriteBytes(Folder / "M.MGL", MemberFileBytes(Members, mfMGL, "|#~\t;"));
        // to_string takes the character as a number, so the targets are M9.TXT and M126.TXT. Both
        // are new, and no overwrite question comes up.
        O.TargetFileName =
            Folder / std::string("M").append(std::to_string(Suggested)).append(".TXT");
        TExportReport Again;
        ASSERT_EQ(ExportMemberFile(O, Log.Box(), &Again), TExportOutcome::eoCompleted);
        EXPECT_EQ(Again.MembersMisread, 1u);
        EXPECT_EQ(Again.SuggestedSeparator, std::optional<char>(Suggested));
    }
}

} // namespace

// Only the members who have not paid: the lines and rows of the whole
// export, less those of the members who have.
#include "Fixtures.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mgxtest;

namespace {

// Paid bytes 0, 1 and 255; separators in a field of a paid and of an
// unpaid member, so that the split-row count shows whom it counts.
const std::vector<TMember> Members = {
    {"Paid", "Eins", "", "", "", "", "", 1, 1},      {"Open", "Zwei", "a;b", "", "", "", "", 0, 2},
    {"Paid", "Drei", "", "", "x;y", "", "", 255, 0}, {"Open", "Vier", "", "", "", "", "", 0, 25},
    {"Paid", "Fünf", "", "", "", "", "F5", 0x80, 1}, {"Open", "Sechs", "", "", "", "", "", 0, 1},
};

const std::vector<TRate> Rates = {{0, "Frei"}, {5000, "Voll"}, {2500, "Halb"}};

struct TCase {
    const char* Label;
    MemberFormat Format;
    bool Header, Paid, RateColumns, Csv;
    TTextEncoding Encoding = TTextEncoding::teWindows1252;
};

struct TRun {
    std::string Bytes;
    TExportReport Report;
};

TRun Export(const TTempDir& Dir, const std::string& Source, const TCase& C, bool UnpaidOnly,
            const std::string& Target) {
    TExportOptions O;
    O.SourceFileName = Source;
    O.TargetFileName = Dir / Target;
    O.WithFieldNames = C.Header;
    O.WithPaid = C.Paid;
    O.WithRateName = O.WithRateAmount = C.RateColumns;
    O.Csv = C.Csv;
    O.Encoding = C.Encoding;
    O.UnpaidOnly = UnpaidOnly;
    TMessageLog Log;
    TRun Run;
    EXPECT_EQ(ExportMemberFile(O, Log.Box(), &Run.Report), TExportOutcome::eoCompleted);
    EXPECT_TRUE(Log.Calls.empty());
    Run.Bytes = ReadBytes(Dir / Target);
    return Run;
}

} // namespace

TEST(Unpaid, LinesOfTheWholeExportLessThePaidMembers) {
    const TCase Cases[] = {
        {"MGL", mfMGL, false, false, false, false},
        {"MGL with header and paid column", mfMGL, true, true, false, false},
        {"MGB with every column", mfMGB, true, true, true, false},
        {"MGB without header", mfMGB, false, false, true, false},
        {"MGB as CSV", mfMGB, true, true, true, true},
        {"MGB as CSV in UTF-8", mfMGB, true, false, true, true, TTextEncoding::teUtf8},
        {"MGL in UTF-8", mfMGL, false, true, false, false, TTextEncoding::teUtf8},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        const std::string Source = Dir / (C.Format == mfMGB ? "M.MGB" : "M.MGL");
        WriteBytes(Source, MemberFileBytes(Members, C.Format));
        WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
        const TRun Whole = Export(Dir, Source, C, false, "ALL.TXT");
        const TRun Unpaid = Export(Dir, Source, C, true, "OPEN.TXT");

        const std::vector<std::string> Lines = LinesOf(Whole.Bytes);
        ASSERT_EQ(Lines.size(), Members.size() + C.Header);
        std::string Expected = C.Header ? Lines[0] : "";
        std::uint64_t Written = 0;
        for (std::size_t I = 0; I < Members.size(); ++I)
            if (Members[I].Bezahlt == 0) {
                Expected += Lines[I + C.Header];
                ++Written;
            }
        EXPECT_EQ(Unpaid.Bytes, Expected);
        EXPECT_EQ(Unpaid.Report.MembersExported, Written);
        // Only "Open Zwei" of those written holds the separator.
        EXPECT_EQ(Unpaid.Report.MembersMisread, C.Csv ? 0u : 1u);
        EXPECT_EQ(Whole.Report.MembersMisread, C.Csv ? 0u : 2u);
    }
}

// None of them unpaid: the header line alone, or nothing.
TEST(Unpaid, EveryMemberPaidLeavesTheHeaderAlone) {
    for (const bool Header : {false, true}) {
        SCOPED_TRACE(Header);
        TTempDir Dir;
        std::vector<TMember> Paid = Members;
        for (TMember& M : Paid)
            M.Bezahlt = 1;
        WriteBytes(Dir / "M.MGL", MemberFileBytes(Paid, mfMGL));
        const TCase C{"", mfMGL, Header, true, false, false};
        const TRun Run = Export(Dir, Dir / "M.MGL", C, true, "OPEN.TXT");
        EXPECT_EQ(Run.Bytes,
                  Header ? "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Bezahlt\r\n" : "");
        EXPECT_EQ(Run.Report.MembersExported, 0u);
    }
}

// One failure injected at each file operation of an export. Whatever fails,
// the member file and the rate file stay as they were, no descriptor stays
// open, the target keeps every whole line that was written before the
// failure, and the next export works.
#include "FaultFixtures.h"
#include "FaultInjection.h"

#include "InOutError.h"
#include "RateTable.h"
#include "TextExport.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace faults {
namespace {

constexpr int Members = 4000;

enum class TFile { Rate, Member, Target, StandardOutput };

// What the target must hold after the failure.
enum class TAfter {
    RateFallback, // no failure: the export completes on the fallback rates
    Completed,    // no failure: the call was repeated and the export completes
    Absent,       // nothing was created
    Unchanged,    // the target that was there before keeps its old text
    Empty,        // created (or emptied), nothing written
    LinesRead,    // the lines of every whole record read before the failure
    WholeLines,   // the whole lines among what the successful writes moved
    Complete,     // every line: the failure came after the last write
};

struct TFaultCase {
    TFile File;
    TOperation Operation;
    int CallNumber;
    int Errno;
    const char* Text; // the German text the failure must carry
    TAfter After;
};

// A member file that fails while its lines are written says what the target
// holds.
constexpr const char* ReadFailureMidway =
    "Ein-/Ausgabefehler des Datenträgers; im Ziel stehen nur die Mitglieder vor dem Fehler";

// Call numbers fit the fixture: the member file takes four reads (three
// blocks and the one that finds its end) and the target three writes.
const TFaultCase Cases[] = {
    {TFile::Rate, TOperation::Open, 1, EACCES, "", TAfter::RateFallback},
    {TFile::Rate, TOperation::Read, 1, EIO, "", TAfter::RateFallback},
    {TFile::Rate, TOperation::Read, 1, EINTR, "", TAfter::Completed},
    {TFile::Rate, TOperation::Close, 1, EIO, "", TAfter::RateFallback},
    {TFile::Member, TOperation::Open, 1, EACCES, "Zugriff verweigert", TAfter::Absent},
    {TFile::Member, TOperation::Open, 1, EMFILE, "Zu viele offene Dateien", TAfter::Absent},
    {TFile::Member, TOperation::FileStatus, 1, EIO, "Ein-/Ausgabefehler des Datenträgers",
     TAfter::Absent},
    {TFile::Member, TOperation::Read, 1, EIO, ReadFailureMidway, TAfter::LinesRead},
    {TFile::Member, TOperation::Read, 2, EIO, ReadFailureMidway, TAfter::LinesRead},
    {TFile::Member, TOperation::Read, 3, EIO, ReadFailureMidway, TAfter::LinesRead},
    {TFile::Member, TOperation::Read, 4, EIO, "Ein-/Ausgabefehler des Datenträgers",
     TAfter::LinesRead},
    {TFile::Member, TOperation::Read, 2, EINTR, "", TAfter::Completed},
    {TFile::Member, TOperation::Close, 1, EIO, "Ein-/Ausgabefehler des Datenträgers",
     TAfter::Complete},
    {TFile::Target, TOperation::Open, 1, EACCES, "Zugriff verweigert", TAfter::Absent},
    {TFile::Target, TOperation::Open, 1, EROFS,
     "Zugriff verweigert: Der Datenträger ist schreibgeschützt", TAfter::Absent},
    {TFile::Target, TOperation::Open, 1, ENOSPC, "Der Datenträger ist voll", TAfter::Absent},
    {TFile::Target, TOperation::FileStatus, 1, EIO, "Ein-/Ausgabefehler des Datenträgers",
     TAfter::Empty},
    // Only a target that holds something is emptied; an empty one is left alone.
    {TFile::Target, TOperation::Truncate, 1, EPERM, "Zugriff verweigert", TAfter::Unchanged},
    {TFile::Target, TOperation::Write, 1, ENOSPC, "Der Datenträger ist voll", TAfter::WholeLines},
    {TFile::Target, TOperation::Write, 2, EDQUOT, "Der Speicherplatz (Kontingent) ist erschöpft",
     TAfter::WholeLines},
    {TFile::Target, TOperation::Write, 3, EIO, "Ein-/Ausgabefehler des Datenträgers",
     TAfter::WholeLines},
    {TFile::Target, TOperation::Write, 2, EINTR, "", TAfter::Completed},
    {TFile::Target, TOperation::Write, 3, EFBIG, "Die Datei ist zu groß", TAfter::WholeLines},
    {TFile::Target, TOperation::Close, 1, EIO, "Ein-/Ausgabefehler des Datenträgers",
     TAfter::Complete},
    {TFile::StandardOutput, TOperation::Duplicate, 1, EMFILE, "Zu viele offene Dateien",
     TAfter::Absent},
};

struct TExportFault {
    MemberFormat Format;
    TFaultCase Case;
};

std::ostream& operator<<(std::ostream& Out, const TExportFault& Fault) {
    static const char* const FileNames[] = {"rate file", "member file", "target", "stdout"};
    return Out << (Fault.Format == mfMGL ? ".MGL " : ".MGB ")
               << FileNames[static_cast<int>(Fault.Case.File)] << ' '
               << OperationName(Fault.Case.Operation) << " #" << Fault.Case.CallNumber << " errno "
               << Fault.Case.Errno;
}

std::vector<TExportFault> AllFaults() {
    std::vector<TExportFault> Result;
    for (const MemberFormat Format : {mfMGL, mfMGB})
        for (const TFaultCase& Case : Cases)
            if (Format == mfMGB || Case.File != TFile::Rate)
                Result.push_back({Format, Case});
    return Result;
}

class InjectedFault : public testing::TestWithParam<TExportFault> {
protected:
    void SetUp() override {
        const MemberFormat Format = GetParam().Format;
        Extension = Format == mfMGL ? ".MGL" : ".MGB";
        MemberBytes = MemberFileBytes(Format, Members);
        RateBytes = RateFileBytes();
        WriteBytes(Folder / ("MITGLIED" + Extension), MemberBytes);
        if (Format == mfMGB)
            WriteBytes(Folder / "MITGLIED.BTR", RateBytes);
        Reference = ExportOnce(Folder / ("MITGLIED" + Extension), Folder / "REFERENZ.TXT");
        // The same members without their rate file: what the fallback gives.
        WriteBytes(Folder / ("OHNESATZ" + Extension), MemberBytes);
        FallbackReference = ExportOnce(Folder / ("OHNESATZ" + Extension), Folder / "OHNESATZ.TXT");
        ASSERT_EQ(LinesOf(Reference).size(), Members + 1u);
        if (Format == mfMGB) {
            ASSERT_NE(Reference, FallbackReference);
        }
    }

    TBytes ExportOnce(const std::string& Source, const std::string& Target) {
        TMessageLog Log;
        EXPECT_EQ(ExportMemberFile(AllOptions(Source, Target), Log.AnswerYes()),
                  TExportOutcome::eoCompleted);
        return ReadBytes(Target);
    }

    std::string Suffix(TFile File) const {
        switch (File) {
        case TFile::Rate:
            return ".BTR";
        case TFile::Member:
            return Extension;
        case TFile::Target:
            return ".TXT";
        case TFile::StandardOutput:
            break;
        }
        return "<stdout>";
    }

    // The header and the lines of the first Records members.
    TBytes FirstLines(std::uint64_t Records) const {
        const auto Lines = LinesOf(Reference);
        TBytes Text;
        for (std::uint64_t I = 0; I <= Records && I < Lines.size(); ++I)
            Text += Lines[I];
        return Text;
    }

    TTempDir Folder;
    std::string Extension;
    TBytes MemberBytes, RateBytes, Reference, FallbackReference;
};

TEST_P(InjectedFault, IsReportedAndLosesNothing) {
    const TExportFault& Param = GetParam();
    const TFaultCase& Case = Param.Case;
    const std::string Source = Folder / ("MITGLIED" + Extension);
    const std::string Target = Folder / "MITGLIED.TXT";
    TExportOptions Export = AllOptions(Source, Target);
    Export.ToStandardOutput = Case.File == TFile::StandardOutput;
    const std::string OldText = "Alte Liste\r\n";
    const bool TargetThereBefore = Case.After == TAfter::Unchanged;
    if (TargetThereBefore)
        WriteBytes(Target, OldText);
    const auto DescriptorsBefore = OpenDescriptors();

    TMessageLog Log;
    std::uint64_t BytesRead = 0, BytesWritten = 0;
    {
        TInjectedFault Fault({Case.Operation, Suffix(Case.File), Case.CallNumber, Case.Errno});
        const bool Raises = Case.After != TAfter::RateFallback && Case.After != TAfter::Completed;
        if (Raises) {
            try {
                ExportMemberFile(Export, Log.AnswerYes());
                ADD_FAILURE() << "the export did not report the failure";
            } catch (const EInOutError& Error) {
                EXPECT_EQ(Error.ErrorCode(), Case.Errno);
                EXPECT_STREQ(Error.what(), Case.Text);
            }
        } else {
            EXPECT_EQ(ExportMemberFile(Export, Log.AnswerYes()), TExportOutcome::eoCompleted);
        }
        ASSERT_TRUE(Fault.Fired()) << "the export never made the chosen call";
        BytesRead = Fault.BytesRead();
        BytesWritten = Fault.BytesWritten();
    }

    EXPECT_EQ(ReadBytes(Source), MemberBytes);
    if (Param.Format == mfMGB) {
        EXPECT_EQ(ReadBytes(Folder / "MITGLIED.BTR"), RateBytes);
    }
    EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);

    std::vector<TMessage> Expected;
    if (TargetThereBefore)
        Expected.push_back({"Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese "
                            "Datei überschrieben werden?",
                            "Warunung!", TMessageBoxStyle::mbWarningYesNo});
    if (Case.After == TAfter::RateFallback)
        Expected.push_back(
            {"Die Beitragssätze ließen sich nicht einlesen!", "Fehler", TMessageBoxStyle::mbError});
    EXPECT_EQ(Log.Calls, Expected);

    const bool TargetExists = std::filesystem::exists(Target);
    switch (Case.After) {
    case TAfter::RateFallback:
        EXPECT_EQ(ReadBytes(Target), FallbackReference);
        break;
    case TAfter::Completed:
    case TAfter::Complete:
        EXPECT_EQ(ReadBytes(Target), Reference);
        break;
    case TAfter::Absent:
        EXPECT_FALSE(TargetExists);
        break;
    case TAfter::Unchanged:
        EXPECT_EQ(ReadBytes(Target), OldText);
        break;
    case TAfter::Empty:
        ASSERT_TRUE(TargetExists);
        EXPECT_EQ(ReadBytes(Target), "");
        break;
    case TAfter::LinesRead: {
        // A read that fails behind intact records must not cost their lines.
        const std::uint64_t WholeRecords = BytesRead / RecordSizeOf(Param.Format);
        EXPECT_EQ(ReadBytes(Target), FirstLines(WholeRecords));
        break;
    }
    case TAfter::WholeLines: {
        // A line torn by the failure is cut away again.
        const std::size_t LineEnd = Reference.rfind("\r\n", BytesWritten - 2);
        const TBytes Whole =
            BytesWritten < 2 || LineEnd == TBytes::npos ? "" : Reference.substr(0, LineEnd + 2);
        EXPECT_TRUE(ReadBytes(Target) == Whole)
            << ReadBytes(Target).size() << " bytes, expected " << Whole.size();
        break;
    }
    }

    // Nothing of the failed export stands in the way of the next one.
    Log.Calls.clear();
    Export.ToStandardOutput = false;
    EXPECT_EQ(ExportMemberFile(Export, Log.AnswerYes()), TExportOutcome::eoCompleted);
    EXPECT_EQ(ReadBytes(Target), Reference);
    EXPECT_EQ(ReadBytes(Source), MemberBytes);
    EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryFileOperation, InjectedFault, testing::ValuesIn(AllFaults()),
                         [](const testing::TestParamInfo<TExportFault>& Info) {
                             std::string Name = testing::PrintToString(Info.param);
                             for (char& C : Name)
                                 if (!std::isalnum(static_cast<unsigned char>(C)))
                                     C = '_';
                             return Name;
                         });

// The report of a text export comes from the one pass that writes its lines:
// where fields hold the separator and the first candidates that would part
// them instead, the member file is still opened and read once, and the
// suggestion is the first candidate that no field holds.
TEST(OnePass, SuggestsASeparatorWithoutReadingTheMemberFileAgain) {
    TTempDir Folder;
    const std::string Source = Folder / "MITGLIED.MGL";
    TMember Plain, Split;
    Plain.Nachname = "Plain";
    Split.Nachname = "a;b";
    Split.Free5 = "x|y\tz";
    TBytes Bytes;
    for (int I = 0; I < Members; ++I)
        AppendMemberRecord(Bytes, Plain, mfMGL);
    AppendMemberRecord(Bytes, Split, mfMGL);
    WriteBytes(Source, Bytes);
    TExportOptions Options;
    Options.SourceFileName = Source;
    Options.TargetFileName = Folder / "MITGLIED.TXT";
    TInjectedFault SecondOpen({TOperation::Open, "MITGLIED.MGL", 2, EACCES});
    TMessageLog Log;
    TExportReport Report;
    ASSERT_EQ(ExportMemberFile(Options, Log.Box(), &Report), TExportOutcome::eoCompleted);
    EXPECT_FALSE(SecondOpen.Fired()) << "the member file was opened a second time";
    EXPECT_EQ(SecondOpen.BytesRead(), Bytes.size());
    EXPECT_EQ(Report.MembersMisread, 1u);
    EXPECT_EQ(Report.SuggestedSeparator, std::optional<char>('#'));
}

// Every look the export takes at the target's status may fail, the last one
// after the text is written and the buffer given up: each failure is
// reported, and the abandoned target has nothing left to write out.
TEST(TargetStatus, EveryFailedLookIsReported) {
    TTempDir Folder;
    const std::string Source = Folder / "MITGLIED.MGL";
    WriteBytes(Source, MemberFileBytes(mfMGL, Members));
    TExportOptions Options;
    Options.SourceFileName = Source;
    Options.TargetFileName = Folder / "MITGLIED.TXT";
    int Call = 1;
    for (;; ++Call) {
        SCOPED_TRACE(Call);
        std::remove(Options.TargetFileName.c_str());
        TInjectedFault Fault({TOperation::FileStatus, "MITGLIED.TXT", Call, EIO});
        TMessageLog Log;
        std::optional<int> Reported;
        try {
            ExportMemberFile(Options, Log.Box());
        } catch (const EInOutError& Error) {
            Reported = Error.ErrorCode();
        }
        if (!Fault.Fired()) {
            EXPECT_FALSE(Reported);
            break;
        }
        EXPECT_EQ(Reported, std::optional<int>(EIO));
    }
    EXPECT_GT(Call, 2) << "the target's status is looked at after the open and at the close";
}

} // namespace
} // namespace faults

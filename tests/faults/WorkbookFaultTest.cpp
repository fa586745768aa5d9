// A workbook export that fails part-way: a full disk, a failed read, a stop.
// No half workbook may stay behind that a spreadsheet could take for whole:
// a target cut short is emptied, and the failure says so. A failure of the
// first pass leaves the target as it was.
#include "FaultFixtures.h"

#include "FaultInjection.h"
#include "InOutError.h"
#include "TextExport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace faults {
namespace {

// Enough members for several of the writer's blocks, deflated as they are.
constexpr int Members = 30000;
// The reads of one pass: whole blocks of 256 KiB, then one that finds the end.
constexpr int ReadsPerPass = (Members * 174 + 256 * 1024 - 1) / (256 * 1024) + 1;

const std::string Emptied = ". Die unvollständige Arbeitsmappe wurde geleert";
const std::string OldTarget = "alte Arbeitsmappe";

enum class TLeft { Old, Emptied };

struct TWorkbookFault {
    const char* Name;
    TOperation Operation;
    const char* Suffix;
    int CallNumber;
    int Errno;
    TLeft Left;
};

// The member file is read twice, by two handles: the reads of the first pass
// come before those of the second.
const TWorkbookFault Faults[] = {
    {"FirstWriteFull", TOperation::Write, "m.xlsx", 1, ENOSPC, TLeft::Emptied},
    {"SecondWriteFull", TOperation::Write, "m.xlsx", 2, ENOSPC, TLeft::Emptied},
    {"ThirdWriteFails", TOperation::Write, "m.xlsx", 3, EIO, TLeft::Emptied},
    {"FirstPassReadFails", TOperation::Read, "MITGLIED.MGB", 2, EIO, TLeft::Old},
    {"SecondPassReadFails", TOperation::Read, "MITGLIED.MGB", ReadsPerPass + 2, EIO,
     TLeft::Emptied},
    {"ReadBehindTheLastMemberFails", TOperation::Read, "MITGLIED.MGB", 2 * ReadsPerPass, EIO,
     TLeft::Emptied},
    {"SecondOpenFails", TOperation::Open, "MITGLIED.MGB", 2, EACCES, TLeft::Old},
};

class WorkbookFault : public testing::TestWithParam<TWorkbookFault> {
protected:
    void SetUp() override {
        MemberBytes = MemberFileBytes(mfMGB, Members);
        WriteBytes(Source, MemberBytes);
        WriteBytes(Folder / "MITGLIED.BTR", RateFileBytes());
        WriteBytes(Target, OldTarget);
        DescriptorsBefore = OpenDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(ReadBytes(Source), MemberBytes) << "the member file was changed";
        EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
    }

    TTempDir Folder;
    const std::string Source = Folder / "MITGLIED.MGB";
    const std::string Target = Folder / "m.xlsx";
    TBytes MemberBytes;
    std::set<std::string> DescriptorsBefore;
};

TEST_P(WorkbookFault, LeavesNoHalfWorkbook) {
    const TWorkbookFault& F = GetParam();
    TMessageLog Log;
    TInjectedFault Fault({F.Operation, F.Suffix, F.CallNumber, F.Errno});
    try {
        ExportMemberFile(AllOptions(Source, Target), Log.AnswerYes());
        ADD_FAILURE() << "the export did not report the failure";
    } catch (const EInOutError& Error) {
        EXPECT_EQ(Error.ErrorCode(), F.Errno);
        const std::string Text = Error.what();
        EXPECT_EQ(Text.ends_with(Emptied), F.Left == TLeft::Emptied) << Text;
    }
    EXPECT_TRUE(Fault.Fired());
    EXPECT_EQ(ReadBytes(Target), F.Left == TLeft::Old ? OldTarget : "");
}

INSTANTIATE_TEST_SUITE_P(PartWay, WorkbookFault, testing::ValuesIn(Faults),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A stop asked for in either pass: the first leaves the target alone, the
// second empties what it wrote. How often each pass asks is the export's
// choice; a run that never stops counts the questions of each, told apart
// by the target, which the second pass has emptied.
TEST_F(WorkbookFault, StopInEitherPass) {
    std::size_t FirstPass = 0, SecondPass = 0;
    {
        TExportOptions Options = AllOptions(Source, Target);
        Options.CancelRequested = [&] {
            ++(ReadBytes(Target) == OldTarget ? FirstPass : SecondPass);
            return false;
        };
        TMessageLog Log;
        ExportMemberFile(Options, Log.AnswerYes());
    }
    // Asked more than once in each pass, so that a stop can come part-way.
    ASSERT_GE(FirstPass, 2u);
    ASSERT_GE(SecondPass, 2u);
    for (const auto& [Questions, Left] : {std::pair{FirstPass / 2, TLeft::Old},
                                          std::pair{FirstPass + SecondPass / 2, TLeft::Emptied}}) {
        WriteBytes(Target, OldTarget);
        TExportOptions Options = AllOptions(Source, Target);
        std::size_t Asked = 0;
        Options.CancelRequested = [&, Stop = Questions] { return ++Asked > Stop; };
        TMessageLog Log;
        try {
            ExportMemberFile(Options, Log.AnswerYes());
            ADD_FAILURE() << "the export did not stop";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(Error.ErrorCode(), ioCancelled);
            EXPECT_EQ(std::string(Error.what()),
                      std::string(CancelledText) + (Left == TLeft::Emptied ? Emptied : ""));
        }
        EXPECT_EQ(ReadBytes(Target), Left == TLeft::Old ? OldTarget : "");
    }
}

// A device that cannot be cut back keeps what reached it; the failure says
// the workbook is incomplete.
TEST_F(WorkbookFault, FullDeviceSaysIncomplete) {
    TMessageLog Log;
    TExportOptions Options = AllOptions(Source, "/dev/full");
    Options.Workbook = true;
    try {
        ExportMemberFile(Options, Log.AnswerYes());
        ADD_FAILURE() << "the export did not report the failure";
    } catch (const EInOutError& Error) {
        EXPECT_EQ(Error.ErrorCode(), ENOSPC);
        EXPECT_STREQ(Error.what(), "Der Datenträger ist voll. Die Arbeitsmappe ist unvollständig");
    }
}

} // namespace
} // namespace faults

// The ways to lost data beyond the member file itself: the rate file as
// target, a target swapped between the overwrite question and the open, a
// pipe as target, a second mount of the member file's folder, torn last
// lines, and messages that must say what really happened.
#include "FaultFixtures.h"
#include "FaultPlan.h"

#include "InOutError.h"
#include "RateTable.h"
#include "TextExport.h"
#include "TextFileWriter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace faults {
namespace {

namespace fs = std::filesystem;

// A reader that goes away must give a failure to report, not end the tests.
[[maybe_unused]] const bool PipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

constexpr int Members = 2000;

struct TFailure {
    int Code = 0; // 0: no failure
    std::string Text;
};

TFailure FailureOf(const TExportOptions& Options, const TShowMessageBox& Box) {
    try {
        ExportMemberFile(Options, Box);
    } catch (const EInOutError& Error) {
        return {Error.ErrorCode(), Error.what()};
    }
    return {};
}

// Points the process's standard output at Fd for the object's lifetime.
class TStandardOutputOn {
public:
    explicit TStandardOutputOn(int Fd) {
        std::fflush(stdout);
        FSaved = dup(STDOUT_FILENO);
        if (FSaved < 0)
            throw std::runtime_error("dup failed");
        if (Fd < 0)
            close(STDOUT_FILENO);
        else
            dup2(Fd, STDOUT_FILENO);
    }
    TStandardOutputOn(const TStandardOutputOn&) = delete;
    TStandardOutputOn& operator=(const TStandardOutputOn&) = delete;
    ~TStandardOutputOn() { Restore(); }
    void Restore() {
        if (FSaved < 0)
            return;
        dup2(FSaved, STDOUT_FILENO);
        close(FSaved);
        FSaved = -1;
    }

private:
    int FSaved = -1;
};

// A folder with MITGLIED.MGB, its rate file and MITGLIED.MGL beside them;
// at the end both member files and the rate file must be as they were.
class Safety : public testing::Test {
protected:
    void SetUp() override {
        MgbBytes = MemberFileBytes(mfMGB, Members);
        MglBytes = MemberFileBytes(mfMGL, Members);
        RateBytes = RateFileBytes();
        WriteBytes(Mgb, MgbBytes);
        WriteBytes(Mgl, MglBytes);
        WriteBytes(Folder / RateName, RateBytes);
        DescriptorsBefore = OpenDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(ReadBytes(Mgb), MgbBytes) << "the member file was changed";
        EXPECT_EQ(ReadBytes(Mgl), MglBytes) << "the member file was changed";
        EXPECT_EQ(ReadBytes(Folder / RateName), RateBytes) << "the rate file was changed";
        EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
    }

    // What a completed export of Source gives, written beside the others.
    TBytes Reference(const std::string& Source) {
        const std::string Target = Folder / "REFERENZ.TXT";
        fs::remove(Target);
        TMessageLog Log;
        EXPECT_EQ(ExportMemberFile(AllOptions(Source, Target), Log.Box()),
                  TExportOutcome::eoCompleted);
        TBytes Text = ReadBytes(Target);
        fs::remove(Target);
        return Text;
    }

    TTempDir Folder;
    std::string RateName = "MITGLIED.BTR";
    const std::string Mgb = Folder / "MITGLIED.MGB";
    const std::string Mgl = Folder / "MITGLIED.MGL";
    TBytes MgbBytes, MglBytes, RateBytes;
    std::set<std::string> DescriptorsBefore;
    TMessageLog Log;
};

// ---------------------------------------------------------------------------
// 1. The rate file that belongs to the member file is never a target.

const std::string RateRefusal =
    "Freigabeverletzung: Die Ziel-Datei ist die Beitragssatz-Datei der Quelldatei";

struct TRateTarget {
    const char* What;
    const char* RateName;                        // the rate file as the folder holds it
    const char* Source;                          // inside the folder
    std::string (*Make)(const fs::path& Folder); // the target, inside the folder
};

const TRateTarget RateTargets[] = {
    {"ExactName", "MITGLIED.BTR", "MITGLIED.MGB",
     [](const fs::path&) { return std::string("MITGLIED.BTR"); }},
    {"HardLink", "MITGLIED.BTR", "MITGLIED.MGB",
     [](const fs::path& F) {
         fs::create_hard_link(F / "MITGLIED.BTR", F / "ZWEITNAME.TXT");
         return std::string("ZWEITNAME.TXT");
     }},
    {"SymbolicLink", "MITGLIED.BTR", "MITGLIED.MGB",
     [](const fs::path& F) {
         fs::create_symlink("MITGLIED.BTR", F / "VERWEIS.TXT");
         return std::string("VERWEIS.TXT");
     }},
    {"OtherSpelling", "MITGLIED.BTR", "MITGLIED.MGB",
     [](const fs::path& F) { return "../" + F.filename().string() + "/./MITGLIED.BTR"; }},
    {"OtherCaseOfTheFile", "MITGLIED.BTR", "MITGLIED.MGB",
     [](const fs::path&) { return std::string("Mitglied.btr"); }},
    // Not there yet: created, it would shadow the real one from then on.
    {"ShadowOfLowerCaseFile", "mitglied.btr", "MITGLIED.MGB",
     [](const fs::path&) { return std::string("MITGLIED.BTR"); }},
    {"ShadowThroughLowerCaseSource", "MITGLIED.BTR", "mitglied.mgb",
     [](const fs::path&) { return std::string("mitglied.BTR"); }},
    // The .MGL beside an .MGB shares its base name: its rate file is the
    // .MGB's, and an export of the .MGL must not write over it either.
    {"FromTheMglBeside", "MITGLIED.BTR", "MITGLIED.MGL",
     [](const fs::path&) { return std::string("MITGLIED.BTR"); }},
};

class RateFileAsTarget : public Safety, public testing::WithParamInterface<TRateTarget> {
protected:
    void SetUp() override {
        RateName = GetParam().RateName;
        Safety::SetUp();
        if (std::string(GetParam().Source) == "mitglied.mgb") {
            WriteBytes(Folder / "mitglied.mgb", MgbBytes);
        }
    }
    void TearDown() override { Safety::TearDown(); }
};

TEST_P(RateFileAsTarget, IsRefusedBeforeAnythingIsCreatedOrEmptied) {
    const std::string Target = GetParam().Make(Folder.Path());
    std::set<fs::path> Before;
    for (const auto& Entry : fs::directory_iterator(Folder.Path()))
        Before.insert(Entry.path());
    TFailure Failure;
    {
        const fs::path Old = fs::current_path();
        fs::current_path(Folder.Path());
        Failure = FailureOf(AllOptions(GetParam().Source, Target), Log.AnswerYes());
        fs::current_path(Old);
    }
    EXPECT_EQ(Failure.Code, EBUSY);
    EXPECT_EQ(Failure.Text, RateRefusal);
    std::set<fs::path> After;
    for (const auto& Entry : fs::directory_iterator(Folder.Path()))
        After.insert(Entry.path());
    EXPECT_EQ(After, Before) << "a file was created";
}

void PrintTo(const TRateTarget& Target, std::ostream* Out) {
    *Out << Target.What;
}

INSTANTIATE_TEST_SUITE_P(Safety, RateFileAsTarget, testing::ValuesIn(RateTargets),
                         [](const auto& Info) { return std::string(Info.param.What); });

// A rate file named for the export (the command line's --rates) is kept like
// the one beside the member file: by name in any letter case and by identity.
TEST_F(Safety, NamedRateFileIsNeverTheTarget) {
    fs::create_directory(Folder / "saetze");
    const std::string Named = Folder / "saetze/Satz2026.btr";
    WriteBytes(Named, RateBytes);
    fs::create_hard_link(Named, Folder / "ZWEITNAME.TXT");
    for (const std::string& Target :
         {Named, Folder / "saetze/SATZ2026.BTR", Folder / "ZWEITNAME.TXT"}) {
        TExportOptions Options = AllOptions(Mgb, Target);
        Options.RateFileName = Named;
        const TFailure Failure = FailureOf(Options, Log.AnswerYes());
        EXPECT_EQ(Failure.Code, EBUSY) << Target;
        EXPECT_EQ(Failure.Text, RateRefusal) << Target;
        EXPECT_EQ(ReadBytes(Named), RateBytes) << Target;
        EXPECT_FALSE(fs::exists(Folder / "saetze/SATZ2026.BTR")) << Target;
    }
}

TEST_F(Safety, StandardOutputOntoTheRateFileIsRefused) {
    const int Rates = open((Folder / RateName).c_str(), O_RDWR);
    ASSERT_GE(Rates, 0);
    TFailure Failure;
    {
        TStandardOutputOn Out(Rates);
        TExportOptions Options = AllOptions(Mgb, "-");
        Options.ToStandardOutput = true;
        Failure = FailureOf(Options, Log.AnswerYes());
    }
    close(Rates);
    EXPECT_EQ(Failure.Code, EBUSY);
    EXPECT_EQ(Failure.Text, RateRefusal);
}

// A text is never written into a file under one of Tolmarix's names, also
// when the target's own name is harmless: a link to another club's member
// file or to a rate file, or standard output opened onto one by the shell.
TEST_F(Safety, TargetLeadingToAnotherTolmarixFileIsRefused) {
    const fs::path Other = Folder / "VEREIN2.MGL";
    WriteBytes(Other, MglBytes);
    // Other rates than the member file's own: a copy of those is refused
    // for its bytes.
    const fs::path OtherRates = Folder / "VEREIN2.BTR";
    TBytes Rates2 = RateBytes;
    Rates2[1] ^= 1;
    WriteBytes(OtherRates, Rates2);
    fs::create_symlink(Other, Folder / "liste.txt");
    fs::create_symlink(OtherRates, Folder / "saetze.txt");
    for (const fs::path& Victim : {Other, OtherRates}) {
        const std::string Link = Folder / (Victim == Other ? "liste.txt" : "saetze.txt");
        const std::string Expected =
            "Die Ziel-Datei führt zur Datei \"" + fs::canonical(Victim).string() +
            "\", deren Name auf MGL, MGB oder .BTR endet: eine Textdatei dort würde als "
            "Mitglieder- oder Beitragssatz-Datei gelesen; es wurde nichts geschrieben";
        const TBytes Before = ReadBytes(Victim);
        TFailure Failure = FailureOf(AllOptions(Mgb, Link), Log.AnswerYes());
        EXPECT_EQ(Failure.Code, EINVAL) << Link;
        EXPECT_EQ(Failure.Text, Expected) << Link;
        EXPECT_TRUE(ReadBytes(Victim) == Before) << Link;

        const int Opened = open(Victim.c_str(), O_RDWR);
        ASSERT_GE(Opened, 0);
        {
            TStandardOutputOn Out(Opened);
            TExportOptions Options = AllOptions(Mgb, "-");
            Options.ToStandardOutput = true;
            Failure = FailureOf(Options, Log.AnswerYes());
        }
        close(Opened);
        EXPECT_EQ(Failure.Code, EINVAL) << "standard output onto " << Victim;
        EXPECT_EQ(Failure.Text, Expected) << "standard output onto " << Victim;
        EXPECT_TRUE(ReadBytes(Victim) == Before) << "standard output onto " << Victim;
    }
    // A link to an ordinary text file is written through as before.
    WriteBytes(Folder / "alt.txt", "alt");
    fs::create_symlink(Folder / "alt.txt", Folder / "neu.txt");
    EXPECT_EQ(FailureOf(AllOptions(Mgb, Folder / "neu.txt"), Log.AnswerYes()).Code, 0);
    EXPECT_TRUE(ReadBytes(Folder / "alt.txt") == Reference(Mgb));
}

// ---------------------------------------------------------------------------
// 2. A target swapped between the overwrite check and the open.

// Two ways into the window between check and open: the overwrite question
// of a target that is there, and the rate file's message of an .MGB export
// whose target is not there yet (the check found nothing and asked nothing).
enum class TWindow { OverwriteQuestion, RateMessage };

struct TSwap {
    const char* What;
    TWindow Window;
    bool HardLink; // else a symbolic link
};

const TSwap Swaps[] = {
    {"SymlinkWhileAsked", TWindow::OverwriteQuestion, false},
    {"HardLinkWhileAsked", TWindow::OverwriteQuestion, true},
    {"SymlinkWhereNothingWas", TWindow::RateMessage, false},
};

class SwappedTarget : public Safety, public testing::WithParamInterface<TSwap> {};

TEST_P(SwappedTarget, NeverOverwritesThePlantedFile) {
    const TSwap& Swap = GetParam();
    // A rate file too short to load: its message comes after the checks.
    WriteBytes(Folder / "KURZ.MGB", MgbBytes);
    WriteBytes(Folder / "KURZ.BTR", "kurz");
    const std::string Source = Swap.Window == TWindow::RateMessage ? Folder / "KURZ.MGB" : Mgb;
    const std::string Target = Folder / "ZIEL.TXT";
    const std::string Victim = Folder / "OPFER.TXT";
    const TBytes VictimBytes = "Wichtige Liste\r\n";
    for (int Try = 0; Try < 200; ++Try) {
        SCOPED_TRACE(Try);
        WriteBytes(Victim, VictimBytes);
        fs::remove(Target);
        if (Swap.Window == TWindow::OverwriteQuestion)
            WriteBytes(Target, "alt\r\n");
        int Asked = 0;
        const TShowMessageBox Box = [&](const std::string&, const std::string&, TMessageBoxStyle) {
            ++Asked;
            fs::remove(Target);
            if (Swap.HardLink)
                fs::create_hard_link(Victim, Target);
            else
                fs::create_symlink(Victim, Target);
            return true;
        };
        const TFailure Failure = FailureOf(AllOptions(Source, Target), Box);
        ASSERT_EQ(Asked, 1);
        ASSERT_TRUE(ReadBytes(Victim) == VictimBytes) << "the planted file was overwritten";
        ASSERT_EQ(Failure.Code, EEXIST);
        ASSERT_EQ(Failure.Text, "Die Ziel-Datei wurde nach der Prüfung angelegt oder ausgetauscht; "
                                "es wurde nichts überschrieben");
    }
}

void PrintTo(const TSwap& Swap, std::ostream* Out) {
    *Out << Swap.What;
}

INSTANTIATE_TEST_SUITE_P(Safety, SwappedTarget, testing::ValuesIn(Swaps),
                         [](const auto& Info) { return std::string(Info.param.What); });

// The same race with a thread of its own that plants the link while the
// export runs: whatever the timing, the planted file keeps its text.
TEST_F(Safety, RacingThreadNeverGetsAFileOverwritten) {
    const std::string Target = Folder / "ZIEL.TXT";
    const std::string Victim = Folder / "OPFER.TXT";
    const TBytes VictimBytes = "Wichtige Liste\r\n";
    WriteBytes(Victim, VictimBytes);
    for (int Try = 0; Try < 200; ++Try) {
        SCOPED_TRACE(Try);
        fs::remove(Target);
        std::atomic<bool> Go = false;
        std::thread Planter([&] {
            while (!Go)
                std::this_thread::yield();
            std::error_code Ignored;
            fs::create_symlink(Victim, Target, Ignored);
        });
        Go = true;
        TMessageLog No; // never agrees to overwrite
        FailureOf(AllOptions(Mgl, Target), No.Box());
        Planter.join();
        ASSERT_TRUE(ReadBytes(Victim) == VictimBytes) << "the planted file was overwritten";
    }
}

// ---------------------------------------------------------------------------
// 3. A pipe as target.

TEST_F(Safety, PipeWithoutReaderFailsAtOnce) {
    const std::string Pipe = Folder / "ROHR.TXT";
    ASSERT_EQ(mkfifo(Pipe.c_str(), 0644), 0);
    auto Export = std::async(std::launch::async,
                             [&] { return FailureOf(AllOptions(Mgl, Pipe), Log.AnswerYes()); });
    if (Export.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free the stuck export (read all it writes) so the test can end.
        const int Reader = open(Pipe.c_str(), O_RDONLY);
        char Buffer[4096];
        while (read(Reader, Buffer, sizeof Buffer) > 0) {
        }
        close(Reader);
        Export.wait();
        FAIL() << "the export waited for a reader";
    }
    const TFailure Failure = Export.get();
    EXPECT_EQ(Failure.Code, ENXIO);
    EXPECT_EQ(Failure.Text, "Die Ziel-Datei ist eine Pipe ohne Leser");
}

TEST_F(Safety, PipeWithReaderGetsEveryLine) {
    const TBytes Expected = Reference(Mgl);
    const std::string Pipe = Folder / "ROHR.TXT";
    ASSERT_EQ(mkfifo(Pipe.c_str(), 0644), 0);
    // The reader is there before the export opens the pipe; until a writer
    // comes, a read finds nothing, so it reads until the export is over.
    const int Reader = open(Pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(Reader, 0);
    std::atomic<bool> Done = false;
    auto Read = std::async(std::launch::async, [&] {
        TBytes Text;
        char Buffer[4096];
        for (;;) {
            const ssize_t Count = read(Reader, Buffer, sizeof Buffer);
            if (Count > 0)
                Text.append(Buffer, static_cast<std::size_t>(Count));
            else if (Done)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Text;
    });
    const TFailure Failure = FailureOf(AllOptions(Mgl, Pipe), Log.AnswerYes());
    Done = true;
    const TBytes Got = Read.get();
    close(Reader);
    EXPECT_EQ(Failure.Code, 0) << Failure.Text;
    EXPECT_EQ(Got.size(), Expected.size());
    EXPECT_TRUE(Got == Expected);
}

// ---------------------------------------------------------------------------
// 4. The member file under a second mount, and byte-identical copies.

const std::string SameBytesRefusal = "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie "
                                     "die Quelldatei und ist womöglich dieselbe Datei";
const std::string RateSameBytesRefusal =
    "Freigabeverletzung: Die Ziel-Datei hat denselben Inhalt wie die Beitragssatz-Datei der "
    "Quelldatei und ist womöglich dieselbe Datei";

// A copy of the member file with the very same bytes stands for it: on a
// second mount nothing else tells them apart. A copy that differs in one
// byte of its first or last block, or in size, is a file of its own.
TEST_F(Safety, TargetWithTheMemberFilesBytesIsRefused) {
    struct TCase {
        const char* What;
        TBytes Bytes;
        bool Refused;
    };
    TBytes FirstDiffers = MgbBytes, LastDiffers = MgbBytes;
    FirstDiffers[3] ^= 1;
    LastDiffers[LastDiffers.size() - 2] ^= 1;
    const TCase Cases[] = {
        {"copy", MgbBytes, true},
        {"first block differs", FirstDiffers, false},
        {"last block differs", LastDiffers, false},
        {"one byte shorter", MgbBytes.substr(0, MgbBytes.size() - 1), false},
        {"the rate file's bytes", RateBytes, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Target = Folder / "KOPIE.TXT";
        WriteBytes(Target, C.Bytes);
        const TFailure Failure = FailureOf(AllOptions(Mgb, Target), Log.AnswerYes());
        if (C.Refused) {
            EXPECT_EQ(Failure.Code, EBUSY);
            EXPECT_EQ(Failure.Text, C.Bytes == RateBytes ? RateSameBytesRefusal : SameBytesRefusal);
            EXPECT_EQ(ReadBytes(Target), C.Bytes);
        } else {
            EXPECT_EQ(Failure.Code, 0) << Failure.Text;
        }
    }
}

// The member file is compared at the size its open handle shows: a status
// query by its name that fails meanwhile must not turn the comparison off.
TEST_F(Safety, TargetWithTheMemberFilesBytesIsRefusedWhenItsNameCannotBeQueried) {
    const std::string Target = Folder / "KOPIE.TXT";
    WriteBytes(Target, MgbBytes);
    TFailure Failure;
    {
        // The first status query by the member file's name is the check's.
        TInjectedFault Fault({TOperation::PathStatus, ".MGB", 2, EIO});
        Failure = FailureOf(AllOptions(Mgb, Target), Log.AnswerYes());
    }
    EXPECT_EQ(Failure.Code, EBUSY);
    EXPECT_EQ(Failure.Text, SameBytesRefusal);
    EXPECT_TRUE(ReadBytes(Target) == MgbBytes) << "the copy was overwritten";
}

// A second mount of the member file's folder through bindfs (FUSE): device
// and inode differ, yet it is the same file.
TEST_F(Safety, SecondMountOfTheFolderIsRefused) {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no /dev/fuse here: a FUSE mount cannot be made";
    if (system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bindfs is not installed";
    const fs::path Mirror = Folder.Path() + "-spiegel";
    fs::create_directory(Mirror);
    const std::string Mount =
        "bindfs --no-allow-other '" + Folder.Path() + "' '" + Mirror.string() + "' 2>/dev/null";
    if (system(Mount.c_str()) != 0) {
        fs::remove(Mirror);
        GTEST_SKIP() << "bindfs could not mount here (FUSE not permitted)";
    }
    struct TUnmount {
        fs::path Path;
        ~TUnmount() {
            const std::string Command = "fusermount -u '" + Path.string() +
                                        "' 2>/dev/null || "
                                        "umount '" +
                                        Path.string() + "'";
            if (system(Command.c_str()) == 0) {
                std::error_code Ignored;
                fs::remove(Path, Ignored);
            }
        }
    } Unmount{Mirror};
    struct stat Real {
    }, Mirrored{};
    ASSERT_EQ(stat(Mgb.c_str(), &Real), 0);
    ASSERT_EQ(stat((Mirror / "MITGLIED.MGB").c_str(), &Mirrored), 0);
    ASSERT_FALSE(Real.st_dev == Mirrored.st_dev && Real.st_ino == Mirrored.st_ino)
        << "the mirror shows the same identity; nothing to test";
    struct TCase {
        const char* Target;
        const std::string& Text;
    };
    const TCase Cases[] = {{"MITGLIED.MGB", SameBytesRefusal},
                           {"MITGLIED.BTR", RateSameBytesRefusal}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Target);
        const TFailure Failure =
            FailureOf(AllOptions(Mgb, (Mirror / C.Target).string()), Log.AnswerYes());
        EXPECT_EQ(Failure.Code, EBUSY);
        EXPECT_EQ(Failure.Text, C.Text);
    }
}

// ---------------------------------------------------------------------------
// 6. Messages that tell the truth.

TEST_F(Safety, ClosedStandardOutputIsNamedSo) {
    TFailure Failure;
    {
        TStandardOutputOn Closed(-1);
        TExportOptions Options = AllOptions(Mgl, "-");
        Options.ToStandardOutput = true;
        Failure = FailureOf(Options, Log.Box());
    }
    EXPECT_EQ(Failure.Code, EBADF);
    EXPECT_EQ(Failure.Text, "Die Standardausgabe ist geschlossen");
}

// A reader that set its end of the pipe to non-blocking (as some shells and
// programs leave it): the export waits until the pipe takes more.
TEST_F(Safety, NonBlockingPipeOnStandardOutputTakesEveryLine) {
    const TBytes Expected = Reference(Mgl);
    ASSERT_GT(Expected.size(), 4u * 65536) << "the text must overfill the pipe";
    int Ends[2];
    ASSERT_EQ(pipe(Ends), 0);
    ASSERT_EQ(fcntl(Ends[1], F_SETFL, fcntl(Ends[1], F_GETFL) | O_NONBLOCK), 0);
    auto Read = std::async(std::launch::async, [Reader = Ends[0]] {
        // Late and slow, so the pipe is full more than once.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TBytes Text;
        char Buffer[4096];
        for (ssize_t Count; (Count = read(Reader, Buffer, sizeof Buffer)) > 0;)
            Text.append(Buffer, static_cast<std::size_t>(Count));
        close(Reader);
        return Text;
    });
    TFailure Failure;
    {
        TStandardOutputOn Out(Ends[1]);
        close(Ends[1]);
        TExportOptions Options = AllOptions(Mgl, "-");
        Options.ToStandardOutput = true;
        Failure = FailureOf(Options, Log.Box());
    }
    EXPECT_EQ(Failure.Code, 0) << Failure.Text;
    const TBytes Got = Read.get();
    EXPECT_EQ(Got.size(), Expected.size());
    EXPECT_TRUE(Got == Expected);
}

// ---------------------------------------------------------------------------
// 5. Cancelled at a record boundary: whole lines only, both files closed.

TEST_F(Safety, CancelledExportKeepsWholeLinesAndClosesBothFiles) {
    const TBytes Expected = Reference(Mgb);
    const auto Lines = LinesOf(Expected);
    // Lines is the header and one line per member; the fixture spans more
    // than one buffer block, so a cancel late in the file comes after writes.
    for (const int After : {0, 1, 1500, Members, Members + 1}) {
        SCOPED_TRACE(After);
        const std::string Target = Folder / "ABBRUCH.TXT";
        fs::remove(Target);
        TExportOptions Options = AllOptions(Mgb, Target);
        int Asked = 0;
        Options.CancelRequested = [&] { return Asked++ == After; };
        const TFailure Failure = FailureOf(Options, Log.Box());
        if (After > Members) {
            // Asked before every record only: after the last there is no stop.
            EXPECT_EQ(Failure.Code, 0);
            EXPECT_TRUE(ReadBytes(Target) == Expected);
            continue;
        }
        EXPECT_EQ(Failure.Code, ioCancelled);
        EXPECT_EQ(Failure.Text, "Der Export wurde abgebrochen");
        TBytes Whole;
        // Asked once before anything is opened, then before every record:
        // the header and the members before the one it stopped at remain.
        for (int I = 0; I < After; ++I)
            Whole += Lines[static_cast<std::size_t>(I)];
        if (After == 0)
            EXPECT_FALSE(fs::exists(Target)) << "cancelled before anything was opened";
        else
            EXPECT_TRUE(ReadBytes(Target) == Whole)
                << ReadBytes(Target).size() << " bytes, expected " << Whole.size();
        EXPECT_EQ(OpenDescriptors(), DescriptorsBefore);
    }
}

// A target that cannot be cut back (standard output that held text before, a
// pipe): a stop that interrupts a write first finishes the line the last
// block began, so whoever reads it never gets half a member.
TEST_F(Safety, StopDuringAWriteFinishesTheLineOnATargetThatCannotBeCut) {
    const TBytes Expected = Reference(Mgb);
    const std::string Target = Folder / "AUSGABE.TXT";
    WriteBytes(Target, "ALT\r\n");
    const int Out = open(Target.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(Out, 0);
    TFailure Failure;
    {
        // The first write is a whole block, which ends inside a line; the
        // second is interrupted by the stop.
        TInjectedFault Fault({TOperation::Write, "<stdout>", 2, EINTR});
        TStandardOutputOn Stdout(Out);
        TExportOptions Options = AllOptions(Mgb, "-");
        Options.ToStandardOutput = true;
        Options.CancelRequested = [&Fault] { return Fault.Fired(); };
        Failure = FailureOf(Options, Log.Box());
        EXPECT_TRUE(Fault.Fired());
    }
    close(Out);
    EXPECT_EQ(Failure.Code, ioCancelled);
    const TBytes Text = ReadBytes(Target);
    ASSERT_EQ(Text.compare(0, 5, "ALT\r\n"), 0);
    const TBytes Ours = Text.substr(5);
    ASSERT_GT(Ours.size(), 0u);
    EXPECT_EQ(Expected.compare(0, Ours.size(), Ours), 0) << "not the beginning of the export";
    std::size_t WholeLines = 0;
    for (const std::string& Line : LinesOf(Expected))
        if (WholeLines < Ours.size())
            WholeLines += Line.size();
    EXPECT_EQ(Ours.size(), WholeLines) << "the text ends inside a line";
}

// A stop at a member's start while the reader of the pipe takes nothing more:
// the whole lines still in the buffer get a short while, then the export
// ends. The pipe holds exactly one block, so the first write fills it; it
// ends inside a line, whose rest never gets out, and the failure says so.
TEST_F(Safety, StopWithAStuckReaderEndsTheExport) {
    const TBytes Expected = Reference(Mgb);
    constexpr int Block = 256 * 1024;
    ASSERT_GT(Expected.size(), Block + Block / 4u) << "the fixture must fill more than a block";
    // Halfway between the first block and the end.
    const std::uint64_t StopAt =
        1 + (Block + (Expected.size() - Block) / 2) / (Expected.size() / (Members + 1));
    int Ends[2];
    ASSERT_EQ(pipe2(Ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(Ends[1], F_SETPIPE_SZ, Block), Block);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        TStandardOutputOn Stdout(Ends[1]);
        TExportOptions Options = AllOptions(Mgb, "-");
        Options.ToStandardOutput = true;
        std::uint64_t Asked = 0;
        Options.CancelRequested = [&] { return ++Asked > StopAt; };
        const TFailure Failure = FailureOf(Options, Log.Box());
        const std::string Told = std::string(CancelledText) + "; " + IncompleteLineText;
        _exit(Failure.Code == ioCancelled && Failure.Text == Told ? 0 : 1);
    }
    close(Ends[1]);
    int Status = -1;
    for (int Waited = 0; Waited < 800 && waitpid(Child, &Status, WNOHANG) == 0; ++Waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool Ended = WIFEXITED(Status) || WIFSIGNALED(Status);
    if (!Ended) {
        kill(Child, SIGKILL);
        waitpid(Child, &Status, 0);
    }
    TBytes Got;
    char Piece[65536];
    for (ssize_t Count; (Count = read(Ends[0], Piece, sizeof Piece)) > 0;)
        Got.append(Piece, static_cast<std::size_t>(Count));
    close(Ends[0]);
    ASSERT_TRUE(Ended) << "the stop waits for the reader";
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "not reported as cancelled";
    EXPECT_EQ(Got.size(), static_cast<std::size_t>(Block));
    EXPECT_EQ(Expected.compare(0, Got.size(), Got), 0) << "not the beginning of the export";
}

// A write fails and the cut back to the last whole line fails too (as on some
// FUSE or network file systems): the target keeps a torn line, and the
// failure's text says so, on a named target and on standard output alike.
TEST_F(Safety, FailedCutBackIsToldInTheFailure) {
    const TBytes Expected = Reference(Mgb);
    const std::string Target = Folder / "ABBRUCH.TXT";
    struct TCase {
        bool OnStandardOutput;
        int WriteErrno;
        int TruncateErrno;
        std::string Text;
    };
    const std::string Incomplete = "; die letzte Zeile im Ziel kann unvollständig sein";
    const TCase Cases[] = {
        {false, ENOSPC, EIO, "Der Datenträger ist voll" + Incomplete},
        {false, EIO, EPERM, "Ein-/Ausgabefehler des Datenträgers" + Incomplete},
        {true, ENOSPC, EIO, "Der Datenträger ist voll" + Incomplete},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.OnStandardOutput ? "stdout " : "file ") +
                     std::to_string(C.WriteErrno) + " " + std::to_string(C.TruncateErrno));
        fs::remove(Target);
        // Standard output on an empty file: the export's text begins at its
        // start, so the target can be cut back there as well.
        const int Out = open(Target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(Out, 0);
        if (!C.OnStandardOutput)
            fs::remove(Target);
        const std::string Suffix = C.OnStandardOutput ? "<stdout>" : ".TXT";
        TFailure Failure;
        std::uint64_t Written = 0;
        {
            // The first write is a whole block, which ends inside a line.
            TInjectedFault Write({TOperation::Write, Suffix, 2, C.WriteErrno});
            TInjectedFault Cut({TOperation::Truncate, Suffix, 1, C.TruncateErrno});
            TStandardOutputOn Stdout(Out);
            TExportOptions Options = AllOptions(Mgb, C.OnStandardOutput ? "-" : Target);
            Options.ToStandardOutput = C.OnStandardOutput;
            Failure = FailureOf(Options, Log.Box());
            EXPECT_TRUE(Write.Fired());
            EXPECT_TRUE(Cut.Fired());
            Written = Write.BytesWritten();
        }
        close(Out);
        EXPECT_EQ(Failure.Code, C.WriteErrno);
        EXPECT_EQ(Failure.Text, C.Text);
        const TBytes Text = ReadBytes(Target);
        EXPECT_EQ(Text.size(), Written);
        EXPECT_EQ(Expected.compare(0, Text.size(), Text), 0) << "not the beginning of the export";
        EXPECT_FALSE(Text.ends_with("\r\n")) << "the fixture's block ends with a whole line";
    }
}

// ---------------------------------------------------------------------------
// What a front end learns beyond the outcome: a missing rate file, and which
// file a failure concerns.

TEST_F(Safety, ReportTellsOfAMissingRateFile) {
    WriteBytes(Folder / "OHNE.MGB", MgbBytes);
    struct TCase {
        const char* Source;
        bool RateColumn;
        bool Missing;
    };
    const TCase Cases[] = {
        {"OHNE.MGB", true, true},
        {"OHNE.MGB", false, false}, // no rate column: nothing is missed
        {"MITGLIED.MGB", true, false},
        {"MITGLIED.MGL", true, false}, // an .MGL has no rate columns
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Source);
        const std::string Target = Folder / "NOTIZ.TXT";
        fs::remove(Target);
        TExportOptions Options = AllOptions(Folder / C.Source, Target);
        Options.WithRateName = Options.WithRateAmount = C.RateColumn;
        TExportReport Report;
        EXPECT_EQ(ExportMemberFile(Options, Log.Box(), &Report), TExportOutcome::eoCompleted);
        EXPECT_EQ(Report.RateFileMissing, C.Missing);
        if (C.Missing) {
            EXPECT_EQ(Report.RateFileName, Folder / "OHNE.BTR");
        }
    }
    EXPECT_TRUE(Log.Calls.empty()) << "the window shows nothing for a missing rate file";
}

TEST_F(Safety, FailuresNameTheFileTheyConcern) {
    WriteBytes(Folder / "KAPUTT.MGB", MgbBytes + "Rest");
    struct TCase {
        const char* What;
        std::string Source, Target;
        TFileRole Role;
        std::string FileName;
    };
    const std::string Text = Folder / "LISTE.TXT";
    const TCase Cases[] = {
        {"member file ends in a part of a record", Folder / "KAPUTT.MGB", Text, TFileRole::frMember,
         Folder / "KAPUTT.MGB"},
        {"target on a full device", Mgb, "/dev/full", TFileRole::frTarget, "/dev/full"},
        {"target is the rate file", Mgb, Folder / RateName, TFileRole::frTarget, Folder / RateName},
        {"target in a missing folder", Mgb, Folder / "fehlt/LISTE.TXT", TFileRole::frTarget,
         Folder / "fehlt/LISTE.TXT"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        try {
            ExportMemberFile(AllOptions(C.Source, C.Target), Log.AnswerYes());
            ADD_FAILURE() << "no failure";
        } catch (const EInOutError& Error) {
            EXPECT_EQ(Error.Role(), C.Role);
            EXPECT_EQ(Error.FileName(), C.FileName);
        }
    }
}

// The comparison reads the member file or the rate file beside the target:
// what fails there concerns that file, not the target.
TEST_F(Safety, ComparisonFailuresNameTheFileTheyRead) {
    TBytes MemberSized = MgbBytes, RateSized = RateBytes;
    MemberSized[0] ^= 1;
    RateSized[0] ^= 1;
    struct TCase {
        const char* What;
        TBytes TargetBytes;
        TFault Fault;
        TFileRole Role;
        std::string FileName;
    };
    // The rate file is opened once by the loader before the comparison.
    const TCase Cases[] = {
        {"member file read",
         MemberSized,
         {TOperation::Read, ".MGB", 1, EIO},
         TFileRole::frMember,
         Mgb},
        {"member file opened",
         MemberSized,
         {TOperation::Open, ".MGB", 2, EACCES},
         TFileRole::frMember,
         Mgb},
        {"rate file status",
         RateSized,
         {TOperation::FileStatus, ".BTR", 1, EIO},
         TFileRole::frRate,
         Folder / RateName},
        {"rate file closed",
         RateSized,
         {TOperation::Close, ".BTR", 2, EIO},
         TFileRole::frRate,
         Folder / RateName},
        {"target read",
         RateSized,
         {TOperation::Read, ".TXT", 1, EIO},
         TFileRole::frTarget,
         Folder / "LISTE.TXT"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Target = Folder / "LISTE.TXT";
        WriteBytes(Target, C.TargetBytes);
        TInjectedFault Fault(C.Fault);
        try {
            ExportMemberFile(AllOptions(Mgb, Target), Log.AnswerYes());
            ADD_FAILURE() << "no failure";
        } catch (const EInOutError& Error) {
            EXPECT_TRUE(Fault.Fired());
            EXPECT_EQ(Error.ErrorCode(), C.Fault.Errno);
            EXPECT_EQ(Error.Role(), C.Role);
            EXPECT_EQ(Error.FileName(), C.FileName);
        }
        EXPECT_TRUE(ReadBytes(Target) == C.TargetBytes) << "the target was emptied";
    }
}

} // namespace
} // namespace faults

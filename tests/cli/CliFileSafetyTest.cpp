// The command-line tool beside other writers and on other file systems: two
// exports into one target at once, standard output opened onto an old file,
// names the tool itself would read as member or rate files, and member files
// on USB sticks' file systems mounted through FUSE.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mgxtest;

namespace {

struct TExit {
    int Status = -1;
    std::string Err;
};

// A started program; Wait reaps it.
class TChild {
public:
    TChild(const std::vector<std::string>& Args, const std::string& Cwd, int StdoutFd = -1)
        : FErrName(FCapture / "err") {
        std::vector<std::string> Argv = Args;
        FPid = fork();
        if (FPid < 0)
            throw std::runtime_error("fork failed");
        if (FPid != 0)
            return;
        std::vector<char*> Pointers;
        for (auto& A : Argv)
            Pointers.push_back(A.data());
        Pointers.push_back(nullptr);
        const int Null = open("/dev/null", O_RDWR);
        const int Err = open(FErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Null < 0 || Err < 0 || chdir(Cwd.c_str()) != 0)
            _exit(120);
        dup2(Null, STDIN_FILENO);
        dup2(StdoutFd >= 0 ? StdoutFd : Null, STDOUT_FILENO);
        dup2(Err, STDERR_FILENO);
        execvp(Pointers[0], Pointers.data());
        _exit(127);
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            Wait();
        }
    }
    TExit Wait() {
        int Status = FEndStatus.value_or(0);
        if (!FEndStatus)
            while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
            }
        FPid = -1;
        return {WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status),
                ReadBytes(FErrName)};
    }

    // Whether the program has ended, without waiting for it.
    bool Ended() {
        int Status = 0;
        if (!FEndStatus && FPid > 0 && waitpid(FPid, &Status, WNOHANG) == FPid) {
            FEndStatus = Status;
            FPid = -1;
        }
        return FEndStatus.has_value();
    }

private:
    const TTempDir FCapture;
    const std::string FErrName;
    pid_t FPid = -1;
    std::optional<int> FEndStatus;
};

TExit RunProgram(const std::vector<std::string>& Args, const std::string& Cwd, int StdoutFd = -1) {
    return TChild(Args, Cwd, StdoutFd).Wait();
}

std::vector<std::string> Cli(std::vector<std::string> Args) {
    Args.insert(Args.begin(), MGX_CLI);
    return Args;
}

// Members whose every line tells which file it came from.
std::string MemberFile(const std::string& Tag, int Count) {
    std::vector<TMember> Members;
    for (int I = 0; I < Count; ++I)
        Members.push_back({Tag + std::to_string(I), "Vorname",
                           "Stra\xDF"
                           "e " +
                               std::to_string(I),
                           "", "", "", Tag, static_cast<std::uint8_t>(I % 2), 0});
    return MemberFileBytes(Members, mfMGL);
}

bool Exists(const std::string& Name) {
    struct stat Status {};
    return lstat(Name.c_str(), &Status) == 0;
}

// Two exports started together into one target, again and again: a run in
// which both report success must leave the later one's whole output, and one
// success alone must leave that one's. Half the tries start without a target,
// half over an old one.
void TwoExportsAtOnce(const std::string& TargetName) {
    TTempDir Dir;
    WriteBytes(Dir / "A.MGL", MemberFile("A", 12000));
    WriteBytes(Dir / "B.MGL", MemberFile("B", 9000));
    const auto Args = [&](const std::string& Source, const std::string& Target) {
        return Cli({"-y", "-H", "-p", Source, Target});
    };
    const std::string Ext = std::filesystem::path(TargetName).extension().string();
    ASSERT_EQ(RunProgram(Args("A.MGL", "a-alone" + Ext), Dir.Path()).Status, 0);
    ASSERT_EQ(RunProgram(Args("B.MGL", "b-alone" + Ext), Dir.Path()).Status, 0);
    const std::string OutA = ReadBytes(Dir / ("a-alone" + Ext));
    const std::string OutB = ReadBytes(Dir / ("b-alone" + Ext));
    ASSERT_NE(OutA, OutB);

    int BothSucceeded = 0;
    for (int Try = 0; Try < 60; ++Try) {
        const std::string Target = Dir / TargetName;
        if (Try % 2 == 0)
            std::filesystem::remove(Target);
        else
            WriteBytes(Target, "alter Inhalt\r\n");
        TChild First(Args("A.MGL", TargetName), Dir.Path());
        TChild Second(Args("B.MGL", TargetName), Dir.Path());
        const TExit A = First.Wait();
        const TExit B = Second.Wait();
        const std::string Got = ReadBytes(Target);
        SCOPED_TRACE("try " + std::to_string(Try) + ": A " + std::to_string(A.Status) + " " +
                     A.Err + ", B " + std::to_string(B.Status) + " " + B.Err);
        if (A.Status == 0 && B.Status == 0) {
            ++BothSucceeded;
            EXPECT_TRUE(Got == OutA || Got == OutB) << Got.size() << " bytes";
        } else if (A.Status == 0) {
            EXPECT_EQ(Got, OutA);
            EXPECT_FALSE(B.Err.empty());
        } else if (B.Status == 0) {
            EXPECT_EQ(Got, OutB);
            EXPECT_FALSE(A.Err.empty());
        }
        if (::testing::Test::HasFailure())
            return;
    }
    ::testing::Test::RecordProperty("both_succeeded", BothSucceeded);
}

TEST(CliFileSafetyTest, TwoTextExportsIntoOneTarget) {
    TwoExportsAtOnce("T.txt");
}

TEST(CliFileSafetyTest, TwoWorkbooksIntoOneTarget) {
    TwoExportsAtOnce("T.xlsx");
}

// The loser of the two is told in German why nothing was written.
TEST(CliFileSafetyTest, TargetHeldByAnotherWriterIsRefused) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MemberFile("M", 3));
    WriteBytes(Dir / "T.txt", "alter Inhalt\r\n");
    const int Held = open((Dir / "T.txt").c_str(), O_RDWR);
    ASSERT_GE(Held, 0);
    struct flock Lock {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(Held, F_OFD_SETLK, &Lock), 0);
    const TExit R = RunProgram(Cli({"-y", "M.MGL", "T.txt"}), Dir.Path());
    close(Held);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("Die Ziel-Datei ist gesperrt"), std::string::npos) << R.Err;
    EXPECT_EQ(ReadBytes(Dir / "T.txt"), "alter Inhalt\r\n");
}

// Standard output opened read and write onto a longer file (1<>FILE): the
// old text behind the export goes, as with a target named on the line.
TEST(CliFileSafetyTest, StandardOutputOntoALongerFileEndsWithTheExport) {
    for (const bool Workbook : {false, true}) {
        SCOPED_TRACE(Workbook ? "workbook" : "text");
        TTempDir Dir;
        WriteBytes(Dir / "M.MGL", MemberFile("M", 2));
        std::vector<std::string> Args = {"-y", "-H"};
        if (Workbook)
            Args.push_back("--xlsx");
        Args.push_back("M.MGL");
        auto Named = Args;
        Named.push_back("named");
        ASSERT_EQ(RunProgram(Cli(Named), Dir.Path()).Status, 0);
        const std::string Expected = ReadBytes(Dir / "named");
        WriteBytes(Dir / "old", std::string(Expected.size() * 3, 'x'));
        const int Out = open((Dir / "old").c_str(), O_RDWR);
        ASSERT_GE(Out, 0);
        Args.push_back("-");
        const TExit R = RunProgram(Cli(Args), Dir.Path(), Out);
        close(Out);
        EXPECT_EQ(R.Status, 0) << R.Err;
        const std::string Got = ReadBytes(Dir / "old");
        EXPECT_TRUE(Got == Expected) << Got.size() << " bytes instead of " << Expected.size();
    }
}

// The tool reads a name that ends in MGL or MGB, dot or no dot, as a member
// file, and looks for rate files under names ending in .BTR: it writes a
// text under none of them, whatever their letter case.
TEST(CliFileSafetyTest, NoTargetUnderANameReadAsAMemberOrRateFile) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MemberFile("M", 2));
    for (const std::string Name : {"neu_mgl", "neuMGB", "neu.Mgb", "LISTE_MGB", "x.btr", "X.BTR"}) {
        SCOPED_TRACE(Name);
        const TExit R = RunProgram(Cli({"-y", "M.MGL", Name}), Dir.Path());
        EXPECT_EQ(R.Status, 2) << R.Err;
        EXPECT_FALSE(Exists(Dir / Name));
    }
    // The other way round, the same names are taken for member files.
    for (const std::string Name : {"neu_mgl", "LISTEmgl"}) {
        SCOPED_TRACE(Name);
        std::filesystem::copy_file(Dir / "M.MGL", Dir / Name);
        EXPECT_EQ(RunProgram(Cli({"-y", Name, "out.txt"}), Dir.Path()).Status, 0);
        std::filesystem::remove(Dir / Name);
    }
    for (const std::string Name : {"neu_mgx", "x_btr", "mgl.txt", "MGB.csv"}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(RunProgram(Cli({"-y", "M.MGL", Name}), Dir.Path()).Status, 0);
        EXPECT_TRUE(Exists(Dir / Name));
    }
}

TEST(CliFileSafetyTest, TargetInAMissingFolderSaysSo) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MemberFile("M", 2));
    const TExit R = RunProgram(Cli({"M.MGL", "fehlt/T.txt"}), Dir.Path());
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("Der Ordner, in dem die Ziel-Datei liegen soll, existiert nicht"),
              std::string::npos)
        << R.Err;
}

// ---------------------------------------------------------------------------
// USB sticks' file systems through FUSE, on real images.

bool HasProgram(const std::string& Name) {
    return RunProgram({"sh", "-c", "command -v " + Name}, "/").Status == 0;
}

constexpr long FuseMagic = 0x65735546;

// A file system image mounted through FUSE by a daemon kept in the
// foreground, so that its end after the unmount means the image is written.
class TFuseMount {
public:
    // Nothing when it cannot be mounted here; Why says why.
    static std::optional<std::string> Unavailable(const std::string& Kind) {
        if (geteuid() != 0)
            return "mounting needs root";
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            return "no /dev/fuse";
        if (Kind == "exfat") {
            if (!HasProgram("mkfs.exfat") || !HasProgram("mount.exfat-fuse"))
                return "exfatprogs or exfat-fuse missing";
            if (!HasProgram("losetup") || access("/dev/loop-control", R_OK | W_OK) != 0)
                return "no loop devices";
        } else if (!HasProgram("mkfs.fat") || !HasProgram("fusefat")) {
            return "dosfstools or fusefat missing";
        }
        return std::nullopt;
    }

    TFuseMount(const std::string& Kind, const std::string& Image, const std::string& Point)
        : FKind(Kind), FImage(Image), FPoint(Point) {}
    ~TFuseMount() {
        Unmount();
        if (!FLoop.empty())
            RunProgram({"losetup", "-d", FLoop}, "/");
    }

    bool Format() {
        std::filesystem::resize_file(FImage, 0);
        std::filesystem::resize_file(FImage, 32 * 1024 * 1024);
        return RunProgram({FKind == "exfat" ? "mkfs.exfat" : "mkfs.fat", FImage}, "/").Status == 0;
    }

    bool Mount() {
        std::string Device = FImage;
        if (FKind == "exfat") {
            // exfat-fuse takes only a block device.
            if (FLoop.empty()) {
                TTempDir Out;
                const int Fd = open((Out / "loop").c_str(), O_WRONLY | O_CREAT, 0644);
                const TExit R = RunProgram({"losetup", "-f", "--show", FImage}, "/", Fd);
                close(Fd);
                FLoop = ReadBytes(Out / "loop");
                while (!FLoop.empty() && FLoop.back() == '\n')
                    FLoop.pop_back();
                if (R.Status != 0 || FLoop.empty())
                    return false;
            }
            Device = FLoop;
            FDaemon.emplace(std::vector<std::string>{"mount.exfat-fuse", "-d", Device, FPoint},
                            "/");
        } else {
            FDaemon.emplace(std::vector<std::string>{"fusefat", "-f", "-o", "rw+", Device, FPoint},
                            "/");
        }
        // Waits for the mount to appear, or for the daemon to give up.
        for (int Look = 0; Look < 2000 && !FDaemon->Ended(); ++Look) {
            struct statfs System {};
            if (statfs(FPoint.c_str(), &System) == 0 && System.f_type == FuseMagic)
                return true;
            usleep(5000);
        }
        return false;
    }

    void Unmount() {
        if (!FDaemon)
            return;
        RunProgram({"umount", FPoint}, "/");
        FDaemon->Wait();
        FDaemon.reset();
    }

private:
    std::string FKind, FImage, FPoint, FLoop;
    std::optional<TChild> FDaemon;
};

// Each letter case of a name is an inode of its own there, and the kernel
// keeps the other spelling's old size for a while: a member file that has
// just grown must still not be written under its other spelling.
TEST(CliFileSafetyTest, MemberFileOnFuseStickUnderAnotherLetterCase) {
    std::string Skipped;
    int Checked = 0;
    for (const std::string Kind : {"exfat", "fat"}) {
        SCOPED_TRACE(Kind);
        if (const auto Why = TFuseMount::Unavailable(Kind)) {
            std::cout << "[  SKIPPED ] " << Kind << ": " << *Why << "\n";
            Skipped += (Skipped.empty() ? "" : "; ") + Kind + ": " + *Why;
            continue;
        }
        ++Checked;
        TTempDir Dir;
        const std::string Image = Dir / "stick.img";
        const std::string Point = Dir / "stick";
        WriteBytes(Image, "");
        std::filesystem::create_directory(Point);
        TFuseMount Stick(Kind, Image, Point);
        ASSERT_TRUE(Stick.Format());
        ASSERT_TRUE(Stick.Mount());
        const std::string Before = MemberFile("M", 3);
        const std::string Grown = Before + MemberFile("N", 1);
        const std::string Rates = RateFileBytes({{100, "Voll"}});
        const std::string OtherRates = RateFileBytes({{250, "Halb"}}) + "mehr";
        std::filesystem::create_directory(Point + "/Sub");
        WriteBytes(Point + "/Liste_mgb", Before);
        WriteBytes(Point + "/Liste.BTR", Rates);
        WriteBytes(Point + "/Sub/saetze.dat", Rates);
        // The other spellings are looked at, so the kernel keeps their sizes...
        struct stat Other {};
        for (const char* Spelling : {"/LISTE_MGB", "/liste.btr", "/SUB/SAETZE.DAT"})
            (void)stat((Point + Spelling).c_str(), &Other);
        // ... then the files grow.
        WriteBytes(Point + "/Liste_mgb", Grown);
        WriteBytes(Point + "/Sub/saetze.dat", OtherRates);
        const std::vector<std::vector<std::string>> Runs = {
            {"-y", "Liste_mgb", "LISTE_MGB"},
            {"-y", "Liste_mgb", "liste.btr"},
            {"-y", "--rates", "Sub/saetze.dat", "Liste_mgb", "SUB/SAETZE.DAT"},
        };
        for (const auto& Args : Runs) {
            SCOPED_TRACE(Args.back());
            const TExit R = RunProgram(Cli(Args), Point);
            EXPECT_EQ(R.Status, 2) << R.Err;
        }
        Stick.Unmount();
        ASSERT_TRUE(Stick.Mount());
        EXPECT_EQ(ReadBytes(Point + "/Liste_mgb"), Grown);
        EXPECT_EQ(ReadBytes(Point + "/Liste.BTR"), Rates);
        EXPECT_EQ(ReadBytes(Point + "/Sub/saetze.dat"), OtherRates);
    }
    // Neither file system could be mounted: nothing was checked.
    if (Checked == 0)
        GTEST_SKIP() << Skipped;
}

} // namespace

// The command-line tool at the edges of what the system grants: too little
// memory, a folder it may not search, and the note that names a separator
// no field holds. Each run is a child process with its own limits.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mgxtest;

namespace {

namespace fs = std::filesystem;

const std::string Prefix = "mitgliederexport-cli: ";

struct TRun {
    int Exit = -1;   // the exit status, or 128 + the signal that ended it
    std::string Err; // standard error
};

struct TLimits {
    std::optional<rlim_t> AddressSpace; // bytes, as ulimit -v sets it
    bool WithoutRoot = false;
};

// Runs the tool in Cwd with standard input and output on /dev/null.
// Nothing when root cannot be given up here.
std::optional<TRun> RunCli(const std::vector<std::string>& Args, const std::string& Cwd,
                           const TLimits& Limits = {}) {
    const TTempDir Capture;
    const std::string ErrName = Capture / "err";
    std::vector<std::string> Argv{MGX_CLI};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    std::vector<char*> Pointers;
    for (auto& A : Argv)
        Pointers.push_back(A.data());
    Pointers.push_back(nullptr);
    const TUnprivilegedUser Nobody = UnprivilegedUser();
    const pid_t Child = fork();
    if (Child < 0)
        return TRun{};
    if (Child == 0) {
        const int Null = open("/dev/null", O_RDWR);
        const int Err = open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (Null < 0 || Err < 0 || chdir(Cwd.c_str()) != 0)
            _exit(120);
        dup2(Null, STDIN_FILENO);
        dup2(Null, STDOUT_FILENO);
        dup2(Err, STDERR_FILENO);
        if (Limits.WithoutRoot && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody.Group) != 0 || setuid(Nobody.User) != 0 ||
             geteuid() == 0))
            _exit(121);
        if (Limits.AddressSpace) {
            const rlimit Limit{*Limits.AddressSpace, *Limits.AddressSpace};
            if (setrlimit(RLIMIT_AS, &Limit) != 0)
                _exit(122);
        }
        execv(Pointers[0], Pointers.data());
        _exit(123);
    }
    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 121)
        return std::nullopt;
    TRun Run;
    Run.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    Run.Err = ReadBytes(ErrName);
    return Run;
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

TMember Member(int I) {
    const std::string N = std::to_string(I);
    return {"Nachname " + N,
            "Vorname",
            "Stra\xDF"
            "e " +
                N,
            "12345 Ort",
            "0123/" + N,
            "seit 1990",
            "Nr. " + N,
            static_cast<std::uint8_t>(I % 2),
            static_cast<std::uint8_t>(I % 4)};
}

// Too little memory for the export's buffers: whatever the limit, the tool
// either exports, or says in German that memory ran out (status 2) with an
// existing target as it was, or cannot even be loaded. It never aborts with
// the library's English text, and never leaves the target emptied or torn.
TEST(CliLimits, TooLittleMemoryIsReportedAndTheTargetKept) {
    if (Sanitized())
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit here allows";
    TTempDir Dir;
    std::vector<TMember> Members;
    for (int I = 0; I < 3000; ++I) // more than one block of the reader and the writer
        Members.push_back(Member(I));
    WriteBytes(Dir / "GROSS.MGB", MemberFileBytes(Members, mfMGB));
    WriteBytes(Dir / "GROSS.BTR", RateFileBytes({{0, "Frei"}, {2500, "Voll"}, {1250, "Halb"}}));
    const std::vector<std::string> Args = {"-y", "-H", "-b", "-a", "-p", "GROSS.MGB", "o.txt"};
    const auto Reference = RunCli(Args, Dir.Path());
    ASSERT_TRUE(Reference);
    ASSERT_EQ(Reference->Exit, 0) << Reference->Err;
    const TBytes Expected = ReadBytes(Dir / "o.txt");
    const TBytes Old = "alte Liste\r\n";

    const std::string OutOfMemory = Prefix + "Nicht genug Arbeitsspeicher.\n";
    const auto Run = [&](rlim_t Limit) {
        WriteBytes(Dir / "o.txt", Old);
        const auto R = RunCli(Args, Dir.Path(), {Limit, false});
        return R ? *R : TRun{};
    };
    // The least address space in which the program gets loaded at all.
    rlim_t Loaded = 256 * 1024 * 1024;
    for (rlim_t Low = 1024 * 1024; Loaded - Low > 16 * 1024;) {
        const rlim_t Middle = (Low + Loaded) / 2;
        (Run(Middle).Exit == 127 ? Low : Loaded) = Middle;
    }
    // From there on up, until the export completes.
    int Reported = 0;
    bool Completed = false;
    for (rlim_t Limit = Loaded; !Completed && Limit < Loaded + 64 * 1024 * 1024;
         Limit += 16 * 1024) {
        const TRun R = Run(Limit);
        const TBytes Target = ReadBytes(Dir / "o.txt");
        SCOPED_TRACE("ulimit -v " + std::to_string(Limit / 1024) + ": status " +
                     std::to_string(R.Exit) + ", " + R.Err);
        ASSERT_EQ(R.Err.find("bad_alloc"), std::string::npos);
        if (R.Exit == 0) {
            ASSERT_TRUE(Target == Expected) << "a completed export with other bytes";
            Completed = true;
        } else if (R.Exit == 2) {
            ASSERT_EQ(R.Err, OutOfMemory);
            // Memory may run out once the export is written (for the note):
            // the target is whole then.
            ASSERT_TRUE(Target == Old || Target == Expected) << "the target was emptied or torn";
            Reported += Target == Old;
        } else {
            // Too little even to raise an exception (the runtime's own reserve
            // for them could not be set up): the runtime ends the program
            // before the export has touched anything.
            ASSERT_TRUE(R.Exit == 127 || R.Exit == 128 + SIGABRT);
            ASSERT_EQ(Target, Old);
        }
    }
    EXPECT_TRUE(Completed);
    EXPECT_GT(Reported, 0) << "no limit made the buffers fail before the target was opened";
}

// A member file or a named rate file in a folder the user may not search
// exists all the same: the tool says why it cannot be read (status 2), not
// that it is missing (status 1). A missing file still is.
TEST(CliLimits, FolderThatMayNotBeSearchedIsNoMissingFile) {
    TTempDir Dir;
    Dir.OpenToEveryone();
    fs::create_directory(Dir / "zu");
    const TBytes Members = MemberFileBytes({Member(1), Member(2)}, mfMGB);
    WriteBytes(Dir / "zu/M.MGB", Members);
    WriteBytes(Dir / "zu/S.BTR", RateFileBytes({{100, "A"}}));
    WriteBytes(Dir / "M.MGB", Members);
    fs::permissions(Dir / "zu", fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read);
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"zu/M.MGB", "ziel.txt"},
         2,
         Prefix + "Mitgliederdatei \"zu/M.MGB\": Zugriff verweigert.\n"},
        {{"--rates", "zu/S.BTR", "-b", "M.MGB", "ziel.txt"},
         2,
         Prefix + "Beitragssatzdatei \"zu/S.BTR\": Zugriff verweigert.\n"},
        {{"FEHLT.MGB", "ziel.txt"},
         1,
         Prefix + "Fehler!: Die angegebene Quelldatei existiert nicht!\n"},
        {{"zu", "ziel.txt"}, 1, Prefix + "Fehler!: Die angegebene Quelldatei existiert nicht!\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const auto R = RunCli(C.Args, Dir.Path(), {std::nullopt, true});
        if (!R)
            GTEST_SKIP() << "root cannot be given up here, and root may search every folder";
        EXPECT_EQ(R->Exit, C.Exit);
        EXPECT_EQ(R->Err, C.Err);
        EXPECT_FALSE(fs::exists(Dir / "ziel.txt"));
    }
    fs::permissions(Dir / "zu", fs::perms::owner_all);
}

// The note on lines a reader will split names the separator the window would
// suggest: the first of ; | tab # ~ that no field holds.
TEST(CliLimits, NoteNamesAFreeSeparator) {
    TTempDir Dir;
    TMember Split = Member(1);
    Split.Free5 = "Platzwart; G\xE4rtner";
    TMember Bar = Member(2);
    Bar.Free1 = "A|B";
    WriteBytes(Dir / "M.MGB", MemberFileBytes({Split, Member(3)}, mfMGB));
    WriteBytes(Dir / "B.MGB", MemberFileBytes({Split, Bar}, mfMGB));
    WriteBytes(Dir / "L.MGB", MemberFileBytes({Bar, Member(3)}, mfMGB));
    struct TCase {
        std::vector<std::string> Args;
        std::string Named; // empty: the note names none
    };
    const TCase Cases[] = {
        {{"M.MGB", "-"}, "In keinem Feld kommt \"|\" vor."},
        {{"B.MGB", "-"}, "In keinem Feld kommt der Tabulator vor."},
        {{"-s", "|", "L.MGB", "-"}, "In keinem Feld kommt \";\" vor."},
        {{"-a", "-s", ",", "M.MGB", "-"}, "In keinem Feld kommt \"|\" vor."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const auto R = RunCli(C.Args, Dir.Path());
        ASSERT_TRUE(R);
        EXPECT_EQ(R->Exit, 0);
        ASSERT_FALSE(R->Err.empty());
        // The note on split rows is the last line (a missing rate file's note
        // may come before it).
        const std::string Last =
            R->Err.substr(R->Err.rfind('\n', R->Err.size() - 2) == std::string::npos
                              ? 0
                              : R->Err.rfind('\n', R->Err.size() - 2) + 1);
        EXPECT_TRUE(Last.starts_with(Prefix + "Hinweis: Bei ")) << R->Err;
        EXPECT_TRUE(Last.ends_with(" " + C.Named + "\n")) << R->Err;
    }
}

} // namespace

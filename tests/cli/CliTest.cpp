// The command-line tool end to end: run as a separate process on member files
// built from bytes, with its exit status, standard output and standard error
// read back.
#include "Fixtures.h"
#include "Help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mgxtest;

namespace {

struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Standard input: /dev/null, a file holding Typed (no terminal either), or a
// terminal that receives Typed.
enum class TInput { NoTerminal, File, Terminal };

// Standard output closed in the child, as the shell's >&- leaves it.
constexpr int ClosedStdout = -2;

// The status of a child that was to give up root and could not (a container
// may forbid it).
constexpr int RootKept = 124;

// What the shell may set up beyond the standard streams: standard error on a
// descriptor of the test's (2>FILE), a file size limit (ulimit -f) and a user
// other than root.
struct TChildSetup {
    int StderrFd = -1;
    rlim_t FileSizeLimit = RLIM_INFINITY;
    std::optional<TUnprivilegedUser> User;
};

// The tool running in folder Cwd with standard input as Input says. Standard
// output goes to StdoutFd when given (or is closed), else it is captured like
// standard error. Wait ends it.
class TCliProcess {
public:
    TCliProcess(const std::vector<std::string>& Args, const std::string& Cwd, int StdoutFd = -1,
                TInput Input = TInput::NoTerminal, const std::string& Typed = "",
                const TChildSetup& Setup = {})
        : FCaptured(StdoutFd == -1), FErrCaptured(Setup.StderrFd == -1) {
        const std::string OutName = FCapture / "out";
        const std::string ErrName = FCapture / "err";
        const std::string InName = FCapture / "in";
        WriteBytes(InName, Typed);
        std::vector<std::string> Argv{MGX_CLI};
        Argv.insert(Argv.end(), Args.begin(), Args.end());

        const auto Child = [&] {
            std::vector<char*> Pointers;
            for (auto& A : Argv)
                Pointers.push_back(A.data());
            Pointers.push_back(nullptr);
            if (chdir(Cwd.c_str()) != 0)
                _exit(120);
            if (Input == TInput::NoTerminal) {
                const int Null = open("/dev/null", O_RDONLY);
                dup2(Null, STDIN_FILENO);
            } else if (Input == TInput::File) {
                const int In = open(InName.c_str(), O_RDONLY);
                dup2(In, STDIN_FILENO);
            }
            const int Out = StdoutFd >= 0 || StdoutFd == ClosedStdout
                                ? StdoutFd
                                : open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int Err = Setup.StderrFd >= 0
                                ? Setup.StderrFd
                                : open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (Out == -1 || Err < 0)
                _exit(121);
            if (Setup.FileSizeLimit != RLIM_INFINITY) {
                const rlimit Limit{Setup.FileSizeLimit, Setup.FileSizeLimit};
                if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
                    _exit(123);
            }
            if (Setup.User && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(Setup.User->Group) != 0 ||
                 setuid(Setup.User->User) != 0 || geteuid() == 0))
                _exit(RootKept);
            if (Out >= 0)
                dup2(Out, STDOUT_FILENO);
            else
                close(STDOUT_FILENO);
            dup2(Err, STDERR_FILENO);
            execv(Pointers[0], Pointers.data());
            _exit(122);
        };

        if (Input == TInput::Terminal) {
            FPid = forkpty(&FMaster, nullptr, nullptr, nullptr);
        } else {
            FPid = fork();
        }
        if (FPid < 0)
            throw std::runtime_error("fork failed");
        if (FPid == 0)
            Child();
        if (FMaster >= 0) {
            if (!Typed.empty() && write(FMaster, Typed.data(), Typed.size()) < 0)
                ADD_FAILURE() << "cannot type into the terminal";
        }
    }
    TCliProcess(const TCliProcess&) = delete;
    TCliProcess& operator=(const TCliProcess&) = delete;
    ~TCliProcess() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            Reap();
        }
    }

    pid_t Pid() const { return FPid; }
    // What the tool has written to standard error so far.
    std::string ErrSoFar() const {
        const std::string Name = FCapture / "err";
        return std::filesystem::exists(Name) ? ReadBytes(Name) : "";
    }

    TRun Wait() {
        const int Status = Reap();
        TRun Run;
        Run.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        if (FCaptured)
            Run.Out = ReadBytes(FCapture / "out");
        if (FErrCaptured)
            Run.Err = ReadBytes(FCapture / "err");
        return Run;
    }

    // Wait, but only for Limit: nothing when the tool still runs then.
    std::optional<TRun> WaitAtMost(std::chrono::milliseconds Limit) {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < Deadline) {
            if (Exited())
                return Wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    bool Exited() const {
        siginfo_t Info{};
        return waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               Info.si_pid == FPid;
    }

    int Reap() {
        int Status = 0;
        while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
        if (FMaster >= 0)
            close(FMaster);
        FMaster = -1;
        return Status;
    }

    const TTempDir FCapture;
    const bool FCaptured;
    const bool FErrCaptured;
    pid_t FPid = -1;
    int FMaster = -1;
};

TRun RunCli(const std::vector<std::string>& Args, const std::string& Cwd, int StdoutFd = -1,
            TInput Input = TInput::NoTerminal, const std::string& Typed = "",
            const TChildSetup& Setup = {}) {
    return TCliProcess(Args, Cwd, StdoutFd, Input, Typed, Setup).Wait();
}

const TMember Meier{"M\xFCller",
                    "J\xFCrgen",
                    "Stra\xDF"
                    "e 1",
                    "a;b",
                    "",
                    "\x80",
                    "Ende",
                    1,
                    3};
const TMember Schulz{"Schulz", "Bernd", "", "", "", "", "", 0, 0};

const std::vector<TRate> Rates = {
    {0, "Beitragsfrei"}, {1000, "Voll"}, {500, "Halb"}, {1500, "Jugend"}};

// The two members as .MGL lines with separator S; "a;b" is a text of its own.
std::string MglLinesWith(char S) {
    const std::string Sep(1, S);
    return "M\xFCller" + Sep + "J\xFCrgen" + Sep + "Stra\xDF" + "e 1" + Sep + "a;b" + Sep + Sep +
           "\x80" + Sep + "Ende\r\n" + "Schulz" + Sep + "Bernd" + Sep + Sep + Sep + Sep + Sep +
           "\r\n";
}

const std::string MglLines = MglLinesWith(';');

// Every line on standard error starts with it.
const std::string Prefix = "mitgliederexport-cli: ";
// What a report adds when a torn line may have stayed in the target.
const std::string IncompleteLine = "die letzte Zeile im Ziel kann unvollständig sein";

// The note after a plain export in which Count members' lines are misread.
// Free names the separator no field holds, as the note suggests it; empty
// when it suggests none.
std::string NoteFor(int Count, const std::string& Free = "\"|\" vor") {
    if (Count == 0)
        return "";
    return Prefix + "Hinweis: " +
           (Count == 1 ? std::string("Bei 1 Mitglied enthält ein Feld")
                       : "Bei " + std::to_string(Count) + " Mitgliedern enthalten Felder") +
           " das Trennzeichen, einen Wagenrücklauf (CR) oder einen Zeilenvorschub (LF); " +
           (Count == 1 ? "seine Zeile wird" : "ihre Zeilen werden") +
           " beim Einlesen in andere Spalten oder Zeilen zerlegt. --csv setzt solche Felder in "
           "Anführungszeichen." +
           (Free.empty() ? "" : " In keinem Feld kommt " + Free + ".") + "\n";
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(Dir / "M.MGL", MglRecord(Meier) + MglRecord(Schulz));
        WriteBytes(Dir / "M.MGB", MgbRecord(Meier) + MgbRecord(Schulz));
        WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
        WriteBytes(Dir / "alt.TXT", "alter Inhalt\r\n");
        WriteBytes(Dir / "x.txt", MglRecord(Meier));
    }
    TRun Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }

    TTempDir Dir;
};

TEST_F(CliTest, ExportsWithOptionsAndDefaultTarget) {
    struct TCase {
        std::vector<std::string> Args;
        const char* Target;
        std::string Bytes;
        // Meier's "a;b", or his "\x80" with the separator "€".
        int Misread = 1;
    };
    const TCase Cases[] = {
        {{"M.MGL"}, "M.MGL.TXT", MglLines},
        {{"M.MGL", "neu.TXT"}, "neu.TXT", MglLines},
        {{"-H", "-p", "M.MGL", "neu.TXT"},
         "neu.TXT",
         "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Bezahlt\r\n"
         "M\xFCller;J\xFCrgen;Stra\xDF"
         "e 1;a;b;;\x80;Ende;X\r\n"
         "Schulz;Bernd;;;;;; \r\n"},
        // The rate columns are for .MGB sources only.
        {{"-b", "-a", "M.MGL", "neu.TXT"}, "neu.TXT", MglLines},
        {{"--header", "--rate-name", "--rate-amount", "--paid", "M.MGB"},
         "M.MGB.TXT",
         "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Beitragssatz (Bezeichnung);"
         "Beitragssatz (Betrag);Bezahlt\r\n"
         "M\xFCller;J\xFCrgen;Stra\xDF"
         "e 1;a;b;;\x80;Ende;Jugend;15,00;X\r\n"
         "Schulz;Bernd;;;;;;Beitragsfrei;0,00; \r\n"},
        {{"-Hba", "M.MGB", "neu.TXT"},
         "neu.TXT",
         "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Beitragssatz (Bezeichnung);"
         "Beitragssatz (Betrag)\r\n"
         "M\xFCller;J\xFCrgen;Stra\xDF"
         "e 1;a;b;;\x80;Ende;Jugend;15,00\r\n"
         "Schulz;Bernd;;;;;;Beitragsfrei;0,00\r\n"},
        // A separator from the terminal's UTF-8 is written as its Windows-1252 byte.
        {{"-s", "§", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith('\xA7'), 0},
        {{"-s", "€", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith('\x80')},
        {{"--separator=,", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith(','), 0},
        {{"-s", "\t", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith('\t'), 0},
        {{"-s;", "M.MGL", "neu.TXT"}, "neu.TXT", MglLines},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::filesystem::remove(Dir / C.Target);
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, NoteFor(C.Misread));
        EXPECT_EQ(ReadBytes(Dir / C.Target), C.Bytes);
    }
}

TEST_F(CliTest, DashWritesToStandardOutput) {
    WriteBytes(Dir / "-", "bleibt");
    const TRun R = Run({"-p", "M.MGL", "-"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out, "M\xFCller;J\xFCrgen;Stra\xDF"
                     "e 1;a;b;;\x80;Ende;X\r\n"
                     "Schulz;Bernd;;;;;; \r\n");
    EXPECT_EQ(R.Err, NoteFor(1));
    // No overwrite question for a file that happens to be named "-".
    EXPECT_EQ(ReadBytes(Dir / "-"), "bleibt");
    EXPECT_FALSE(std::filesystem::exists(Dir / "M.MGL.TXT"));
}

// A workbook: by the target's name in any letter case, or by --xlsx to any
// target, standard output too; the same bytes each way, and no note on
// split lines, since a workbook splits nothing. The text's own choices are
// a usage error with it, and nothing is written then.
TEST_F(CliTest, WorkbookByNameOrOption) {
    const TRun ByName = Run({"-H", "-p", "M.MGB", "m.XLSX"});
    EXPECT_EQ(ByName.Exit, 0);
    EXPECT_EQ(ByName.Err, "");
    const std::string Book = ReadBytes(Dir / "m.XLSX");
    EXPECT_EQ(Book.substr(0, 4), std::string("PK\x03\x04", 4));
    const TRun ToStdout = Run({"--xlsx", "-H", "-p", "M.MGB", "-"});
    EXPECT_EQ(ToStdout.Exit, 0);
    EXPECT_TRUE(ToStdout.Out == Book) << ToStdout.Out.size() << " bytes, not " << Book.size();
    const TRun ByOption = Run({"--xlsx", "-H", "-p", "M.MGB", "m.bin"});
    EXPECT_EQ(ByOption.Exit, 0);
    EXPECT_TRUE(ReadBytes(Dir / "m.bin") == Book);

    const std::string Fault = Prefix +
                              "--csv, --encoding und --bom gelten nur für Textdateien, nicht für "
                              "eine Excel-Arbeitsmappe (--xlsx oder ein Ziel auf .xlsx).\n" +
                              Prefix +
                              "Aufruf: mitgliederexport-cli [SCHALTER] QUELLE [ZIEL]; --help "
                              "zeigt alle Schalter\n";
    const std::vector<std::vector<std::string>> Refused = {
        {"--csv", "M.MGB", "neu.xlsx"},
        {"--encoding", "windows-1252", "M.MGB", "neu.Xlsx"},
        {"--encoding", "utf-8", "--bom", "M.MGB", "neu.xlsx"},
        {"--xlsx", "--csv", "M.MGB", "-"},
        {"--xlsx", "--encoding=utf8", "M.MGB", "neu.bin"},
    };
    const auto Before = Dir.Names();
    for (const auto& Args : Refused) {
        SCOPED_TRACE(testing::PrintToString(Args));
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 64);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, Fault);
    }
    EXPECT_EQ(Dir.Names(), Before);
}

// Without a terminal nobody can answer the overwrite question: it is answered
// No, even when standard input happens to hold a "j", and the target stays as
// it was. -y answers Yes.
TEST_F(CliTest, OverwriteQuestionWithoutTerminal) {
    const std::string Question = Prefix +
                                 "Warunung!: Eine Datei mit dem Namen der Zieldatei existiert "
                                 "bereits! Soll diese Datei überschrieben werden?";
    for (const TInput Input : {TInput::NoTerminal, TInput::File}) {
        const TRun R = RunCli({"M.MGL", "alt.TXT"}, Dir.Path(), -1, Input, "j\n");
        EXPECT_EQ(R.Exit, 1);
        EXPECT_EQ(R.Err.substr(0, Question.size()), Question);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(ReadBytes(Dir / "alt.TXT"), "alter Inhalt\r\n");
    }

    TRun R;

    for (const char* Yes : {"-y", "--overwrite"}) {
        WriteBytes(Dir / "alt.TXT", "alter Inhalt\r\n");
        R = Run({Yes, "M.MGL", "alt.TXT"});
        EXPECT_EQ(R.Exit, 0) << Yes;
        EXPECT_EQ(R.Err, NoteFor(1)) << Yes;
        EXPECT_EQ(ReadBytes(Dir / "alt.TXT"), MglLines) << Yes;
    }
}

// On a terminal the question is asked and the typed answer counts.
TEST_F(CliTest, OverwriteQuestionOnTerminal) {
    struct TCase {
        const char* Typed;
        int Exit;
        bool Overwritten;
    };
    for (const TCase C : {TCase{"j\n", 0, true}, TCase{"ja\n", 0, true}, TCase{"n\n", 1, false},
                          TCase{"\n", 1, false}, TCase{"yes\n", 1, false}}) {
        SCOPED_TRACE(testing::PrintToString(C.Typed));
        WriteBytes(Dir / "alt.TXT", "alter Inhalt\r\n");
        const TRun R = RunCli({"M.MGL", "alt.TXT"}, Dir.Path(), -1, TInput::Terminal, C.Typed);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_NE(
            R.Err.find(Prefix + "Warunung!: Eine Datei mit dem Namen der Zieldatei existiert"),
            std::string::npos);
        EXPECT_EQ(ReadBytes(Dir / "alt.TXT"), C.Overwritten ? MglLines : "alter Inhalt\r\n");
    }
}

// The checks end with status 1 and their message on standard error as
// "Caption: Text"; nothing is created.
TEST_F(CliTest, ChecksEndWithStatusOneAndTheirMessage) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"M.MGL", "M.MGL"},
         "Warnung!: Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!\n"},
        {{"fehlt.MGL", "neu.TXT"}, "Fehler!: Die angegebene Quelldatei existiert nicht!\n"},
        {{"x.txt", "neu.TXT"},
         "Fehler: Die Quelldatei endet weder auf .MGL noch auf .MGB, ist "
         "also keine gültige Mitgliederdatei!\n"},
        {{"-s", "", "M.MGL", "neu.TXT"},
         "Fehler: Bitte geben Sie ein Trennzeichen für die Felder an!\n"},
        // A separator the export cannot write is the export's check, after the
        // other four, as in the window (no longer a usage error with 64).
        {{"-s", "漢", "M.MGL", "neu.TXT"},
         "Fehler: Das Trennzeichen \"漢\" gibt es im Windows-Zeichensatz (Windows-1252) nicht. "
         "Bitte geben Sie ein anderes Trennzeichen an!\n"},
        {{"-s", "\xE4", "M.MGL", "neu.TXT"}, // not UTF-8
         "Fehler: Das Trennzeichen \"\uFFFD\" gibt es im Windows-Zeichensatz (Windows-1252) "
         "nicht. Bitte geben Sie ein anderes Trennzeichen an!\n"},
        {{"-s", "漢", "x.txt", "neu.TXT"},
         "Fehler: Die Quelldatei endet weder auf .MGL noch auf .MGB, ist "
         "also keine gültige Mitgliederdatei!\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const auto Before = Dir.Names();
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 1);
        EXPECT_EQ(R.Err, Prefix + C.Err);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(Dir.Names(), Before);
    }
}

// -q silences the notes after an export and nothing else: the checks, the
// failures, the rate file's error and wrong usage are said as without it.
TEST_F(CliTest, QuietSilencesTheNotesOnly) {
    std::filesystem::remove(Dir / "M.BTR");
    std::filesystem::copy_file(Dir / "M.MGB", Dir / "kaputt.MGB");
    WriteBytes(Dir / "kaputt.BTR", RateFileBytes(Rates).substr(0, RateTableSize - 1));
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
        // The same without -q, which must say more; empty for none.
        std::vector<std::string> Loud = {};
    };
    const TCase Cases[] = {
        // The notes on the missing rate file and on the lines a reader splits.
        {{"-q", "-b", "M.MGB", "-"}, 0, "", {"-b", "M.MGB", "-"}},
        {{"--quiet", "M.MGL", "-"}, 0, "", {"M.MGL", "-"}},
        {{"-Hq", "M.MGL", "-"}, 0, "", {"-H", "M.MGL", "-"}},
        {{"-q", "fehlt.MGL", "-"}, 1, "Fehler!: Die angegebene Quelldatei existiert nicht!\n"},
        {{"-q", "M.MGL", "alt.TXT"},
         1,
         "Warunung!: Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese Datei "
         "überschrieben werden? Nein (keine Rückfrage möglich; -y überschreibt)\n"},
        {{"-q", "-y", "M.MGL", "/dev/full"},
         2,
         "Zieldatei \"/dev/full\": Der Datenträger ist voll.\n"},
        {{"-q", "-b", "kaputt.MGB", "-"},
         0,
         "Fehler: Die Beitragssätze ließen sich nicht einlesen!\n",
         {"-b", "kaputt.MGB", "-"}},
        {{"-q", "-x", "M.MGL"},
         64,
         "Unbekannter Schalter \"-x\".\n" + Prefix +
             "Aufruf: mitgliederexport-cli [SCHALTER] QUELLE [ZIEL]; --help zeigt alle Schalter\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_EQ(R.Err, C.Err.empty() ? "" : Prefix + C.Err);
        if (C.Loud.empty())
            continue;
        const TRun Loud = Run(C.Loud);
        EXPECT_EQ(Loud.Exit, C.Exit);
        EXPECT_EQ(Loud.Out, R.Out);
        EXPECT_NE(Loud.Err.find(Prefix + "Hinweis: "), std::string::npos) << Loud.Err;
    }
}

// Without a terminal the overwrite question is answered No, with the hint
// that -y overwrites only where -y would: not for the member file, its rate
// files or a file under Tolmarix's names, whatever name leads there.
TEST_F(CliTest, OverwriteHintOnlyWhereOverwritingIsAllowed) {
    WriteBytes(Dir / "andere.MGB", "x");
    WriteBytes(Dir / "r.txt", RateFileBytes(Rates));
    std::filesystem::create_hard_link(Dir / "M.MGL", Dir / "kopie.TXT");
    std::filesystem::create_hard_link(Dir / "M.BTR", Dir / "saetze.TXT");
    std::filesystem::create_symlink("andere.MGB", Dir / "verweis.TXT");
    struct TCase {
        std::vector<std::string> Args;
        bool Allowed;
    };
    const TCase Cases[] = {
        {{"M.MGL", "alt.TXT"}, true},      {{"M.MGB", "M.BTR"}, false},
        {{"M.MGL", "M.BTR"}, false},       {{"M.MGL", "andere.MGB"}, false},
        {{"M.MGL", "kopie.TXT"}, false},   {{"M.MGB", "saetze.TXT"}, false},
        {{"M.MGL", "verweis.TXT"}, false}, {{"-b", "--rates", "r.txt", "M.MGB", "r.txt"}, false},
    };
    const std::string Question = Prefix + "Warunung!: Eine Datei mit dem Namen der Zieldatei "
                                          "existiert bereits! Soll diese Datei überschrieben "
                                          "werden? Nein (keine Rückfrage möglich";
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const std::filesystem::path Target = Dir / C.Args.back();
        const std::string Before = ReadBytes(Target);
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 1);
        EXPECT_EQ(R.Err, Question + (C.Allowed ? "; -y überschreibt)\n" : ")\n"));
        // What -y then does: overwrite, or refuse and leave the file.
        std::vector<std::string> Yes = C.Args;
        Yes.insert(Yes.begin(), "-y");
        const TRun WithYes = Run(Yes);
        EXPECT_EQ(WithYes.Exit, C.Allowed ? 0 : 2) << WithYes.Err;
        if (!C.Allowed) {
            EXPECT_EQ(ReadBytes(Target), Before);
        }
    }
}

// Input/output failures end with status 2 and the error report's line, which
// names the file it concerns.
TEST_F(CliTest, InOutFailuresEndWithStatusTwo) {
    WriteBytes(Dir / "kaputt.MGL", MglRecord(Meier) + MglRecord(Schulz) + "x");
    std::filesystem::create_directory(Dir / "ordner.TXT");
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"kaputt.MGL", "neu.TXT"},
         "Mitgliederdatei \"kaputt.MGL\": Lesen über das Dateiende "
         "hinaus; im Ziel stehen nur die Mitglieder vor dem Fehler.\n"},
        {{"-y", "M.MGL", "./M.MGL"},
         "Zieldatei \"./M.MGL\": Freigabeverletzung: Die Ziel-Datei ist "
         "die geöffnete Quelldatei.\n"},
        {{"M.MGL", ""}, "Zieldatei \"\": Ungültiger Dateiname.\n"},
        {{"M.MGL", "ordner.TXT"},
         "Zieldatei \"ordner.TXT\": Der Name bezeichnet einen Ordner, "
         "keine Datei.\n"},
        {{"-y", "M.MGL", "/dev/full"}, "Zieldatei \"/dev/full\": Der Datenträger ist voll.\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 2);
        // The error report's caption is the program's title.
        EXPECT_EQ(R.Err, Prefix + C.Err);
        EXPECT_EQ(R.Out, "");
    }
    // The whole records reached the target; the member files are untouched.
    EXPECT_EQ(ReadBytes(Dir / "neu.TXT"), MglLines);
    EXPECT_EQ(ReadBytes(Dir / "M.MGL"), MglRecord(Meier) + MglRecord(Schulz));
}

// Standard output that leads into the member file is refused; the member file
// keeps its bytes.
TEST_F(CliTest, StandardOutputIntoTheMemberFileIsRefused) {
    const int Append = open((Dir / "M.MGL").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(Append, 0);
    const TRun R = RunCli({"M.MGL", "-"}, Dir.Path(), Append);
    close(Append);
    EXPECT_EQ(R.Exit, 2);
    EXPECT_EQ(R.Err, Prefix + "Standardausgabe: Freigabeverletzung: Die "
                              "Ziel-Datei ist die geöffnete Quelldatei.\n");
    EXPECT_EQ(ReadBytes(Dir / "M.MGL"), MglRecord(Meier) + MglRecord(Schulz));
}

// An unreadable rate file is reported and the export goes on with the
// fallback rates; a missing one gets a note on what the rate columns hold
// (the window stays silent), and the export still succeeds.
TEST_F(CliTest, RateFileMessageAndFallback) {
    std::filesystem::remove(Dir / "M.BTR");
    const std::string Fallback = "M\xFCller;J\xFCrgen;Stra\xDF"
                                 "e 1;a;b;;\x80;Ende;Lesefehler!;0,00\r\n"
                                 "Schulz;Bernd;;;;;;Lesefehler!;0,00\r\n";
    const std::string Missing = Prefix + "Hinweis: Die Beitragssatzdatei \"M.BTR\" wurde nicht "
                                         "gefunden; in ";
    const std::string Elsewhere = ". --rates nennt eine Beitragssatzdatei an anderem Ort.\n";
    struct TCase {
        std::vector<std::string> Args;
        std::string Note;
    };
    const TCase Cases[] = {
        {{"-b", "-a", "M.MGB"},
         Missing +
             "den Spalten des Beitragssatzes steht daher bei jedem Mitglied \"Lesefehler!\" und "
             "\"0,00\"" +
             Elsewhere},
        {{"-b", "M.MGB"},
         Missing + "der Spalte des Beitragssatzes steht daher bei jedem Mitglied \"Lesefehler!\"" +
             Elsewhere},
        {{"-a", "M.MGB"},
         Missing + "der Spalte des Beitragssatzes steht daher bei jedem Mitglied \"0,00\"" +
             Elsewhere},
        // No rate column, or an .MGL: nothing is missed.
        {{"-p", "M.MGB"}, ""},
        {{"-b", "-a", "M.MGL"}, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::vector<std::string> Args = C.Args;
        Args.push_back("-");
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Err, C.Note + NoteFor(1));
    }
    TRun R = Run({"-b", "-a", "M.MGB", "-"});
    EXPECT_EQ(R.Out, Fallback);

    WriteBytes(Dir / "M.BTR", RateFileBytes(Rates).substr(0, RateTableSize - 1));
    R = Run({"-b", "-a", "M.MGB", "-"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err,
              Prefix + "Fehler: Die Beitragssätze ließen sich nicht einlesen!\n" + NoteFor(1));
    EXPECT_EQ(R.Out, Fallback);
}

// Bad usage ends with status 64 before anything is read or written.
TEST_F(CliTest, BadUsageEndsWithStatus64) {
    const std::vector<std::string> Cases[] = {
        {}, {"M.MGL", "a.TXT", "b.TXT"}, {"-x", "M.MGL"}, {"--unbekannt", "M.MGL"}, {"M.MGL", "-s"},
    };
    for (const auto& Args : Cases) {
        SCOPED_TRACE(testing::PrintToString(Args));
        const auto Before = Dir.Names();
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 64);
        EXPECT_NE(R.Err.find("Aufruf: mitgliederexport-cli"), std::string::npos) << R.Err;
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(Dir.Names(), Before);
    }
}

// A usage error names what is wrong: the option itself, also inside a group
// or after an operand, and a separator that would split every line.
TEST_F(CliTest, UsageErrorsNameTheOption) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Err; // the first line
    };
    const TCase Cases[] = {
        {{"-xH", "M.MGB"}, "Unbekannter Schalter \"-x\"."},
        {{"x.mgb", "-zy"}, "Unbekannter Schalter \"-z\"."},
        {{"-Hx", "M.MGB"}, "Unbekannter Schalter \"-x\"."},
        {{"--csv", "-xH", "M.MGB"}, "Unbekannter Schalter \"-x\"."},
        {{"--unbekannt=1", "M.MGL"}, "Unbekannter Schalter \"--unbekannt\"."},
        {{"M.MGL", "-s"}, "Der Schalter \"-s\" braucht einen Wert."},
        {{"M.MGL", "-Hs"}, "Der Schalter \"-s\" braucht einen Wert."},
        {{"M.MGL", "--separator"}, "Der Schalter \"--separator\" braucht einen Wert."},
        {{"--header=1", "M.MGL"}, "Der Schalter \"--header\" nimmt keinen Wert an."},
        {{"--csv=ja", "M.MGL"}, "Der Schalter \"--csv\" nimmt keinen Wert an."},
        {{"--rate", "M.MGB"},
         "Der Schalter \"--rate\" ist nicht eindeutig (--rate-name, --rate-amount, --rates)."},
        {{"-s", "\r", "M.MGL", "neu.TXT"},
         "Das Trennzeichen kann kein Wagenrücklauf (CR) und kein Zeilenvorschub (LF) sein: es "
         "zerteilt jede Zeile."},
        {{"-s", "\n", "M.MGL", "neu.TXT"},
         "Das Trennzeichen kann kein Wagenrücklauf (CR) und kein Zeilenvorschub (LF) sein: es "
         "zerteilt jede Zeile."},
        {{"--encoding=utf-8", "--separator=\n", "M.MGL", "neu.TXT"},
         "Das Trennzeichen kann kein Wagenrücklauf (CR) und kein Zeilenvorschub (LF) sein: es "
         "zerteilt jede Zeile."},
        // More than one character, before any check of the files; bytes that
        // are no UTF-8 shown as the replacement character.
        {{"-s", "ab", "M.MGL", "neu.TXT"},
         "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \"ab\"."},
        {{"--separator=;;", "x.txt", "neu.TXT"},
         "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \";;\"."},
        {{"--encoding", "utf-8", "-s", "€€", "M.MGL", "-"},
         "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \"€€\"."},
        {{"-s", "\xE4\xE4", "M.MGL", "-"},
         "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \"\uFFFD\uFFFD\"."},
        {{"--summary", "--csv", "-s", "\\t", "M.MGB"},
         "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \"\\t\"."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const auto Before = Dir.Names();
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 64);
        EXPECT_EQ(R.Err.substr(0, R.Err.find('\n') + 1), Prefix + C.Err + "\n");
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(Dir.Names(), Before);
    }
}

// A usage error takes two lines: what is wrong, then a short hint, not the
// whole synopsis.
TEST_F(CliTest, UsageErrorGivesAShortHint) {
    const std::string Hint = Prefix + "Aufruf: mitgliederexport-cli [SCHALTER] QUELLE [ZIEL]; "
                                      "--help zeigt alle Schalter\n";
    struct TCase {
        std::vector<std::string> Args;
        std::string Fault;
    };
    const TCase Cases[] = {
        {{}, "Es fehlt die Quelldatei."},
        {{"-x", "M.MGL"}, "Unbekannter Schalter \"-x\"."},
        {{"--bom", "M.MGL"}, "--bom gibt es nur mit --encoding utf-8."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 64);
        EXPECT_EQ(R.Err, Prefix + C.Fault + "\n" + Hint);
    }
}

TEST_F(CliTest, HelpAndVersion) {
    TRun R = Run({"--help"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err, "");
    for (const char* Part :
         {"Aufruf: mitgliederexport-cli [-s ZEICHEN] [-H] [-b] [-a] [-p] [-y] [-q] [--csv]\n"
          "        [--encoding KODIERUNG] [--bom] [--rates DATEI] [--xlsx] [--summary]\n"
          "        [--unpaid] QUELLE [ZIEL]",
          "Trennzeichen", "--csv", "--encoding KODIERUNG", "--bom", "--rates DATEI", "--xlsx",
          "Standardausgabe", "überschreiben", "Rückgabewerte"})
        EXPECT_NE(R.Out.find(Part), std::string::npos) << Part;
    R = Run({"--version"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out.rfind("mitgliederexport-cli ", 0), 0u) << R.Out;
    EXPECT_EQ(R.Err, "");
}

// --help speaks of the system it runs on. Here: signals and POSIX quoting. On
// Windows: Ctrl+C and Ctrl+Break, cmd's special characters, and neither
// SIGHUP, SIGQUIT, ulimit nor POSIX quoting; the rest is the same text.
TEST_F(CliTest, HelpSpeaksOfTheSystemItRunsOn) {
    const std::string Posix = HelpText(THelpSystem::hsPosix);
    const std::string Windows = HelpText(THelpSystem::hsWindows);
    EXPECT_EQ(Run({"--help"}).Out, Posix);
    for (const char* Part : {"SIGHUP", "SIGQUIT (Strg+\\)", "SIGTERM", "ulimit -f", "-s '\"'"}) {
        EXPECT_NE(Posix.find(Part), std::string::npos) << Part;
        EXPECT_EQ(Windows.find(Part), std::string::npos) << Part;
    }
    for (const char* Part : {"-s ^|", "-s \"|\"", "-s \\\"", "Strg+C", "Strg+Pause", "149"}) {
        EXPECT_NE(Windows.find(Part), std::string::npos) << Part;
    }
    for (const char* Part : {"-s ^|", "Strg+Pause", "cmd"})
        EXPECT_EQ(Posix.find(Part), std::string::npos) << Part;
    // Too little memory ends with status 2 (CliLimitsTest): both lists of
    // exit statuses say so, however their lines are wrapped.
    for (const std::string* Text : {&Posix, &Windows}) {
        std::string Statuses = Text->substr(Text->find("Rückgabewerte:"));
        std::replace(Statuses.begin(), Statuses.end(), '\n', ' ');
        const std::size_t Two = Statuses.find(", 2 ");
        const std::size_t Memory = Statuses.find("nicht genug Arbeitsspeicher");
        EXPECT_NE(Memory, std::string::npos) << *Text;
        EXPECT_LT(Two, Memory);
        EXPECT_LT(Memory, Statuses.find(", 64 "));
    }
    // The options and what they do are the same everywhere.
    const auto Options = [](const std::string& Text) {
        return Text.substr(0, Text.find("(innere verdoppelt)"));
    };
    EXPECT_EQ(Options(Windows), Options(Posix));
}

// --encoding takes the names iconv also knows, in any letter case, each giving
// the bytes of its encoding; --help names every one of them.
TEST_F(CliTest, EncodingNamesOfTheHelpAreTaken) {
    const std::string Help = HelpText(THelpSystem::hsPosix);
    const TRun Utf8 = Run({"--encoding", "utf-8", "M.MGL", "-"});
    const TRun Windows = Run({"M.MGL", "-"});
    ASSERT_EQ(Utf8.Exit, 0) << Utf8.Err;
    ASSERT_EQ(Windows.Exit, 0) << Windows.Err;
    ASSERT_NE(Utf8.Out, Windows.Out); // Meier's umlaut
    const std::pair<std::string, const TRun*> Names[] = {
        {"utf-8", &Utf8}, {"utf8", &Utf8}, {"windows-1252", &Windows}, {"cp1252", &Windows}};
    for (const auto& [Name, Expected] : Names) {
        EXPECT_NE(Help.find(Name), std::string::npos) << Name;
        std::string Upper = Name;
        std::transform(Upper.begin(), Upper.end(), Upper.begin(),
                       [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
        for (const std::string& Typed : {Name, Upper}) {
            const TRun R = Run({"--encoding", Typed, "M.MGL", "-"});
            EXPECT_EQ(R.Exit, 0) << Typed << ": " << R.Err;
            EXPECT_EQ(R.Out, Expected->Out) << Typed;
        }
    }
}

// Text asked for that cannot be delivered is a failure, as with the standard
// tools: --help and --version into a full or a closed standard output, and an
// export to a closed one, which is caught before anything is opened.
TEST_F(CliTest, StandardOutputFullOrClosed) {
    const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(Full, 0);
    const std::string IsFull = Prefix + "Standardausgabe: Der Datenträger ist "
                                        "voll.\n";
    const std::string IsClosed = Prefix + "Die Standardausgabe ist "
                                          "geschlossen.\n";
    struct TCase {
        std::vector<std::string> Args;
        int StdoutFd;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"--help"}, Full, IsFull},
        {{"--version"}, Full, IsFull},
        {{"--help"}, ClosedStdout, IsClosed},
        {{"--version"}, ClosedStdout, IsClosed},
        {{"M.MGL", "-"}, ClosedStdout, IsClosed},
        {{"fehlt.MGL", "-"}, ClosedStdout, IsClosed},
        {{"M.MGL", "-"}, Full, IsFull},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args) +
                     (C.StdoutFd == Full ? " >/dev/full" : " >&-"));
        const auto Before = Dir.Names();
        const TRun R = RunCli(C.Args, Dir.Path(), C.StdoutFd);
        EXPECT_EQ(R.Exit, 2);
        EXPECT_EQ(R.Err, C.Err);
        EXPECT_EQ(Dir.Names(), Before);
    }
    close(Full);
}

// A name with control characters is shown with them escaped as the GNU tools
// do ("\n", "\t", octal "\033" for the others), so that a message stays one
// line and every line on standard error starts with the prefix.
TEST_F(CliTest, ControlCharactersInNamesAreEscaped) {
    const std::string Broken = MglRecord(Meier) + MglRecord(Schulz) + "x";
    WriteBytes(Dir / "kaputt\n.MGL", Broken);
    WriteBytes(Dir / "a\tb\x1B[0m\x7F.MGL", Broken);
    std::filesystem::create_directory(Dir / "ordner\r.TXT");
    WriteBytes(Dir / "M\n2.MGB", MgbRecord(Meier) + MgbRecord(Schulz));
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"kaputt\n.MGL", "neu.TXT"},
         2,
         Prefix + "Mitgliederdatei \"kaputt\\n.MGL\": Lesen über das Dateiende hinaus; im Ziel "
                  "stehen nur die Mitglieder vor dem Fehler.\n"},
        {{"a\tb\x1B[0m\x7F.MGL", "neu.TXT"},
         2,
         Prefix + "Mitgliederdatei \"a\\tb\\033[0m\\177.MGL\": Lesen über das Dateiende "
                  "hinaus; im Ziel stehen nur die Mitglieder vor dem Fehler.\n"},
        {{"M.MGL", "ordner\r.TXT"},
         2,
         Prefix + "Zieldatei \"ordner\\r.TXT\": Der Name bezeichnet einen Ordner, keine Datei.\n"},
        {{"-b", "M\n2.MGB", "-"},
         0,
         Prefix +
             "Hinweis: Die Beitragssatzdatei \"M\\n2.BTR\" wurde nicht gefunden; in der "
             "Spalte des Beitragssatzes steht daher bei jedem Mitglied \"Lesefehler!\". "
             "--rates nennt eine Beitragssatzdatei an anderem Ort.\n" +
             NoteFor(1)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::filesystem::remove(Dir / "neu.TXT");
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_EQ(R.Err, C.Err);
    }
}

// A folder that can be searched but not listed (mode 711), with the rate file
// in other letter case (m.btr beside M.MGB): the rate file could not be
// looked for, and the note says so instead of "wurde nicht gefunden".
TEST_F(CliTest, UnlistableFolderIsNamedInTheRateNote) {
    const std::string Folder = Dir / "d";
    std::filesystem::create_directory(Folder);
    WriteBytes(Folder + "/M.MGB", MgbRecord(Meier) + MgbRecord(Schulz));
    WriteBytes(Folder + "/m.btr", RateFileBytes(Rates));
    Dir.OpenToEveryone();
    ASSERT_EQ(chmod(Folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod((Folder + "/M.MGB").c_str(), 0644), 0);
    ASSERT_EQ(chmod((Folder + "/m.btr").c_str(), 0644), 0);
    TChildSetup Setup;
    Setup.User = UnprivilegedUser();
    const TRun R = RunCli({"-b", "d/M.MGB", "-"}, Dir.Path(), -1, TInput::NoTerminal, "", Setup);
    chmod(Folder.c_str(), 0755);
    if (R.Exit == RootKept)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err,
              Prefix +
                  "Hinweis: Der Ordner \"d/\" ließ sich nicht auflisten (Zugriff verweigert), "
                  "so dass die Beitragssatzdatei \"d/M.BTR\" nicht in anderer Groß- und "
                  "Kleinschreibung gesucht werden konnte; in der Spalte des Beitragssatzes steht "
                  "daher bei jedem Mitglied \"Lesefehler!\". --rates nennt "
                  "eine Beitragssatzdatei an anderem Ort.\n" +
                  NoteFor(1));
    EXPECT_EQ(R.Out, "M\xFCller;J\xFCrgen;Stra\xDF"
                     "e 1;a;b;;\x80;Ende;Lesefehler!\r\n"
                     "Schulz;Bernd;;;;;;Lesefehler!\r\n");
}

// A socket as the member file is said to be no file, naming it, instead of a
// missing device or reader.
TEST_F(CliTest, SocketAsMemberFileIsNoFile) {
    const std::string Name = Dir / "SOCKEL.MGB";
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(Socket, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    ASSERT_LT(Name.size(), sizeof Address.sun_path);
    Name.copy(Address.sun_path, Name.size());
    ASSERT_EQ(bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    const TRun R = Run({"SOCKEL.MGB", "neu.TXT"});
    close(Socket);
    EXPECT_EQ(R.Exit, 2);
    EXPECT_EQ(R.Err, Prefix +
                         "Mitgliederdatei \"SOCKEL.MGB\": Die Quelldatei ist keine gewöhnliche "
                         "Datei.\n");
    EXPECT_FALSE(std::filesystem::exists(Dir / "neu.TXT"));
}

// Standard error on the target itself (2>o.txt with the target o.txt, or
// >o.txt 2>&1 with the target -): no message may land in the target, which
// holds the export's bytes alone, or stays as the shell left it.
TEST_F(CliTest, NoMessageLandsInTheTarget) {
    WriteBytes(Dir / "kaputt.MGL", MglRecord(Meier) + MglRecord(Schulz) + "x");
    struct TCase {
        std::vector<std::string> Args;
        bool StandardOutputToo;
        int Exit;
        std::string Target;
    };
    const TCase Cases[] = {
        // The note on Meier's "a;b".
        {{"-y", "M.MGL", "o.txt"}, false, 0, MglLines},
        {{"M.MGL", "-"}, true, 0, MglLines},
        // The overwrite question for the file the shell created, answered No.
        {{"M.MGL", "o.txt"}, false, 1, ""},
        // A failure's report.
        {{"-y", "kaputt.MGL", "o.txt"}, false, 2, MglLines},
        {{"kaputt.MGL", "-"}, true, 2, MglLines},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::filesystem::remove(Dir / "o.txt");
        TChildSetup Setup;
        Setup.StderrFd = open((Dir / "o.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(Setup.StderrFd, 0);
        const TRun R = RunCli(C.Args, Dir.Path(), C.StandardOutputToo ? Setup.StderrFd : -1,
                              TInput::NoTerminal, "", Setup);
        close(Setup.StderrFd);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_EQ(ReadBytes(Dir / "o.txt"), C.Target);
    }
}

// Standard error that leads into a member file or a rate file (a mistyped
// 2>>"$LOG" in a script): no message is written into it, whether the file
// is the export's own or another under Tolmarix's names, and whether the
// message is a check's, a note's, a failure's or a usage error's.
TEST_F(CliTest, NoMessageLandsInAMemberOrRateFile) {
    WriteBytes(Dir / "Saetze.dat", RateFileBytes(Rates));
    WriteBytes(Dir / "ANDERE.MGL", MglRecord(Schulz));
    struct TCase {
        const char* Errors; // where standard error is appended
        std::vector<std::string> Args;
        int Exit;
    };
    const TCase Cases[] = {
        // The overwrite question, answered No without a terminal.
        {"M.MGB", {"M.MGB", "alt.TXT"}, 1},
        // The note on Meier's "a;b".
        {"M.MGB", {"-y", "-b", "M.MGB", "neu.txt"}, 0},
        {"M.BTR", {"-y", "-b", "M.MGB", "neu.txt"}, 0},
        // A rate file named on the command line, under a name of its own.
        {"Saetze.dat", {"-y", "-b", "--rates", "Saetze.dat", "M.MGB", "neu.txt"}, 0},
        // Another club's member file, and a usage error before any file is known.
        {"ANDERE.MGL", {"-y", "M.MGL", "neu.txt"}, 0},
        {"ANDERE.MGL", {"--gibt-es-nicht"}, 64},
        // Under names of their own: links to the member file and to the rate
        // file beside it, and a member file that its name's last letters
        // make one; usage errors too, whose files are not yet known.
        {"mitglieder.log", {"--gibt-es-nicht", "M.MGB", "neu.txt"}, 64},
        {"saetze.log", {"-y", "-b", "M.MGB", "neu.txt"}, 0},
        {"saetze.log", {"--bom", "M.MGB", "neu.txt"}, 64},
        {"Liste_mgb", {"--bom", "Liste_mgb", "neu.txt"}, 64},
        {"Saetze.dat", {"--rates=Saetze.dat", "--bom", "M.MGB", "neu.txt"}, 64},
    };
    std::filesystem::create_hard_link(Dir / "M.MGB", Dir / "mitglieder.log");
    std::filesystem::create_hard_link(Dir / "M.BTR", Dir / "saetze.log");
    std::filesystem::copy_file(Dir / "M.MGB", Dir / "Liste_mgb");
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Errors) + " " + testing::PrintToString(C.Args));
        const std::string Before = ReadBytes(Dir / C.Errors);
        TChildSetup Setup;
        Setup.StderrFd = open((Dir / C.Errors).c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(Setup.StderrFd, 0);
        const TRun R = RunCli(C.Args, Dir.Path(), -1, TInput::NoTerminal, "", Setup);
        close(Setup.StderrFd);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_EQ(ReadBytes(Dir / C.Errors), Before);
    }
    // A log file of any other name still gets the messages.
    TChildSetup Setup;
    Setup.StderrFd = open((Dir / "protokoll.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(Setup.StderrFd, 0);
    const TRun R =
        RunCli({"-y", "-b", "M.MGB", "neu.txt"}, Dir.Path(), -1, TInput::NoTerminal, "", Setup);
    close(Setup.StderrFd);
    EXPECT_EQ(R.Exit, 0);
    EXPECT_NE(ReadBytes(Dir / "protokoll.txt").find(Prefix + "Hinweis: Bei 1 Mitglied"),
              std::string::npos);
}

// --help and --version with standard output into a file under Tolmarix's
// names (>>M.BTR) write nothing there, as an export to - would not.
TEST_F(CliTest, HelpIsNotAppendedToAMemberOrRateFile) {
    for (const char* Into : {"M.BTR", "M.MGB"})
        for (const char* Option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(Option) + " >>" + Into);
            const std::string Before = ReadBytes(Dir / Into);
            const int Out = open((Dir / Into).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(Out, 0);
            const TRun R = RunCli({Option}, Dir.Path(), Out);
            close(Out);
            EXPECT_EQ(R.Exit, 2);
            EXPECT_EQ(ReadBytes(Dir / Into), Before);
            EXPECT_NE(R.Err.find("deren Name auf MGL, MGB oder .BTR endet"), std::string::npos)
                << R.Err;
        }
}

// Standard output opened for reading only (- 1<FILE) takes neither the
// export nor the help; the report says so, instead of calling it not open.
TEST_F(CliTest, ReadOnlyStandardOutputIsNamedSo) {
    const int ReadOnly = open((Dir / "alt.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ReadOnly, 0);
    const std::vector<std::string> Cases[] = {
        {"M.MGL", "-"}, {"-b", "fehlt.MGB", "-"}, {"--help"}, {"--version"}};
    for (const auto& Args : Cases) {
        SCOPED_TRACE(testing::PrintToString(Args));
        const auto Before = Dir.Names();
        const TRun R = RunCli(Args, Dir.Path(), ReadOnly);
        EXPECT_EQ(R.Exit, 2);
        EXPECT_EQ(R.Err, Prefix + "Auf die Standardausgabe kann nicht geschrieben werden: sie ist "
                                  "nur zum Lesen geöffnet.\n");
        EXPECT_EQ(ReadBytes(Dir / "alt.TXT"), "alter Inhalt\r\n");
        EXPECT_EQ(Dir.Names(), Before);
    }
    close(ReadOnly);
}

// Members whose lines differ in every place, so that a line torn, doubled or
// out of place cannot pass for another: member I's line names I.
std::string NumberedMembers(int Count, std::string& Lines) {
    std::vector<TMember> Members;
    for (int I = 0; I < Count; ++I) {
        const std::string N = std::to_string(I);
        Members.push_back({"Mitglied" + N, "Vorname" + N, "Weg " + N, "", N, "", "Ende" + N, 0, 0});
        Lines += "Mitglied" + N + ";Vorname" + N + ";Weg " + N + ";;" + N + ";;Ende" + N + "\r\n";
    }
    return MemberFileBytes(Members, mfMGL);
}

// Everything left in a pipe, to its end.
std::string ReadToEnd(int Fd, std::size_t AtMost = std::string::npos) {
    std::string Got;
    char Block[16384];
    while (Got.size() < AtMost) {
        const ssize_t Count = read(Fd, Block, std::min(sizeof Block, AtMost - Got.size()));
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            break;
        Got.append(Block, static_cast<std::size_t>(Count));
    }
    return Got;
}

class CliSignalTest : public ::testing::Test {
protected:
    // Far more text than a pipe holds, so an export into a pipe that is not
    // read is still running when the signal comes.
    static constexpr int Members = 40000;
    void SetUp() override { WriteBytes(Dir / "M.MGL", NumberedMembers(Members, Lines)); }

    TTempDir Dir;
    std::string Lines;
};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the export at a record boundary: the reader
// gets whole lines, each the right member's, the cancellation is reported
// and the status is 128 + the signal's number. The reader reads part, then
// stops, so the tool waits on a full pipe (standard output or a named pipe).
TEST_F(CliSignalTest, StopSignalKeepsWholeLines) {
    struct TSignal {
        int Number;
        const char* Name;
    };
    const TSignal Signals[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const TSignal Signal : Signals)
        for (const bool Fifo : {false, true}) {
            SCOPED_TRACE(std::string(Signal.Name) + (Fifo ? " into a named pipe" : " into a pipe"));
            int Ends[2];
            int Writer = -1;
            std::optional<TCliProcess> Cli;
            if (Fifo) {
                const std::string Name = Dir / "p";
                std::filesystem::remove(Name);
                ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0);
                // Opened for reading first, or the tool finds no reader.
                Ends[0] = open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(Ends[0], 0);
                ASSERT_EQ(fcntl(Ends[0], F_SETFL, 0), 0);
                // A named pipe without any writer reads as ended; this one
                // stands in until the tool's text has arrived.
                Writer = open(Name.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(Writer, 0);
                Cli.emplace(std::vector<std::string>{"-y", "M.MGL", "p"}, Dir.Path());
            } else {
                ASSERT_EQ(pipe2(Ends, O_CLOEXEC), 0);
                Cli.emplace(std::vector<std::string>{"M.MGL", "-"}, Dir.Path(), Ends[1]);
                close(Ends[1]);
            }
            std::string Got = ReadToEnd(Ends[0], 300000);
            ASSERT_EQ(Got.size(), 300000u) << Cli->ErrSoFar();
            if (Writer >= 0)
                close(Writer);
            // Until the tool waits on the full pipe, and a while longer.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_EQ(kill(Cli->Pid(), Signal.Number), 0);
            Got += ReadToEnd(Ends[0]);
            close(Ends[0]);
            const TRun R = Cli->Wait();

            EXPECT_EQ(R.Exit, 128 + Signal.Number);
            EXPECT_EQ(R.Err,
                      Prefix + "Der Export wurde abgebrochen (Signal " + Signal.Name + ")\n");
            EXPECT_LT(Got.size(), Lines.size()) << "stopped before the end";
            // A beginning of the whole text that ends with a line end holds
            // whole lines only: no member's line holds CR or LF.
            EXPECT_TRUE(Lines.compare(0, Got.size(), Got) == 0) << "every line is its member's";
            EXPECT_EQ(Got.substr(Got.size() - 2), "\r\n") << "the last line is whole";
        }
}

// A signal while the overwrite question waits for an answer ends the tool at
// once: the target keeps its bytes.
TEST_F(CliSignalTest, StopSignalDuringTheOverwriteQuestion) {
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(Signal);
        WriteBytes(Dir / "alt.TXT", "alter Inhalt\r\n");
        TCliProcess Cli({"M.MGL", "alt.TXT"}, Dir.Path(), -1, TInput::Terminal);
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Cli.ErrSoFar().find("[j/N]") == std::string::npos &&
               std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(Cli.ErrSoFar().find("[j/N]"), std::string::npos) << "no question in 20 s";
        ASSERT_EQ(kill(Cli.Pid(), Signal), 0);
        const TRun R = Cli.Wait();
        EXPECT_EQ(R.Exit, 128 + Signal);
        const std::string Last = R.Err.substr(R.Err.rfind('\n', R.Err.size() - 2) + 1);
        EXPECT_EQ(Last.rfind(Prefix + "Der Export wurde abgebrochen (Signal ", 0), 0u) << R.Err;
        EXPECT_EQ(ReadBytes(Dir / "alt.TXT"), "alter Inhalt\r\n");
    }
}

// A reader that takes nothing more, as in (timeout 2 mitgliederexport-cli
// M.MGL -) | sleep 12: the first stop signal ends the export long before the
// reader ends. The write it interrupts has sent part of its block; the line
// begun there is given a short while, then given up, and the report says that
// the last line may be incomplete.
TEST_F(CliSignalTest, FirstSignalEndsTheExportWhenTheReaderIsStuck) {
    for (const int Signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(Signal);
        int Ends[2];
        ASSERT_EQ(pipe2(Ends, O_CLOEXEC), 0);
        TCliProcess Cli({"M.MGL", "-"}, Dir.Path(), Ends[1]);
        close(Ends[1]);
        // Until the pipe is full and the tool waits on it.
        for (int Queued = 0, Tries = 0; Queued < fcntl(Ends[0], F_GETPIPE_SZ) && Tries < 500;
             ++Tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(ioctl(Ends[0], FIONREAD, &Queued), 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(kill(Cli.Pid(), Signal), 0);
        // The reader holds the pipe, unread, far longer than the tool may take.
        const std::optional<TRun> R = Cli.WaitAtMost(std::chrono::seconds(8));
        const std::string Got = ReadToEnd(Ends[0]);
        close(Ends[0]);
        ASSERT_TRUE(R.has_value()) << "one signal did not end the export";
        EXPECT_EQ(R->Exit, 128 + Signal);
        EXPECT_TRUE(Lines.compare(0, Got.size(), Got) == 0) << "every line is its member's";
        const std::string Stopped = Prefix + "Der Export wurde abgebrochen (Signal " +
                                    (Signal == SIGINT ? "SIGINT" : "SIGTERM") + ")";
        if (Got.ends_with("\r\n"))
            EXPECT_EQ(R->Err, Stopped + "\n");
        else
            EXPECT_EQ(R->Err, Stopped + "; " + IncompleteLine + ".\n");
    }
}

// A file size limit (ulimit -f) is a write failure like a full disk, not a
// death by SIGXFSZ: its German text, status 2, and a target that holds every
// whole line that fits, and no torn one.
TEST_F(CliSignalTest, FileSizeLimitIsAFailureThatKeepsWholeLines) {
    constexpr rlim_t Limit = 100 * 1024;
    TChildSetup Setup;
    Setup.FileSizeLimit = Limit;
    struct TCase {
        std::vector<std::string> Args;
        bool OnStandardOutput;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"M.MGL", "t.txt"}, false, Prefix + "Zieldatei \"t.txt\": Die Datei ist zu groß.\n"},
        {{"M.MGL", "-"}, true, Prefix + "Standardausgabe: Die Datei ist zu groß.\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::filesystem::remove(Dir / "t.txt");
        const int Out =
            C.OnStandardOutput ? open((Dir / "t.txt").c_str(), O_WRONLY | O_CREAT, 0644) : -1;
        const TRun R = RunCli(C.Args, Dir.Path(), Out, TInput::NoTerminal, "", Setup);
        if (Out >= 0)
            close(Out);
        EXPECT_EQ(R.Exit, 2);
        EXPECT_EQ(R.Err, C.Err);
        const std::string Got = ReadBytes(Dir / "t.txt");
        EXPECT_LE(Got.size(), Limit);
        EXPECT_GT(Got.size(), Limit - 100) << "whole lines that fitted are missing";
        EXPECT_TRUE(Lines.compare(0, Got.size(), Got) == 0) << "every line is its member's";
        EXPECT_TRUE(Got.ends_with("\r\n")) << "the last line is torn";
    }
}

// A reader that goes away is a write failure with its German text, naming
// standard output, not a death by SIGPIPE.
TEST_F(CliSignalTest, ReaderThatLeavesIsAFailure) {
    int Ends[2];
    ASSERT_EQ(pipe2(Ends, O_CLOEXEC), 0);
    TCliProcess Cli({"M.MGL", "-"}, Dir.Path(), Ends[1]);
    close(Ends[1]);
    EXPECT_EQ(ReadToEnd(Ends[0], 10), Lines.substr(0, 10));
    close(Ends[0]);
    const TRun R = Cli.Wait();
    EXPECT_EQ(R.Exit, 2);
    EXPECT_EQ(R.Err, Prefix + "Standardausgabe: Die Pipe wurde vom Leser "
                              "geschlossen.\n");
}

} // namespace

namespace {

// An RFC 4180 reader of its own, so that the export is not checked against
// itself: records end with CR LF, a field is quoted or holds no quote, CR
// or LF; inside quotes a quote is doubled. Anything else is an error.
std::optional<std::vector<std::vector<std::string>>> ReadCsv(std::string_view Text,
                                                             std::string_view Separator) {
    std::vector<std::vector<std::string>> Records;
    std::vector<std::string> Record;
    std::size_t I = 0;
    while (I < Text.size()) {
        std::string Field;
        if (Text[I] == '"') {
            for (++I;; ++I) {
                if (I >= Text.size())
                    return std::nullopt;
                if (Text[I] == '"') {
                    if (I + 1 < Text.size() && Text[I + 1] == '"') {
                        Field += '"';
                        ++I;
                        continue;
                    }
                    ++I;
                    break;
                }
                Field += Text[I];
            }
        } else {
            while (I < Text.size() && Text.substr(I, Separator.size()) != Separator &&
                   Text[I] != '\r' && Text[I] != '\n') {
                if (Text[I] == '"')
                    return std::nullopt;
                Field += Text[I++];
            }
        }
        Record.push_back(Field);
        if (Text.substr(I, Separator.size()) == Separator) {
            I += Separator.size();
        } else if (Text.substr(I, 2) == "\r\n") {
            I += 2;
            Records.push_back(std::move(Record));
            Record.clear();
        } else {
            return std::nullopt;
        }
    }
    if (!Record.empty())
        return std::nullopt; // the last line lacks its CR LF
    return Records;
}

// Windows-1252 to UTF-8, written out here rather than taken from the export:
// 0x80 to 0x9F by the code page's table (the five undefined bytes as the C1
// controls of the same number), every other byte as the code point of the
// same number.
std::string DecodeCp1252(std::string_view Bytes) {
    static const char32_t High[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string Out;
    for (const char Ch : Bytes) {
        const auto B = static_cast<unsigned char>(Ch);
        const char32_t C = B >= 0x80 && B < 0xA0 ? High[B - 0x80] : B;
        if (C < 0x80) {
            Out += static_cast<char>(C);
        } else if (C < 0x800) {
            Out += static_cast<char>(0xC0 | (C >> 6));
            Out += static_cast<char>(0x80 | (C & 0x3F));
        } else {
            Out += static_cast<char>(0xE0 | (C >> 12));
            Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            Out += static_cast<char>(0x80 | (C & 0x3F));
        }
    }
    return Out;
}

const std::string Undefined = "\x81\x8D\x8F\x90\x9D";

// Texts a spreadsheet trips over: separators of several kinds, quotes, CR,
// LF, umlauts, the euro sign and the five bytes Windows-1252 leaves undefined.
const std::vector<TMember> Awkward = {
    {"Semi;kolon", "Komma,", "\"Zitat\"", "Zeile\r\nzwei", "nur\rCR", "nur\nLF", "", 1, 1},
    {"M\xFC"
     "ller",
     "J\xFCrgen",
     "Stra\xDF"
     "e 1",
     Undefined, "\x80 5", "Tab\tTab", "\"", 0, 2},
    {"", "", "", "", "", "", "", 0, 0},
    {"\"\"", " Leer ", "\r\n", "\xE4\xF6\xFC\xC4\xD6\xDC\xDF", "ein \"x\" da", "\xA7;\xA7", "a", 1,
     25},
};
const std::vector<TRate> AwkwardRates = {
    {0, "frei"}, {1000, "Voll; erm\xE4\xDFigt"}, {250, "\"Halb\";x"}};

// The fields the member's line must give, in Windows-1252 as in the member file.
std::vector<std::string> FieldsOf(const TMember& M) {
    const TRate Rate = M.Beitragssatz < AwkwardRates.size() ? AwkwardRates[M.Beitragssatz]
                       : M.Beitragssatz <= 20               ? TRate{0, ""}
                                                            : TRate{0, "Lesefehler!"};
    const std::string Amount = std::to_string(Rate.Betrag / 100) + "," +
                               (Rate.Betrag % 100 < 10 ? "0" : "") +
                               std::to_string(Rate.Betrag % 100);
    return {M.Nachname, M.Vorname, M.Free1,          M.Free2, M.Free3,
            M.Free4,    M.Free5,   Rate.Bezeichnung, Amount,  M.Bezahlt ? "X" : " "};
}

const std::vector<std::string> HeaderFields = {"Nachname",
                                               "Vorname",
                                               "Free1",
                                               "Free2",
                                               "Free3",
                                               "Free4",
                                               "Free5",
                                               "Beitragssatz (Bezeichnung)",
                                               "Beitragssatz (Betrag)",
                                               "Bezahlt"};

class CsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Members;
        for (const TMember& M : Awkward)
            Members += MgbRecord(M);
        WriteBytes(Dir / "A.MGB", Members);
        WriteBytes(Dir / "A.BTR", RateFileBytes(AwkwardRates));
    }
    TRun Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }

    TTempDir Dir;
};

// Every member's fields come back exactly, whatever the separator, in both
// encodings; the header too. With UTF-8 each byte is decoded as the code page
// says, the undefined five included.
TEST_F(CsvTest, IndependentReaderGetsEveryFieldBack) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Separator; // as written
        bool Utf8;
        bool Bom;
    };
    const TCase Cases[] = {
        {{"--csv"}, ";", false, false},
        {{"--csv", "-s", ","}, ",", false, false},
        {{"--csv", "-s", "\t"}, "\t", false, false},
        {{"--csv", "-s", " "}, " ", false, false},
        {{"--csv", "-s", "€"}, "\x80", false, false},
        {{"--csv", "-s", "X"}, "X", false, false},
        {{"--csv", "--encoding", "utf-8"}, ";", true, false},
        {{"--csv", "--encoding=UTF-8", "--bom"}, ";", true, true},
        {{"--csv", "--encoding", "utf-8", "-s", "€"}, "€", true, false},
        {{"--csv", "--encoding", "utf-8", "-s", "§"}, "§", true, false},
        {{"--csv", "--encoding", "utf-8", "-s", "漢"}, "漢", true, false},
        {{"--csv", "--encoding", "utf-8", "-s", "\xC2\x81"}, "\xC2\x81", true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::vector<std::string> Args = C.Args;
        Args.insert(Args.end(), {"-H", "-b", "-a", "-p", "-y", "A.MGB", "a.csv"});
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Err, ""); // quoted: no note
        std::string Text = ReadBytes(Dir / "a.csv");
        const std::string Bom = "\xEF\xBB\xBF";
        ASSERT_EQ(Text.rfind(Bom, 0) == 0, C.Bom);
        if (C.Bom)
            Text.erase(0, Bom.size());
        const auto Records = ReadCsv(Text, C.Separator);
        ASSERT_TRUE(Records) << Text;
        ASSERT_EQ(Records->size(), Awkward.size() + 1);
        EXPECT_EQ((*Records)[0], HeaderFields);
        for (std::size_t I = 0; I < Awkward.size(); ++I) {
            std::vector<std::string> Expected = FieldsOf(Awkward[I]);
            if (C.Utf8)
                for (std::string& Field : Expected)
                    Field = DecodeCp1252(Field);
            EXPECT_EQ((*Records)[I + 1], Expected) << "member " << I;
        }
    }
}

// Without --csv, UTF-8 changes only the characters: the lines are the plain
// ones, decoded, and the note counts the members whose lines are misread.
TEST_F(CsvTest, Utf8WithoutQuotingDecodesThePlainLines) {
    const TRun Plain = Run({"-H", "-b", "-a", "-p", "A.MGB", "-"});
    const TRun R = Run({"--encoding", "utf-8", "-H", "-b", "-a", "-p", "A.MGB", "-"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out, DecodeCp1252(Plain.Out));
    EXPECT_EQ(R.Err, NoteFor(3));
    EXPECT_EQ(Plain.Err, NoteFor(3));
    // The undefined five, as the C1 controls U+0081 and so on.
    EXPECT_NE(R.Out.find("\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"), std::string::npos);
}

// Texts of every length with one awkward byte at every place, in plain
// letters and in letters with an umlaut every few bytes: the blocks and runs
// the formatted lines are copied in must neither lose nor invent a byte.
TEST_F(CsvTest, EveryLengthAndPlace) {
    std::vector<TMember> Members;
    for (const std::size_t UmlautEvery : {0, 5})
        for (const char Odd : {'"', ';', '\xE4', '\x80', '\n'})
            for (std::size_t Length = 0; Length <= 25; ++Length)
                for (std::size_t Place = 0; Place <= Length; ++Place) {
                    std::string Text(Length, 'a');
                    for (std::size_t K = 0; K < Length; ++K)
                        Text[K] = UmlautEvery != 0 && K % UmlautEvery == 2
                                      ? '\xFC'
                                      : static_cast<char>('a' + K % 26);
                    if (Place < Length)
                        Text[Place] = Odd;
                    Members.push_back({Text.substr(0, 20), "v", Text, "", "", "", Text, 0, 0});
                }
    std::string Bytes;
    for (const TMember& M : Members)
        Bytes += MgbRecord(M);
    WriteBytes(Dir / "L.MGB", Bytes);
    for (const bool Utf8 : {false, true}) {
        std::vector<std::string> Args = {"--csv", "L.MGB", "-"};
        if (Utf8)
            Args.insert(Args.begin(), "--encoding=utf-8");
        const TRun R = Run(Args);
        ASSERT_EQ(R.Exit, 0);
        const auto Records = ReadCsv(R.Out, ";");
        ASSERT_TRUE(Records);
        ASSERT_EQ(Records->size(), Members.size());
        for (std::size_t I = 0; I < Members.size(); ++I) {
            const TMember& M = Members[I];
            std::vector<std::string> Expected = {M.Nachname, M.Vorname, M.Free1, M.Free2,
                                                 M.Free3,    M.Free4,   M.Free5};
            if (Utf8)
                for (std::string& Field : Expected)
                    Field = DecodeCp1252(Field);
            ASSERT_EQ((*Records)[I], Expected) << "member " << I;
        }
    }
}

// The note counts members, not fields, and every kind of misread line: a
// separator in a text or in the rate label, CR, LF, a comma separator with
// the amounts, a space separator with the paid column.
TEST_F(CsvTest, NoteCountsMisreadMembers) {
    struct TCase {
        std::vector<std::string> Args;
        int Count;
        // The separator the note suggests: none where no field holds the
        // separator, so that only the line breaks split lines.
        std::string Free = "\"|\" vor";
    };
    const TCase Cases[] = {
        {{"A.MGB"}, 2},                  // ; in member 0, CR/LF in 0 and 3
        {{"-b", "A.MGB"}, 3},            // the label "\"Halb\";x" of member 1
        {{"-s", ",", "A.MGB"}, 2},       // "Komma,", CR and LF
        {{"-s", ",", "-a", "A.MGB"}, 4}, // every amount holds a comma
        {{"-s", " ", "-p", "A.MGB"}, 4}, // " Leer ", and the unpaid mark
        {{"-s", "\t", "A.MGB"}, 3},      // "Tab\tTab"
        {{"-s", "X", "-p", "A.MGB"}, 2}, // the paid mark
        {{"-s", "€", "A.MGB"}, 3},       // "\x80 5"
        {{"--encoding", "utf-8", "-s", "漢", "A.MGB"}, 2, ""},
        {{"--csv", "A.MGB"}, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::vector<std::string> Args = C.Args;
        Args.insert(Args.end(), {"-y", "out.txt"});
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Err, NoteFor(C.Count, C.Free));
    }
}

// --rates names the rate file instead of the one beside the member file; its
// failures are those of the usual one, but a named file that is missing stops
// the export: nobody asks for a file by name to get "Lesefehler!" instead.
TEST_F(CsvTest, RatesFromANamedFile) {
    std::filesystem::create_directory(Dir / "anders");
    WriteBytes(Dir / "anders/Satz.btr", RateFileBytes({{100, "A"}, {200, "B"}, {300, "C"}}));
    WriteBytes(Dir / "kurz.BTR", RateFileBytes({}).substr(0, 923));
    WriteBytes(Dir / "S.MGL", MglRecord(Awkward[2]));
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
        std::string Labels; // the rate columns of members 1 and 2, if exported
    };
    const TCase Cases[] = {
        {{"--rates", "anders/Satz.btr", "A.MGB"}, 0, "", "B;2,00|A;1,00"},
        {{"--rates=anders/Satz.btr", "A.MGB"}, 0, "", "B;2,00|A;1,00"},
        {{"--rates", "kurz.BTR", "A.MGB"},
         0,
         Prefix + "Fehler: Die Beitragssätze ließen sich nicht einlesen!\n",
         "Lesefehler!;0,00|Lesefehler!;0,00"},
        {{"--rates", "fehlt.BTR", "A.MGB"},
         1,
         Prefix + "Fehler!: Die angegebene Beitragssatzdatei existiert nicht!\n",
         ""},
        {{"--rates", "anders", "A.MGB"},
         1,
         Prefix + "Fehler!: Die angegebene Beitragssatzdatei existiert nicht!\n",
         ""},
        // An .MGL file has no rates; the option is left unused, as -b and -a are.
        {{"--rates", "fehlt.BTR", "S.MGL"}, 0, "", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::vector<std::string> Args = C.Args;
        Args.insert(Args.begin(), {"--csv", "-b", "-a"});
        Args.push_back("-");
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_EQ(R.Err, C.Err);
        if (C.Labels.empty())
            continue;
        const auto Records = ReadCsv(R.Out, ";");
        ASSERT_TRUE(Records);
        ASSERT_EQ(Records->size(), Awkward.size());
        const auto Rate = [&](std::size_t I) { return (*Records)[I][7] + ";" + (*Records)[I][8]; };
        EXPECT_EQ(Rate(0) + "|" + Rate(2), C.Labels);
    }
}

// Combinations that cannot work are usage errors (64); every line on standard
// error carries the prefix.
TEST_F(CsvTest, BadCombinationsAreUsageErrors) {
    const std::vector<std::string> Cases[] = {
        {"--bom", "A.MGB"},
        {"--bom", "--encoding", "windows-1252", "A.MGB"},
        {"--csv", "-s", "\"", "A.MGB"},
        {"--csv", "-s", "\n", "A.MGB"},
        {"--csv", "-s", "\r", "A.MGB"},
        {"--encoding", "latin1", "A.MGB"},
        {"--encoding"},
        {"--rates", "", "A.MGB"},
    };
    for (const auto& Args : Cases) {
        SCOPED_TRACE(testing::PrintToString(Args));
        const auto Before = Dir.Names();
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 64);
        ASSERT_FALSE(R.Err.empty());
        EXPECT_EQ(R.Err.back(), '\n');
        for (std::size_t Start = 0; Start < R.Err.size(); Start = R.Err.find('\n', Start) + 1)
            EXPECT_EQ(R.Err.compare(Start, Prefix.size(), Prefix), 0) << R.Err;
        EXPECT_EQ(Dir.Names(), Before);
    }
    // Without --csv a quote parts columns as before.
    const TRun R = Run({"-s", "\"", "A.MGB", "-"});
    EXPECT_EQ(R.Exit, 0);
}

// With UTF-8 any one character may part the columns; bytes that are no UTF-8
// are refused as a separator the encoding cannot hold.
TEST_F(CsvTest, Utf8SeparatorChecks) {
    const TRun R = Run({"--encoding", "utf-8", "-s", "\xE4", "A.MGB", "neu.csv"});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Err, Prefix + "Fehler: Das Trennzeichen \"\uFFFD\" gibt es im Unicode-Zeichensatz "
                              "(UTF-8) nicht. Bitte geben Sie ein anderes Trennzeichen an!\n");
    EXPECT_FALSE(std::filesystem::exists(Dir / "neu.csv"));
    // Two characters are wrong usage, in UTF-8 as in Windows-1252.
    const TRun Two = Run({"--encoding", "utf-8", "-s", "ab", "A.MGB", "neu.csv"});
    EXPECT_EQ(Two.Exit, 64);
    EXPECT_EQ(Two.Err.substr(0, Two.Err.find('\n') + 1),
              Prefix + "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \"ab\".\n");
    EXPECT_FALSE(std::filesystem::exists(Dir / "neu.csv"));
}

// ---------------------------------------------------------------------------
// The Beitragsübersicht and the unpaid members.

class CliSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<TRate> SummaryRates = {
            {0, "Beitragsfrei"}, {5000, "Voll"}, {2500, "Erm\xE4\xDFigt"}, {1250, "Jugend"}};
        std::vector<TMember> Members;
        const auto Add = [&](const char* Name, std::uint8_t Paid, std::uint8_t Rate) {
            Members.push_back({Name, "V", "a;b", "", "", "", "", Paid, Rate});
        };
        Add("Eins", 1, 1);
        Add("Zwei", 0, 1);
        Add("Drei", 255, 1);
        Add("Vier", 0, 2);
        Add("F\xFCnf", 1, 3);
        Add("Sechs", 0, 42);
        Add("Sieben", 1, 0);
        WriteBytes(Dir / "S.MGB", MemberFileBytes(Members, mfMGB));
        WriteBytes(Dir / "S.MGL", MemberFileBytes(Members, mfMGL));
        WriteBytes(Dir / "S.BTR", RateFileBytes(SummaryRates));
    }
    TRun Run(const std::vector<std::string>& Args) { return RunCli(Args, Dir.Path()); }

    TTempDir Dir;
};

TEST_F(CliSummaryTest, TableAlignedAndAsCsv) {
    const struct {
        std::vector<std::string> Args;
        std::string Out;
    } Cases[] = {
        {{"--summary", "S.MGB"},
         "Nr.  Beitragssatz  Betrag  Mitglieder  Bezahlt    Soll     Ist  Offen\n"
         "  0  Beitragsfrei    0,00           1        1    0,00    0,00   0,00\n"
         "  1  Voll           50,00           3        2  150,00  100,00  50,00\n"
         "  2  Ermäßigt       25,00           1        0   25,00    0,00  25,00\n"
         "  3  Jugend         12,50           1        1   12,50   12,50   0,00\n"
         "     Lesefehler!     0,00           1        0    0,00    0,00   0,00\n"
         "     Summe                          7        4  187,50  112,50  75,00\n"},
        {{"--summary", "--csv", "S.MGB"},
         "Nr.;Beitragssatz;Betrag;Mitglieder;Bezahlt;Soll;Ist;Offen\r\n"
         "0;Beitragsfrei;0,00;1;1;0,00;0,00;0,00\r\n"
         "1;Voll;50,00;3;2;150,00;100,00;50,00\r\n"
         "2;Erm\xE4\xDFigt;25,00;1;0;25,00;0,00;25,00\r\n"
         "3;Jugend;12,50;1;1;12,50;12,50;0,00\r\n"
         ";Lesefehler!;0,00;1;0;0,00;0,00;0,00\r\n"
         ";Summe;;7;4;187,50;112,50;75,00\r\n"},
        {{"--summary", "--csv", "--encoding", "utf-8", "-s", ",", "S.MGB"},
         "Nr.,Beitragssatz,Betrag,Mitglieder,Bezahlt,Soll,Ist,Offen\r\n"
         "0,Beitragsfrei,\"0,00\",1,1,\"0,00\",\"0,00\",\"0,00\"\r\n"
         "1,Voll,\"50,00\",3,2,\"150,00\",\"100,00\",\"50,00\"\r\n"
         "2,Ermäßigt,\"25,00\",1,0,\"25,00\",\"0,00\",\"25,00\"\r\n"
         "3,Jugend,\"12,50\",1,1,\"12,50\",\"12,50\",\"0,00\"\r\n"
         ",Lesefehler!,\"0,00\",1,0,\"0,00\",\"0,00\",\"0,00\"\r\n"
         ",Summe,,7,4,\"187,50\",\"112,50\",\"75,00\"\r\n"},
        {{"--summary", "S.MGL"},
         "Mitglieder  Bezahlt  Nicht bezahlt\n"
         "         7        4              3\n"},
        {{"--summary", "--csv", "S.MGL"}, "Mitglieder;Bezahlt;Nicht bezahlt\r\n7;4;3\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const auto Before = Dir.Names();
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Err, "");
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(Dir.Names(), Before);
    }
}

// The summary's checks and failures are the export's, with its statuses.
TEST_F(CliSummaryTest, ChecksFailuresAndUsage) {
    WriteBytes(Dir / "C.MGB", MgbRecord({}) + MgbRecord({}).substr(0, 100));
    std::filesystem::remove(Dir / "N.BTR");
    WriteBytes(Dir / "N.MGB", MgbRecord({"N", "V", "", "", "", "", "", 1, 1}));
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Out, Err;
    } Cases[] = {
        {{"--summary", "X.MGB"},
         1,
         "",
         Prefix + "Fehler!: Die angegebene Quelldatei existiert nicht!\n"},
        {{"--summary", "S.BTR"},
         1,
         "",
         Prefix + "Fehler: Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also keine "
                  "gültige Mitgliederdatei!\n"},
        {{"--summary", "C.MGB"},
         2,
         "",
         Prefix + "Mitgliederdatei \"C.MGB\": Lesen über das Dateiende hinaus.\n"},
        // No rate file: every member without an entry.
        {{"--summary", "N.MGB"},
         0,
         "Nr.  Beitragssatz  Betrag  Mitglieder  Bezahlt  Soll   Ist  Offen\n"
         "     Lesefehler!     0,00           1        1  0,00  0,00   0,00\n"
         "     Summe                          1        1  0,00  0,00   0,00\n",
         ""},
        {{"--summary", "S.MGB", "S.TXT"},
         64,
         "",
         Prefix + "--summary schreibt die Beitragsübersicht auf die Standardausgabe; ein ZIEL "
                  "gibt es dazu nicht.\n"},
        {{"--summary", "--unpaid", "S.MGB"},
         64,
         "",
         Prefix + "--summary gibt es nicht mit --unpaid oder --xlsx.\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, C.Exit);
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(R.Err.substr(0, C.Err.size()), C.Err);
    }
    // The same failure as the export of the cut file.
    const TRun Export = Run({"C.MGB", "-"});
    const TRun Summary = Run({"--summary", "C.MGB"});
    EXPECT_EQ(Export.Exit, Summary.Exit);
    // The export adds only what its target kept.
    ASSERT_TRUE(Summary.Err.ends_with(".\n")) << Summary.Err;
    EXPECT_EQ(Export.Err, Summary.Err.substr(0, Summary.Err.size() - 2) +
                              "; im Ziel stehen nur die Mitglieder vor dem Fehler.\n");
}

// --unpaid writes the lines of the whole export whose paid column is empty,
// and the note on split lines counts only those.
TEST_F(CliSummaryTest, UnpaidIsTheWholeExportFiltered) {
    const std::vector<std::vector<std::string>> Choices = {
        {"-H", "-p"}, {"-H", "-p", "-b", "-a"}, {"-p", "--csv"}, {"-p", "--encoding", "utf-8"}};
    for (const char* Source : {"S.MGB", "S.MGL"})
        for (const auto& Choice : Choices) {
            std::vector<std::string> Args = Choice;
            Args.push_back(Source);
            Args.push_back("-");
            SCOPED_TRACE(testing::PrintToString(Args));
            const TRun Whole = Run(Args);
            Args.insert(Args.begin(), "--unpaid");
            const TRun Unpaid = Run(Args);
            ASSERT_EQ(Whole.Exit, 0);
            EXPECT_EQ(Unpaid.Exit, 0);
            const bool Header = Choice[0] == "-H";
            std::string Expected;
            int Written = 0;
            const auto Lines = LinesOf(Whole.Out);
            for (std::size_t I = 0; I < Lines.size(); ++I)
                if ((Header && I == 0) || Lines[I].ends_with("; \r\n") ||
                    Lines[I].ends_with(", \r\n")) {
                    Expected += Lines[I];
                    Written += !(Header && I == 0);
                }
            EXPECT_EQ(Written, 3);
            EXPECT_EQ(Unpaid.Out, Expected);
            const bool Csv = std::find(Choice.begin(), Choice.end(), "--csv") != Choice.end();
            EXPECT_EQ(Whole.Err, Csv ? "" : NoteFor(7));
            EXPECT_EQ(Unpaid.Err, Csv ? "" : NoteFor(3));
        }
}

} // namespace

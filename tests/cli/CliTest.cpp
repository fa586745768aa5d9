// The command-line tool end to end: run as a separate process on member files
// built from bytes, with its exit status, standard output and standard error
// read back.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <sys/wait.h>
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

// Runs the tool in folder Cwd with standard input as Input says. Standard output goes to StdoutFd
// when given, else it is captured like standard error.
TRun RunCli(const std::vector<std::string>& Args, const std::string& Cwd, int StdoutFd = -1,
            TInput Input = TInput::NoTerminal, const std::string& Typed = "") {
    const TTempDir Capture;
    const std::string OutName = Capture / "out";
    const std::string ErrName = Capture / "err";
    const std::string InName = Capture / "in";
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
        const int Out =
            StdoutFd >= 0 ? StdoutFd : open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int Err = open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Out < 0 || Err < 0)
            _exit(121);
        dup2(Out, STDOUT_FILENO);
        dup2(Err, STDERR_FILENO);
        execv(Pointers[0], Pointers.data());
        _exit(122);
    };

    pid_t Pid;
    int Master = -1;
    if (Input == TInput::Terminal) {
        Pid = forkpty(&Master, nullptr, nullptr, nullptr);
    } else {
        Pid = fork();
    }
    if (Pid < 0)
        throw std::runtime_error("fork failed");
    if (Pid == 0)
        Child();
    if (Master >= 0) {
        if (!Typed.empty() && write(Master, Typed.data(), Typed.size()) < 0)
            ADD_FAILURE() << "cannot type into the terminal";
    }
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    if (Master >= 0)
        close(Master);
    TRun Run;
    Run.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    if (StdoutFd < 0)
        Run.Out = ReadBytes(OutName);
    Run.Err = ReadBytes(ErrName);
    return Run;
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

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(Dir / "M.MGL", MglRecord(Meier) + MglRecord(Schulz));
        WriteBytes(Dir / "M.MGB", MgbRecord(Meier) + MgbRecord(Schulz));
        WriteBytes(Dir / "M.BTR", RateTableBytes(Rates));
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
        {{"-s", "§", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith('\xA7')},
        {{"-s", "€", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith('\x80')},
        {{"--separator=,", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith(',')},
        {{"-s", "\t", "M.MGL", "neu.TXT"}, "neu.TXT", MglLinesWith('\t')},
        {{"-s;", "M.MGL", "neu.TXT"}, "neu.TXT", MglLines},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::filesystem::remove(Dir / C.Target);
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, "");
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
    EXPECT_EQ(R.Err, "");
    // No overwrite question for a file that happens to be named "-".
    EXPECT_EQ(ReadBytes(Dir / "-"), "bleibt");
    EXPECT_FALSE(std::filesystem::exists(Dir / "M.MGL.TXT"));
}

// Without a terminal nobody can answer the overwrite question: it is answered
// No, even when standard input happens to hold a "j", and the target stays as
// it was. -y answers Yes.
TEST_F(CliTest, OverwriteQuestionWithoutTerminal) {
    const std::string Question = "Warunung!: Eine Datei mit dem Namen der Zieldatei existiert "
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
        EXPECT_EQ(R.Err, "") << Yes;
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
        EXPECT_NE(R.Err.find("Warunung!: Eine Datei mit dem Namen der Zieldatei existiert"),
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
        {{"-s", "ab", "M.MGL", "neu.TXT"},
         "Fehler: Bitte geben Sie nur ein einziges Zeichen als Trennzeichen für die Felder an!\n"},
        {{"-s", "\xE4", "M.MGL", "neu.TXT"}, // not UTF-8
         "Fehler: Das Trennzeichen \"\uFFFD\" gibt es im Windows-Zeichensatz (Windows-1252) "
         "nicht. Bitte geben Sie ein anderes Trennzeichen an!\n"},
        {{"-s", "ab", "x.txt", "neu.TXT"},
         "Fehler: Die Quelldatei endet weder auf .MGL noch auf .MGB, ist "
         "also keine gültige Mitgliederdatei!\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const auto Before = Dir.Names();
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 1);
        EXPECT_EQ(R.Err, C.Err);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(Dir.Names(), Before);
    }
}

// Input/output failures end with status 2 and the error report's line.
TEST_F(CliTest, InOutFailuresEndWithStatusTwo) {
    WriteBytes(Dir / "kaputt.MGL", MglRecord(Meier) + MglRecord(Schulz) + "x");
    std::filesystem::create_directory(Dir / "ordner.TXT");
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase Cases[] = {
        {{"kaputt.MGL", "neu.TXT"}, "Mitgliederexport-cli: Lesen über das Dateiende hinaus.\n"},
        {{"-y", "M.MGL", "./M.MGL"},
         "Mitgliederexport-cli: Freigabeverletzung: Die Ziel-Datei ist die geöffnete "
         "Quelldatei.\n"},
        {{"M.MGL", ""}, "Mitgliederexport-cli: Ungültiger Dateiname.\n"},
        {{"M.MGL", "ordner.TXT"},
         "Mitgliederexport-cli: Der Name bezeichnet einen Ordner, keine Datei.\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        const TRun R = Run(C.Args);
        EXPECT_EQ(R.Exit, 2);
        EXPECT_EQ(R.Err, C.Err);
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
    EXPECT_EQ(R.Err, "Mitgliederexport-cli: Freigabeverletzung: Die Ziel-Datei ist die "
                     "geöffnete Quelldatei.\n");
    EXPECT_EQ(ReadBytes(Dir / "M.MGL"), MglRecord(Meier) + MglRecord(Schulz));
}

// An unreadable rate file is reported and the export goes on with the
// fallback rates; a missing one is silent.
TEST_F(CliTest, RateFileMessageAndFallback) {
    std::filesystem::remove(Dir / "M.BTR");
    TRun R = Run({"-b", "-a", "M.MGB", "-"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err, "");
    const std::string Fallback = "M\xFCller;J\xFCrgen;Stra\xDF"
                                 "e 1;a;b;;\x80;Ende;Lesefehler!;0,00\r\n"
                                 "Schulz;Bernd;;;;;;Lesefehler!;0,00\r\n";
    EXPECT_EQ(R.Out, Fallback);

    WriteBytes(Dir / "M.BTR", RateTableBytes(Rates).substr(0, 923));
    R = Run({"-b", "-a", "M.MGB", "-"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err, "Fehler: Die Beitragssätze ließen sich nicht einlesen!\n");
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

TEST_F(CliTest, HelpAndVersion) {
    TRun R = Run({"--help"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err, "");
    for (const char* Part :
         {"Aufruf: mitgliederexport-cli [-s ZEICHEN] [-H] [-b] [-a] [-p] [-y] QUELLE [ZIEL]",
          "Trennzeichen", "Standardausgabe", "überschreiben", "Rückgabewerte"})
        EXPECT_NE(R.Out.find(Part), std::string::npos) << Part;
    R = Run({"--version"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out.rfind("mitgliederexport-cli ", 0), 0u) << R.Out;
    EXPECT_EQ(R.Err, "");
}

} // namespace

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

// Every line on standard error starts with it.
const std::string Prefix = "mitgliederexport-cli: ";

// The note after a plain export in which Count members' lines are misread.
std::string NoteFor(int Count) {
    if (Count == 0)
        return "";
    return Prefix + "Hinweis: " +
           (Count == 1 ? std::string("Bei 1 Mitglied enthält ein Feld")
                       : "Bei " + std::to_string(Count) + " Mitgliedern enthalten Felder") +
           " das Trennzeichen, einen Wagenrücklauf (CR) oder einen Zeilenvorschub (LF); " +
           (Count == 1 ? "seine Zeile wird" : "ihre Zeilen werden") +
           " beim Einlesen in andere Spalten oder Zeilen zerlegt. --csv setzt solche Felder in "
           "Anführungszeichen.\n";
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
        EXPECT_EQ(R.Err, Prefix + C.Err);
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
    EXPECT_EQ(R.Err, Prefix + "Mitgliederexport-cli: Freigabeverletzung: Die Ziel-Datei ist die "
                              "geöffnete Quelldatei.\n");
    EXPECT_EQ(ReadBytes(Dir / "M.MGL"), MglRecord(Meier) + MglRecord(Schulz));
}

// An unreadable rate file is reported and the export goes on with the
// fallback rates; a missing one is silent.
TEST_F(CliTest, RateFileMessageAndFallback) {
    std::filesystem::remove(Dir / "M.BTR");
    TRun R = Run({"-b", "-a", "M.MGB", "-"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err, NoteFor(1));
    const std::string Fallback = "M\xFCller;J\xFCrgen;Stra\xDF"
                                 "e 1;a;b;;\x80;Ende;Lesefehler!;0,00\r\n"
                                 "Schulz;Bernd;;;;;;Lesefehler!;0,00\r\n";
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

TEST_F(CliTest, HelpAndVersion) {
    TRun R = Run({"--help"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Err, "");
    for (const char* Part :
         {"Aufruf: mitgliederexport-cli [-s ZEICHEN] [-H] [-b] [-a] [-p] [-y] [--csv]\n"
          "        [--encoding KODIERUNG] [--bom] [--rates DATEI] QUELLE [ZIEL]",
          "Trennzeichen", "--csv", "--encoding KODIERUNG", "--bom", "--rates DATEI",
          "Standardausgabe", "überschreiben", "Rückgabewerte"})
        EXPECT_NE(R.Out.find(Part), std::string::npos) << Part;
    R = Run({"--version"});
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out.rfind("mitgliederexport-cli ", 0), 0u) << R.Out;
    EXPECT_EQ(R.Err, "");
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
        {{"--encoding", "utf-8", "-s", "漢", "A.MGB"}, 2},
        {{"--csv", "A.MGB"}, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Args));
        std::vector<std::string> Args = C.Args;
        Args.insert(Args.end(), {"-y", "out.txt"});
        const TRun R = Run(Args);
        EXPECT_EQ(R.Exit, 0);
        EXPECT_EQ(R.Err, NoteFor(C.Count));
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
    const TRun Two = Run({"--encoding", "utf-8", "-s", "ab", "A.MGB", "neu.csv"});
    EXPECT_EQ(Two.Exit, 1);
    EXPECT_EQ(Two.Err, Prefix + "Fehler: Bitte geben Sie nur ein einziges Zeichen als "
                                "Trennzeichen für die Felder an!\n");
}

} // namespace

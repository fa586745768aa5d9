// The main window's behaviour without a toolkit: the controls at start, the
// browse button's proposal, what OK exports and what stays after it, and the
// error report of a failure.
#include "MainformModel.h"
#include "FakeOpenDialog.h"
#include "Fixtures.h"
#include "InOutError.h"
#include "MessageBoxLog.h"
#include "SplitRowsWarning.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>

namespace {

namespace fs = std::filesystem;

const TMessage SameNames{"Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!",
                         "Warnung!", TMessageBoxStyle::mbOK};

using mgxtest::TTempDir;

using mgxtest::ReadBytes;
using mgxtest::WriteBytes;

class MainformModel : public ::testing::Test {
protected:
    MainformModel() {
        auto Fake = std::make_unique<TFakeOpenDialog>();
        Dialog = Fake.get();
        Form = std::make_unique<TMainformModel>(Log.Box(), std::move(Fake),
                                                "/usr/bin/mitgliederexport");
    }

    struct TFields {
        std::string Edit1, Edit2, Edit3;
        bool Radio1, Check1, Check2, Check3;
        friend bool operator==(const TFields&, const TFields&) = default;
    };
    TFields Fields() const {
        EXPECT_NE(Form->RadioButton1(), Form->RadioButton2()); // exactly one selected
        return {Form->Edit1,     Form->Edit2,     Form->Edit3,    Form->RadioButton1(),
                Form->CheckBox1, Form->CheckBox2, Form->CheckBox3};
    }
    void Enter(const TFields& F) {
        Form->Edit1 = F.Edit1;
        Form->Edit2 = F.Edit2;
        Form->Edit3 = F.Edit3;
        Form->Select(F.Radio1 ? TControlId::ciRadioButton1 : TControlId::ciRadioButton2);
        Form->CheckBox1 = F.Check1;
        Form->CheckBox2 = F.Check2;
        Form->CheckBox3 = F.Check3;
    }

    TMessageLog Log;
    TFakeOpenDialog* Dialog = nullptr; // owned by Form
    std::unique_ptr<TMainformModel> Form;
    TTempDir Folder;
};

TEST_F(MainformModel, StartStateAndOkAtOnce) {
    EXPECT_EQ(Fields(), (TFields{"", "", ";", false, false, false, false}));
    EXPECT_TRUE(Form->RadioButton2());
    // Both names are empty, hence equal.
    EXPECT_EQ(Form->Click(TControlId::ciBitBtn1), TWindowAfter::waStaysOpen);
    EXPECT_EQ(Log.Calls, std::vector<TMessage>{SameNames});
    EXPECT_EQ(Fields(), (TFields{"", "", ";", false, false, false, false}));
}

TEST_F(MainformModel, RadioButtonsAreOneGroup) {
    Form->Select(TControlId::ciRadioButton1);
    EXPECT_TRUE(Form->RadioButton1());
    EXPECT_FALSE(Form->RadioButton2());
    Form->Select(TControlId::ciCheckBox1); // not a radio button: nothing changes
    EXPECT_TRUE(Form->RadioButton1());
    Form->Select(TControlId::ciRadioButton2);
    EXPECT_FALSE(Form->RadioButton1());
    EXPECT_TRUE(Form->RadioButton2());
}

TEST_F(MainformModel, BrowseProposesTheTargetAndCancelChangesNothing) {
    Dialog->Answers = {"/daten/MITGLIED.MGB", "/daten/alt.mgl", std::nullopt};
    EXPECT_EQ(Form->Click(TControlId::ciButton1), TWindowAfter::waStaysOpen);
    EXPECT_EQ(Form->Edit1, "/daten/MITGLIED.MGB");
    EXPECT_EQ(Form->Edit2, "/daten/MITGLIED.MGB.TXT");
    // A second choice replaces both, also a target edited by hand.
    Form->Edit2 = "/tmp/von-hand.csv";
    Form->Click(TControlId::ciButton1);
    EXPECT_EQ(Form->Edit1, "/daten/alt.mgl");
    EXPECT_EQ(Form->Edit2, "/daten/alt.mgl.TXT");
    // Cancel changes nothing.
    Form->Edit2 = "/tmp/von-hand.csv";
    Form->Click(TControlId::ciButton1);
    EXPECT_EQ(Form->Edit1, "/daten/alt.mgl");
    EXPECT_EQ(Form->Edit2, "/tmp/von-hand.csv");
    // Each time the dialog was offered the previous choice.
    EXPECT_EQ(Dialog->Offered,
              (std::vector<std::string>{"", "/daten/MITGLIED.MGB", "/daten/alt.mgl"}));
    EXPECT_TRUE(Log.Calls.empty());
}

#if !defined(_WIN32)
// Behind a link, ".." leads to the folder above the link's target: the name
// filled in reaches the file the system reaches, not another club's file of
// the same name in the folder the name shows.
TEST_F(MainformModel, OpenFileBehindALinkReachesTheSameFile) {
    TTempDir Dir;
    fs::create_directories(Dir / "echt/unter");
    WriteBytes(Dir / "echt/M.MGL", "echt");
    WriteBytes(Dir / "M.MGL", "anderer Verein");
    fs::create_directory_symlink(Dir / "echt/unter", Dir / "link");
    Form->OpenFile(Dir / "link/../M.MGL");
    EXPECT_EQ(ReadBytes(Form->Edit1), "echt");
    EXPECT_EQ(Form->Edit2, Form->Edit1 + ".TXT");
}
#endif

// A file named on the command line or dropped on the window fills both names
// as the browse button does, with the full name, and the dialog offers it.
TEST_F(MainformModel, OpenFileActsAsBrowse) {
    // UTF-8, also where the platform's narrow strings are not.
    const auto Utf8 = [](const fs::path& Path) {
        const std::u8string Text = Path.u8string();
        return std::string(Text.begin(), Text.end());
    };
    const fs::path Here = fs::current_path();
    const struct {
        std::string Given, Edit1;
    } Cases[] = {
#if defined(_WIN32)
        {"C:\\daten\\MITGLIED.MGB", "C:\\daten\\MITGLIED.MGB"},
        {"C:\\daten\\.\\alt\\..\\M.MGL", "C:\\daten\\M.MGL"},
#else
        {"/daten/MITGLIED.MGB", "/daten/MITGLIED.MGB"},
        {"/daten/./alt/../M.MGL", "/daten/alt/../M.MGL"},
#endif
        {"M.MGL", Utf8(Here / "M.MGL")},
        {"sub/Verein ä.mgl", Utf8(Here / "sub" / fs::path(u8"Verein ä.mgl"))},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Given);
        Form->Edit2 = "/tmp/von-hand.csv";
        Form->OpenFile(C.Given);
        EXPECT_EQ(Form->Edit1, C.Edit1);
        EXPECT_EQ(Form->Edit2, C.Edit1 + ".TXT");
        EXPECT_EQ(Form->OpenDialog1->FileName(), C.Edit1);
    }
    // No name: nothing changes.
    Form->OpenFile("");
    EXPECT_EQ(Form->Edit1, Cases[3].Edit1);
    EXPECT_EQ(Form->Edit2, Cases[3].Edit1 + ".TXT");
    Dialog->Answers = {std::nullopt};
    Form->Click(TControlId::ciButton1);
    EXPECT_EQ(Dialog->Offered.back(), Cases[3].Edit1);
    EXPECT_TRUE(Log.Calls.empty());
}

// Every control reaches its own option, in every combination; the separator
// as typed.
TEST_F(MainformModel, OptionsBindEveryControl) {
    for (unsigned Bits = 0; Bits < 16; ++Bits) {
        const TFields F{"quelle.MGB",    "ziel.txt",      Bits & 1 ? "€" : "|", (Bits & 1) != 0,
                        (Bits & 2) != 0, (Bits & 4) != 0, (Bits & 8) != 0};
        SCOPED_TRACE(Bits);
        Enter(F);
        const TExportOptions O = Form->ExportOptions();
        EXPECT_EQ(O.SourceFileName, "quelle.MGB");
        EXPECT_EQ(O.TargetFileName, "ziel.txt");
        EXPECT_EQ(O.Separator, F.Edit3);
        EXPECT_EQ(O.WithFieldNames, F.Radio1);
        EXPECT_EQ(O.WithPaid, F.Check1);
        EXPECT_EQ(O.WithRateName, F.Check2);
        EXPECT_EQ(O.WithRateAmount, F.Check3);
        EXPECT_FALSE(O.ToStandardOutput);
    }
}

// OK exports with those options: the window's file has the bytes of an export
// run with the options the controls say, and a completed export closes.
TEST_F(MainformModel, OkExportsAndCloses) {
    struct TCase {
        const char* Source;
        TFields Entered; // Edit1 and Edit2 are set below
        std::string Header;
    };
    const TCase Cases[] = {
        {"M.MGB", {"", "", ";", false, false, false, false}, ""},
        {"M.MGB",
         {"", "", "\t", true, true, true, true},
         "Nachname\tVorname\tFree1\tFree2\tFree3\tFree4\tFree5\tBeitragssatz "
         "(Bezeichnung)\tBeitragssatz (Betrag)\tBezahlt\r\n"},
        {"M.MGB",
         {"", "", "€", true, true, false, false},
         "Nachname\x80Vorname\x80"
         "Free1\x80"
         "Free2\x80"
         "Free3\x80"
         "Free4\x80"
         "Free5\x80"
         "Bezahlt\r\n"},
        {"M.MGB",
         {"", "", ";", true, false, true, false},
         "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Beitragssatz (Bezeichnung)\r\n"},
        {"M.MGB",
         {"", "", ";", true, false, false, true},
         "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Beitragssatz (Betrag)\r\n"},
        {"M.MGL",
         {"", "", "§", true, true, true, true},
         "Nachname\xA7Vorname\xA7"
         "Free1\xA7"
         "Free2\xA7"
         "Free3\xA7"
         "Free4\xA7"
         "Free5\xA7"
         "Bezahlt\r\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Source + std::string(" ") + C.Entered.Edit3);
        TTempDir Here;
        WriteBytes(Here / "M.MGB", ""); // no members: the header line shows the columns
        WriteBytes(Here / "M.MGL", "");
        TFields F = C.Entered;
        F.Edit1 = Here / C.Source;
        F.Edit2 = Here / "ziel.txt";
        Enter(F);
        Log.Calls.clear();
        EXPECT_EQ(Form->Click(TControlId::ciBitBtn1), TWindowAfter::waCloses);
        EXPECT_TRUE(Log.Calls.empty());
        EXPECT_EQ(ReadBytes(Here / "ziel.txt"), C.Header);
    }
}

// A target typed without a folder lands beside the member file, not in the
// working folder, which a window started from a menu did not choose.
TEST_F(MainformModel, OkWritesABareTargetBesideTheMemberFile) {
    TTempDir Elsewhere;
    fs::create_directory(Folder / "Verein");
    WriteBytes(Folder / "Verein/M.MGL", "");
    Enter({Folder / "Verein/M.MGL", "Mitglieder.txt", ";", true, false, false, false});
    {
        const mgxtest::TWorkingDir There(Elsewhere.Path());
        EXPECT_EQ(Form->Click(TControlId::ciBitBtn1), TWindowAfter::waCloses);
    }
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_EQ(ReadBytes(Folder / "Verein/Mitglieder.txt"),
              "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5\r\n");
    EXPECT_TRUE(Elsewhere.Names().empty());
    EXPECT_EQ(Form->Edit2, "Mitglieder.txt"); // the field keeps what was typed
}

TEST_F(MainformModel, CancelCloses) {
    Enter({Folder / "M.MGL", Folder / "ziel.txt", ";", true, true, true, true});
    WriteBytes(Folder / "M.MGL", "");
    EXPECT_EQ(Form->Click(TControlId::ciBitBtn2), TWindowAfter::waCloses);
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_FALSE(fs::exists(Folder / "ziel.txt"));
}

// After a stop at a check, a refused separator or a failure the window stays
// open with every field as the user left it, and nothing was written.
TEST_F(MainformModel, StopsAndFailuresKeepEveryField) {
    const std::string Foreign = "\" gibt es im Windows-Zeichensatz (Windows-1252) nicht. Bitte "
                                "geben Sie ein anderes Trennzeichen an!";
    struct TCase {
        const char* Label;
        const char* Source;
        const char* Target;
        bool TargetExists; // holding "alt\r\n"
        const char* Separator;
        TMessage Message;
    };
    const TCase Cases[] = {
        {"missing source",
         "FEHLT.MGL",
         "ziel.txt",
         false,
         "|",
         {"Die angegebene Quelldatei existiert nicht!", "Fehler!", TMessageBoxStyle::mbWarning}},
        {"overwrite answered No",
         "M.MGB",
         "ziel.txt",
         true,
         "|",
         {"Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese Datei "
          "überschrieben werden?",
          "Warunung!", TMessageBoxStyle::mbWarningYesNo}},
        {"not a member file",
         "M.BTR",
         "ziel.txt",
         false,
         "|",
         {"Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also keine gültige "
          "Mitgliederdatei!",
          "Fehler", TMessageBoxStyle::mbError}},
        {"empty separator",
         "M.MGL",
         "ziel.txt",
         false,
         "",
         {"Bitte geben Sie ein Trennzeichen für die Felder an!", "Fehler",
          TMessageBoxStyle::mbError}},
        {"separator outside Windows-1252",
         "M.MGL",
         "ziel.txt",
         false,
         "→",
         {"Das Trennzeichen \"→" + Foreign, "Fehler", TMessageBoxStyle::mbError}},
        {"separator outside the Basic Multilingual Plane",
         "M.MGL",
         "ziel.txt",
         false,
         "😀",
         {"Das Trennzeichen \"😀" + Foreign, "Fehler", TMessageBoxStyle::mbError}},
        {"two separators",
         "M.MGL",
         "ziel.txt",
         false,
         "ab",
         {"Bitte geben Sie nur ein einziges Zeichen als Trennzeichen für die Felder an!", "Fehler",
          TMessageBoxStyle::mbError}},
        // An input/output failure goes to the application's error report.
        {"target in a missing folder",
         "M.MGL",
         "fehlt/ziel.txt",
         false,
         "|",
         {"Zieldatei \"{Ziel}\": Der Ordner, in dem die Ziel-Datei liegen soll, existiert "
          "nicht.",
          "mitgliederexport", TMessageBoxStyle::mbError}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Here;
        WriteBytes(Here / "M.MGB", "");
        WriteBytes(Here / "M.MGL", "");
        WriteBytes(Here / "M.BTR", std::string(924, '\0'));
        if (C.TargetExists)
            WriteBytes(Here / C.Target, "alt\r\n");
        const TFields Entered{
            Here / C.Source, Here / C.Target, C.Separator, true, true, false, true};
        Enter(Entered);
        Log.Calls.clear();
        EXPECT_EQ(Form->Click(TControlId::ciBitBtn1), TWindowAfter::waStaysOpen);
        // The error report names the target as it was entered.
        TMessage Expected = C.Message;
        if (const auto At = Expected.Text.find("{Ziel}"); At != std::string::npos)
            Expected.Text.replace(At, 6, Here / C.Target);
        EXPECT_EQ(Log.Calls, std::vector<TMessage>{Expected});
        EXPECT_EQ(Fields(), Entered);
        EXPECT_EQ(fs::exists(Here / C.Target), C.TargetExists);
        if (C.TargetExists) {
            EXPECT_EQ(ReadBytes(Here / C.Target), "alt\r\n");
        }
    }
}

// A member file that fails in the middle of the export (a stick pulled, a
// record cut short): the report names the file and says what the target
// kept, as the command line does.
TEST_F(MainformModel, FailureMidwayNamesTheFileAndWhatTheTargetHolds) {
    TTempDir Here;
    const mgxtest::TMember Member{"Meier", "Anna", "", "", "", "", "", 0, 0};
    WriteBytes(Here / "M.MGL",
               mgxtest::MglRecord(Member) + mgxtest::MglRecord(Member).substr(0, 100));
    Enter({Here / "M.MGL", Here / "ziel.txt", ";", false, false, false, false});
    Log.Calls.clear();
    EXPECT_EQ(Form->Click(TControlId::ciBitBtn1), TWindowAfter::waStaysOpen);
    EXPECT_EQ(Log.Calls, (std::vector<TMessage>{
                             {"Mitgliederdatei \"" + Here / "M.MGL" +
                                  "\": Lesen über das Dateiende hinaus; im Ziel stehen nur die "
                                  "Mitglieder vor dem Fehler.",
                              "mitgliederexport", TMessageBoxStyle::mbError}}));
    EXPECT_EQ(ReadBytes(Here / "ziel.txt"), "Meier;Anna;;;;;\r\n");
}

// A failure raised out of any handler becomes the application's error report:
// its text with a full stop where one is missing, the program's title as
// caption, an error icon; the window stays open.
TEST_F(MainformModel, FailureOutOfAHandlerIsTheErrorReport) {
    struct TCase {
        const char* Label;
        std::exception_ptr Failure;
        const char* Shown;
    };
    const TCase Cases[] = {
        {"file not found", std::make_exception_ptr(EInOutError(ENOENT)), "Datei nicht gefunden."},
        {"invalid name", std::make_exception_ptr(EInOutError(EINVAL)), "Ungültiger Dateiname."},
        {"too many open files", std::make_exception_ptr(EInOutError(EMFILE)),
         "Zu viele offene Dateien."},
        {"access denied", std::make_exception_ptr(EInOutError(EACCES)), "Zugriff verweigert."},
        {"read beyond end", std::make_exception_ptr(EInOutError(ioReadBeyondEnd)),
         "Lesen über das Dateiende hinaus."},
        {"by number", std::make_exception_ptr(EInOutError(12345)), "E/A-Fehler 12345."},
        // The library's own English "std::bad_alloc" would tell a treasurer nothing.
        {"out of memory", std::make_exception_ptr(std::bad_alloc()),
         "Nicht genug Arbeitsspeicher."},
        {"ends in !", std::make_exception_ptr(std::runtime_error("Abgebrochen!")), "Abgebrochen!"},
        {"ends in )", std::make_exception_ptr(std::runtime_error("Fehler (intern)")),
         "Fehler (intern)"},
        {"ends in umlaut", std::make_exception_ptr(std::runtime_error("Datenträger")),
         "Datenträger."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        Log.Calls.clear();
        Dialog->Failure = C.Failure;
        EXPECT_EQ(Form->Click(TControlId::ciButton1), TWindowAfter::waStaysOpen);
        EXPECT_EQ(Log.Calls, (std::vector<TMessage>{
                                 {C.Shown, "mitgliederexport", TMessageBoxStyle::mbError}}));
    }
    // The handler itself raises; only Click reports.
    EXPECT_THROW(Form->Button1Click(), std::runtime_error);
}

// A completed export whose lines a spreadsheet will split: the window warns,
// names a separator that no field holds, and stays open with every field as
// it was, so the treasurer can take that separator and export again. The
// target holds the export all the same.
TEST_F(MainformModel, SplitRowsWarnAndKeepTheWindowOpen) {
    const std::vector<mgxtest::TMember> Members = {
        {"Gro\xDF", "Hans", "Weg 1", "Ort", "0123", "seit 2000", "Platzwart; G\xE4rtner", 1, 2},
        {"Klein", "Eva", "Weg 2", "Ort", "0456", "seit 2001", "Nr. 2", 0, 1},
        {"B\xF6hm", "Ute", "Weg|3", "Ort", "0789", "seit 2002", "Platzwart; G\xE4rtner", 1, 0},
    };
    WriteBytes(Folder / "M.MGB", mgxtest::MemberFileBytes(Members, mfMGB));
    WriteBytes(Folder / "M.BTR",
               mgxtest::RateFileBytes({{0, "Frei"}, {2500, "Voll"}, {1250, "Halb"}}));
    struct TCase {
        const char* Separator;
        bool Paid;
        bool Amount;
        std::string Warning; // empty: none, the window closes
    };
    const TCase Cases[] = {
        {";", false, false,
         "Die Textdatei wurde geschrieben. Bei 2 Mitgliedern enthalten Felder das Trennzeichen "
         "\";\": Eine Tabellenkalkulation zerlegt ihre Zeilen falsch. In keinem Feld kommt der "
         "Tabulator vor. Nehmen Sie ihn als Trennzeichen und exportieren Sie noch einmal."},
        {",", false, true,
         "Die Textdatei wurde geschrieben. Bei 3 Mitgliedern enthalten Felder das Trennzeichen "
         "\",\": Eine Tabellenkalkulation zerlegt ihre Zeilen falsch. In keinem Feld kommt der "
         "Tabulator vor. Nehmen Sie ihn als Trennzeichen und exportieren Sie noch einmal."},
        {"X", true, false,
         "Die Textdatei wurde geschrieben. Bei 2 Mitgliedern enthalten Felder das Trennzeichen "
         "\"X\": Eine Tabellenkalkulation zerlegt ihre Zeilen falsch. In keinem Feld kommt der "
         "Tabulator vor. Nehmen Sie ihn als Trennzeichen und exportieren Sie noch einmal."},
        {"#", true, true, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Separator);
        const std::string Target = Folder / (std::string("ziel") + C.Separator + ".txt");
        const TFields Entered{Folder / "M.MGB", Target, C.Separator, true, C.Paid, false, C.Amount};
        Enter(Entered);
        Log.Calls.clear();
        const TWindowAfter After = Form->Click(TControlId::ciBitBtn1);
        // The target holds what a completed export writes.
        TExportOptions Options = Form->ExportOptions();
        Options.TargetFileName = Folder / "vergleich.txt";
        std::filesystem::remove(Options.TargetFileName);
        TMessageLog Quiet;
        ASSERT_EQ(ExportMemberFile(Options, Quiet.Box()), TExportOutcome::eoCompleted);
        EXPECT_EQ(ReadBytes(Target), ReadBytes(Options.TargetFileName));
        if (C.Warning.empty()) {
            EXPECT_EQ(After, TWindowAfter::waCloses);
            EXPECT_TRUE(Log.Calls.empty());
            continue;
        }
        EXPECT_EQ(After, TWindowAfter::waStaysOpen);
        EXPECT_EQ(Log.Calls,
                  (std::vector<TMessage>{{C.Warning, "Warnung!", TMessageBoxStyle::mbWarning}}));
        EXPECT_EQ(Fields(), Entered);
    }
}

// The warning's text, as the window and the browser page show it, for every
// kind of report.
TEST(SplitRowsWarning, SaysHowManyWhatAndWhatHelps) {
    const std::string Written = "Die Textdatei wurde geschrieben. ";
    const std::string Take = " als Trennzeichen und exportieren Sie noch einmal.";
    const std::string Breaks =
        " Gegen einen Zeilenumbruch in einem Feld hilft kein anderes Trennzeichen; "
        "mitgliederexport-cli --csv setzt solche Felder in Anführungszeichen.";
    struct TCase {
        const char* Label;
        TExportReport Report;
        const char* Separator;
        std::string Text;
    };
    const auto Report = [](std::uint64_t Count, bool Separator, bool LineBreak,
                           std::optional<char> Suggested) {
        TExportReport R;
        R.MembersMisread = Count;
        R.SeparatorInField = Separator;
        R.LineBreakInField = LineBreak;
        R.SuggestedSeparator = Suggested;
        return R;
    };
    const TCase Cases[] = {
        {"none", Report(0, false, false, std::nullopt), ";", ""},
        {"one member", Report(1, true, false, '|'), ";",
         Written +
             "Bei 1 Mitglied enthält ein Feld das Trennzeichen \";\": Eine "
             "Tabellenkalkulation zerlegt seine Zeile falsch. In keinem Feld kommt \"|\" "
             "vor. Nehmen Sie dieses Zeichen" +
             Take},
        {"the tab suggested", Report(5, true, false, '\t'), "€",
         Written +
             "Bei 5 Mitgliedern enthalten Felder das Trennzeichen \"€\": Eine "
             "Tabellenkalkulation zerlegt ihre Zeilen falsch. In keinem Feld kommt der "
             "Tabulator vor. Nehmen Sie ihn" +
             Take},
        {"a space, nothing free", Report(2, true, false, std::nullopt), " ",
         Written + "Bei 2 Mitgliedern enthalten Felder das Trennzeichen Leerzeichen: Eine "
                   "Tabellenkalkulation zerlegt ihre Zeilen falsch. Auch die Zeichen ; | # ~ "
                   "und der Tabulator kommen in Feldern vor."},
        {"only line breaks", Report(1, false, true, std::nullopt), ";",
         Written +
             "Bei 1 Mitglied enthält ein Feld einen Zeilenumbruch: Eine "
             "Tabellenkalkulation zerlegt seine Zeile falsch." +
             Breaks},
        {"both", Report(3, true, true, '~'), "\t",
         Written +
             "Bei 3 Mitgliedern enthalten Felder das Trennzeichen Tabulator oder einen "
             "Zeilenumbruch: Eine Tabellenkalkulation zerlegt ihre Zeilen falsch. In "
             "keinem Feld kommt \"~\" vor. Nehmen Sie dieses Zeichen" +
             Take + Breaks},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        EXPECT_EQ(SplitRowsWarning(C.Report, C.Separator), C.Text);
    }
    EXPECT_EQ(std::string(SplitRowsCaption), "Warnung!");
}

// A front end without the command line names its own remedy against line
// breaks; the rest of the text stays the window's.
TEST(SplitRowsWarning, TakesTheFrontEndsRemedyAgainstLineBreaks) {
    TExportReport Report;
    Report.MembersMisread = 2;
    Report.SeparatorInField = true;
    Report.LineBreakInField = true;
    Report.SuggestedSeparator = '|';
    const std::string Remedy = "Eine Arbeitsmappe hält solche Felder zusammen.";
    const std::string Desktop = SplitRowsWarning(Report, ";");
    const std::string Page = SplitRowsWarning(Report, ";", Remedy);
    const std::string DesktopRemedy =
        "mitgliederexport-cli --csv setzt solche Felder in Anführungszeichen.";
    ASSERT_TRUE(Desktop.ends_with(DesktopRemedy)) << Desktop;
    EXPECT_EQ(Page, Desktop.substr(0, Desktop.size() - DesktopRemedy.size()) + Remedy);
    EXPECT_EQ(SplitRowsWarning(Report, ";", CommandLineLineBreakRemedy), Desktop);
    // Without a line break there is nothing to remedy.
    Report.LineBreakInField = false;
    EXPECT_EQ(SplitRowsWarning(Report, ";", Remedy), SplitRowsWarning(Report, ";"));
    EXPECT_EQ(SplitRowsWarning(Report, ";", Remedy).find(Remedy), std::string::npos);
}

} // namespace

// The export end to end through ExportMemberFile: the checks, the columns,
// the bytes of the target, and how it protects the member file and behaves
// when a file fails.
#include "TextExport.h"
#include "Cp1252.h"
#include "Fixtures.h"
#include "InOutError.h"
#include "MessageBoxLog.h"
#include "RateTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace mgxtest;

namespace {

const TMessage M1{"Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!", "Warnung!",
                  TMessageBoxStyle::mbOK};
const TMessage M2{"Die angegebene Quelldatei existiert nicht!", "Fehler!",
                  TMessageBoxStyle::mbWarning};
// The one question among these messages. Log.Answer decides the reply, and anything but Yes stops
// the export.
const TMessage M3{"Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese Datei "
                  "überschrieben werden?",
                  "Warunung!", TMessageBoxStyle::mbWarningYesNo};
const TMessage M4{"Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also keine gültige "
                  "Mitgliederdatei!",
                  "Fehler", TMessageBoxStyle::mbError};
const TMessage NoSeparator{"Bitte geben Sie ein Trennzeichen für die Felder an!", "Fehler",
                           TMessageBoxStyle::mbError};
const TMessage TwoSeparators{
    "Bitte geben Sie nur ein einziges Zeichen als Trennzeichen für die Felder an!", "Fehler",
    TMessageBoxStyle::mbError};
const TMessage ArrowSeparator{"Das Trennzeichen \"→\" gibt es im Windows-Zeichensatz "
                              "(Windows-1252) nicht. Bitte geben Sie ein anderes Trennzeichen an!",
                              "Fehler", TMessageBoxStyle::mbError};
const TMessage RateMessage{"Die Beitragssätze ließen sich nicht einlesen!", "Fehler",
                           TMessageBoxStyle::mbError};

// The two numbers at the end are the paid byte and the rate number: Meier has paid and is on rate
// 3, which is "Jugend" at 15,00 in Rates.
const TMember Meier{"Meier", "Anna", "F1", "F2", "F3", "F4", "F5", 1, 3};
// The counterpart to Meier: not paid, on rate 0, and with empty free texts, so that empty columns
// show in the expected lines.
const TMember Schulz{"Schulz", "Bernd", "", "", "", "", "", 0, 0};

// The position in the list is the rate number, and the amounts are in cents.
const std::vector<TRate> Rates = {
    {0, "Beitragsfrei"}, {1000, "Voll"}, {500, "Halb"}, {1500, "Jugend"}};

// Ends every line with CR LF, the last one too, as the export does.
std::string Lines(std::initializer_list<std::string_view> Texts) {
    std::string Out;
    for (const auto Text : Texts)
        Out.append(Text).append(CRLF);
    return Out;
}

// Everything else keeps its default: the semicolon as separator, Windows-1252, no header line, and
// no rate or paid columns.
TExportOptions Options(std::string Source, std::string Target) {
    TExportOptions O;
    O.SourceFileName = std::move(Source);
    O.TargetFileName = std::move(Target);
    return O;
}

// The error code of the failure the export raises, or 0 when it raises none.
int FailureCode(const TExportOptions& O, TMessageLog& Log) {
    // An export that stops at a check also returns 0, because it raises nothing. Tests that care
    // about the difference have to look at the log or the target as well.
    try {
        ExportMemberFile(O, Log.Box());
    } catch (const EInOutError& E) {
        return E.ErrorCode();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The checks, in their order, with their exact texts.

struct TCheckCase {
    const char* Label;
    std::string Source;
    std::string Target;
    std::string Separator; // as typed
    // Has no effect in a case that never reaches the question. Most of those cases set it to true,
    // so that a question asked by mistake would show up as an extra M3.
    bool Answer;           // to the overwrite question
    // In the order shown. M3 followed by another message means that the user said Yes and a later
    // check still stopped the export.
    std::vector<TMessage> Messages;
    TExportOutcome Outcome;
};

// The order is: equal names, missing source, existing target, name of the source, separator. Cases
// that break two rules at once, such as equal names with an empty separator, pin down which of
// them is reported.
TEST(ExportChecks, StopAtTheFirstFailingCheckAndTouchNothing) {
    using enum TExportOutcome;
    const TCheckCase Cases[] = {
        {"same names", "a.MGL", "a.MGL", ";", true, {M1}, eoStoppedAtCheck},
        {"both empty", "", "", ";", true, {M1}, eoStoppedAtCheck},
        {"same names before the separator", "a.MGL", "a.MGL", "", true, {M1}, eoStoppedAtCheck},
        {"source empty", "", "neu.TXT", ";", true, {M2}, eoStoppedAtCheck},
        {"source missing", "fehlt.MGL", "neu.TXT", ";", true, {M2}, eoStoppedAtCheck},
        {"source is a folder", "ordner.MGL", "neu.TXT", ";", true, {M2}, eoStoppedAtCheck},
        {"missing source before format", "fehlt.txt", "alt.TXT", ";", true, {M2}, eoStoppedAtCheck},
        {"target exists, No", "a.MGL", "alt.TXT", ";", false, {M3}, eoStoppedAtCheck},
        {"same file, other text, No", "a.MGL", "./a.MGL", ";", false, {M3}, eoStoppedAtCheck},
        {"target exists, Yes, not a member file",
         "x.txt",
         "alt.TXT",
         ";",
         true,
         {M3, M4},
         eoStoppedAtCheck},
        {"target exists, No, not a member file",
         "x.txt",
         "alt.TXT",
         ";",
         false,
         {M3},
         eoStoppedAtCheck},
        {"not a member file", "x.txt", "neu.TXT", ";", true, {M4}, eoStoppedAtCheck},
        {"MGL plus a letter", "x.MGLX", "neu.TXT", ";", true, {M4}, eoStoppedAtCheck},
        {"name shorter than three", "GL", "neu.TXT", ";", true, {M4}, eoStoppedAtCheck},
        {"format before separator", "x.txt", "neu.TXT", "", true, {M4}, eoStoppedAtCheck},
        {"no separator", "a.MGL", "neu.TXT", "", true, {NoSeparator}, eoStoppedAtCheck},
        {"no separator after Yes",
         "a.MGL",
         "alt.TXT",
         "",
         true,
         {M3, NoSeparator},
         eoStoppedAtCheck},
        // Every separator the export cannot write is refused by one rule, after
        // the four checks, whichever front end typed it.
        {"format before a foreign separator",
         "x.txt",
         "neu.TXT",
         "→",
         true,
         {M4},
         eoStoppedAtCheck},
        {"foreign separator after Yes",
         "a.MGL",
         "alt.TXT",
         "→",
         true,
         {M3, ArrowSeparator},
         eoStoppedAtCheck},
        {"two separators", "a.MGL", "neu.TXT", ";;", true, {TwoSeparators}, eoStoppedAtCheck},
        {"target missing", "a.MGL", "neu.TXT", ";", false, {}, eoCompleted},
        {"lower-case extension", "a.mgl", "neu.TXT", ";", false, {}, eoCompleted},
        {"mixed-case MGB", "b.MgB", "neu.TXT", ";", false, {}, eoCompleted},
        {"MGL without a dot", "LISTEMGL", "neu.TXT", ";", false, {}, eoCompleted},
        {"target exists, Yes", "a.MGL", "alt.TXT", ";", true, {M3}, eoCompleted},
    };
    for (const TCheckCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        // a.MGL and a.mgl get the same bytes, so the cases also hold on a file system that does
        // not tell the two names apart.
        WriteBytes(Dir / "a.MGL", MglRecord(Meier));
        WriteBytes(Dir / "a.mgl", MglRecord(Meier));
        WriteBytes(Dir / "b.MgB", MgbRecord(Meier));
        WriteBytes(Dir / "LISTEMGL", MglRecord(Meier));
        // x.txt, x.MGLX and GL contain a valid record. They can only be refused for their names,
        // not for their contents.
        WriteBytes(Dir / "x.txt", MglRecord(Meier));
        WriteBytes(Dir / "x.MGLX", MglRecord(Meier));
        WriteBytes(Dir / "GL", MglRecord(Meier));
        WriteBytes(Dir / "alt.TXT", "alter Inhalt\r\n");
        // A folder with a valid member file name: it exists, but it has to count as a missing
        // source.
        std::filesystem::create_directory(Dir / "ordner.MGL");
        const auto NamesBefore = Dir.Names();
        // The cases use relative names, so the test works inside the folder. InDir is declared
        // after Dir and is therefore destroyed first, while the folder still exists.
        const TWorkingDir InDir(Dir.Path());

        TExportOptions O = Options(C.Source, C.Target);
        O.Separator = C.Separator;
        TMessageLog Log;
        Log.Answer = C.Answer;
        EXPECT_EQ(ExportMemberFile(O, Log.Box()), C.Outcome);
        EXPECT_EQ(Log.Calls, C.Messages);

        auto Names = NamesBefore;
        if (C.Outcome == TExportOutcome::eoCompleted) {
            // Where the target existed before, the name is already in the set and nothing changes.
            // Otherwise the target must be the one new file.
            Names.insert(C.Target);
            // One expected line serves every source, b.MgB included, because the rate columns are
            // off unless asked for.
            EXPECT_EQ(ReadBytes(C.Target), Lines({"Meier;Anna;F1;F2;F3;F4;F5"}));
        } else {
            // After Yes at the question a later check can still stop the export. The old target
            // must have kept its contents even then.
            EXPECT_EQ(ReadBytes("alt.TXT"), "alter Inhalt\r\n");
            EXPECT_EQ(ReadBytes("a.MGL"), MglRecord(Meier));
        }
        EXPECT_EQ(Dir.Names(), Names);
    }
}

// CR and LF as the separator part every line, and CSV cannot set the quote
// apart: they stop the export with the same rule the command line refuses
// them by (a pasted line break reaches the window's field). The plain lines
// take the quote: they count the members a reader would take apart.
TEST(ExportChecks, LineEndsAndTheQuoteInCsvAreRefusedAsSeparator) {
    // The export shows the text that SeparatorBreaksLines returns and adds the request for another
    // separator.
    const auto Refusal = [](const std::string& Why) {
        return TMessage{Why + " Bitte geben Sie ein anderes Trennzeichen an!", "Fehler",
                        TMessageBoxStyle::mbError};
    };
    const std::string LineEnd = "Das Trennzeichen kann kein Wagenrücklauf (CR) und kein "
                                "Zeilenvorschub (LF) sein: es zerteilt jede Zeile.";
    // Runs with both encodings, because the refusal must not depend on the one chosen for the
    // target.
    for (const TTextEncoding Encoding : {TTextEncoding::teWindows1252, TTextEncoding::teUtf8})
        for (const auto& [Separator, Message] :
             {std::pair<std::string, TMessage>{"\"", Refusal("Im CSV-Format kann das "
                                                             "Trennzeichen kein "
                                                             "Anführungszeichen sein.")},
              {"\r", Refusal(LineEnd)},
              {"\n", Refusal(LineEnd)}}) {
            SCOPED_TRACE(testing::PrintToString(Separator));
            TTempDir Dir;
            WriteBytes(Dir / "a.MGL", MglRecord(Meier));
            TExportOptions O = Options(Dir / "a.MGL", Dir / "a.TXT");
            O.Separator = Separator;
            O.Encoding = Encoding;
            O.Csv = true;
            TMessageLog Log;
            EXPECT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoStoppedAtCheck);
            EXPECT_EQ(Log.Calls, std::vector<TMessage>{Message});
            // The refusal has to come before the target is created, or an empty file would be left
            // behind.
            EXPECT_FALSE(std::filesystem::exists(Dir / "a.TXT"));

            // The same options again as plain lines. Only the quotation mark is accepted now; CR
            // and LF get the same message as before.
            O.Csv = false;
            // Clears the message of the CSV run, so that the checks below see only those of the
            // second run.
            Log.Calls.clear();
            if (Separator == "\"") {
                EXPECT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
                EXPECT_TRUE(Log.Calls.empty());
            } else {
                EXPECT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoStoppedAtCheck);
                EXPECT_EQ(Log.Calls, std::vector<TMessage>{Message});
                EXPECT_FALSE(std::filesystem::exists(Dir / "a.TXT"));
            }
        }
}

// A folder by the target's name is no file: no question, and creating the
// target fails.
TEST(ExportChecks, TargetFolderFailsWithoutQuestion) {
    TTempDir Dir;
    WriteBytes(Dir / "a.MGL", MglRecord(Meier));
    std::filesystem::create_directory(Dir / "ziel.TXT");
    TMessageLog Log;
    // The failure comes from creating the target, after all the checks have passed. That is why it
    // is an exception and not a message.
    EXPECT_EQ(FailureCode(Options(Dir / "a.MGL", Dir / "ziel.TXT"), Log), EISDIR);
    EXPECT_TRUE(Log.Calls.empty());
}

// ---------------------------------------------------------------------------
// Columns for every option on both layouts.

struct TColumnCase {
    MemberFormat Format;
    bool RateName, RateAmount, Paid;
    // Line1 belongs to Meier, Line2 to Schulz. The header appears only in the run with field
    // names.
    std::string Header, Line1, Line2;
};

// Covers all eight combinations of the three options on each layout. The order of the columns is
// fixed: label, amount, paid. For an MGL source the two rate options change nothing, so its lines
// depend on the paid option alone.
TEST(ExportColumns, EveryOptionCombinationOnBothLayouts) {
    const std::string H = "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5";
    const std::string L1 = "Meier;Anna;F1;F2;F3;F4;F5";
    // Five separators follow the first name, one before each empty free text. An empty text keeps
    // its column.
    const std::string L2 = "Schulz;Bernd;;;;;";
    const std::string Bez = ";Beitragssatz (Bezeichnung)";
    const std::string Bet = ";Beitragssatz (Betrag)";
    const TColumnCase Cases[] = {
        // The rate columns never appear for an .MGL source.
        {mfMGL, false, false, false, H, L1, L2},
        {mfMGL, true, false, false, H, L1, L2},
        {mfMGL, false, true, false, H, L1, L2},
        {mfMGL, true, true, false, H, L1, L2},
        {mfMGL, false, false, true, H + ";Bezahlt", L1 + ";X", L2 + "; "},
        {mfMGL, true, false, true, H + ";Bezahlt", L1 + ";X", L2 + "; "},
        {mfMGL, false, true, true, H + ";Bezahlt", L1 + ";X", L2 + "; "},
        {mfMGL, true, true, true, H + ";Bezahlt", L1 + ";X", L2 + "; "},
        {mfMGB, false, false, false, H, L1, L2},
        {mfMGB, true, false, false, H + Bez, L1 + ";Jugend", L2 + ";Beitragsfrei"},
        {mfMGB, false, true, false, H + Bet, L1 + ";15,00", L2 + ";0,00"},
        {mfMGB, true, true, false, H + Bez + Bet, L1 + ";Jugend;15,00", L2 + ";Beitragsfrei;0,00"},
        {mfMGB, false, false, true, H + ";Bezahlt", L1 + ";X", L2 + "; "},
        {mfMGB, true, false, true, H + Bez + ";Bezahlt", L1 + ";Jugend;X", L2 + ";Beitragsfrei; "},
        {mfMGB, false, true, true, H + Bet + ";Bezahlt", L1 + ";15,00;X", L2 + ";0,00; "},
        {mfMGB, true, true, true, H + Bez + Bet + ";Bezahlt", L1 + ";Jugend;15,00;X",
         L2 + ";Beitragsfrei;0,00; "},
    };
    for (const TColumnCase& C : Cases) {
        const bool Mgb = C.Format == mfMGB;
        SCOPED_TRACE(testing::Message() << (Mgb ? "MGB" : "MGL") << " name=" << C.RateName
                                        << " amount=" << C.RateAmount << " paid=" << C.Paid);
        TTempDir Dir;
        const std::string Source = Dir / (Mgb ? "V.MGB" : "V.MGL");
        WriteBytes(Source, Mgb ? MgbRecord(Meier) + MgbRecord(Schulz)
                               : MglRecord(Meier) + MglRecord(Schulz));
        // Written for the MGL cases too, so the rate columns are missing there because of the
        // format and not because there are no rates.
        WriteBytes(Dir / "V.BTR", RateFileBytes(Rates));
        for (const bool FieldNames : {true, false}) {
            // Each run gets its own target name. With a shared one the second run would ask the
            // overwrite question, and the log would not stay empty.
            TExportOptions O = Options(Source, Dir / (FieldNames ? "mit.TXT" : "ohne.TXT"));
            O.WithFieldNames = FieldNames;
            O.WithRateName = C.RateName;
            O.WithRateAmount = C.RateAmount;
            O.WithPaid = C.Paid;
            TMessageLog Log;
            ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
            EXPECT_TRUE(Log.Calls.empty());
            // The header is the only difference between the two targets; the members' lines are
            // the same.
            EXPECT_EQ(ReadBytes(O.TargetFileName),
                      FieldNames ? Lines({C.Header, C.Line1, C.Line2}) : Lines({C.Line1, C.Line2}));
        }
    }
}

TEST(ExportColumns, EmptyMemberFileGivesHeaderOnlyOrNothing) {
    TTempDir Dir;
    WriteBytes(Dir / "leer.MGL", "");
    TMessageLog Log;
    TExportOptions O = Options(Dir / "leer.MGL", Dir / "kopf.TXT");
    O.WithFieldNames = true;
    ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    EXPECT_EQ(ReadBytes(Dir / "kopf.TXT"), "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5\r\n");
    O.WithFieldNames = false;
    // A new name again, so that the second export does not meet the file of the first.
    O.TargetFileName = Dir / "nichts.TXT";
    ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    // Without field names an empty member file still completes, and the target has no bytes at
    // all.
    EXPECT_EQ(ReadBytes(Dir / "nichts.TXT"), "");
}

// ---------------------------------------------------------------------------
// The bytes of the target.

// Texts are passed on as they are: every byte from 0x80 to 0xFF, the separator,
// quotation marks and line breaks inside a text, and storage junk behind the
// length never shows.
TEST(ExportBytes, TextsPassThroughUntouched) {
    std::string High;
    for (int B = 0x80; B <= 0xFF; ++B)
        High += static_cast<char>(B);
    // 128 high bytes over the seven texts of several members.
    std::vector<TMember> Members;
    // The capacities come from the record itself, so each text is filled up to its limit and the
    // test follows the layout if that changes.
    constexpr std::size_t Name = TMemberRecordMGL::TName::Capacity;
    constexpr std::size_t Free = TMemberRecordMGL::TFree::Capacity;
    // One member takes two names and five free texts from High, so each step moves on by exactly
    // that many bytes.
    for (std::size_t At = 0; At < High.size(); At += 2 * Name + 5 * Free) {
        // Behind the end of High this gives an empty text. Without the test, substr would throw
        // for the last member, whose later fields start beyond the end.
        const auto Part = [&](std::size_t Offset, std::size_t Length) {
            return Offset < High.size() - At ? High.substr(At + Offset, Length) : std::string();
        };
        Members.push_back({Part(0, Name), Part(Name, Name), Part(2 * Name, Free),
                           Part(2 * Name + Free, Free), Part(2 * Name + 2 * Free, Free),
                           Part(2 * Name + 3 * Free, Free), Part(2 * Name + 4 * Free, Free), 0, 0});
    }
    // Contains the separators and line breaks that a CSV export would quote. The plain lines must
    // leave them as they are, even though a reader can then no longer tell the columns apart.
    const TMember Tricky{"O\"Neil", "Zeile\r\nzwei", "a;b", "\t", " Leer ", "\"", ";", 0, 0};

    // 0xA7 and 0x80 also occur inside the texts of Members, so a separator above 0x7F is tested
    // next to the same byte as data.
    for (const char Separator : {';', ',', '\t', '|', '\xA7', '\x80', ' '}) {
        SCOPED_TRACE(testing::Message()
                     << "separator 0x" << std::hex << int(static_cast<unsigned char>(Separator)));
        TTempDir Dir;
        std::string Source;
        std::string Expected;
        for (const TMember& M : Members) {
            Source += MglRecord(M);
            // Every member here is unpaid, and the paid column is on, so each line ends in a space
            // before CR LF.
            Expected += M.Nachname + Separator + M.Vorname + Separator + M.Free1 + Separator +
                        M.Free2 + Separator + M.Free3 + Separator + M.Free4 + Separator + M.Free5 +
                        Separator + " \r\n";
        }
        Source += MglRecord(Tricky);
        Expected += std::string("O\"Neil") + Separator + "Zeile\r\nzwei" + Separator + "a;b" +
                    Separator + "\t" + Separator + " Leer " + Separator + "\"" + Separator + ";" +
                    Separator + " \r\n";
        WriteBytes(Dir / "T.MGL", Source);
        TExportOptions O = Options(Dir / "T.MGL", Dir / "T.TXT");
        // The option takes the separator as it is typed, in UTF-8. The byte 0x80 therefore has to
        // go in as the euro sign, and the export turns it back into the one byte.
        O.Separator = Cp1252ToUtf8(std::string(1, Separator));
        O.WithPaid = true;
        TMessageLog Log;
        ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
        EXPECT_EQ(ReadBytes(Dir / "T.TXT"), Expected);
    }
}

// A separator inside a text gives the line one column more than the header;
// an unpaid member's line ends in separator, space, CR, LF.
TEST(ExportBytes, WholeFileWithHeaderByteForByte) {
    TTempDir Dir;
    // The literals are split after some hex escapes because an escape takes in every hex digit
    // that follows: in "\xDFe" the letter e would become part of the number.
    const TMember Koeln{"K\xF6hler",
                        "J\xFCrgen",
                        "Stra\xDF"
                        "e 1",
                        "50667 K\xF6ln",
                        "a;b",
                        "",
                        "\x80 5",
                        255,
                        2};
    WriteBytes(Dir / "K.MGB", MgbRecord(Koeln) + MgbRecord(Schulz));
    // Rate 0 has an empty label, so Schulz's line shows an empty column before 0,00. Köhler is on
    // rate 2 and gets the label with the high bytes and 12,50.
    WriteBytes(Dir / "K.BTR", RateFileBytes({{0, ""},
                                             {0, "x"},
                                             {1250, "Erm\xE4\xDF"
                                                    "igt"}}));
    TExportOptions O = Options(Dir / "K.MGB", Dir / "K.TXT");
    O.WithFieldNames = O.WithRateName = O.WithRateAmount = O.WithPaid = true;
    TMessageLog Log;
    ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    EXPECT_EQ(ReadBytes(Dir / "K.TXT"),
              "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Beitragssatz (Bezeichnung);"
              "Beitragssatz (Betrag);Bezahlt\r\n"
              "K\xF6hler;J\xFCrgen;Stra\xDF"
              "e 1;50667 K\xF6ln;a;b;;\x80 5;Erm\xE4\xDF"
              "igt;12,50;X\r\n"
              "Schulz;Bernd;;;;;;;0,00; \r\n");
}

// A target that exists is emptied before the export writes it.
TEST(ExportBytes, OverwrittenTargetHoldsOnlyTheNewLines) {
    TTempDir Dir;
    WriteBytes(Dir / "a.MGL", MglRecord(Schulz));
    // Much longer than the new line. If the target were written over without being emptied, a tail
    // of x would remain.
    WriteBytes(Dir / "a.TXT", std::string(100000, 'x'));
    TMessageLog Log;
    Log.Answer = true;
    ASSERT_EQ(ExportMemberFile(Options(Dir / "a.MGL", Dir / "a.TXT"), Log.Box()),
              TExportOutcome::eoCompleted);
    EXPECT_EQ(ReadBytes(Dir / "a.TXT"), "Schulz;Bernd;;;;;\r\n");
}

// Many members: lines cross the writer's buffer and the reader's blocks.
TEST(ExportBytes, LargeFileEveryLineInOrder) {
    std::vector<TRate> Table = Rates;
    // Fills the table up to place 20, so each valid number has its own label and amount and a
    // mix-up between rates would show.
    for (std::size_t I = Table.size(); I < RateCount; ++I)
        Table.push_back({static_cast<std::uint16_t>(I * 101), "Satz " + std::to_string(I)});
    TTempDir Dir;
    std::string Source;
    std::string Expected;
    for (int I = 0; I < 20000; ++I) {
        // The last name carries the running number, so a lost, repeated or swapped line changes
        // the result. The first name and the first free text are filled to capacity to make the
        // lines long.
        TMember M{std::string("N").append(std::to_string(I)),
                  std::string(TMemberRecordMGL::TName::Capacity, 'v'),
                  std::string(TMemberRecordMGL::TFree::Capacity, 'a'),
                  "",
                  "",
                  "",
                  std::to_string(I % 97),
                  static_cast<std::uint8_t>(I % 3),
                  static_cast<std::uint8_t>(I % 25)};
        Source += MgbRecord(M);
        // The rate numbers run from 0 to 24, so 21 to 24 lie beyond the table, and those members
        // get the fallback label and 0,00.
        const bool Known = M.Beitragssatz < RateCount;
        Expected += M.Nachname + ";" + M.Vorname + ";" + M.Free1 + ";;;;" + M.Free5 + ";" +
                    (Known ? Table[M.Beitragssatz].Bezeichnung : "Lesefehler!") + ";" +
                    (Known ? FormatRateAmount(Table[M.Beitragssatz].Betrag) : "0,00") + ";" +
                    (M.Bezahlt ? "X" : " ") + "\r\n";
    }
    WriteBytes(Dir / "G.MGB", Source);
    WriteBytes(Dir / "G.BTR", RateFileBytes(Table));
    TExportOptions O = Options(Dir / "G.MGB", Dir / "G.TXT");
    O.WithRateName = O.WithRateAmount = O.WithPaid = true;
    TMessageLog Log;
    ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
    const std::string Got = ReadBytes(Dir / "G.TXT");
    // The size is compared first, and the texts with EXPECT_TRUE instead of EXPECT_EQ, so that a
    // failure does not print megabytes of lines.
    ASSERT_EQ(Got.size(), Expected.size());
    EXPECT_TRUE(Got == Expected);
}

// ---------------------------------------------------------------------------
// Rates in the export.

TEST(ExportRates, RateIndexBeyondTheTableAndMissingOrUnreadableRateFile) {
    struct TCase {
        const char* Label;
        bool RateFile;      // a good rate file beside the member file
        // Differs from a missing rate file: the columns are the same fallback, but here the
        // message appears.
        bool Fifo;          // a rate file that cannot be read
        std::uint8_t Index; // the member's Beitragssatz
        const char* Columns;
        std::vector<TMessage> Messages;
    };
    const TCase Cases[] = {
        {"index 3", true, false, 3, "Jugend;15,00", {}},
        {"index 20", true, false, 20, "Zwanzig;20,20", {}},
        {"index 21", true, false, 21, "Lesefehler!;0,00", {}},
        {"index 255", true, false, 255, "Lesefehler!;0,00", {}},
        {"no rate file", false, false, 3, "Lesefehler!;0,00", {}},
#if !defined(_WIN32)
        {"unreadable rate file", false, true, 3, "Lesefehler!;0,00", {RateMessage}},
#endif
    };
    std::vector<TRate> Table = Rates;
    // The places between the known rates and 20 stay blank. No case uses them.
    Table.resize(RateCount);
    // The last place of the table. Together with index 21 it tests both sides of the limit.
    Table[20] = {2020, "Zwanzig"};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        TMember M = Meier;
        M.Beitragssatz = C.Index;
        WriteBytes(Dir / "R.MGB", MgbRecord(M));
        if (C.RateFile)
            WriteBytes(Dir / "R.BTR", RateFileBytes(Table));
#if !defined(_WIN32)
        if (C.Fifo) {
            ASSERT_EQ(mkfifo((Dir / "R.BTR").c_str(), 0644), 0);
        }
#endif
        TExportOptions O = Options(Dir / "R.MGB", Dir / "R.TXT");
        O.WithRateName = O.WithRateAmount = O.WithPaid = true;
        TMessageLog Log;
        // Problems with the rates do not stop the export: it completes with the fallback even
        // after the message.
        ASSERT_EQ(ExportMemberFile(O, Log.Box()), TExportOutcome::eoCompleted);
        EXPECT_EQ(Log.Calls, C.Messages);
        EXPECT_EQ(ReadBytes(Dir / "R.TXT"),
                  Lines({"Meier;Anna;F1;F2;F3;F4;F5;" + std::string(C.Columns) + ";X"}));
    }
}

// Every .MGB export loads the rates, rate columns or not; an .MGL export leaves
// the table as the last load left it.
TEST(ExportRates, EveryMgbExportLoadsTheTable) {
    TTempDir Dir;
    WriteBytes(Dir / "R.MGB", MgbRecord(Meier));
    WriteBytes(Dir / "R.BTR", RateFileBytes(Rates));
    WriteBytes(Dir / "L.MGL", MglRecord(Meier));
    // Clears what earlier tests loaded. Otherwise "Jugend" could already be in the table, and the
    // check after the first export would prove nothing.
    RateTable.fill(FallbackRateEntry());
    TMessageLog Log;
    // No rate column is asked for, yet the table must be loaded.
    ASSERT_EQ(ExportMemberFile(Options(Dir / "R.MGB", Dir / "R.TXT"), Log.Box()),
              TExportOutcome::eoCompleted);
    EXPECT_EQ(RateTable[3].Bezeichnung.Text(), "Jugend");
    // There is no L.BTR. If an MGL export loaded the rates as well, place 3 would now hold the
    // fallback and not "Jugend".
    ASSERT_EQ(ExportMemberFile(Options(Dir / "L.MGL", Dir / "L.TXT"), Log.Box()),
              TExportOutcome::eoCompleted);
    EXPECT_EQ(RateTable[3].Bezeichnung.Text(), "Jugend");
    EXPECT_EQ(RateTable[3].Betrag, 1500);
}

// ---------------------------------------------------------------------------
// How the member file is protected.

// Wine, run as root, would open the files for writing as well, and has no
// root to give up.
#if !defined(_WIN32)
// Write-protected member and rate files export: both are only read. Root
// would open them for writing anyway, so the export runs without root.
TEST(ExportProtection, WriteProtectedFilesExport) {
    TTempDir Dir;
    WriteBytes(Dir / "W.MGB", MgbRecord(Meier));
    WriteBytes(Dir / "W.BTR", RateFileBytes(Rates));
    chmod((Dir / "W.MGB").c_str(), 0444);
    chmod((Dir / "W.BTR").c_str(), 0444);
    // The folder was made by the user who runs the test. Without root, the export still has to
    // enter it and create W.TXT there.
    Dir.OpenToEveryone();
    // The lambda packs what it found into one string, and the comparison happens outside. The
    // number of messages is part of it, so an unexpected message shows up as well.
    const auto Result = RunWithoutRoot([&] {
        TExportOptions O = Options(Dir / "W.MGB", Dir / "W.TXT");
        O.WithRateName = O.WithRateAmount = true;
        TMessageLog Log;
        if (ExportMemberFile(O, Log.Box()) != TExportOutcome::eoCompleted)
            return std::string("stopped at a check");
        return std::to_string(Log.Calls.size()) + " messages, " + ReadBytes(Dir / "W.TXT");
    });
    // An empty result means that the export did not run without root, so there is nothing to
    // judge, and the test is skipped.
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, "0 messages, Meier;Anna;F1;F2;F3;F4;F5;Jugend;15,00\r\n");
}
#endif

// A target that is the member file under another name passes the checks, but
// after Yes at the overwrite question the export refuses it before anything
// is emptied.
TEST(ExportProtection, MemberFileUnderAnotherNameIsNeverEmptied) {
    struct TCase {
        const char* Label;
        const char* Source;
        // Builds the target name and creates the link where the case needs one. It may therefore
        // run only after the member file has been written.
        std::function<std::string(const TTempDir&)> Target;
    };
    const TCase Cases[] = {
        {"./", "M.MGL", [](const TTempDir& D) { return D.Path() + "/./M.MGL"; }},
        {"double slash", "M.MGL", [](const TTempDir& D) { return D.Path() + "//M.MGL"; }},
        {"relative path", "M.MGL", [](const TTempDir&) { return std::string("M.MGL"); }},
        {"via the parent", "M.MGB",
         [](const TTempDir& D) {
             return D.Path() + "/../" + std::filesystem::path(D.Path()).filename().string() +
                    "/M.MGB";
         }},
        {"hard link", "M.MGL",
         [](const TTempDir& D) {
             // A hard link has a path of its own that does not lead back to M.MGL, so comparing
             // resolved paths would miss it. Only the identity of the file itself tells.
             std::filesystem::create_hard_link(D / "M.MGL", D / "hart.TXT");
             return D / "hart.TXT";
         }},
#if !defined(_WIN32)
        {"symbolic link", "M.MGL",
         [](const TTempDir& D) {
             // The link holds a relative name, which is resolved from the folder of the link.
             std::filesystem::create_symlink("M.MGL", D / "sym.TXT");
             return D / "sym.TXT";
         }},
        {"link to a link", "M.MGB",
         [](const TTempDir& D) {
             std::filesystem::create_symlink(D / "M.MGB", D / "sym1");
             // This link leads to the first one, so following a single step would not reach the
             // member file.
             std::filesystem::create_symlink("sym1", D / "sym2.TXT");
             return D / "sym2.TXT";
         }},
#endif
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        const bool Mgb = std::string_view(C.Source).ends_with("MGB");
        const std::string Bytes =
            Mgb ? MgbRecord(Meier) + MgbRecord(Schulz) : MglRecord(Meier) + MglRecord(Schulz);
        WriteBytes(Dir / C.Source, Bytes);
        WriteBytes(Dir / "M.BTR", RateFileBytes(Rates));
        const std::string Target = C.Target(Dir);
        // Needed by the case "relative path": its target is just "M.MGL", while the source has the
        // full path. The two texts differ, so the check for equal names lets them pass.
        const TWorkingDir InDir(Dir.Path());
        // Counted right before the export, so the comparison at the end covers only what the
        // export opened.
        const std::size_t Descriptors = OpenDescriptorCount();

        TExportOptions O = Options(Dir / C.Source, Target);
        O.WithFieldNames = O.WithPaid = true;
        TMessageLog Log;
        // With No the export would stop at the question, and the protection behind it would go
        // untested.
        Log.Answer = true;
        try {
            ExportMemberFile(O, Log.Box());
            ADD_FAILURE() << "export completed";
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.ErrorCode(), EBUSY);
            EXPECT_STREQ(E.what(),
                         "Freigabeverletzung: Die Ziel-Datei ist die geöffnete Quelldatei");
        }
        // The question is the only message, as the refusal itself arrives as an exception.
        EXPECT_EQ(Log.Calls, std::vector<TMessage>{M3});
        EXPECT_EQ(ReadBytes(Dir / C.Source), Bytes);
        EXPECT_EQ(OpenDescriptorCount(), Descriptors);
    }
}

// Standard output that leads to the member file is refused as well, and
// nothing is appended to it.
TEST(ExportProtection, StandardOutputOntoTheMemberFileIsRefused) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MglRecord(Meier));
    // Text still in the buffer of stdout would otherwise be written after the switch below and end
    // up in the member file.
    fflush(stdout);
    // Keeps a second descriptor for the real standard output, so that it can be put back after the
    // export.
    const int Saved = dup(STDOUT_FILENO);
    ASSERT_GE(Saved, 0);
    // Opened for appending, as a shell does for >>, so lines written by mistake would follow the
    // record and change the file.
    const int Member = open((Dir / "M.MGL").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(Member, 0);
    dup2(Member, STDOUT_FILENO);
    // Standard output keeps the file open through its own descriptor, so the extra one can go.
    close(Member);
    TExportOptions O = Options(Dir / "M.MGL", "-");
    O.ToStandardOutput = true;
    TMessageLog Log;
    // The result is only stored here. A check that fails prints to standard output, which would
    // still be the member file, so all checks wait until the output is restored.
    const int Code = FailureCode(O, Log);
    dup2(Saved, STDOUT_FILENO);
    close(Saved);
    EXPECT_EQ(Code, EBUSY);
    EXPECT_EQ(ReadBytes(Dir / "M.MGL"), MglRecord(Meier));
}

// Standard output: no overwrite question for a file named like the target,
// and the lines go where standard output leads.
TEST(ExportProtection, StandardOutputAsksNothingAndWritesThere) {
    TTempDir Dir;
    WriteBytes(Dir / "M.MGL", MglRecord(Meier));
    // A real file whose name equals the target. It must neither raise the overwrite question nor
    // be written to.
    WriteBytes(Dir / "-", "bleibt");
    const TWorkingDir InDir(Dir.Path());
    fflush(stdout);
    const int Saved = dup(STDOUT_FILENO);
    ASSERT_GE(Saved, 0);
    // A file apart from the member file, so this redirection is allowed and its contents show what
    // the export wrote.
    const int Out = open((Dir / "aus.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Out, 0);
    dup2(Out, STDOUT_FILENO);
    close(Out);
    TExportOptions O = Options("M.MGL", "-");
    O.ToStandardOutput = true;
    O.WithPaid = true;
    TMessageLog Log;
    // Stored and checked after standard output is back, so that no test message gets into aus.TXT.
    const auto Outcome = ExportMemberFile(O, Log.Box());
    dup2(Saved, STDOUT_FILENO);
    close(Saved);
    EXPECT_EQ(Outcome, TExportOutcome::eoCompleted);
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_EQ(ReadBytes(Dir / "aus.TXT"), "Meier;Anna;F1;F2;F3;F4;F5;X\r\n");
    EXPECT_EQ(ReadBytes(Dir / "-"), "bleibt");
}

// ---------------------------------------------------------------------------
// Failures after the checks.

// A member file that ends in a part of a record: every whole record's line
// reaches the target, then the failure with code 100; both files are closed.
TEST(ExportFailure, PartialRecordKeepsEveryWholeLineAndClosesBothFiles) {
    struct TCase {
        const char* Label;
        MemberFormat Format;
        int Records;
        // Bytes of the cut record at the end. An MGL record has 173 bytes, so two records and one
        // byte make the 347 of the first case.
        std::size_t Remainder;
        bool FieldNames;
    };
    const TCase Cases[] = {
        {"347-byte MGL", mfMGL, 2, 1, false},
        {"347-byte MGL with header", mfMGL, 2, 1, true},
        {"one byte", mfMGL, 0, 1, true},
        {"MGB, 173 of 174 bytes", mfMGB, 3, 173, false},
        // More than the writer's buffer holds before the failure.
        {"many MGL records", mfMGL, 9000, 100, true},
        {"many MGB records", mfMGB, 9000, 1, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        const bool Mgb = C.Format == mfMGB;
        TTempDir Dir;
        std::string Source;
        std::string Expected;
        // The amount column is asked for in every case, but only the MGB header has it.
        if (C.FieldNames)
            Expected = Mgb ? "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Beitragssatz "
                             "(Betrag);Bezahlt\r\n"
                           : "Nachname;Vorname;Free1;Free2;Free3;Free4;Free5;Bezahlt\r\n";
        for (int I = 0; I < C.Records; ++I) {
            TMember M = Meier;
            // A different name in each line makes a missing or repeated line visible.
            M.Nachname = "Nr" + std::to_string(I);
            Source += Mgb ? MgbRecord(M) : MglRecord(M);
            Expected += M.Nachname + ";Anna;F1;F2;F3;F4;F5;" + (Mgb ? "15,00;" : "") + "X\r\n";
        }
        // Cut from an MGB record for both formats. Every remainder is shorter than one record of
        // its format, so it cannot pass as a whole member.
        Source += MgbRecord(Meier).substr(0, C.Remainder);
        const std::string Name = Dir / (Mgb ? "P.MGB" : "P.MGL");
        WriteBytes(Name, Source);
        WriteBytes(Dir / "P.BTR", RateFileBytes(Rates));
        const std::size_t Descriptors = OpenDescriptorCount();

        TExportOptions O = Options(Name, Dir / "P.TXT");
        O.WithFieldNames = C.FieldNames;
        O.WithRateAmount = O.WithPaid = true;
        TMessageLog Log;
        EXPECT_EQ(FailureCode(O, Log), ioReadBeyondEnd);
        // The failure leaves through an exception, and both files must be closed on that way too.
        EXPECT_EQ(OpenDescriptorCount(), Descriptors);
        const std::string Got = ReadBytes(Dir / "P.TXT");
        // Comparing the size separately gives a short and useful message when the long texts
        // differ.
        EXPECT_EQ(Got.size(), Expected.size());
        EXPECT_TRUE(Got == Expected);
        EXPECT_EQ(ReadBytes(Name), Source);
    }
}

// The report counts the members whose lines reached the target, for the
// plain and the formatted lines and the workbook alike, and after a failed read
// still those the target keeps.
TEST(ExportReport, MembersExportedCountsTheWholeLines) {
    struct TCase {
        const char* Label;
        MemberFormat Format;
        int Records;
        std::size_t Remainder; // bytes of a cut record at the end
        bool Csv;
        // The name alone selects the kind of target: the case ending in .xlsx sets no other option
        // for the workbook.
        const char* Target = "R.TXT";
    };
    const TCase Cases[] = {
        {"empty MGL", mfMGL, 0, 0, false},
        {"MGB as a workbook", mfMGB, 3, 0, false, "R.xlsx"},
        {"MGL", mfMGL, 3, 0, false},
        {"MGB", mfMGB, 2, 0, false},
        {"MGB as CSV", mfMGB, 4, 0, true},
        {"MGL cut in the fifth member", mfMGL, 4, 100, false},
        {"MGB as CSV cut in the third member", mfMGB, 2, 1, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTempDir Dir;
        std::string Source;
        for (int I = 0; I < C.Records; ++I)
            Source += MemberRecord(Meier, C.Format);
        Source += MgbRecord(Meier).substr(0, C.Remainder);
        const std::string Name = Dir / (C.Format == mfMGB ? "R.MGB" : "R.MGL");
        WriteBytes(Name, Source);
        TExportOptions O = Options(Name, Dir / C.Target);
        // The header is written in every case but must not be counted: an empty member file
        // reports 0.
        O.WithFieldNames = true;
        O.Csv = C.Csv;
        TMessageLog Log;
        TExportReport Report;
        // A value that no case expects. The export must overwrite it, even if the count is 0 or
        // the read fails.
        Report.MembersExported = 99;
        int Code = 0;
        try {
            ExportMemberFile(O, Log.Box(), &Report);
        } catch (const EInOutError& E) {
            Code = E.ErrorCode();
        }
        // Only the cases with a cut record may fail. For them the count below is still the number
        // of whole records.
        EXPECT_EQ(Code, C.Remainder ? ioReadBeyondEnd : 0);
        EXPECT_EQ(Report.MembersExported, static_cast<std::uint64_t>(C.Records));
    }
}

// A second export to the same target works right after a failed one: the
// failed one left nothing open.
TEST(ExportFailure, TargetUsableAgainAfterAFailure) {
    TTempDir Dir;
    // The extra byte makes the file end within a second record, so the export fails after writing
    // Meier's line to Z.TXT.
    WriteBytes(Dir / "kaputt.MGL", MglRecord(Meier) + "x");
    WriteBytes(Dir / "gut.MGL", MglRecord(Schulz));
    TMessageLog Log;
    // Answers the question of the second export. The first finds no Z.TXT and asks nothing, which
    // is why M3 appears just once in the log.
    Log.Answer = true;
    EXPECT_EQ(FailureCode(Options(Dir / "kaputt.MGL", Dir / "Z.TXT"), Log), ioReadBeyondEnd);
    EXPECT_EQ(ExportMemberFile(Options(Dir / "gut.MGL", Dir / "Z.TXT"), Log.Box()),
              TExportOutcome::eoCompleted);
    // Meier's line from the failed export is gone, since the target is emptied before it is
    // written again.
    EXPECT_EQ(ReadBytes(Dir / "Z.TXT"), "Schulz;Bernd;;;;;\r\n");
    EXPECT_EQ(Log.Calls, std::vector<TMessage>{M3});
}

// A FIFO tells whether a file was opened, and only POSIX has one; Windows'
// locked files are tested with the Win32 file services.
#if !defined(_WIN32)
// An empty target name fails before the source or the rate file is opened:
// the unreadable rate file would otherwise show its message. Nothing is
// created, not even in the working folder.
TEST(ExportFailure, EmptyTargetNameFailsBeforeAnythingIsOpened) {
    TTempDir Dir;
    WriteBytes(Dir / "E.MGB", MgbRecord(Meier));
    // A rate file that cannot be read would show its message as soon as the export tried it, so an
    // empty log means that the failure came earlier.
    ASSERT_EQ(mkfifo((Dir / "E.BTR").c_str(), 0644), 0);
    const auto NamesBefore = Dir.Names();
    const TWorkingDir InDir(Dir.Path());
    const std::size_t Descriptors = OpenDescriptorCount();
    // Once with the full path and once with the bare name, as an empty target might otherwise be
    // resolved against the folder of the source or the working folder.
    for (const std::string& Source : {Dir / "E.MGB", std::string("E.MGB")}) {
        TMessageLog Log;
        try {
            ExportMemberFile(Options(Source, ""), Log.Box());
            ADD_FAILURE() << "export completed";
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.ErrorCode(), EINVAL);
            EXPECT_STREQ(E.what(), "Ungültiger Dateiname");
        }
        EXPECT_TRUE(Log.Calls.empty());
    }
    EXPECT_EQ(OpenDescriptorCount(), Descriptors);
    EXPECT_EQ(Dir.Names(), NamesBefore);
}

// A source that exists but cannot be opened as a member file is an
// input/output failure; no target is left behind.
TEST(ExportFailure, SourceThatCannotBeReadLeavesNoTarget) {
    TTempDir Dir;
    // A FIFO passes the check for an existing source, unlike a folder, and fails only when it is
    // opened. With no writer at the other end, an ordinary open for reading would wait forever, so
    // the export must not hang here.
    ASSERT_EQ(mkfifo((Dir / "F.MGL").c_str(), 0644), 0);
    WriteBytes(Dir / "N.MGL", MglRecord(Meier));
    // Without any permissions the file can still be found, so the checks pass and the open fails.
    chmod((Dir / "N.MGL").c_str(), 0);
    Dir.OpenToEveryone();
    TMessageLog Log;
    EXPECT_EQ(FailureCode(Options(Dir / "F.MGL", Dir / "F.TXT"), Log), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(Dir / "F.TXT"));
    // Root may read the file whatever its permissions say, so this part runs without root.
    const auto Result = RunWithoutRoot([&] {
        TMessageLog ChildLog;
        const int Code = FailureCode(Options(Dir / "N.MGL", Dir / "N.TXT"), ChildLog);
        // The text is just the error code when all is well. A target left behind adds words to it
        // and breaks the comparison below.
        return std::to_string(Code) +
               (std::filesystem::exists(Dir / "N.TXT") ? " target left behind" : "");
    });
    if (!Result)
        GTEST_SKIP() << "root cannot be given up here";
    EXPECT_EQ(*Result, std::to_string(EACCES));
}
#endif

} // namespace

// The name alone decides whether a file is read as a member file, as the
// check that gives M4 decides it: the views ask this of a file the user
// chose or dropped.
TEST(ExportChecks, MemberFileByItsLastThreeLetters) {
    // Only the last three letters count, in upper or lower case. A dot is not required, so "MGB"
    // alone is a member file, while "GB" is too short and "a.MGB.TXT" ends in something else.
    const struct {
        const char* Name;
        bool Member;
    } Cases[] = {
        {"MITGLIED.MGB", true}, {"mitglied.mgl", true},  {"Liste_mgb", true}, {"MGB", true},
        {"xMgL", true},         {"MITGLIED.BTR", false}, {"X.DAT", false},    {"GB", false},
        {"a.MGB.TXT", false},   {"x.MGLX", false},       {"", false},
    };
    // Checks only whether a format is found, not which of the two it is.
    for (const auto& C : Cases)
        EXPECT_EQ(MemberFormatOfName(C.Name).has_value(), C.Member) << C.Name;
}

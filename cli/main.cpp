// mitgliederexport-cli: the export of the window, for treasurers who export by
// script. Same checks, same messages, same bytes.
#include "ErrorReport.h"
#include "InOutError.h"
#include "Platform.h"
#include "TextExport.h"

#include <cstdint>
#include <cstdio>
#include <getopt.h>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

enum TExitCode {
    exCompleted = 0,
    exStopped = 1,
    exInOutError = 2,
    exUsage = 64,
};

// Every line the tool writes to standard error starts with it, so a script
// can tell the tool's lines from those of others.
constexpr const char* Prefix = "mitgliederexport-cli: ";

constexpr const char* Usage =
    "Aufruf: mitgliederexport-cli [-s ZEICHEN] [-H] [-b] [-a] [-p] [-y] [--csv]\n"
    "        [--encoding KODIERUNG] [--bom] [--rates DATEI] QUELLE [ZIEL]\n";

constexpr const char* Help =
    "Exportiert eine Tolmarix-Mitgliederdatei (.MGL oder .MGB) als Textdatei mit\n"
    "Trennzeichen, eine Zeile je Mitglied, jede Zeile mit CR LF beendet.\n"
    "\n"
    "  -s, --separator ZEICHEN  Trennzeichen für Felder (Vorgabe: ;), ein Zeichen;\n"
    "                           es wird als Windows-1252-Byte geschrieben\n"
    "  -H, --header             Feldbeschriftungen in erster Zeile der Textdatei\n"
    "  -b, --rate-name          Beitragssatz (Bezeichnung) mit exportieren (nur .MGB)\n"
    "  -a, --rate-amount        Beitragssatz (Betrag) mit exportieren (nur .MGB)\n"
    "  -p, --paid               \"Bezahlt\"-Spalte mit exportieren\n"
    "  -y, --overwrite          eine vorhandene Zieldatei ohne Rückfrage überschreiben\n"
    "      --csv                CSV nach RFC 4180: Felder mit Trennzeichen,\n"
    "                           Anführungszeichen, CR oder LF in Anführungszeichen\n"
    "                           (innere verdoppelt); nicht mit -s '\"' oder CR/LF\n"
    "      --encoding KODIERUNG windows-1252 (Vorgabe, die Bytes der Mitgliederdatei)\n"
    "                           oder utf-8; mit utf-8 ist jedes Zeichen als\n"
    "                           Trennzeichen möglich\n"
    "      --bom                UTF-8-Byte-Order-Mark voranstellen, damit Excel\n"
    "                           die Kodierung erkennt (nur mit --encoding utf-8)\n"
    "      --rates DATEI        Beitragssätze aus DATEI statt aus der .BTR-Datei\n"
    "                           neben der Mitgliederdatei lesen (nur .MGB)\n"
    "      --help               diese Hilfe anzeigen\n"
    "      --version            die Version anzeigen\n"
    "\n"
    "ZIEL ist ohne Angabe QUELLE mit angehängtem \".TXT\"; \"-\" schreibt auf die\n"
    "Standardausgabe. Die Mitgliederdatei wird nur gelesen, nie verändert.\n"
    "\n"
    "Ohne --csv wird nichts in Anführungszeichen gesetzt; enthalten Felder das\n"
    "Trennzeichen, CR oder LF, nennt ein Hinweis die Zahl der betroffenen Mitglieder.\n"
    "Für LibreOffice Calc oder Excel:\n"
    "  mitgliederexport-cli --csv --encoding utf-8 --bom -H -b -a -p MITGLIED.MGB m.csv\n"
    "\n"
    "Jede Meldung auf der Standardfehlerausgabe beginnt mit \"mitgliederexport-cli: \".\n"
    "\n"
    "Rückgabewerte: 0 exportiert, 1 an einer Prüfung beendet oder Überschreiben\n"
    "abgelehnt, 2 Ein-/Ausgabefehler, 64 falscher Aufruf.\n";

int UsageError(const std::string& Text) {
    std::cerr << Prefix << Text << '\n';
    for (std::size_t Start = 0, End; Start < std::string_view(Usage).size(); Start = End + 1) {
        End = std::string_view(Usage).find('\n', Start);
        std::cerr << Prefix << std::string_view(Usage).substr(Start, End - Start) << '\n';
    }
    return exUsage;
}

// Case does not matter; "utf8" and "cp1252" are what iconv also accepts.
std::optional<TTextEncoding> EncodingNamed(std::string Name) {
    for (char& C : Name)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    if (Name == "utf-8" || Name == "utf8")
        return TTextEncoding::teUtf8;
    if (Name == "windows-1252" || Name == "cp1252")
        return TTextEncoding::teWindows1252;
    return std::nullopt;
}

// After a completed export without quoting: the lines a reader will take
// apart wrongly, counted, and what helps.
void NoteMisreadMembers(std::uint64_t Count) {
    if (Count == 0)
        return;
    std::cerr << Prefix << "Hinweis: "
              << (Count == 1 ? "Bei 1 Mitglied enthält ein Feld"
                             : "Bei " + std::to_string(Count) + " Mitgliedern enthalten Felder")
              << " das Trennzeichen, einen Wagenrücklauf (CR) oder einen Zeilenvorschub (LF); "
              << (Count == 1 ? "seine Zeile wird" : "ihre Zeilen werden")
              << " beim Einlesen in andere Spalten oder Zeilen zerlegt. --csv setzt solche "
                 "Felder in Anführungszeichen."
              << std::endl;
}

// The message boxes of the window, on the terminal. The overwrite question is
// asked only when someone can answer it; a script gets No unless -y was given.
bool ShowOnTerminal(const std::string& Text, const std::string& Caption, TMessageBoxStyle Style,
                    bool Overwrite) {
    if (Style != TMessageBoxStyle::mbWarningYesNo) {
        std::cerr << Prefix << Caption << ": " << Text << std::endl;
        return false;
    }
    if (Overwrite)
        return true;
    if (!StandardInputIsInteractive()) {
        std::cerr << Prefix << Caption << ": " << Text
                  << " Nein (keine Rückfrage möglich; -y überschreibt)" << std::endl;
        return false;
    }
    std::cerr << Prefix << Caption << ": " << Text << " [j/N] " << std::flush;
    std::string Answer;
    if (!std::getline(std::cin, Answer))
        return false;
    return Answer == "j" || Answer == "J" || Answer == "ja" || Answer == "Ja";
}

} // namespace

int main(int argc, char* argv[]) {
    TCommandLinePlatform Platform(argc, argv);
    argc = Platform.Argc();
    argv = Platform.Argv();
    TExportOptions Options;
    bool Overwrite = false;
    enum { opCsv = 256, opEncoding, opBom, opRates };

    const option Long[] = {{"separator", required_argument, nullptr, 's'},
                           {"header", no_argument, nullptr, 'H'},
                           {"rate-name", no_argument, nullptr, 'b'},
                           {"rate-amount", no_argument, nullptr, 'a'},
                           {"paid", no_argument, nullptr, 'p'},
                           {"overwrite", no_argument, nullptr, 'y'},
                           {"csv", no_argument, nullptr, opCsv},
                           {"encoding", required_argument, nullptr, opEncoding},
                           {"bom", no_argument, nullptr, opBom},
                           {"rates", required_argument, nullptr, opRates},
                           {"help", no_argument, nullptr, 'h'},
                           {"version", no_argument, nullptr, 'V'},
                           {nullptr, 0, nullptr, 0}};
    opterr = 0;
    for (int Opt; (Opt = getopt_long(argc, argv, ":s:Hbapy", Long, nullptr)) != -1;) {
        switch (Opt) {
        case 's':
            // As typed: the export refuses what cannot part columns with the
            // same messages as the window, after its other checks.
            Options.Separator = optarg;
            break;
        case 'H':
            Options.WithFieldNames = true;
            break;
        case 'b':
            Options.WithRateName = true;
            break;
        case 'a':
            Options.WithRateAmount = true;
            break;
        case 'p':
            Options.WithPaid = true;
            break;
        case 'y':
            Overwrite = true;
            break;
        case opCsv:
            Options.Csv = true;
            break;
        case opEncoding:
            if (const auto Encoding = EncodingNamed(optarg))
                Options.Encoding = *Encoding;
            else
                return UsageError("Unbekannte Kodierung \"" + std::string(optarg) +
                                  "\" (utf-8 oder windows-1252).");
            break;
        case opBom:
            Options.ByteOrderMark = true;
            break;
        case opRates:
            // An empty name would quietly mean the usual rate file.
            if (*optarg == '\0')
                return UsageError("Der Schalter \"--rates\" braucht einen Dateinamen.");
            Options.RateFileName = optarg;
            break;
        case 'h':
            std::cout << Usage << '\n' << Help;
            return exCompleted;
        case 'V':
            std::cout << "mitgliederexport-cli " MGX_VERSION "\n";
            return exCompleted;
        case ':':
            return UsageError("Der Schalter \"" + std::string(argv[optind - 1]) +
                              "\" braucht einen Wert.");
        default:
            return UsageError("Unbekannter Schalter \"" + std::string(argv[optind - 1]) + "\".");
        }
    }
    // A Windows-1252 file has no byte order mark; Excel reads it by its code page.
    if (Options.ByteOrderMark && Options.Encoding != TTextEncoding::teUtf8)
        return UsageError("--bom gibt es nur mit --encoding utf-8.");
    // Quoting cannot set these apart from a separator: a reader would take
    // every separator for the start of a quoted field or for a line end.
    if (Options.Csv &&
        (Options.Separator == "\"" || Options.Separator == "\r" || Options.Separator == "\n"))
        return UsageError("Mit --csv kann das Trennzeichen kein Anführungszeichen, CR oder LF "
                          "sein.");
    const int Operands = argc - optind;
    if (Operands < 1 || Operands > 2)
        return UsageError(Operands < 1 ? "Es fehlt die Quelldatei." : "Zu viele Angaben.");

    Options.SourceFileName = argv[optind];
    Options.TargetFileName =
        Operands == 2 ? std::string(argv[optind + 1]) : Options.SourceFileName + ".TXT";
    Options.ToStandardOutput = Options.TargetFileName == "-";

    const TShowMessageBox Show = [Overwrite](const std::string& Text, const std::string& Caption,
                                             TMessageBoxStyle Style) {
        return ShowOnTerminal(Text, Caption, Style, Overwrite);
    };
    try {
        TExportReport Statistics;
        if (ExportMemberFile(Options, Show, &Statistics) != TExportOutcome::eoCompleted)
            return exStopped;
        NoteMisreadMembers(Statistics.MembersMisread);
        return exCompleted;
    } catch (const EInOutError& Error) {
        // The error report's caption and text, as the window shows them.
        std::cerr << Prefix << ProgramTitle(argv[0]) << ": " << WithFullStop(Error.what())
                  << std::endl;
        return exInOutError;
    }
}

// mitgliederexport-cli: the export of the window, for treasurers who export by
// script. Same checks, same messages, same bytes.
#include "ErrorReport.h"
#include "InOutError.h"
#include "Platform.h"
#include "TextExport.h"

#include <cstdio>
#include <getopt.h>
#include <iostream>
#include <string>

namespace {

enum TExitCode {
    exCompleted = 0,
    exStopped = 1,
    exInOutError = 2,
    exUsage = 64,
};

constexpr const char* Usage =
    "Aufruf: mitgliederexport-cli [-s ZEICHEN] [-H] [-b] [-a] [-p] [-y] QUELLE [ZIEL]\n";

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
    "      --help               diese Hilfe anzeigen\n"
    "      --version            die Version anzeigen\n"
    "\n"
    "ZIEL ist ohne Angabe QUELLE mit angehängtem \".TXT\"; \"-\" schreibt auf die\n"
    "Standardausgabe. Die Mitgliederdatei wird nur gelesen, nie verändert.\n"
    "\n"
    "Rückgabewerte: 0 exportiert, 1 an einer Prüfung beendet oder Überschreiben\n"
    "abgelehnt, 2 Ein-/Ausgabefehler, 64 falscher Aufruf.\n";

int UsageError(const std::string& Text) {
    std::cerr << "mitgliederexport-cli: " << Text << '\n' << Usage;
    return exUsage;
}

// The message boxes of the window, on the terminal. The overwrite question is
// asked only when someone can answer it; a script gets No unless -y was given.
bool ShowOnTerminal(const std::string& Text, const std::string& Caption, TMessageBoxStyle Style,
                    bool Overwrite) {
    if (Style != TMessageBoxStyle::mbWarningYesNo) {
        std::cerr << Caption << ": " << Text << std::endl;
        return false;
    }
    if (Overwrite)
        return true;
    if (!StandardInputIsInteractive()) {
        std::cerr << Caption << ": " << Text << " Nein (keine Rückfrage möglich; -y überschreibt)"
                  << std::endl;
        return false;
    }
    std::cerr << Caption << ": " << Text << " [j/N] " << std::flush;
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

    const option Long[] = {{"separator", required_argument, nullptr, 's'},
                           {"header", no_argument, nullptr, 'H'},
                           {"rate-name", no_argument, nullptr, 'b'},
                           {"rate-amount", no_argument, nullptr, 'a'},
                           {"paid", no_argument, nullptr, 'p'},
                           {"overwrite", no_argument, nullptr, 'y'},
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
        return ExportMemberFile(Options, Show) == TExportOutcome::eoCompleted ? exCompleted
                                                                              : exStopped;
    } catch (const EInOutError& Error) {
        std::cerr << ProgramTitle(argv[0]) << ": " << WithFullStop(Error.what()) << std::endl;
        return exInOutError;
    }
}

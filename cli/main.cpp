// mitgliederexport-cli: the export of the window, for treasurers who export by
// script. Same checks, same messages, same bytes.
#include "ErrorReport.h"
#include "InOutError.h"
#include "Platform.h"
#include "Separator.h"
#include "Signals.h"
#include "TextExport.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
    // A stop signal ends the export with 128 + its number, as a shell
    // reports a program the signal killed.
    exSignalBase = 128,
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
    "  -s, --separator ZEICHEN  Trennzeichen für Felder (Vorgabe: ;), ein Zeichen,\n"
    "                           kein CR oder LF; es wird als Windows-1252-Byte\n"
    "                           geschrieben\n"
    "  -H, --header             Feldbeschriftungen in erster Zeile der Textdatei\n"
    "  -b, --rate-name          Beitragssatz (Bezeichnung) mit exportieren (nur .MGB)\n"
    "  -a, --rate-amount        Beitragssatz (Betrag) mit exportieren (nur .MGB)\n"
    "  -p, --paid               \"Bezahlt\"-Spalte mit exportieren\n"
    "  -y, --overwrite          eine vorhandene Zieldatei ohne Rückfrage überschreiben\n"
    "      --csv                CSV nach RFC 4180: Felder mit Trennzeichen,\n"
    "                           Anführungszeichen, CR oder LF in Anführungszeichen\n"
    "                           (innere verdoppelt); nicht mit -s '\"'\n"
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
    "Ein Ein-/Ausgabefehler nennt die Datei: Mitgliederdatei, Beitragssatzdatei,\n"
    "Zieldatei oder Standardausgabe.\n"
    "\n"
    "SIGINT (Strg+C), SIGQUIT (Strg+\\), SIGTERM und SIGHUP brechen den Export nach\n"
    "dem letzten vollständigen Mitglied ab; das Ziel enthält nur ganze Zeilen. Nimmt\n"
    "der Leser einer Pipe nichts mehr an, endet der Export nach einer Sekunde; die\n"
    "Meldung sagt dann, dass die letzte Zeile unvollständig sein kann.\n"
    "\n"
    "Rückgabewerte: 0 exportiert, 1 an einer Prüfung beendet oder Überschreiben\n"
    "abgelehnt, 2 Ein-/Ausgabefehler (auch bei --help und --version, und wenn\n"
    "die Zieldatei größer würde, als ulimit -f erlaubt), 64 falscher\n"
    "Aufruf, 128 + Nummer des Signals nach einem Abbruch durch ein Signal.\n";

int UsageError(const std::string& Text) {
    std::cerr << Prefix << Text << '\n';
    for (std::size_t Start = 0, End; Start < std::string_view(Usage).size(); Start = End + 1) {
        End = std::string_view(Usage).find('\n', Start);
        std::cerr << Prefix << std::string_view(Usage).substr(Start, End - Start) << '\n';
    }
    return exUsage;
}

// What getopt stumbled on, as the user typed it. A short option inside a
// group is named alone ("-x" of "-xH"); getopt then may not have moved past
// the group yet, so the argument before it can be anything. A long option
// always has been passed, and its value is left out.
std::string BadOption(int Opt, char* argv[], const option* Long) {
    const std::string_view Last = optind > 1 ? argv[optind - 1] : "";
    const std::string_view Name = Last.substr(0, Last.find('='));
    // A long option with a short twin reports the twin's letter in optopt.
    bool LongOne = optopt == 0 || optopt > 255;
    if (!LongOne && Name.starts_with("--"))
        for (const option* O = Long; O->name; ++O)
            if (O->val == optopt && std::string_view(O->name).starts_with(Name.substr(2)))
                LongOne = true;
    if (!LongOne) {
        const std::string Short = "-" + std::string(1, static_cast<char>(optopt));
        if (Opt == ':')
            return "Der Schalter \"" + Short + "\" braucht einen Wert.";
        return "Unbekannter Schalter \"" + Short + "\".";
    }
    if (Opt == ':')
        return "Der Schalter \"" + std::string(Name) + "\" braucht einen Wert.";
    std::string Matches;
    int Count = 0;
    for (const option* O = Long; O->name; ++O) {
        if (std::string_view(O->name) == Name.substr(2)) {
            Count = 1;
            Matches.clear();
            break;
        }
        if (Name.size() > 2 && std::string_view(O->name).starts_with(Name.substr(2))) {
            Matches += (Count++ ? ", --" : "--") + std::string(O->name);
        }
    }
    if (Count > 1)
        return "Der Schalter \"" + std::string(Name) + "\" ist nicht eindeutig (" + Matches + ").";
    if (Count == 1 && Name.size() < Last.size())
        return "Der Schalter \"" + std::string(Name) + "\" nimmt keinen Wert an.";
    return "Unbekannter Schalter \"" + std::string(Name) + "\".";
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

// An .MGB export with rate columns that found no rate file: the window
// shows the fallback in silence; a script's author should learn why.
void NoteMissingRateFile(const TExportOptions& Options, const TExportReport& Report) {
    if (!Report.RateFileMissing)
        return;
    const bool Both = Options.WithRateName && Options.WithRateAmount;
    std::cerr << Prefix << "Hinweis: Die Beitragssatzdatei \"" << Report.RateFileName
              << "\" wurde nicht gefunden; in " << (Both ? "den Spalten" : "der Spalte")
              << " des Beitragssatzes steht daher bei jedem Mitglied "
              << (Both                   ? "\"Lesefehler!\" und \"0,00\""
                  : Options.WithRateName ? "\"Lesefehler!\""
                                         : "\"0,00\"")
              << ". --rates nennt eine Beitragssatzdatei an anderem Ort." << std::endl;
}

// The error report's text, led by the file it concerns: the window names no
// file, but a script's log must tell the member file from the target.
// Standard output has no name; an empty target name is a name of its own.
std::string NamingTheFile(const EInOutError& Error, bool ToStandardOutput) {
    const std::string Text = Error.what();
    const std::string Quoted = "\"" + Error.FileName() + "\": ";
    switch (Error.Role()) {
    case TFileRole::frMember:
        return "Mitgliederdatei " + Quoted + Text;
    case TFileRole::frRate:
        return "Beitragssatzdatei " + Quoted + Text;
    case TFileRole::frTarget:
        if (!ToStandardOutput)
            return "Zieldatei " + Quoted + Text;
        return Text.find("Standardausgabe") == std::string::npos ? "Standardausgabe: " + Text
                                                                 : Text;
    case TFileRole::frNone:
        break;
    }
    return Text;
}

// The error report's caption and text, as the window shows them, with the
// file named.
void ReportInOutError(const EInOutError& Error, bool ToStandardOutput, const char* ProgramPath) {
    std::cerr << Prefix << ProgramTitle(ProgramPath) << ": "
              << WithFullStop(NamingTheFile(Error, ToStandardOutput)) << std::endl;
}

// The cancellation by a stop signal, reported like the export's failures.
// Text is the cancellation's own, which may add that the last line is torn.
int ReportStopped(int Signal, const char* ProgramPath, std::string Text = CancelledText) {
    const std::string Name = StopSignalName(Signal);
    const std::size_t After = Text.starts_with(CancelledText) ? std::strlen(CancelledText) : 0;
    Text.insert(After, " (Signal " + (Name.empty() ? std::to_string(Signal) : Name) + ")");
    std::cerr << Prefix << ProgramTitle(ProgramPath) << ": " << WithFullStop(Text) << std::endl;
    return exSignalBase + Signal;
}

// --help and --version: text a caller asked for, so one that does not arrive
// (standard output closed or on a full disk) is a failure, as with every
// other tool.
int PrintOnStandardOutput(std::string_view Text, const char* ProgramPath) {
    int Failure = 0;
    if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size())
        Failure = errno;
    if (std::fflush(stdout) != 0 && Failure == 0)
        Failure = errno;
    if (Failure == 0)
        return exCompleted;
    EInOutError Error = Failure == EBADF ? EInOutError(EBADF, ClosedStandardOutputText)
                                         : EInOutError(Failure == 0 ? EIO : Failure);
    Error.NameFile(TFileRole::frTarget, "");
    ReportInOutError(Error, true, ProgramPath);
    return exInOutError;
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
    if (!std::getline(std::cin, Answer)) {
        // A stop signal ends the wait; its report starts on a line of its own.
        if (StopSignal() != 0)
            std::cerr << std::endl;
        return false;
    }
    return Answer == "j" || Answer == "J" || Answer == "ja" || Answer == "Ja";
}

} // namespace

int main(int argc, char* argv[]) {
    TCommandLinePlatform Platform(argc, argv);
    argc = Platform.Argc();
    argv = Platform.Argv();
    CatchStopSignals();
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
            return PrintOnStandardOutput(std::string(Usage) + '\n' + Help, argv[0]);
        case 'V':
            return PrintOnStandardOutput("mitgliederexport-cli " MGX_VERSION "\n", argv[0]);
        default:
            return UsageError(BadOption(Opt, argv, Long));
        }
    }
    // A Windows-1252 file has no byte order mark; Excel reads it by its code page.
    if (Options.ByteOrderMark && Options.Encoding != TTextEncoding::teUtf8)
        return UsageError("--bom gibt es nur mit --encoding utf-8.");
    // Every reader would split each member wrongly; the window cannot take
    // such a separator at all.
    if (const auto Fault = SeparatorBreaksLines(Options.Separator, Options.Csv))
        return UsageError(*Fault);
    const int Operands = argc - optind;
    if (Operands < 1 || Operands > 2)
        return UsageError(Operands < 1 ? "Es fehlt die Quelldatei." : "Zu viele Angaben.");

    Options.SourceFileName = argv[optind];
    Options.TargetFileName =
        Operands == 2 ? std::string(argv[optind + 1]) : ProposedTargetName(Options.SourceFileName);
    Options.ToStandardOutput = Options.TargetFileName == "-";

    Options.CancelRequested = [] { return StopSignal() != 0; };
    // Checked before anything is opened: the export's first file would
    // otherwise become descriptor 1.
    if (Options.ToStandardOutput && !StandardOutputIsOpen()) {
        EInOutError Closed(EBADF, ClosedStandardOutputText);
        Closed.NameFile(TFileRole::frTarget, "");
        ReportInOutError(Closed, true, argv[0]);
        return exInOutError;
    }

    const TShowMessageBox Show = [Overwrite](const std::string& Text, const std::string& Caption,
                                             TMessageBoxStyle Style) {
        return ShowOnTerminal(Text, Caption, Style, Overwrite);
    };
    try {
        TExportReport Report;
        if (ExportMemberFile(Options, Show, &Report) != TExportOutcome::eoCompleted)
            return StopSignal() != 0 ? ReportStopped(StopSignal(), argv[0]) : exStopped;
        NoteMissingRateFile(Options, Report);
        NoteMisreadMembers(Report.MembersMisread);
        return exCompleted;
    } catch (const EInOutError& Error) {
        // A failure that came with the signal (the reader of a pipe stopped
        // by the same Ctrl+C) is told as well.
        const int Signal = StopSignal();
        if (Error.ErrorCode() != ioCancelled || Signal == 0)
            ReportInOutError(Error, Options.ToStandardOutput, argv[0]);
        return Signal != 0
                   ? ReportStopped(Signal, argv[0],
                                   Error.ErrorCode() == ioCancelled ? Error.what() : CancelledText)
                   : exInOutError;
    }
}

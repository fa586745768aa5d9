/*
 * Builds the German --help text by joining string constants in a fixed order, which is the order
 * on the screen. The synopsis, the option list and the note on messages are the same for every
 * system, while the quoting hint, the shell's special characters and the part on stopping and
 * return values depend on the system passed in. Each piece ends with a line break, so they are
 * joined with nothing between them, and a new piece has to end the same way.
 */
#include "Help.h"

namespace {

// Stops in the middle of the --csv entry: the next piece, one of the two quoting hints, finishes
// that sentence. Nothing may be put between them. The switches are written out by hand, so a
// change to the option table in CommandLine.cpp has to be repeated here.
constexpr const char* Synopsis =
    "Aufruf: mitgliederexport-cli [-s ZEICHEN] [-H] [-b] [-a] [-p] [-y] [--csv]\n"
    "        [--encoding KODIERUNG] [--bom] [--rates DATEI] [--xlsx] QUELLE [ZIEL]\n"
    "\n"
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
    "                           Anführungszeichen, CR oder LF in Anführungszeichen\n";

// How a quotation mark is typed as the separator, which --csv refuses.
constexpr const char* CsvQuotePosix =
    "                           (innere verdoppelt); nicht mit -s '\"'\n";
// Prints as -s \" because CommandLineToArgvW turns a backslash and a quotation mark into one plain
// quotation mark.
constexpr const char* CsvQuoteWindows =
    "                           (innere verdoppelt); nicht mit -s \\\"\n";

// --help and --version are listed without a letter because getopt's short string holds no h or V;
// those letters only serve as return values of the long options. The combinations ruled out here
// are the ones ReadCommandLine refuses.
constexpr const char* Options =
    "      --encoding KODIERUNG windows-1252 (Vorgabe, die Bytes der Mitgliederdatei)\n"
    "                           oder utf-8 (auch cp1252 bzw. utf8, groß oder\n"
    "                           klein geschrieben); mit utf-8 ist jedes Zeichen\n"
    "                           als Trennzeichen möglich\n"
    "      --bom                UTF-8-Byte-Order-Mark voranstellen, damit Excel\n"
    "                           die Kodierung erkennt (nur mit --encoding utf-8)\n"
    "      --rates DATEI        Beitragssätze aus DATEI statt aus der .BTR-Datei\n"
    "                           neben der Mitgliederdatei lesen (nur .MGB)\n"
    "      --xlsx               eine Excel-Arbeitsmappe schreiben, auch auf die\n"
    "                           Standardausgabe; ein ZIEL auf .xlsx wird es ohnehin\n"
    "                           (nicht mit --csv, --encoding, --bom)\n"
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
    "Gleich als Arbeitsmappe, die Excel und Calc per Doppelklick öffnen, Texte als\n"
    "Text (führende Nullen bleiben), Beträge als Zahlen:\n"
    "  mitgliederexport-cli -H -b -a -p MITGLIED.MGB m.xlsx\n"
    "\n";

// The shell's special characters as separators.
constexpr const char* ShellWindows =
    "In der Eingabeaufforderung (cmd) sind | & < > ^ Sonderzeichen; als Trennzeichen\n"
    "schreiben Sie sie mit ^ davor oder in Anführungszeichen: -s ^| oder -s \"|\".\n"
    "\n";

// Repeats the text of TMessages::Prefix, so both must change together.
constexpr const char* Messages =
    "Jede Meldung auf der Standardfehlerausgabe beginnt mit \"mitgliederexport-cli: \".\n"
    "Ein Ein-/Ausgabefehler nennt die Datei: Mitgliederdatei, Beitragssatzdatei,\n"
    "Zieldatei oder Standardausgabe.\n"
    "\n";

// Names the four signals CatchStopSignals catches here. The return value after one is 128 plus its
// number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
constexpr const char* StopPosix =
    "SIGINT (Strg+C), SIGQUIT (Strg+\\), SIGTERM und SIGHUP brechen den Export nach\n"
    "dem letzten vollständigen Mitglied ab; das Ziel enthält nur ganze Zeilen. Nimmt\n"
    "der Leser einer Pipe dann nichts mehr an, endet der Export nach einer Sekunde;\n"
    "die Meldung sagt dann, dass die letzte Zeile unvollständig sein kann.\n"
    "\n"
    "Rückgabewerte: 0 exportiert, 1 an einer Prüfung beendet oder Überschreiben\n"
    "abgelehnt, 2 Ein-/Ausgabefehler (auch bei --help und --version, und wenn\n"
    "die Zieldatei größer würde, als ulimit -f erlaubt) oder nicht genug\n"
    "Arbeitsspeicher, 64 falscher Aufruf, 128 + Nummer des Signals nach einem\n"
    "Abbruch durch ein Signal.\n";

// The same rule with the numbers worked out: 128 + 2 for SIGINT, 128 + 21 for SIGBREAK.
constexpr const char* StopWindows =
    "Strg+C und Strg+Pause brechen den Export nach dem letzten vollständigen\n"
    "Mitglied ab; das Ziel enthält nur ganze Zeilen.\n"
    "\n"
    "Rückgabewerte: 0 exportiert, 1 an einer Prüfung beendet oder Überschreiben\n"
    "abgelehnt, 2 Ein-/Ausgabefehler (auch bei --help und --version) oder nicht\n"
    "genug Arbeitsspeicher, 64 falscher Aufruf, 130 nach Strg+C, 149 nach\n"
    "Strg+Pause.\n";

} // namespace

// Takes the system as a parameter and asks no macro, so either text can be had on either system.
std::string HelpText(THelpSystem System) {
    const bool Windows = System == THelpSystem::hsWindows;
    // The first piece is made a std::string because two plain char pointers cannot be added.
    // Leaving out the shell part leaves no gap, since the option list already ends with an empty
    // line.
    return std::string(Synopsis) + (Windows ? CsvQuoteWindows : CsvQuotePosix) + Options +
           (Windows ? ShellWindows : "") + Messages + (Windows ? StopWindows : StopPosix);
}

/*
 * Builds the whole text of --help as one string. HelpText joins the wrapped synopsis, the fixed
 * German paragraphs and one block per entry of the option table, which OptionLines lays out in two
 * columns. The system passed in picks the option texts, the shell quoting paragraph and the one on
 * signals and exit statuses; the platform of the build is not asked here. The parts fit together
 * through their line ends, so a newline added to or dropped from one of them shifts its neighbour.
 */
#include "Help.h"

#include "OptionTable.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

// Opens with a newline because SynopsisLines already ends its last line: together they make the
// blank line.
constexpr const char* Description =
    "\n"
    "Exportiert eine Tolmarix-Mitgliederdatei (.MGL oder .MGB) als Textdatei mit\n"
    "Trennzeichen, eine Zeile je Mitglied, jede Zeile mit CR LF beendet.\n"
    "\n";

constexpr const char* AfterOptions =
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

constexpr const char* Messages =
    "Jede Meldung auf der Standardfehlerausgabe beginnt mit \"mitgliederexport-cli: \".\n"
    "Ein Ein-/Ausgabefehler nennt die Datei: Mitgliederdatei, Beitragssatzdatei,\n"
    "Zieldatei oder Standardausgabe.\n"
    "\n";

// Last part of the POSIX help, so it ends with one newline and no blank line. By the rule of 128 +
// number, SIGINT (2) gives 130.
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

constexpr const char* StopWindows =
    "Strg+C und Strg+Pause brechen den Export nach dem letzten vollständigen\n"
    "Mitglied ab; das Ziel enthält nur ganze Zeilen.\n"
    "\n"
    "Rückgabewerte: 0 exportiert, 1 an einer Prüfung beendet oder Überschreiben\n"
    "abgelehnt, 2 Ein-/Ausgabefehler (auch bei --help und --version) oder nicht\n"
    "genug Arbeitsspeicher, 64 falscher Aufruf, 130 nach Strg+C, 149 nach\n"
    "Strg+Pause.\n";

// The column where an option's text starts, counted from 0.
constexpr std::size_t TextColumn = 27;

// "  -s, --separator ZEICHEN  Trennzeichen ...", its further lines indented.
std::string OptionLines(const TOptionDef& Option, THelpSystem System) {
    // Without a letter, six blanks stand where "  -s, " would, so that the long names line up.
    std::string Names =
        Option.Short != '\0' ? std::string("  -") + Option.Short + ", --" : std::string("      --");
    Names += Option.Long;
    if (Option.Value)
        Names.append(" ").append(Option.Value);
    // At least one blank parts name and text: "      --encoding KODIERUNG" is 26 long and grows to
    // 27, while a longer name would push only its own first line to the right.
    Names.resize(std::max(Names.size() + 1, TextColumn), ' ');
    // An entry without a Windows text of its own shows the common one on both systems.
    const std::string_view Text =
        System == THelpSystem::hsWindows && Option.HelpWindows ? Option.HelpWindows : Option.Help;
    std::string Lines;
    std::size_t Start = 0;
    // Takes the lines that end in a newline; the rest, or a text without any, is left to the
    // return below. Lines is empty only before the first line, which is how the names are printed
    // just once.
    for (std::size_t End; (End = Text.find('\n', Start)) != std::string_view::npos; Start = End + 1)
        Lines.append(Lines.empty() ? Names : std::string(TextColumn, ' '))
            .append(Text.substr(Start, End - Start))
            .append("\n");
    return Lines.append(Lines.empty() ? Names : std::string(TextColumn, ' '))
        .append(Text.substr(Start))
        .append("\n");
}

} // namespace

std::string HelpText(THelpSystem System) {
    const bool Windows = System == THelpSystem::hsWindows;
    std::string Text = SynopsisLines("Aufruf: mitgliederexport-cli") + Description;
    for (const TOptionDef& Option : OptionTable())
        Text += OptionLines(Option, System);
    return Text + AfterOptions + (Windows ? ShellWindows : "") + Messages +
           (Windows ? StopWindows : StopPosix);
}

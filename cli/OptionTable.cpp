/*
 * Holds the one list of command line options and the functions that number, find and print its
 * entries. The parser takes its letters, long names and return values from here, and the help, the
 * manual page, the bash completion and the README take their texts, so an option is described in
 * one place. OptionValue gives an entry the number that getopt_long returns for it, and
 * OptionOfValue leads from that number back to the entry. SynopsisWord and SynopsisLines make the
 * wrapped call line shared by the help and the README. The table is constant, so there is no state
 * to set up and no order of calls to keep.
 */
#include "OptionTable.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// A value above every byte, so that no option without a letter answers as
// one with it.
constexpr int LongOnlyBase = 256;

// Each entry gives, in this order: the id, the letter or '\0', the long name, the placeholder of
// the value or nullptr for a flag, how the value is completed, the choices, whether the synopsis
// shows it, the help, a help for Windows or nullptr, the roff text and the Markdown text. A new id
// also needs its case in TakeOption. The size must follow the number of entries: one too many does
// not compile, one too few leaves a filler entry at the end that every loop over the table would
// visit. The order of entries is the order in all printed lists.
constexpr std::array<TOptionDef, 16> Options = {{
    {TOptionId::oiSeparator, 's', "separator", "ZEICHEN", TValueCompletion::vcNothing, nullptr,
     true,
     "Trennzeichen für Felder (Vorgabe: ;), ein Zeichen,\n"
     "kein CR oder LF; es wird als Windows-1252-Byte\n"
     "geschrieben",
     nullptr,
     R"(Trennzeichen für Felder (Vorgabe:
.BR ; ),
ein einziges Zeichen, kein CR oder LF; mehrere Zeichen, CR oder LF (sie
zerteilten jede Zeile) sind ein falscher Aufruf (Status 64).
Es wird als Windows-1252-Byte geschrieben.
Ein Tabulator: \fB\-s\fR \fI$'\(rst'\fR.)",
     R"(the separator, one character (default `;`). Typed as usual in your terminal; it is written as its Windows-1252 byte, so `-s '§'` gives the byte A7. For a tab: `-s $'\t'`. More than one character is a usage error (status 64))"},
    {TOptionId::oiHeader, 'H', "header", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "Feldbeschriftungen in erster Zeile der Textdatei", nullptr,
     "Feldbeschriftungen in erster Zeile der Textdatei.", "first line with the column names"},
    {TOptionId::oiRateName, 'b', "rate-name", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "Beitragssatz (Bezeichnung) mit exportieren (nur .MGB)", nullptr,
     R"(Beitragssatz (Bezeichnung) mit exportieren (nur
.BR .MGB ).)",
     "add the contribution rate's name (`.MGB` only)"},
    {TOptionId::oiRateAmount, 'a', "rate-amount", nullptr, TValueCompletion::vcNothing, nullptr,
     true, "Beitragssatz (Betrag) mit exportieren (nur .MGB)", nullptr,
     R"(Beitragssatz (Betrag) mit exportieren (nur
.BR .MGB ),
z.\~B.
.BR 15,00 .)",
     "add the contribution rate's amount, e.g. `15,00` (`.MGB` only)"},
    {TOptionId::oiPaid, 'p', "paid", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "\"Bezahlt\"-Spalte mit exportieren", nullptr,
     R"(\(BqBezahlt\(lq-Spalte mit exportieren:
.B X
für bezahlt, ein Leerzeichen für nicht bezahlt.)",
     "add the paid column: `X` for paid, a space for not paid"},
    {TOptionId::oiOverwrite, 'y', "overwrite", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "eine vorhandene Zieldatei ohne Rückfrage überschreiben", nullptr,
     R"(Eine vorhandene Zieldatei ohne Rückfrage überschreiben.
Ohne diese Option wird am Terminal gefragt; kann niemand antworten
(die Standardeingabe ist kein Terminal), gilt die Antwort Nein.
Die Mitgliederdatei, ihre Beitragssatzdateien und Dateien, deren Name auf
\&.MGL, .MGB oder .BTR endet, überschreibt auch
.B \-y
nicht.)",
     "overwrite an existing target without asking; never the member file, its rate files or a "
     "file whose name ends in `.MGL`, `.MGB` or `.BTR`"},
    {TOptionId::oiQuiet, 'q', "quiet", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "keine Hinweise nach dem Export ausgeben; Fehler,\n"
     "Warnungen und Rückfragen erscheinen weiterhin",
     nullptr,
     R"(Keine Hinweise nach dem Export ausgeben: weder den auf Mitglieder, deren
Felder das Trennzeichen, CR oder LF enthalten, noch den auf eine fehlende
Beitragssatzdatei.
Fehler, Warnungen und die Rückfrage vor dem Überschreiben erscheinen
weiterhin, und der Rückgabewert bleibt derselbe.)",
     "no notes after the export (`Hinweis: ...`), neither on lines a reader splits nor on a "
     "missing rate file; errors, warnings and the overwrite question still come, and the exit "
     "status is the same"},
    {TOptionId::oiCsv, '\0', "csv", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "CSV nach RFC 4180: Felder mit Trennzeichen,\n"
     "Anführungszeichen, CR oder LF in Anführungszeichen\n"
     "(innere verdoppelt); nicht mit -s '\"'",
     "CSV nach RFC 4180: Felder mit Trennzeichen,\n"
     "Anführungszeichen, CR oder LF in Anführungszeichen\n"
     "(innere verdoppelt); nicht mit -s \\\"",
     R"(CSV nach RFC\~4180: Felder mit Trennzeichen, Anführungszeichen, CR oder LF
werden in Anführungszeichen gesetzt, innere Anführungszeichen verdoppelt.
Nicht mit einem Anführungszeichen als Trennzeichen.)",
     R"(CSV as RFC 4180 has it: a field holding the separator, a quote, CR or LF is put in double quotes, inner quotes doubled. Not with `-s '"'`, CR or LF as separator (usage error: a reader could not tell them from quoting or line ends))"},
    {TOptionId::oiEncoding, '\0', "encoding", "KODIERUNG", TValueCompletion::vcChoices,
     "utf-8 windows-1252", true,
     "windows-1252 (Vorgabe, die Bytes der Mitgliederdatei)\n"
     "oder utf-8 (auch cp1252 bzw. utf8, groß oder\n"
     "klein geschrieben); mit utf-8 ist jedes Zeichen\n"
     "als Trennzeichen möglich",
     nullptr,
     R"(.B windows\-1252
(Vorgabe) oder
.B utf\-8
(auch
.B cp1252
bzw.\&
.BR utf8 ,
groß oder klein geschrieben);
mit utf\-8 werden alle Texte umgewandelt, und jedes Zeichen ist als
Trennzeichen möglich.)",
     "`windows-1252` (default: the member file's bytes) or `utf-8` (also `cp1252` or `utf8`, "
     "any letter case): every one of the 256 bytes is converted, the five bytes Windows-1252 "
     "leaves undefined (81, 8D, 8F, 90, 9D) as the C1 controls U+0081 etc. With `utf-8` any one "
     "character may be the separator, written in UTF-8 (`-s '€'` gives E2 82 AC)"},
    {TOptionId::oiBom, '\0', "bom", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "UTF-8-Byte-Order-Mark voranstellen, damit Excel\n"
     "die Kodierung erkennt (nur mit --encoding utf-8)",
     nullptr,
     R"(Eine UTF\-8\-Byte\-Order\-Mark voranstellen, damit Excel die Kodierung
erkennt (nur mit
.BR "\-\-encoding utf\-8" ).)",
     "start the file with the UTF-8 byte order mark, so Excel recognises UTF-8 (only with "
     "`--encoding utf-8`, else usage error)"},
    {TOptionId::oiRates, '\0', "rates", "DATEI", TValueCompletion::vcFile, nullptr, true,
     "Beitragssätze aus DATEI statt aus der .BTR-Datei\n"
     "neben der Mitgliederdatei lesen (nur .MGB)",
     nullptr,
     R"(Die Beitragssätze aus DATEI lesen statt aus der .BTR\-Datei neben der
Mitgliederdatei (nur .MGB). Fehlt DATEI, endet der Export mit Status 1.)",
     "take the rates from DATEI instead of the `.BTR` beside the member file (`.MGB` only). An "
     "unreadable file is reported and the fallback rates are used, as for the usual one; a "
     "missing one stops the export (status 1): you named it, so a typing error should not turn "
     "into \"Lesefehler!\" in every line"},
    {TOptionId::oiXlsx, '\0', "xlsx", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "eine Excel-Arbeitsmappe schreiben, auch auf die\n"
     "Standardausgabe; ein ZIEL auf .xlsx wird es ohnehin\n"
     "(nicht mit --csv, --encoding, --bom)",
     nullptr,
     R"(Eine Excel\-Arbeitsmappe (.xlsx) schreiben statt einer Textdatei, auch auf
die Standardausgabe. Ein ZIEL, dessen Name auf .xlsx endet (gleich in
welcher Schreibweise), wird ohnehin eine Arbeitsmappe: ein Blatt
\(BqMitglieder\(lq, Texte als Text (führende Nullen bleiben), der Betrag als
Zahl mit zwei Nachkommastellen, die Feldbeschriftungen fett, fixiert und mit
Filter. Nicht mit
.BR \-\-csv ", " \-\-encoding " oder " \-\-bom .
Mehr als 1\|048\|576 Zeilen fasst ein Blatt nicht; eine größere
Mitgliederdatei wird mit Status 1 abgewiesen.)",
     "write an Excel workbook instead of text, to any target, standard output included; a "
     "target whose name ends in `.xlsx` (any letter case) is one anyway (see \"What the "
     "workbook holds\"). With `--csv`, `--encoding` or `--bom` it is a usage error, by option or "
     "by name"},
    {TOptionId::oiSummary, '\0', "summary", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "die Beitragsübersicht auf die Standardausgabe\n"
     "schreiben statt zu exportieren: je Beitragssatz\n"
     "Mitglieder, Bezahlt, Soll, Ist und Offen; mit --csv\n"
     "als CSV (kein ZIEL; nicht mit --unpaid, --xlsx)",
     nullptr,
     R"(Statt zu exportieren die Beitragsübersicht auf die Standardausgabe
schreiben: bei einer
.B .MGB
je vorkommendem Beitragssatz Nummer, Bezeichnung, Betrag, Mitglieder, Bezahlt,
Soll, Ist und Offen, dann die Mitglieder ohne Eintrag in der Beitragssatzdatei und die
Summe; bei einer
.B .MGL
die Zahl der Mitglieder, der bezahlten und der nicht bezahlten.
Mit
.B \-\-csv
als CSV, mit dem Trennzeichen von
.B \-s
und der Kodierung von
.BR \-\-encoding .
Ein ZIEL gibt es dazu nicht; nicht mit
.BR \-\-unpaid " oder " \-\-xlsx .)",
     "instead of an export, write the Beitragsübersicht to standard output: for an `.MGB` per "
     "rate that occurs its number, name and amount, the members, those who paid, Soll, Ist and "
     "Offen, then "
     "the members without a rate entry and the total; for an `.MGL` the members, those who paid "
     "and those who did not. With `--csv` as CSV, with the separator of `-s` and the encoding of "
     "`--encoding`. No ZIEL; not with `--unpaid` or `--xlsx`"},
    {TOptionId::oiUnpaid, '\0', "unpaid", nullptr, TValueCompletion::vcNothing, nullptr, true,
     "nur die Mitglieder exportieren, die nicht bezahlt\n"
     "haben (das Blatt \"Beiträge\" zählt alle)",
     nullptr,
     R"(Nur die Mitglieder exportieren, die nicht bezahlt haben, in eine Textdatei
wie in eine Arbeitsmappe; der Hinweis auf zerlegte Zeilen zählt nur sie. Das Blatt
.B Beiträge
der Arbeitsmappe zählt alle Mitglieder.)",
     "export only the members who have not paid, to a text file or a workbook; the note on "
     "split lines counts only them, the workbook's sheet `Beiträge` every member"},
    {TOptionId::oiHelp, '\0', "help", nullptr, TValueCompletion::vcNothing, nullptr, false,
     "diese Hilfe anzeigen", nullptr, "Diese Hilfe anzeigen.", "the help, in German"},
    {TOptionId::oiVersion, '\0', "version", nullptr, TValueCompletion::vcNothing, nullptr, false,
     "die Version anzeigen", nullptr, "Die Version anzeigen.", "the version"},
}};

} // namespace

// A view of the constant array, valid as long as the program runs; nothing is copied. Callers
// should loop over it by reference, since OptionValue needs the entry itself and not a copy.
std::span<const TOptionDef> OptionTable() {
    return Options;
}

// The number under which getopt_long reports the option. An entry with a letter answers with that
// letter, so -s and --separator both arrive as 's' and need one case only. An entry without one
// gets its place in the table on top of 256: --csv, at index 7, is 263, and --version, at index
// 15, is 271. BadOption relies on this when it takes an optopt above 255 for a long option. The
// numbers shift when entries move, so compare ids and never store the numbers.
int OptionValue(const TOptionDef& Option) {
    // The place is the distance from the array's start, so Option must refer to an element of
    // Options: the address of a copy would give a meaningless number.
    return Option.Short != '\0' ? Option.Short
                                : LongOnlyBase + static_cast<int>(&Option - Options.data());
}

// The way back from OptionValue, by trying each entry: 's' finds the separator, 263 finds --csv.
// The first match wins, so no two entries may share a letter.
const TOptionDef* OptionOfValue(int Value) {
    for (const TOptionDef& Option : Options)
        if (OptionValue(Option) == Value)
            return &Option;
    // Reached for the '?' and ':' that getopt_long returns on a bad option or a missing value.
    // TakeOption reads nullptr as a usage error, so neither character may become an option's
    // letter.
    return nullptr;
}

// The option in brackets, by its letter when it has one and by its long name otherwise: "[-s
// ZEICHEN]", "[-H]", "[--encoding KODIERUNG]".
std::string SynopsisWord(const TOptionDef& Option) {
    std::string Word =
        Option.Short != '\0' ? std::string("[-") + Option.Short : std::string("[--") + Option.Long;
    if (Option.Value)
        Word.append(" ").append(Option.Value);
    return Word + "]";
}

// The call line behind Lead, wrapped between words so that an option is never parted from its
// value. Only entries marked for the synopsis appear, which leaves out --help and --version. Lead
// counts towards the first line's width, so the same options break at other places behind "Aufruf:
// mitgliederexport-cli" than behind the bare name.
std::string SynopsisLines(const std::string& Lead) {
    constexpr std::size_t Width = 79;
    constexpr std::string_view Indent = "        ";
    // Text collects the whole result, Line only repeats the line being filled, for its length.
    // Each change to one needs the same change to the other, or the wrapping goes wrong.
    std::string Text = Lead, Line = Lead;
    const auto Add = [&](const std::string& Word) {
        // The 1 is the blank before the word. Behind the help's lead of 28 characters, the words
        // up to [-q] reach 71; [--csv] makes 71 + 1 + 7 = 79 and still fits, and [--encoding
        // KODIERUNG] would make 102 and starts a new line. Sizes are bytes, which equal columns
        // only while names and placeholders stay ASCII. A word too long for any line is not cut
        // but stands beyond the width.
        if (Line.size() + 1 + Word.size() > Width) {
            Text.append("\n").append(Indent);
            // The indent replaces the blank, so the first word of a further line starts at column
            // 8, counted from 0.
            Line = Indent;
        } else {
            Text += ' ';
            Line += ' ';
        }
        Text += Word;
        Line += Word;
    };
    for (const TOptionDef& Option : Options)
        if (Option.InSynopsis)
            Add(SynopsisWord(Option));
    // The operands go through the same wrapping and come last, whatever the table holds.
    Add("QUELLE");
    Add("[ZIEL]");
    // The last line is ended here: HelpText adds its blank line to that, and ReadmeBlock sets the
    // closing fence directly behind it.
    return Text + "\n";
}

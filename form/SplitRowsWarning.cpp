/*
 * Builds the German warning clause by clause from the report's member count and its two flags, so
 * the order of the appends is the word order of the sentence. A count of zero ends it before any
 * text is made. The suggestion sentence is made separately, and the warning takes it in only when
 * the separator itself occurs in a field.
 */
#include "SplitRowsWarning.h"

namespace {

// A separator as a sentence names it: the invisible ones by their name.
std::string Named(std::string_view Separator) {
    if (Separator == "\t")
        return "Tabulator";
    if (Separator == " ")
        return "Leerzeichen";
    return std::string("\"").append(Separator).append("\"");
}

} // namespace

std::string SuggestedSeparatorText(const TExportReport& Report) {
    if (!Report.SuggestedSeparator)
        return "";
    // A local copy, because the one-character view given to Named must point at a char that
    // outlives the call.
    const char Free = *Report.SuggestedSeparator;
    return "In keinem Feld kommt " +
           (Free == '\t' ? std::string("der Tabulator") : Named(std::string_view(&Free, 1))) +
           " vor.";
}

std::string SplitRowsWarning(const TExportReport& Report, std::string_view Separator,
                             std::string_view LineBreakRemedy) {
    const std::uint64_t Count = Report.MembersMisread;
    if (Count == 0)
        return "";
    std::string Text = "Die Textdatei wurde geschrieben. ";
    Text += Count == 1 ? "Bei 1 Mitglied enthält ein Feld "
                       : "Bei " + std::to_string(Count) + " Mitgliedern enthalten Felder ";
    if (Report.SeparatorInField)
        Text += "das Trennzeichen " + Named(Separator);
    // With both flags set and ";" typed, the clause reads: das Trennzeichen ";" oder einen
    // Zeilenumbruch.
    if (Report.SeparatorInField && Report.LineBreakInField)
        Text += " oder ";
    if (Report.LineBreakInField)
        Text += "einen Zeilenumbruch";
    Text += Count == 1 ? ": Eine Tabellenkalkulation zerlegt seine Zeile falsch."
                       : ": Eine Tabellenkalkulation zerlegt ihre Zeilen falsch.";
    // The pronoun follows the suggestion's noun: "ihn" for "der Tabulator", "dieses Zeichen" for a
    // quoted character.
    if (Report.SeparatorInField && Report.SuggestedSeparator)
        Text += std::string(" ").append(SuggestedSeparatorText(Report)) + " Nehmen Sie " +
                (*Report.SuggestedSeparator == '\t' ? "ihn" : "dieses Zeichen") +
                " als Trennzeichen und exportieren Sie noch einmal.";
    else if (Report.SeparatorInField)
        Text += " Auch die Zeichen ; | # ~ und der Tabulator kommen in Feldern vor.";
    // Independent of the separator advice above, so a report with both flags gets both remedies.
    if (Report.LineBreakInField)
        Text += std::string(" Gegen einen Zeilenumbruch in einem Feld hilft kein anderes "
                            "Trennzeichen; ")
                    .append(LineBreakRemedy);
    return Text;
}

/*
 * Turns the option table into the roff, bash and Markdown text that documents the options outside
 * the program. ManualPage and CompletionScript build pairs of token and text and hand them with
 * the template to Filled, which puts the texts in; ReadmeBlock needs no template and returns its
 * text whole. They walk the table in its order, so that is the order a reader sees, and a new
 * entry reaches all three without a change here.
 */
#include "OptionDocs.h"

#include "OptionTable.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

// A name in roff, where a plain "-" may become a hyphen.
std::string Roff(std::string_view Name) {
    std::string Out;
    for (const char C : Name)
        Out += C == '-' ? std::string("\\-") : std::string(1, C);
    return Out;
}

std::string ManualTag(const TOptionDef& Option) {
    const std::string Long = "\\-\\-" + Roff(Option.Long);
    if (Option.Short != '\0')
        return std::string(".BR \\-") + Option.Short + " \", \" " + Long +
               (Option.Value ? std::string(" \" \\fI") + Option.Value + "\\fR\"" : "");
    return Option.Value ? ".BI " + Long + " \" " + Option.Value + "\"" : ".B " + Long;
}

std::string ManualSynopsis() {
    std::string Text = ".SY mitgliederexport-cli\n";
    // Options kept out of the synopsis, --help and --version, are calls of their own: they get a
    // second .SY block, parted by "|".
    std::string Alone;
    for (const TOptionDef& Option : OptionTable()) {
        const std::string Name =
            Option.Short != '\0' ? std::string("\\-") + Option.Short : "\\-\\-" + Roff(Option.Long);
        if (Option.InSynopsis)
            Text += ".OP " + Name + (Option.Value ? std::string(" ") + Option.Value : "") + "\n";
        else
            Alone += (Alone.empty() ? "" : "|\n") + std::string(".B ") + Name + "\n";
    }
    // No newline behind .YS, since the template goes on right after the token.
    Text += ".I QUELLE\n.RI [ ZIEL ]\n.YS";
    if (!Alone.empty())
        Text += "\n.SY mitgliederexport-cli\n" + Alone + ".YS";
    return Text;
}

std::string ManualOptions() {
    std::string Text;
    for (const TOptionDef& Option : OptionTable()) {
        // Only between entries; the last one ends without a newline, like the synopsis.
        if (!Text.empty())
            Text += '\n';
        Text.append(".TP\n").append(ManualTag(Option)).append("\n").append(Option.Manual);
    }
    return Text;
}

std::string Joined(const std::vector<std::string>& Words) {
    std::string Text;
    for (const std::string& Word : Words)
        Text += (Text.empty() ? "" : " ") + Word;
    return Text;
}

std::vector<std::pair<std::string, std::string>> CompletionLists() {
    std::vector<std::string> WithValue, Flags, Cases;
    std::string Letters;
    for (const TOptionDef& Option : OptionTable()) {
        const std::string Long = std::string("--") + Option.Long;
        const std::string Short = Option.Short != '\0' ? std::string("-") + Option.Short : "";
        // Flags give their letters as one run, "Hbapyq"; an option with a value is listed by both
        // names, "-s --separator".
        if (!Option.Value) {
            Flags.push_back(Long);
            if (Option.Short != '\0')
                Letters += Option.Short;
            continue;
        }
        if (!Short.empty())
            WithValue.push_back(Short);
        WithValue.push_back(Long);
        const std::string Pattern =
            "            " + (Short.empty() ? "" : Short + "|") + Long + ") ";
        // A value that cannot be completed, as that of --separator, gets no case. Choices lands
        // between single quotes in the script, so it must not hold one, and it must not be null
        // under vcChoices.
        if (Option.Completion == TValueCompletion::vcFile)
            Cases.push_back(Pattern + "_filedir ;;");
        else if (Option.Completion == TValueCompletion::vcChoices)
            Cases.push_back(Pattern + "COMPREPLY=($(compgen -W '" + Option.Choices +
                            "' -- \"$cur\")) ;;");
    }
    std::string CaseLines;
    for (const std::string& Line : Cases)
        CaseLines += (CaseLines.empty() ? "" : "\n") + Line;
    return {{"@WITH_VALUE@", Joined(WithValue)},
            {"@FLAGS@", Joined(Flags)},
            {"@SHORT_FLAGS@", Letters},
            {"@VALUE_CASES@", CaseLines}};
}

// Template with every token replaced; a token the template lacks is an
// error, so that a template and the table cannot drift apart unseen.
std::optional<std::string> Filled(std::string Template,
                                  const std::vector<std::pair<std::string, std::string>>& Tokens) {
    for (const auto& [Token, Text] : Tokens) {
        std::size_t At = Template.find(Token);
        if (At == std::string::npos)
            return std::nullopt;
        // Goes on behind the text just put in, so a text holding its own token does not loop
        // forever. Later tokens are still looked for in it, so no text may hold one of those.
        for (; At != std::string::npos; At = Template.find(Token, At + Text.size()))
            Template.replace(At, Token.size(), Text);
    }
    return Template;
}

} // namespace

std::string ReadmeBlock() {
    std::string Text = "```\n" + SynopsisLines("mitgliederexport-cli") + "```\n\n" +
                       "| option | meaning |\n|---|---|\n";
    for (const TOptionDef& Option : OptionTable()) {
        std::string Names = Option.Short != '\0' ? std::string("`-") + Option.Short + "`, " : "";
        Names += std::string("`--") + Option.Long +
                 (Option.Value ? std::string(" ") + Option.Value : "") + "`";
        // A Readme text must be a single line without "|", which would end the row or the cell.
        Text += "| " + Names + " | " + Option.Readme + " |\n";
    }
    return Text;
}

std::optional<std::string> ManualPage(const std::string& Template, const std::string& Version) {
    return Filled(
        Template,
        {{"@SYNOPSIS@", ManualSynopsis()}, {"@OPTIONS@", ManualOptions()}, {"@VERSION@", Version}});
}

std::optional<std::string> CompletionScript(const std::string& Template) {
    return Filled(Template, CompletionLists());
}

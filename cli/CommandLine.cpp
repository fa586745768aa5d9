#include "CommandLine.h"

#include "CaseFold.h"
#include "OptionTable.h"
#include "Separator.h"
#include "TextExport.h"
#include "Utf8.h"
#include "Workbook.h"

#include <getopt.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The table's options as getopt_long takes them, with the zero entry behind.
std::vector<option> LongOptions() {
    std::vector<option> Long;
    for (const TOptionDef& Option : OptionTable())
        Long.push_back({Option.Long, Option.Value ? required_argument : no_argument, nullptr,
                        OptionValue(Option)});
    Long.push_back({nullptr, 0, nullptr, 0});
    return Long;
}

// ":s:Hbapyq": the letters, each taking a value followed by a colon.
std::string ShortOptions() {
    std::string Short = ":";
    for (const TOptionDef& Option : OptionTable())
        if (Option.Short != '\0')
            Short.append(1, Option.Short).append(Option.Value ? ":" : "");
    return Short;
}

TCommandLine Refused(std::string Fault) {
    TCommandLine Line;
    Line.Action = TAction::acUsageError;
    Line.Fault = std::move(Fault);
    return Line;
}

// A long option the user typed as Name ("--rate"): the options it may stand
// for, and how many.
std::pair<std::string, int> LongMatches(std::string_view Name) {
    std::string Matches;
    int Count = 0;
    for (const TOptionDef& Option : OptionTable()) {
        if (std::string_view(Option.Long) == Name.substr(2))
            return {"", 1};
        if (Name.size() > 2 && std::string_view(Option.Long).starts_with(Name.substr(2)))
            Matches += (Count++ ? ", --" : "--") + std::string(Option.Long);
    }
    return {Matches, Count};
}

// What getopt stumbled on, as the user typed it. A short option inside a
// group is named alone ("-x" of "-xH"); getopt then may not have moved past
// the group yet, so the argument before it can be anything. A long option
// always has been passed, and its value is left out.
std::string BadOption(int Opt, char* argv[]) {
    const std::string_view Last = optind > 1 ? argv[optind - 1] : "";
    const std::string Name(Last.substr(0, Last.find('=')));
    // A long option with a short twin reports the twin's letter in optopt.
    bool LongOne = optopt == 0 || optopt > 255;
    if (!LongOne && Name.starts_with("--"))
        for (const TOptionDef& Option : OptionTable())
            if (OptionValue(Option) == optopt &&
                std::string_view(Option.Long).starts_with(Name.substr(2)))
                LongOne = true;
    const std::string Typed = LongOne ? Name : std::string{'-', static_cast<char>(optopt)};
    if (Opt == ':')
        return "Der Schalter \"" + Typed + "\" braucht einen Wert.";
    if (!LongOne)
        return "Unbekannter Schalter \"" + Typed + "\".";
    const auto [Matches, Count] = LongMatches(Name);
    if (Count > 1)
        return "Der Schalter \"" + Name + "\" ist nicht eindeutig (" + Matches + ").";
    if (Count == 1 && Name.size() < Last.size())
        return "Der Schalter \"" + Name + "\" nimmt keinen Wert an.";
    return "Unbekannter Schalter \"" + Name + "\".";
}

// Case does not matter; "utf8" and "cp1252" are what iconv also accepts.
std::optional<TTextEncoding> EncodingNamed(std::string_view Typed) {
    const std::string Name = FoldCase(Typed);
    if (Name == "utf-8" || Name == "utf8")
        return TTextEncoding::teUtf8;
    if (Name == "windows-1252" || Name == "cp1252")
        return TTextEncoding::teWindows1252;
    return std::nullopt;
}

// One option into Line; false when it ends the reading (help, version, a
// usage error).
bool TakeOption(int Opt, char* argv[], TCommandLine& Line) {
    TExportOptions& Options = Line.Options;
    // getopt_long's '?' and ':' are no option's.
    const TOptionDef* Option = OptionOfValue(Opt);
    if (!Option) {
        Line = Refused(BadOption(Opt, argv));
        return false;
    }
    switch (Option->Id) {
    case TOptionId::oiSeparator:
        // As typed: the export refuses what cannot part columns with the
        // same messages as the window, after its other checks.
        Options.Separator = optarg;
        return true;
    case TOptionId::oiHeader:
        Options.WithFieldNames = true;
        return true;
    case TOptionId::oiRateName:
        Options.WithRateName = true;
        return true;
    case TOptionId::oiRateAmount:
        Options.WithRateAmount = true;
        return true;
    case TOptionId::oiPaid:
        Options.WithPaid = true;
        return true;
    case TOptionId::oiOverwrite:
        Line.Overwrite = true;
        return true;
    case TOptionId::oiQuiet:
        Line.Quiet = true;
        return true;
    case TOptionId::oiCsv:
        Options.Csv = true;
        return true;
    case TOptionId::oiEncoding:
        if (const auto Encoding = EncodingNamed(optarg)) {
            Options.Encoding = *Encoding;
            Line.EncodingGiven = true;
            return true;
        }
        Line = Refused("Unbekannte Kodierung \"" + std::string(optarg) +
                       "\" (utf-8 oder windows-1252).");
        return false;
    case TOptionId::oiBom:
        Options.ByteOrderMark = true;
        return true;
    case TOptionId::oiXlsx:
        Options.Workbook = true;
        return true;
    case TOptionId::oiSummary:
        Line.Summary = true;
        return true;
    case TOptionId::oiUnpaid:
        Options.UnpaidOnly = true;
        return true;
    case TOptionId::oiRates:
        // An empty name would quietly mean the usual rate file.
        if (*optarg == '\0') {
            Line = Refused("Der Schalter \"--rates\" braucht einen Dateinamen.");
            return false;
        }
        Options.RateFileName = optarg;
        return true;
    case TOptionId::oiHelp:
        Line.Action = TAction::acHelp;
        return false;
    case TOptionId::oiVersion:
        Line.Action = TAction::acVersion;
        return false;
    }
    return false;
}

// Typed with each byte that is no UTF-8 as the replacement character, so
// that a message quoting it stays text.
std::string Readable(std::string_view Typed) {
    std::string Shown;
    for (std::size_t At = 0; At < Typed.size();) {
        const TUtf8Sequence Sequence = DecodeUtf8(Typed.substr(At));
        Shown += Sequence.CodePoint ? std::string(Typed.substr(At, Sequence.Length)) : "\uFFFD";
        At += Sequence.Length;
    }
    return Shown;
}

// Options that each make sense but not together; empty when none.
std::string BadCombination(const TExportOptions& Options) {
    // A Windows-1252 file has no byte order mark; Excel reads it by its code page.
    if (Options.ByteOrderMark && Options.Encoding != TTextEncoding::teUtf8)
        return "--bom gibt es nur mit --encoding utf-8.";
    // A script's author learns at once, before any file is looked at; the
    // window and the export refuse it as a check.
    if (SeparatorHasSeveralCharacters(Options.Separator))
        return "Als Trennzeichen ist nur ein einziges Zeichen möglich, nicht \"" +
               Readable(Options.Separator) + "\".";
    // Every reader would split each member wrongly; the window cannot take
    // such a separator at all.
    return SeparatorBreaksLines(Options.Separator, Options.Csv).value_or("");
}

} // namespace

TCommandLine ReadCommandLine(int argc, char* argv[]) {
    TCommandLine Line;
    opterr = 0;
    const std::vector<option> Long = LongOptions();
    const std::string Short = ShortOptions();
    for (int Opt; (Opt = getopt_long(argc, argv, Short.c_str(), Long.data(), nullptr)) != -1;)
        if (!TakeOption(Opt, argv, Line))
            return Line;
    if (std::string Fault = BadCombination(Line.Options); !Fault.empty())
        return Refused(std::move(Fault));
    const int Operands = argc - optind;
    if (Operands < 1 || Operands > 2)
        return Refused(Operands < 1 ? "Es fehlt die Quelldatei." : "Zu viele Angaben.");
    TExportOptions& Options = Line.Options;
    if (Line.Summary) {
        if (Operands == 2)
            return Refused("--summary schreibt die Beitragsübersicht auf die Standardausgabe; "
                           "ein ZIEL gibt es dazu nicht.");
        // The summary counts every member; the workbook holds it on its
        // sheet "Beiträge".
        if (Options.UnpaidOnly || Options.Workbook)
            return Refused("--summary gibt es nicht mit --unpaid oder --xlsx.");
        Options.SourceFileName = argv[optind];
        return Line;
    }
    Options.SourceFileName = argv[optind];
    Options.TargetFileName =
        Operands == 2 ? std::string(argv[optind + 1]) : ProposedTargetName(Options.SourceFileName);
    Options.ToStandardOutput = Options.TargetFileName == "-";
    // The text's choices have no place in a workbook; silently dropped, the
    // user would wonder where the quotes or the UTF-8 went.
    if ((Options.Workbook ||
         (!Options.ToStandardOutput && NamesWorkbook(Options.TargetFileName))) &&
        (Options.Csv || Line.EncodingGiven || Options.ByteOrderMark))
        return Refused("--csv, --encoding und --bom gelten nur für Textdateien, nicht für eine "
                       "Excel-Arbeitsmappe (--xlsx oder ein Ziel auf .xlsx).");
    return Line;
}

std::vector<std::string> CommandLineNames(int argc, char* argv[]) {
    std::vector<std::string> Names;
    for (int I = 1; I < argc; ++I) {
        const std::string_view Word = argv[I];
        Names.emplace_back(Word);
        if (const auto Is = Word.find('='); Word.starts_with("--") && Is != std::string_view::npos)
            Names.emplace_back(Word.substr(Is + 1));
    }
    return Names;
}

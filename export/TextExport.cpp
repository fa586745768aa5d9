#include "TextExport.h"

#include "FileExists.h"
#include "FileHandle.h"
#include "InOutError.h"
#include "LineFormat.h"
#include "MemberRecords.h"
#include "RateTable.h"
#include "Separator.h"
#include "TextFileWriter.h"

#include <array>
#include <cerrno>
#include <cstring>

std::string FormatRateAmount(std::uint16_t Betrag) {
    const std::string Digits = std::to_string(Betrag);
    if (Digits.size() == 1)
        return "0,0" + Digits;
    if (Digits.size() == 2)
        return "0," + Digits;
    return Digits.substr(0, Digits.size() - 2) + "," + Digits.substr(Digits.size() - 2);
}

namespace {

// The last three characters, ASCII letters raised; shorter names as a whole.
std::string FormatTag(const std::string& SourceFileName) {
    std::string Tag = SourceFileName.size() < 3 ? SourceFileName
                                                : SourceFileName.substr(SourceFileName.size() - 3);
    for (char& C : Tag)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return Tag;
}

// Runs the checks in their order, then takes the separator; answers the
// format when all pass, with the separator's byte in Separator.
std::optional<MemberFormat> Check(const TExportOptions& Options,
                                  const TShowMessageBox& ShowMessageBox, char& Separator) {
    if (Options.SourceFileName == Options.TargetFileName) {
        ShowMessageBox("Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!",
                       "Warnung!", TMessageBoxStyle::mbOK);
        return std::nullopt;
    }
    if (!FileExists(Options.SourceFileName)) {
        ShowMessageBox("Die angegebene Quelldatei existiert nicht!", "Fehler!",
                       TMessageBoxStyle::mbWarning);
        return std::nullopt;
    }
    if (!Options.ToStandardOutput && FileExists(Options.TargetFileName) &&
        !ShowMessageBox("Eine Datei mit dem Namen der Zieldatei existiert bereits! Soll diese "
                        "Datei überschrieben werden?",
                        // The misspelt caption is the program's own text, kept on purpose.
                        "Warunung!", TMessageBoxStyle::mbWarningYesNo))
        return std::nullopt;
    const std::string Tag = FormatTag(Options.SourceFileName);
    std::optional<MemberFormat> Format;
    if (Tag == "MGL")
        Format = mfMGL;
    else if (Tag == "MGB")
        Format = mfMGB;
    else {
        ShowMessageBox("Die Quelldatei endet weder auf .MGL noch auf .MGB, ist also keine "
                       "gültige Mitgliederdatei!",
                       "Fehler", TMessageBoxStyle::mbError);
        return std::nullopt;
    }
    // A UTF-8 target holds every character; the formatted lines take the
    // separator from Options then.
    if (Options.Encoding == TTextEncoding::teUtf8) {
        if (!SeparatorFitsUtf8(Options.Separator, ShowMessageBox))
            return std::nullopt;
    } else {
        const auto Byte = SeparatorByte(Options.Separator, ShowMessageBox);
        if (!Byte)
            return std::nullopt;
        Separator = *Byte;
    }
    if (!CheckLineFormat(Options, *Format, ShowMessageBox))
        return std::nullopt;
    return Format;
}

struct TColumns {
    bool RateName;
    bool RateAmount;
    bool Paid;
};

void WriteHeader(TTextFileWriter& Target, char S, const TColumns& Columns) {
    Target.Write("Nachname");
    for (const char* Name : {"Vorname", "Free1", "Free2", "Free3", "Free4", "Free5"}) {
        Target.Write(S);
        Target.Write(Name);
    }
    if (Columns.RateName) {
        Target.Write(S);
        Target.Write("Beitragssatz (Bezeichnung)");
    }
    if (Columns.RateAmount) {
        Target.Write(S);
        Target.Write("Beitragssatz (Betrag)");
    }
    if (Columns.Paid) {
        Target.Write(S);
        Target.Write("Bezahlt");
    }
    Target.EndLine();
}

// An amount as text, ready for a fixed-size copy ("655,35" is the longest).
struct TAmountText {
    std::array<char, 8> Bytes{};
    std::size_t Length = 0;
};
static_assert(sizeof("655,35") - 1 <= TAmountText{}.Bytes.size());

// What a column puts into the line at most. Put copies a text's whole
// storage and the amount its whole array, not just the characters that
// count, so the storage sizes bound the line, not the texts' lengths.
template <typename TText> constexpr std::size_t StorageOf = TText::Capacity;
using TName = TMemberRecordMGL::TName;
using TFree = TMemberRecordMGL::TFree;
constexpr std::size_t MemberTextStorage = 2 * StorageOf<TName> + 5 * StorageOf<TFree>;
constexpr std::size_t LineColumns = TMemberRecordMGL::TextCount + 3; // rate name, amount, paid
constexpr std::size_t PaidMark = 1, Separators = LineColumns - 1, LineEnd = 2;
constexpr std::size_t LongestLine = MemberTextStorage + StorageOf<TRateEntry::TLabel> +
                                    TAmountText{}.Bytes.size() + PaidMark + Separators + LineEnd;

// A text field added to the record has its storage counted here or this
// fires: every byte of a record but the length bytes and Bezahlt is storage.
static_assert(MemberTextStorage == TMemberRecordMGL::RecordSize - TMemberRecordMGL::TextCount -
                                       sizeof(TMemberRecordMGL::Bezahlt),
              "a text column of the record is missing from the longest line");
// A line that fits the writer's slack never makes its buffer grow.
static_assert(LongestLine <= TTextFileWriter::Slack);

// Copies the whole storage, a fixed-size copy the compiler turns into a few
// moves, and moves on only by the text's length: what lies behind it is
// overwritten by the next column or never committed.
template <std::size_t N> char* Put(char* Out, const TShortString<N>& Text) {
    std::memcpy(Out, Text.Storage.data(), N);
    return Out + Text.Text().size();
}

char* PutMember(char* Out, char S, const TMemberRecordMGL& Member) {
    Out = Put(Out, Member.Nachname);
    *Out++ = S;
    Out = Put(Out, Member.Vorname);
    for (const auto* Free :
         {&Member.Free1, &Member.Free2, &Member.Free3, &Member.Free4, &Member.Free5}) {
        *Out++ = S;
        Out = Put(Out, *Free);
    }
    return Out;
}

char* PutPaidAndEnd(char* Out, char S, bool Paid, const TMemberRecordMGL& Member) {
    if (Paid) {
        *Out++ = S;
        *Out++ = Member.Bezahlt != 0 ? 'X' : ' ';
    }
    *Out++ = '\r';
    *Out++ = '\n';
    return Out;
}

void WriteMGL(TMemberFileReader& Source, TTextFileWriter& Target, char S, const TColumns& Columns,
              TExportStatistics& Statistics) {
    const std::size_t Separators = 6 + Columns.Paid;
    TMemberRecordMGL Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* const Line = Target.Reserve(LongestLine + PlainLineOverrun);
        char* const End = PutPaidAndEnd(PutMember(Line, S, Member), S, Columns.Paid, Member);
        Target.Commit(End);
        Statistics.MembersMisread += PlainLineMisread(Line, End, S, Separators);
    }
}

void WriteMGB(TMemberFileReader& Source, TTextFileWriter& Target, char S, const TColumns& Columns,
              const TRateTable& Rates, TExportStatistics& Statistics) {
    const std::size_t Separators = 6 + Columns.RateName + Columns.RateAmount + Columns.Paid;
    // The amounts are formatted once per export, not once per member; index
    // RateCount stands for every Beitragssatz beyond the table.
    std::array<TAmountText, RateCount + 1> Amounts;
    for (std::size_t I = 0; Columns.RateAmount && I <= RateCount; ++I) {
        const std::string Text =
            FormatRateAmount(RateFor(Rates, static_cast<std::uint8_t>(I)).Betrag);
        Amounts[I].Length = Text.copy(Amounts[I].Bytes.data(), Amounts[I].Bytes.size());
    }
    TMemberRecordMGB Member;
    while (!Source.AtEnd()) {
        Source.ReadRecord(Member);
        char* const Line = Target.Reserve(LongestLine + PlainLineOverrun);
        char* Out = PutMember(Line, S, Member);
        if (Columns.RateName) {
            *Out++ = S;
            Out = Put(Out, RateFor(Rates, Member.Beitragssatz).Bezeichnung);
        }
        if (Columns.RateAmount) {
            const TAmountText& Amount =
                Amounts[std::min<std::size_t>(Member.Beitragssatz, RateCount)];
            *Out++ = S;
            std::memcpy(Out, Amount.Bytes.data(), Amount.Bytes.size());
            Out += Amount.Length;
        }
        Out = PutPaidAndEnd(Out, S, Columns.Paid, Member);
        Target.Commit(Out);
        Statistics.MembersMisread += PlainLineMisread(Line, Out, S, Separators);
    }
}

} // namespace

TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox) {
    TExportStatistics Ignored;
    return ExportMemberFile(Options, ShowMessageBox, Ignored);
}

TExportOutcome ExportMemberFile(const TExportOptions& Options,
                                const TShowMessageBox& ShowMessageBox,
                                TExportStatistics& Statistics) {
    char S = 0;
    const auto Format = Check(Options, ShowMessageBox, S);
    if (!Format)
        return TExportOutcome::eoStoppedAtCheck;
    // An empty target name would otherwise only fail after the source (and
    // the rate file) had been opened.
    if (!Options.ToStandardOutput && Options.TargetFileName.empty())
        throw EInOutError(EINVAL);

    const TColumns Columns{*Format == mfMGB && Options.WithRateName,
                           *Format == mfMGB && Options.WithRateAmount, Options.WithPaid};

    if (*Format == mfMGB && !Options.RateFileName.empty())
        LoadRateFile(Options.RateFileName, ShowMessageBox);
    else if (*Format == mfMGB)
        LoadRateTable(RateBaseName(Options.SourceFileName), ShowMessageBox);
    TMemberFileReader Source;
    Source.Open(Options.SourceFileName, *Format);
    // Declared after the source, so on a failure the target is flushed and
    // closed first, then the source.
    TTextFileWriter Target;
    if (Options.ToStandardOutput)
        Target.CreateOnStandardOutput(Source.Identity());
    else
        Target.Create(Options.TargetFileName, Source.Identity());

    Statistics = {};
    if (Options.Csv || Options.Encoding != TTextEncoding::teWindows1252)
        WriteFormattedLines(Source, Target, Options, *Format,
                            {Columns.RateName, Columns.RateAmount, Columns.Paid}, RateTable,
                            Statistics);
    else {
        if (Options.WithFieldNames)
            WriteHeader(Target, S, Columns);
        if (*Format == mfMGL)
            WriteMGL(Source, Target, S, Columns, Statistics);
        else
            WriteMGB(Source, Target, S, Columns, RateTable, Statistics);
    }

    Source.Close();
    Target.Close();
    return TExportOutcome::eoCompleted;
}

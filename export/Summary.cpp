/*
 * Counts a member file's members and payments per rate and turns the counts into a table, as
 * aligned text or as CSV. SummariseMemberFile checks the options, loads the rates and feeds each
 * record to a TSummaryCounter, whose Result multiplies the counts by the amounts. SummaryCells
 * then makes UTF-8 cells of the result, and both SummaryText and SummaryCsv start from those.
 * Money stays in whole hundredths until the cells are made.
 */
#include "Summary.h"

#include "Cp1252.h"
#include "InOutError.h"
#include "Separator.h"
#include "TextExport.h"
#include "Utf8.h"

#include <algorithm>

namespace {

// One entry that differs in amount or name is enough to make the table count as loaded.
bool IsFallbackTable(const TRateTable& Rates) {
    const TRateEntry& Fallback = FallbackRateEntry();
    return std::all_of(Rates.begin(), Rates.end(), [&](const TRateEntry& Entry) {
        return Entry.Betrag == Fallback.Betrag &&
               Entry.Bezeichnung.Text() == Fallback.Bezeichnung.Text();
    });
}

void AddTo(TSummaryRow& Row, std::uint64_t Members, std::uint64_t Paid, std::uint16_t Betrag) {
    Row.Members += Members;
    Row.Paid += Paid;
    // Members is 64 bits wide, so the product is too. With 3 members, 2 of them paid, at 1250
    // hundredths, Due grows by 3750 and PaidSum by 2500.
    Row.Due += Members * Betrag;
    Row.PaidSum += Paid * Betrag;
}

} // namespace

// FNoRates is settled here once, so the rates must be loaded before a counter is built.
TSummaryCounter::TSummaryCounter(MemberFormat Format, const TRateTable& Rates)
    : FFormat(Format), FRates(Rates), FNoRates(IsFallbackTable(Rates)) {}

TSummary TSummaryCounter::Result() const {
    TSummary Summary;
    Summary.Format = FFormat;
    TSummaryRow& Total = Summary.Total;
    if (FFormat == mfMGL) {
        // This format is summed without rates: the amount 0 leaves Due and PaidSum untouched, and
        // Rows stays empty.
        for (std::size_t Rate = 0; Rate < 256; ++Rate)
            AddTo(Total, FMembers[Rate], FPaid[Rate], 0);
        return Summary;
    }
    TSummaryRow Unknown;
    Unknown.Name = std::string(FallbackRateEntry().Bezeichnung.Text());
    Unknown.Betrag = FallbackRateEntry().Betrag;
    for (std::size_t Rate = 0; Rate < 256; ++Rate) {
        if (FMembers[Rate] == 0)
            continue;
        const TRateEntry& Entry = RateFor(FRates, static_cast<std::uint8_t>(Rate));
        // Rates without an entry of their own share one row: every rate when the table is only the
        // fallback, otherwise those from 21 on. With 2 members at rate 21 and 3 at rate 200, that
        // row counts 5. Its Number is never set.
        if (FNoRates || Rate >= RateCount) {
            AddTo(Unknown, FMembers[Rate], FPaid[Rate], Unknown.Betrag);
            continue;
        }
        TSummaryRow Row;
        Row.Number = static_cast<std::uint8_t>(Rate);
        Row.Name = std::string(Entry.Bezeichnung.Text());
        Row.Betrag = Entry.Betrag;
        AddTo(Row, FMembers[Rate], FPaid[Rate], Entry.Betrag);
        Summary.Rows.push_back(std::move(Row));
    }
    // The shared row follows the numbered ones, which the loop added in ascending order.
    if (Unknown.Members > 0)
        Summary.Rows.push_back(std::move(Unknown));
    for (const TSummaryRow& Row : Summary.Rows) {
        Total.Members += Row.Members;
        Total.Paid += Row.Paid;
        Total.Due += Row.Due;
        Total.PaidSum += Row.PaidSum;
    }
    return Summary;
}

TSummary SummariseMembers(TMemberFileReader& Source, MemberFormat Format, const TRateTable& Rates,
                          const std::function<bool()>& Cancelled) {
    TSummaryCounter Counter(Format, Rates);
    for (std::uint32_t Count = 0; !Source.AtEnd(); ++Count) {
        // Asked before the first record and then before every 4096th; an empty function means the
        // count cannot be cancelled.
        if (Cancelled && Count % 4096 == 0 && Cancelled())
            throw EInOutError(ioCancelled, CancelledText);
        const unsigned char* const Record = Source.ReadRecordInPlace(Format);
        // The paid byte is read at the MGL offset for both formats, so an MGB record must keep it
        // in the same place. Any value but 0 counts as paid.
        Counter.Add(Format == mfMGB ? Record[TMemberRecordMGB::BeitragssatzOffset] : 0,
                    Record[TMemberRecordMGL::BezahltOffset] != 0);
    }
    return Counter.Result();
}

std::optional<TSummary> SummariseMemberFile(const TExportOptions& Options,
                                            const TShowMessageBox& ShowMessageBox) {
    const auto Format = CheckMemberFile(Options, ShowMessageBox);
    if (!Format)
        return std::nullopt;
    // Only CSV writes the separator, so only then is it checked. The check shows its own message.
    if (Options.Csv && (Options.Encoding == TTextEncoding::teUtf8
                            ? !SeparatorFitsUtf8(Options.Separator, ShowMessageBox)
                            : !SeparatorByte(Options.Separator, ShowMessageBox)))
        return std::nullopt;
    // Must come before SummariseMembers, whose counter judges RateTable as soon as it is built.
    LoadRatesOf(Options, *Format, ShowMessageBox);
    try {
        TMemberFileReader Source;
        Source.Open(Options.SourceFileName, *Format);
        TSummary Summary = SummariseMembers(Source, *Format, RateTable, Options.CancelRequested);
        Source.Close();
        return Summary;
    } catch (EInOutError& Error) {
        // A cancellation is no fault of the file, so it goes on without a file name; both kinds
        // are thrown on to the caller.
        if (Error.ErrorCode() != ioCancelled)
            Error.NameFile(TFileRole::frMember, Options.SourceFileName);
        throw;
    }
}

namespace {

std::string Count(std::uint64_t N) {
    return std::to_string(N);
}

std::vector<std::string> Strings(const std::vector<std::string_view>& Views) {
    return {Views.begin(), Views.end()};
}

} // namespace

// The views point to string literals and so stay valid. Names, their order and their number must
// match SummaryCells and SummaryNumberColumns.
std::vector<std::string_view> SummaryColumnNames(MemberFormat Format) {
    if (Format == mfMGL)
        return {"Mitglieder", "Bezahlt", "Nicht bezahlt"};
    return {"Nr.", "Beitragssatz", "Betrag", "Mitglieder", "Bezahlt", "Soll", "Ist", "Offen"};
}

TSummaryCells SummaryCells(const TSummary& Summary) {
    TSummaryCells Cells;
    if (Summary.Format == mfMGL) {
        Cells.push_back(Strings(SummaryColumnNames(mfMGL)));
        Cells.push_back({Count(Summary.Total.Members), Count(Summary.Total.Paid),
                         Count(Summary.Total.Unpaid())});
        return Cells;
    }
    Cells.push_back(Strings(SummaryColumnNames(mfMGB)));
    const auto Sums = [](const TSummaryRow& Row) {
        return std::vector<std::string>{Count(Row.Members), Count(Row.Paid), FormatCents(Row.Due),
                                        FormatCents(Row.PaidSum), FormatCents(Row.Open())};
    };
    for (const TSummaryRow& Row : Summary.Rows) {
        // The row without a number gets an empty first cell, which keeps the later cells in their
        // columns.
        std::vector<std::string> Line = {Row.Number ? Count(*Row.Number) : "",
                                         Cp1252ToUtf8(Row.Name), FormatCents(Row.Betrag)};
        for (std::string& Cell : Sums(Row))
            Line.push_back(std::move(Cell));
        Cells.push_back(std::move(Line));
    }
    std::vector<std::string> Line = {"", std::string(SummaryTotalName), ""};
    for (std::string& Cell : Sums(Summary.Total))
        Line.push_back(std::move(Cell));
    Cells.push_back(std::move(Line));
    return Cells;
}

// SummaryText sizes its widths by this list, so it needs an entry for every cell of a line; a
// missing one would mean indexing past the end.
std::vector<bool> SummaryNumberColumns(const TSummary& Summary) {
    if (Summary.Format == mfMGL)
        return {true, true, true};
    return {true, false, true, true, true, true, true, true};
}

namespace {

// Characters, not bytes: a rate's name may hold umlauts.
std::size_t Width(std::string_view Utf8) {
    std::size_t Characters = 0;
    while (!Utf8.empty()) {
        // The loop ends only if DecodeUtf8 gives a Length of at least 1, for bytes that are no
        // UTF-8 as well.
        Utf8.remove_prefix(DecodeUtf8(Utf8).Length);
        ++Characters;
    }
    return Characters;
}

} // namespace

std::string SummaryText(const TSummary& Summary) {
    const TSummaryCells Cells = SummaryCells(Summary);
    const std::vector<bool> Right = SummaryNumberColumns(Summary);
    std::vector<std::size_t> Widths(Right.size(), 0);
    // Widths need a full pass first, since a later line may hold the widest cell.
    for (const auto& Line : Cells)
        for (std::size_t I = 0; I < Line.size(); ++I)
            Widths[I] = std::max(Widths[I], Width(Line[I]));
    std::string Out;
    for (const auto& Line : Cells) {
        std::string Text;
        for (std::size_t I = 0; I < Line.size(); ++I) {
            // Under "Mitglieder", 10 characters wide, the cell "42" gets 8 blanks, put before it
            // because the column is a number column.
            const std::string Pad(Widths[I] - Width(Line[I]), ' ');
            if (I > 0)
                Text += "  ";
            Text += Right[I] ? Pad + Line[I] : Line[I] + Pad;
        }
        // Drops the padding after the last cell. In a line of blanks only, npos + 1 wraps to 0 and
        // the whole line is erased.
        Text.erase(Text.find_last_not_of(' ') + 1);
        Out += Text + '\n';
    }
    return Out;
}

std::string SummaryCsv(const TSummary& Summary, const TExportOptions& Options) {
    const std::string& Separator = Options.Separator;
    std::string Out;
    for (const auto& Line : SummaryCells(Summary)) {
        for (std::size_t I = 0; I < Line.size(); ++I) {
            const std::string& Cell = Line[I];
            if (I > 0)
                Out += Separator;
            // With a comma as separator, the amount 1234,56 has to be quoted, or it would be read
            // as two fields.
            if (Cell.find(Separator) == std::string::npos &&
                Cell.find_first_of("\"\r\n") == std::string::npos) {
                Out += Cell;
                continue;
            }
            Out += '"';
            // A quote inside a quoted cell is doubled, so that it does not end the cell.
            for (const char C : Cell)
                Out += C == '"' ? std::string("\"\"") : std::string(1, C);
            Out += '"';
        }
        Out += "\r\n";
    }
    // The cells are UTF-8 already, so this target needs no conversion, only the mark if it is
    // asked for.
    if (Options.Encoding == TTextEncoding::teUtf8)
        return (Options.ByteOrderMark ? "\xEF\xBB\xBF" : "") + Out;
    // Every cell came from Windows-1252 or is ASCII, and the separator
    // passed its check.
    return Utf8ToCp1252(Out).value_or(Out);
}

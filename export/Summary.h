// The Beitragsübersicht: what a member file says about the contributions,
// per rate and in all, from one pass over its members.
#pragma once

#include "ExportOptions.h"
#include "MemberRecords.h"
#include "MessageBox.h"
#include "RateTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row: a rate that occurs, the members without a rate entry, or the total.
// Sums are in hundredths of the currency unit.
struct TSummaryRow {
    // The rate's number; none for the members without an entry and the total.
    std::optional<std::uint8_t> Number;
    std::string Name;         // Windows-1252, as the rate file holds it
    std::uint16_t Betrag = 0; // the rate's amount; 0 for the total
    std::uint64_t Members = 0;
    std::uint64_t Paid = 0;    // members who have paid
    std::uint64_t Due = 0;     // Soll
    std::uint64_t PaidSum = 0; // Ist
    std::uint64_t Open() const noexcept { return Due - PaidSum; }
    std::uint64_t Unpaid() const noexcept { return Members - Paid; }
};

struct TSummary {
    MemberFormat Format = mfMGL;
    // .MGB: each rate that occurs, by number, then the members whose rate
    // has no entry (a number above 20, or no rate file) under the fallback's
    // name. .MGL: none, for it has no rates.
    std::vector<TSummaryRow> Rows;
    TSummaryRow Total; // every member
};

// Counts members one at a time: a member's Beitragssatz (ignored for an
// .MGL) and whether it has paid.
class TSummaryCounter {
public:
    TSummaryCounter(MemberFormat Format, const TRateTable& Rates);
    void Add(std::uint8_t Beitragssatz, bool Paid) noexcept {
        ++FMembers[Beitragssatz];
        FPaid[Beitragssatz] += Paid;
    }
    TSummary Result() const;

private:
    MemberFormat FFormat;
    const TRateTable& FRates;
    // A table that is the fallback in every place came from no rate file:
    // none of its members has an entry.
    bool FNoRates;
    // Members and paid ones per Beitragssatz, all 256 of them.
    std::uint64_t FMembers[256] = {};
    std::uint64_t FPaid[256] = {};
};

// The one pass: reads every member of Source. A failed read (a file cut
// within a member) is raised as EInOutError, as in the export; Cancelled,
// asked now and then, stops it with ioCancelled.
TSummary SummariseMembers(TMemberFileReader& Source, MemberFormat Format, const TRateTable& Rates,
                          const std::function<bool()>& Cancelled = {});

// The summary of Options.SourceFileName for a front end: the export's checks
// of the member file (and of a rate file named in Options), the rate file
// loaded as for an export, then one pass. Nothing when a check failed and
// was shown; a file failure is raised, naming the member file.
std::optional<TSummary> SummariseMemberFile(const TExportOptions& Options,
                                            const TShowMessageBox& ShowMessageBox);

// The names of the table's columns, and the total's in its name column.
std::vector<std::string_view> SummaryColumnNames(MemberFormat Format);
constexpr std::string_view SummaryTotalName = "Summe";

// The table as its cells, UTF-8: the header, the rows, and the total last.
using TSummaryCells = std::vector<std::vector<std::string>>;
TSummaryCells SummaryCells(const TSummary& Summary);
// Which columns hold numbers, to be aligned right.
std::vector<bool> SummaryNumberColumns(const TSummary& Summary);

// The table aligned for a terminal, UTF-8, each line ended by LF.
std::string SummaryText(const TSummary& Summary);
// The table as CSV: Options' separator and encoding, a field quoted where it
// holds the separator, a quote or a line break, every line ended by CR LF.
std::string SummaryCsv(const TSummary& Summary, const TExportOptions& Options);

/*
 * Turns the options and the member file's format into a set of optional columns, and that set into
 * header names.
 */
#include "Columns.h"

TColumns ColumnsFor(const TExportOptions& Options, MemberFormat Format) {
    // Filled by position: the order must stay that of TColumns' fields, as swapped bools would
    // still compile.
    return {Options.WithFieldNames, Format == mfMGB && Options.WithRateName,
            Format == mfMGB && Options.WithRateAmount, Options.WithPaid, Options.UnpaidOnly};
}

std::vector<std::string_view> ColumnNames(const TColumns& Columns) {
    std::vector<std::string_view> Names = {"Nachname", "Vorname", "Free1", "Free2",
                                           "Free3",    "Free4",   "Free5"};
    if (Columns.RateName)
        Names.push_back("Beitragssatz (Bezeichnung)");
    if (Columns.RateAmount)
        Names.push_back("Beitragssatz (Betrag)");
    if (Columns.Paid)
        Names.push_back("Bezahlt");
    return Names;
}

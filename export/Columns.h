// The columns of an export, the same for its lines and for its sheet's rows:
// the member's seven texts, then those the options add.
#pragma once

#include "ExportOptions.h"
#include "MemberRecords.h"

#include <cstddef>
#include <string_view>
#include <vector>

struct TColumns {
    bool FieldNames = false; // a header line or row with the names first
    bool RateName = false;   // .MGB sources only
    bool RateAmount = false; // .MGB sources only
    bool Paid = false;
    // Lines or rows only for the members who have not paid (Bezahlt 0).
    bool UnpaidOnly = false;
};

// The columns Options ask for from a member file of Format: an .MGL file
// has no rates.
TColumns ColumnsFor(const TExportOptions& Options, MemberFormat Format);

// Nachname, Vorname and Free1 to Free5.
constexpr std::size_t TextColumnCount = 7;
constexpr std::size_t MostColumns = TextColumnCount + 3;

constexpr std::size_t ColumnCount(const TColumns& Columns) {
    return TextColumnCount + Columns.RateName + Columns.RateAmount + Columns.Paid;
}

// The header's names of the columns present, in column order.
std::vector<std::string_view> ColumnNames(const TColumns& Columns);

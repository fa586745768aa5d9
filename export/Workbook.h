// The export as an Office Open XML workbook (.xlsx): a sheet "Mitglieder",
// one row per member, every text a text cell (leading zeros and dates stay as
// they are), the rate amount a number with two decimals; and a sheet
// "Beiträge" with the Beitragsübersicht of every member.
//
// Two passes over the member file: the first (PlanSheet) counts the members
// and measures how wide each column must be, which the sheet states before
// its rows; the second (WriteWorkbook) writes the rows, deflated as they go.
// Memory stays the same for any file.
#pragma once

#include "Columns.h"
#include "MemberRecords.h"
#include "RateTable.h"
#include "Summary.h"
#include "TextFileWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

// Rows of a sheet, the header row included.
constexpr std::uint64_t SheetRowLimit = 1048576;

constexpr std::uint64_t SheetMemberLimit(bool WithFieldNames) {
    return SheetRowLimit - (WithFieldNames ? 1 : 0);
}

// Whether a target's name asks for a workbook: it ends in ".xlsx", in any
// letter case.
bool NamesWorkbook(std::string_view FileName);

// What the first pass learns: how many members (only those the columns ask
// for), how wide each column must be (in characters, the header's included),
// and a digest of the records that the second pass must find again.
struct TSheetPlan {
    std::uint64_t Members = 0;
    std::array<std::uint32_t, MostColumns> Widths{};
    std::uint64_t Digest = 0;
    TSummary Summary; // of every member, paid or not
};

// Asked at the first member and then at every 256th; true stops the pass
// with ioCancelled.
using TSheetCancelled = std::function<bool()>;

// Pass 1: reads every member of Source, writes nothing. Raises EInOutError
// for a failed read, and when the members would not fit the sheet.
TSheetPlan PlanSheet(TMemberFileReader& Source, MemberFormat Format, const TColumns& Columns,
                     const TRateTable& Rates, const TSheetCancelled& Cancelled);

// Pass 2: writes the whole workbook to Target from a second reading of the
// same member file. Other members than Plan's (the file changed in between)
// raise EInOutError before the archive's directory is written; the archive
// is then not finished and must be thrown away.
void WriteWorkbook(TMemberFileReader& Source, TTextFileWriter& Target, MemberFormat Format,
                   const TColumns& Columns, const TRateTable& Rates, const TSheetPlan& Plan);

// The text the refusal of a member file too large for one sheet shows.
std::string SheetTooSmallText(std::uint64_t Members, bool WithFieldNames);

// The text raised when the member file changed between the two passes.
constexpr const char* MemberFileChangedText =
    "Die Mitglieder-Datei wurde während des Exports verändert";

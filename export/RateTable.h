// The contribution rates of an .MGB member file, read from the .BTR file that
// Tolmarix keeps beside it.
#pragma once

#include "MemberRecords.h"
#include "MessageBox.h"

#include <array>
#include <cstdint>
#include <string>

struct TRateEntry {
    using TLabel = TShortString<41>;

    std::uint16_t Betrag = 0; // little-endian, hundredths
    TLabel Bezeichnung;

    static constexpr std::size_t BetragOffset = 0;
    static constexpr std::size_t BezeichnungOffset = BetragOffset + sizeof(Betrag);
    static constexpr std::size_t Size = BezeichnungOffset + TLabel::Size;

    void Decode(const unsigned char* Bytes) noexcept;
};
static_assert(TRateEntry::Size == 44, "a rate entry is 44 bytes");

constexpr std::size_t RateCount = 21;
constexpr std::size_t RateTableSize = RateCount * TRateEntry::Size;
static_assert(RateTableSize == 924, "a rate file holds 924 bytes of rates");

using TRateTable = std::array<TRateEntry, RateCount>;

// The one table of the program: filled only by the loaders below
// (LoadRateTable, LoadRateFile), read by the export, which hands it to the
// line writer as an argument. It keeps what the last load left in it.
extern TRateTable RateTable;

// Betrag 0, Bezeichnung "Lesefehler!": what every place holds when the rate
// file is missing or unreadable, and what an index beyond the table gets.
const TRateEntry& FallbackRateEntry();

// The rate entry for a member's Beitragssatz; indices above 20 give the
// fallback entry instead of reading outside the table.
const TRateEntry& RateFor(const TRateTable& Rates, std::uint8_t Beitragssatz);

// Hundredths as a decimal number with a comma, for sums of any size: 7
// gives "0,07", 123456 "1234,56".
std::string FormatCents(std::uint64_t Cents);

// A rate's amount as the export writes it: FormatCents.
std::string FormatRateAmount(std::uint16_t Betrag);

// The member file's name less its last four characters.
std::string RateBaseName(const std::string& MemberFileName);

// The rate file's name as Tolmarix writes it: base name + ".BTR".
std::string ExactRateFileName(const std::string& BaseName);

// The rate file's name for a base name: ExactRateFileName; where no such file
// exists but one in the same folder matches it when letter case is ignored
// (files copied from Windows keep whatever case they had), that one.
std::string RateFileName(const std::string& BaseName);

// Fills RateTable from the rate file of BaseName. A missing file gives the
// fallback silently; a file that exists but cannot be read is reported through
// ShowMessageBox and also gives the fallback. Never raises a file failure.
void LoadRateTable(const std::string& BaseName, const TShowMessageBox& ShowMessageBox);
// The same for a rate file named by the user instead of the one beside the
// member file; its failures count as that one's would.
void LoadRateFile(const std::string& FileName, const TShowMessageBox& ShowMessageBox);

/*
 * Builds the input for the fault tests: bytes of a member file, bytes of a rate file, and export
 * options. Both file builders fill a list of records and pass it to the mgxtest function of the
 * same name, which does the encoding. Content depends only on the index and the arguments, so
 * repeated calls feed in the same records.
 */
#include "FaultFixtures.h"

#include "RateTable.h"

#include <array>
#include <vector>

namespace faults {

namespace {

// A text of exactly Capacity bytes: the stem, then digits of Number, padded.
std::string FullText(std::size_t Capacity, const std::string& Stem, int Number) {
    std::string Text = Stem + std::to_string(Number);
    // Capacity counts bytes, and resize also cuts a text that is too long: capacity 10 with "Ute "
    // and 7 gives "Ute 7.....".
    Text.resize(Capacity, '.');
    return Text;
}

} // namespace

TBytes MemberFileBytes(MemberFormat Format, int Members) {
    // "Müller", "Weiß", "Jörg", "Bärbel" in Windows-1252.
    const std::array<std::string, 3> Surnames = {"M\xFCller-", "Wei\xDF-", "Schmidt-"};
    // The letter after each \x escape must not be a hex digit, or it would become part of the
    // escape.
    const std::array<std::string, 3> FirstNames = {"J\xF6rg ", "B\xE4rbel ", "Ute "};
    std::vector<TMember> List;
    // Members must not be negative: the cast would make it huge and reserve would throw.
    List.reserve(static_cast<std::size_t>(Members));
    for (int I = 0; I < Members; ++I) {
        TMember M;
        const std::size_t Which = static_cast<std::size_t>(I) % 3;
        M.Nachname = FullText(TMemberRecordMGL::TName::Capacity, Surnames[Which], I);
        M.Vorname = FullText(TMemberRecordMGL::TName::Capacity, FirstNames[Which], I);
        std::string* Free[] = {&M.Free1, &M.Free2, &M.Free3, &M.Free4, &M.Free5};
        for (std::size_t F = 0; F < std::size(Free); ++F)
            *Free[F] = FullText(TMemberRecordMGL::TFree::Capacity,
                                "Feld " + std::to_string(F + 1) + " #", I);
        M.Bezahlt = static_cast<std::uint8_t>(I % 3 == 0 ? 0 : I % 3 == 1 ? 1 : 255);
        // Reaching every value takes at least RateCount + 2 members.
        M.Beitragssatz = static_cast<std::uint8_t>(I % (RateCount + 2));
        List.push_back(std::move(M));
    }
    return mgxtest::MemberFileBytes(List, Format);
}

TBytes RateFileBytes() {
    std::vector<TRate> Rates;
    // Amounts run 1000, 1125, 1250 and so on; they fit 16 bits up to I = 516.
    for (int I = 0; I < static_cast<int>(RateCount); ++I)
        Rates.push_back(
            {static_cast<std::uint16_t>(1000 + 125 * I), "Beitragssatz Nr. " + std::to_string(I)});
    // The explicit length keeps the null byte; without it the view would be empty.
    return mgxtest::RateFileBytes(Rates, std::string_view("\0", 1));
}

TExportOptions AllOptions(const std::string& Source, const std::string& Target) {
    TExportOptions Options;
    Options.SourceFileName = Source;
    Options.TargetFileName = Target;
    Options.WithFieldNames = Options.WithRateName = Options.WithRateAmount = true;
    Options.WithPaid = true;
    return Options;
}

} // namespace faults

// What both fuzz targets share: a scratch folder of their own (on tmpfs where
// there is one), file helpers, a check that stops the run with a report, and
// a watch on descriptors left open.
#pragma once

#include "RateTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Stops the run so that libFuzzer keeps the input that broke the property.
#define FUZZ_CHECK(Condition)                                                                      \
    do {                                                                                           \
        if (!(Condition)) {                                                                        \
            std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__,           \
                         #Condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The process's scratch folder, made once and emptied by every iteration.
const std::string& ScratchFolder();

void WriteFile(const std::string& Path, std::string_view Bytes);
// The whole file, or nothing when it does not exist.
bool ReadFile(const std::string& Path, std::string& Bytes);
// Removes every entry of the scratch folder (one level deep).
void EmptyScratchFolder();

// How many descriptors the process has open (the listing's own not counted).
int OpenDescriptorCount();

// The rate table a rate file should give, computed here without the loader.
struct TRateModel {
    std::uint16_t Betrag[RateCount];
    std::string Bezeichnung[RateCount];
};
TRateModel FallbackRates();
TRateModel RatesFromBytes(std::string_view Bytes); // at least 924 bytes

// Hundredths with a decimal comma by plain arithmetic.
std::string AmountText(unsigned Betrag);

} // namespace fuzz

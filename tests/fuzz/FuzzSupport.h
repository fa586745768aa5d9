// What both fuzz targets share: files held in memory (MemoryFileSystem.h),
// a check that stops the run with a report, and the rate table a rate file
// must give, computed without the loader.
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

// The folder every input's files lie in; it exists in memory only.
const std::string& ScratchFolder();

void WriteFile(const std::string& Path, std::string_view Bytes);
void MakeFolder(const std::string& Path);
// The whole file, or nothing when it does not exist.
bool ReadFile(const std::string& Path, std::string& Bytes);
// Forgets every file and handle of the last input.
void EmptyScratchFolder();

// How many handles the file services have open.
int OpenHandleCount();

// The rate table a rate file should give, computed here without the loader.
struct TRateModel {
    std::uint16_t Betrag[RateCount];
    std::string Bezeichnung[RateCount];
};
TRateModel FallbackRates();
TRateModel RatesFromBytes(std::string_view Bytes); // at least RateTableSize bytes

// Hundredths with a decimal comma by plain arithmetic.
std::string AmountText(unsigned Betrag);

} // namespace fuzz

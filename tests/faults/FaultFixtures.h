// What the fault tests share beyond the common fixtures: a member file that
// fills every field, a rate file whose every entry differs, and the options
// that switch every column on.
#pragma once

#include "Fixtures.h"
#include "MemberRecords.h"
#include "MessageBox.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <string>

namespace faults {

using namespace mgxtest;

// Members with every text at its full capacity, Windows-1252 umlauts, all
// paid states and Beitragssatz 0 to 22 (so some lie beyond the table).
TBytes MemberFileBytes(MemberFormat Format, int Members);
// RateCount rates, each with its own label and amount.
TBytes RateFileBytes();

// Every column on: the most file operations an export can make.
TExportOptions AllOptions(const std::string& Source, const std::string& Target);

} // namespace faults

// What the fault tests share: a member file and rate file made from bytes,
// a scratch folder, the list of open descriptors and a message box that
// answers Yes and remembers what it was shown.
#pragma once

#include "MemberRecords.h"
#include "MessageBox.h"
#include "MessageBoxLog.h"
#include "TextExport.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace faults {

using TBytes = std::string;

// Members with every text at its full capacity, Windows-1252 umlauts, all
// paid states and Beitragssatz 0 to 22 (so some lie beyond the table).
TBytes MemberFileBytes(MemberFormat Format, int Members);
// 21 rates, each with its own label and amount.
TBytes RateFileBytes();

TBytes ReadFileBytes(const std::filesystem::path& Path);
void WriteFileBytes(const std::filesystem::path& Path, const TBytes& Bytes);

// The lines of a text, each with its CR LF.
std::vector<std::string> LinesOf(const TBytes& Text);

// The descriptors open in this process, each with what it points to.
std::set<std::string> OpenDescriptors();

// Every column on: the most file operations an export can make.
TExportOptions AllOptions(const std::string& Source, const std::string& Target);

class TScratchFolder {
public:
    TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    ~TScratchFolder();
    const std::filesystem::path& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

private:
    std::filesystem::path FPath;
};

} // namespace faults

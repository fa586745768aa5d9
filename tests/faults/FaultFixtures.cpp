#include "FaultFixtures.h"

#include "RateTable.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace faults {

namespace {

// A text of exactly Capacity bytes: the stem, then digits of Number, padded.
void PutText(TBytes& Record, std::size_t Offset, std::size_t Capacity, const std::string& Stem,
             int Number) {
    std::string Text = Stem + std::to_string(Number);
    Text.resize(Capacity, '.');
    Record[Offset] = static_cast<char>(Capacity);
    Record.replace(Offset + 1, Capacity, Text);
}

} // namespace

TBytes MemberFileBytes(MemberFormat Format, int Members) {
    // "Müller", "Weiß", "Jörg", "Bärbel" in Windows-1252.
    const std::array<std::string, 3> Surnames = {"M\xFCller-", "Wei\xDF-", "Schmidt-"};
    const std::array<std::string, 3> FirstNames = {"J\xF6rg ", "B\xE4rbel ", "Ute "};
    const std::size_t Size = RecordSizeOf(Format);
    TBytes File;
    File.reserve(Size * static_cast<std::size_t>(Members));
    for (int I = 0; I < Members; ++I) {
        TBytes Record(Size, '\0');
        PutText(Record, 0, 20, Surnames[static_cast<std::size_t>(I) % 3], I);
        PutText(Record, 21, 20, FirstNames[static_cast<std::size_t>(I) % 3], I);
        for (std::size_t Free = 0; Free < 5; ++Free)
            PutText(Record, 42 + 26 * Free, 25, "Feld " + std::to_string(Free + 1) + " #", I);
        Record[172] = static_cast<char>(I % 3 == 0 ? 0 : I % 3 == 1 ? 1 : 255);
        if (Format == mfMGB)
            Record[173] = static_cast<char>(I % 23);
        File += Record;
    }
    return File;
}

TBytes RateFileBytes() {
    TBytes File;
    for (int I = 0; I < static_cast<int>(RateCount); ++I) {
        TBytes Entry(TRateEntry::Size, '\0');
        const int Betrag = 1000 + 125 * I;
        Entry[0] = static_cast<char>(Betrag & 0xFF);
        Entry[1] = static_cast<char>(Betrag >> 8);
        const std::string Label = "Beitragssatz Nr. " + std::to_string(I);
        Entry[2] = static_cast<char>(Label.size());
        Entry.replace(3, Label.size(), Label);
        File += Entry;
    }
    return File;
}

TBytes ReadFileBytes(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path.string());
    return TBytes(std::istreambuf_iterator<char>(In), {});
}

void WriteFileBytes(const std::filesystem::path& Path, const TBytes& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out.flush())
        throw std::runtime_error("cannot write " + Path.string());
}

std::vector<std::string> LinesOf(const TBytes& Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t End = Text.find("\r\n", Start);
        const std::size_t Next = End == TBytes::npos ? Text.size() : End + 2;
        Lines.push_back(Text.substr(Start, Next - Start));
        Start = Next;
    }
    return Lines;
}

std::set<std::string> OpenDescriptors() {
    std::set<std::string> Result;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code Error;
        const auto Target = std::filesystem::read_symlink(Entry.path(), Error);
        // The listing's own descriptor is gone by the time it is looked at.
        if (!Error)
            Result.insert(Entry.path().filename().string() + " -> " + Target.string());
    }
    return Result;
}

TScratchFolder::TScratchFolder() {
    std::string Template = (std::filesystem::temp_directory_path() / "mgx-faults-XXXXXX").string();
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = Template;
}

TScratchFolder::~TScratchFolder() {
    std::error_code Ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, Ignored);
    std::filesystem::remove_all(FPath, Ignored);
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

#include "RateTable.h"

#include "CaseFold.h"
#include "FileExists.h"
#include "FileSystem.h"
#include "InOutError.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

TRateTable RateTable;

void TRateEntry::Decode(const unsigned char* Bytes) noexcept {
    const unsigned char* Amount = Bytes + BetragOffset;
    Betrag = static_cast<std::uint16_t>(Amount[0] | (Amount[1] << 8));
    Bezeichnung.Decode(Bytes + BezeichnungOffset);
}

const TRateEntry& FallbackRateEntry() {
    static const TRateEntry Entry = [] {
        TRateEntry E;
        const std::string_view Label = "Lesefehler!";
        E.Bezeichnung.Length = static_cast<std::uint8_t>(Label.size());
        std::copy(Label.begin(), Label.end(), E.Bezeichnung.Storage.begin());
        return E;
    }();
    return Entry;
}

const TRateEntry& RateFor(const TRateTable& Rates, std::uint8_t Beitragssatz) {
    return Beitragssatz < Rates.size() ? Rates[Beitragssatz] : FallbackRateEntry();
}

std::string FormatCents(std::uint64_t Cents) {
    std::string Units = std::to_string(Cents / 100);
    const auto Hundredths = static_cast<unsigned>(Cents % 100);
    return Units + ',' + char('0' + Hundredths / 10) + char('0' + Hundredths % 10);
}

std::string FormatRateAmount(std::uint16_t Betrag) {
    return FormatCents(Betrag);
}

namespace {

// A rate file whose bytes changed between two reads.
constexpr int ioRateFileChanged = -1;

void FallbackFill() {
    RateTable.fill(FallbackRateEntry());
}

// Bytes taken by the last character before End: a whole valid UTF-8 sequence
// where one ends there, otherwise a single byte (a name in another code page).
std::size_t LastCharacterLength(std::string_view Name, std::size_t End) {
    for (std::size_t Length = 2; Length <= 4 && Length <= End; ++Length) {
        const TUtf8Sequence Last = DecodeUtf8(Name.substr(End - Length, Length));
        if (Last.CodePoint && Last.Length == Length)
            return Length;
    }
    return 1;
}

} // namespace

std::string RateBaseName(const std::string& MemberFileName) {
    // Four characters, not bytes: a name in UTF-8 must not be cut inside one.
    std::size_t End = MemberFileName.size();
    for (int Cut = 0; Cut < 4 && End > 0; ++Cut)
        End -= LastCharacterLength(MemberFileName, End);
    return MemberFileName.substr(0, End);
}

namespace {

std::optional<std::string> FindIgnoringCase(const std::string& FileName) {
    const auto [Folder, Name] = fsys::SplitFolder(FileName);
    std::vector<std::string> Names;
    if (fsys::ListFolder(Folder, &Names) != 0)
        return std::nullopt;
    std::optional<std::string> Found;
    for (const std::string& Candidate : Names) {
        if (!SameIgnoringCase(Candidate, Name))
            continue;
        const std::string Path = Folder + Candidate;
        // Several matches: the first in byte order, so the choice never depends
        // on the order the folder happens to list them in.
        if (FileExists(Path) && (!Found || Path < *Found))
            Found = Path;
    }
    return Found;
}

using TRateBytes = std::array<unsigned char, RateTableSize>;

// Reads the first RateTableSize bytes once more, from the file's start.
int ReadAgain(fsys::THandle File, TRateBytes& Bytes) {
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        const std::ptrdiff_t Count =
            fsys::ReadAt(File, Bytes.data() + Got, Bytes.size() - Got, Got);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0)
            return errno;
        if (Count == 0)
            return ioReadBeyondEnd;
        Got += static_cast<std::size_t>(Count);
    }
    return 0;
}

// Another program may rewrite the file in place while it is read: the table
// is taken only when a second read finds the same bytes. A file that keeps
// changing is given up after a few reads.
int ReadUntilSettled(fsys::THandle File, TRateBytes& Bytes) {
    TRateBytes Again{};
    for (int Tries = 0; Tries < 5; ++Tries) {
        if (const int Status = ReadAgain(File, Again); Status != 0)
            return Status;
        if (Again == Bytes)
            return 0;
        Bytes = Again;
    }
    return ioRateFileChanged;
}

// Reads the first RateTableSize bytes, or reports why not as an error code.
int ReadRateFile(const std::string& FileName, TRateBytes& Bytes) {
    int Status = 0;
    TFileHandle File(fsys::Open(FileName, fsys::TOpenMode::omRead));
    if (!File.IsOpen())
        return errno;
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        const std::ptrdiff_t Count =
            fsys::Read(File.Handle(), Bytes.data() + Got, Bytes.size() - Got);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0) {
            Status = errno;
            break;
        }
        if (Count == 0) {
            Status = ioReadBeyondEnd;
            break;
        }
        Got += static_cast<std::size_t>(Count);
    }
    if (Status == 0)
        Status = ReadUntilSettled(File.Handle(), Bytes);
    // The close runs whatever happened before, so the rate file is never left
    // open; its failure counts like any other.
    if (fsys::Close(File.Release()) != 0 && Status == 0)
        Status = errno;
    return Status;
}

} // namespace

std::string ExactRateFileName(const std::string& BaseName) {
    return BaseName + ".BTR";
}

std::string RateFileName(const std::string& BaseName) {
    const std::string FileName = ExactRateFileName(BaseName);
    if (FileExists(FileName))
        return FileName;
    return FindIgnoringCase(FileName).value_or(FileName);
}

void LoadRateTable(const std::string& BaseName, const TShowMessageBox& ShowMessageBox) {
    LoadRateFile(RateFileName(BaseName), ShowMessageBox);
}

void LoadRateFile(const std::string& FileName, const TShowMessageBox& ShowMessageBox) {
    if (!FileExists(FileName)) {
        FallbackFill();
        return;
    }
    TRateBytes Bytes{};
    if (const int Status = ReadRateFile(FileName, Bytes); Status != 0) {
        ShowMessageBox(Status == ioRateFileChanged
                           ? "Die Beitragssatz-Datei wurde beim Einlesen verändert; die "
                             "Beitragssätze ließen sich nicht einlesen!"
                           : "Die Beitragssätze ließen sich nicht einlesen!",
                       "Fehler", TMessageBoxStyle::mbError);
        FallbackFill();
        return;
    }
    for (std::size_t I = 0; I < RateTable.size(); ++I)
        RateTable[I].Decode(Bytes.data() + I * TRateEntry::Size);
}

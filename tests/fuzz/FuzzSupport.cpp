/*
 * Passes file calls on to the in-memory file system and builds the values a fuzz target compares
 * results with. A target empties the scratch folder before it places an input's files, since they
 * share one global store. After the load it expects RatesFromBytes for a readable file of
 * sufficient length, and FallbackRates otherwise.
 */
#include "FuzzSupport.h"

#include "MemoryFileSystem.h"

#include <algorithm>

namespace fuzz {

const std::string& ScratchFolder() {
    static const std::string Folder = "/fuzz";
    return Folder;
}

void WriteFile(const std::string& Path, std::string_view Bytes) {
    memfs::PutFile(Path, Bytes);
}

void MakeFolder(const std::string& Path) {
    memfs::MakeFolder(Path);
}

bool ReadFile(const std::string& Path, std::string& Bytes) {
    const auto Found = memfs::FileBytes(Path);
    // A missing file also clears Bytes, so no content from an earlier call survives; only the
    // return value tells it from an empty file.
    Bytes = Found.value_or(std::string());
    return Found.has_value();
}

void EmptyScratchFolder() {
    memfs::Reset();
    memfs::MakeFolder(ScratchFolder());
}

int OpenHandleCount() {
    return static_cast<int>(memfs::OpenHandleCount());
}

TRateModel FallbackRates() {
    TRateModel Model;
    for (std::size_t I = 0; I < RateCount; ++I) {
        Model.Betrag[I] = 0;
        Model.Bezeichnung[I] = "Lesefehler!";
    }
    return Model;
}

TRateModel RatesFromBytes(std::string_view Bytes) {
    TRateModel Model;
    for (std::size_t I = 0; I < RateCount; ++I) {
        const auto* Entry =
            reinterpret_cast<const unsigned char*>(Bytes.data() + I * TRateEntry::Size);
        const auto* Amount = Entry + TRateEntry::BetragOffset;
        const auto* Label = Entry + TRateEntry::BezeichnungOffset;
        // Low byte first, whatever the host's byte order: bytes 232 and 3 give 232 + 256 * 3 =
        // 1000.
        Model.Betrag[I] = static_cast<std::uint16_t>(Amount[0] + 256 * Amount[1]);
        // Label[0] is the length and the text starts after it. A length above Capacity is cut to
        // Capacity, which keeps the read inside the label field.
        Model.Bezeichnung[I] =
            std::string(reinterpret_cast<const char*>(Label + 1),
                        std::min<std::size_t>(Label[0], TRateEntry::TLabel::Capacity));
    }
    return Model;
}

std::string AmountText(unsigned Betrag) {
    char Text[16];
    // The padding keeps the zero in small remainders: 1005 gives "10,05", and 7 gives "0,07".
    std::snprintf(Text, sizeof Text, "%u,%02u", Betrag / 100, Betrag % 100);
    return Text;
}

} // namespace fuzz

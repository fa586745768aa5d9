// A zip archive of stored (uncompressed) entries, built as the bytes to
// write, in order: the container of a workbook. No compression, so an
// entry's size and CRC are all there is to know before its bytes, and none
// of the archive needs more memory than its largest header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZipArchive {
public:
    // Offsets and sizes have 32 bits without the ZIP64 extension, which an
    // archive must then stay under in all.
    static constexpr std::uint64_t MaxSize = 0xFFFFFFFF;

    // An entry whose bytes are at hand: its header followed by them.
    std::string Entry(std::string_view Name, std::string_view Bytes);
    // The header of an entry whose Size bytes of the given CRC the caller
    // writes itself, right after it.
    std::string EntryHeader(std::string_view Name, std::uint32_t Crc, std::uint64_t Size);
    // The central directory and its end record, after the last entry.
    std::string End() const;

    // Bytes of the archive so far, the entries' own bytes included.
    std::uint64_t Size() const noexcept { return FSize; }

private:
    struct TEntry {
        std::string Name;
        std::uint32_t Crc;
        std::uint32_t Size;
        std::uint32_t Offset;
    };
    std::vector<TEntry> FEntries;
    std::uint64_t FSize = 0;
};

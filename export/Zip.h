// A zip archive of deflated entries, written straight to the target as
// their bytes come: each entry's CRC and sizes follow its bytes in a data
// descriptor, so nothing is looked back at and a pipe serves as well as a
// file. Memory stays that of one deflate stream, whatever the entries hold.
#pragma once

#include "Deflate.h"
#include "TextFileWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TZipWriter {
public:
    // Offsets and sizes have 32 bits without the ZIP64 extension, which an
    // archive and each entry's bytes must then stay under.
    static constexpr std::uint64_t MaxSize = 0xFFFFFFFF;

    explicit TZipWriter(TTextFileWriter& Target) : FTarget(Target) {}

    // An entry whose bytes are at hand.
    void Add(std::string_view Name, std::string_view Bytes);
    // An entry written piece by piece: Begin, Write as often as needed, End.
    void Begin(std::string_view Name);
    void Write(std::string_view Bytes);
    void End();
    // The central directory and its end record, after the last entry.
    void Finish();

    // Bytes of the archive so far.
    std::uint64_t Size() const noexcept { return FSize; }

private:
    struct TEntry {
        std::string Name;
        std::uint32_t Crc = 0;
        std::uint64_t Packed = 0;
        std::uint64_t Size = 0;
        std::uint64_t Offset = 0;
    };
    void Put(std::string_view Bytes);

    TTextFileWriter& FTarget;
    std::vector<TEntry> FEntries;
    std::unique_ptr<TDeflater> FDeflater; // of the entry begun
    TDeflater::TSink FSink;
    std::uint64_t FSize = 0;
};

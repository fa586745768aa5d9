#include "Zip.h"

#include "Crc32.h"
#include "InOutError.h"

#include <cerrno>

namespace {

// Version 1.0 of the format is enough for stored entries. The time of every
// entry is 1 January 1980, 00:00: the same members give the same bytes.
constexpr std::uint16_t VersionNeeded = 10;
constexpr std::uint16_t Stored = 0;
constexpr std::uint16_t DosTime = 0;
constexpr std::uint16_t DosDate = (0 << 9) | (1 << 5) | 1;

void Put16(std::string& Out, std::uint32_t Value) {
    Out += static_cast<char>(Value & 0xFF);
    Out += static_cast<char>((Value >> 8) & 0xFF);
}

void Put32(std::string& Out, std::uint32_t Value) {
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

// What the local header and the directory entry share after their
// signatures and versions: flags, method, time, CRC, sizes, name length.
void PutCommon(std::string& Out, std::uint32_t Crc, std::uint32_t Size, std::size_t NameLength) {
    Put16(Out, 0); // no flags: the name is ASCII, the sizes stand in the header
    Put16(Out, Stored);
    Put16(Out, DosTime);
    Put16(Out, DosDate);
    Put32(Out, Crc);
    Put32(Out, Size); // compressed
    Put32(Out, Size); // uncompressed
    Put16(Out, static_cast<std::uint32_t>(NameLength));
    Put16(Out, 0); // no extra field
}

} // namespace

std::string TZipArchive::Entry(std::string_view Name, std::string_view Bytes) {
    std::string Out = EntryHeader(Name, Crc32(0, Bytes.data(), Bytes.size()), Bytes.size());
    Out += Bytes;
    return Out;
}

std::string TZipArchive::EntryHeader(std::string_view Name, std::uint32_t Crc, std::uint64_t Size) {
    const std::uint64_t HeaderSize = 30 + Name.size();
    // Checked by the caller's bound already; a slip must not give an archive
    // whose offsets wrap around.
    if (Name.size() > 0xFFFF || FSize + HeaderSize + Size > MaxSize)
        throw EInOutError(EFBIG);
    FEntries.push_back({std::string(Name), Crc, static_cast<std::uint32_t>(Size),
                        static_cast<std::uint32_t>(FSize)});
    std::string Out;
    Put32(Out, 0x04034B50);
    Put16(Out, VersionNeeded);
    PutCommon(Out, Crc, static_cast<std::uint32_t>(Size), Name.size());
    Out += Name;
    FSize += HeaderSize + Size;
    return Out;
}

std::string TZipArchive::End() const {
    std::string Out;
    for (const TEntry& E : FEntries) {
        Put32(Out, 0x02014B50);
        Put16(Out, VersionNeeded); // made by: MS-DOS attributes, version 1.0
        Put16(Out, VersionNeeded);
        PutCommon(Out, E.Crc, E.Size, E.Name.size());
        Put16(Out, 0); // no comment
        Put16(Out, 0); // disk 0
        Put16(Out, 0); // internal attributes
        Put32(Out, 0); // external attributes
        Put32(Out, E.Offset);
        Out += E.Name;
    }
    const std::size_t DirectorySize = Out.size();
    if (FSize + DirectorySize + 22 > MaxSize)
        throw EInOutError(EFBIG);
    Put32(Out, 0x06054B50);
    Put16(Out, 0); // this disk
    Put16(Out, 0); // the directory's disk
    Put16(Out, static_cast<std::uint32_t>(FEntries.size()));
    Put16(Out, static_cast<std::uint32_t>(FEntries.size()));
    Put32(Out, static_cast<std::uint32_t>(DirectorySize));
    Put32(Out, static_cast<std::uint32_t>(FSize));
    Put16(Out, 0); // no comment
    return Out;
}

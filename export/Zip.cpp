#include "Zip.h"

#include "InOutError.h"

#include <cerrno>

namespace {

// Version 2.0 of the format: deflate and the data descriptor. The time of
// every entry is 1 January 1980, 00:00: the same members give the same bytes.
constexpr std::uint16_t VersionNeeded = 20;
// The CRC and sizes follow the entry's bytes (data descriptor).
constexpr std::uint16_t SizesAfter = 1 << 3;
constexpr std::uint16_t Deflated = 8;
constexpr std::uint16_t DosTime = 0;
constexpr std::uint16_t DosDate = (0 << 9) | (1 << 5) | 1;

void Put16(std::string& Out, std::uint32_t Value) {
    Out += static_cast<char>(Value & 0xFF);
    Out += static_cast<char>((Value >> 8) & 0xFF);
}

void Put32(std::string& Out, std::uint64_t Value) {
    Put16(Out, static_cast<std::uint32_t>(Value & 0xFFFF));
    Put16(Out, static_cast<std::uint32_t>((Value >> 16) & 0xFFFF));
}

// What the local header and the directory entry share after their
// signatures and versions: flags, method, time, CRC, sizes, name length.
void PutCommon(std::string& Out, std::uint32_t Crc, std::uint64_t Packed, std::uint64_t Size,
               std::size_t NameLength) {
    Put16(Out, SizesAfter);
    Put16(Out, Deflated);
    Put16(Out, DosTime);
    Put16(Out, DosDate);
    Put32(Out, Crc);
    Put32(Out, Packed);
    Put32(Out, Size);
    Put16(Out, static_cast<std::uint32_t>(NameLength));
    Put16(Out, 0); // no extra field
}

} // namespace

void TZipWriter::Put(std::string_view Bytes) {
    FTarget.Write(Bytes);
    FSize += Bytes.size();
}

void TZipWriter::Add(std::string_view Name, std::string_view Bytes) {
    Begin(Name);
    Write(Bytes);
    End();
}

void TZipWriter::Begin(std::string_view Name) {
    if (Name.size() > 0xFFFF)
        throw EInOutError(EFBIG);
    FEntries.push_back({std::string(Name), 0, 0, 0, FSize});
    std::string Header;
    Put32(Header, 0x04034B50);
    Put16(Header, VersionNeeded);
    PutCommon(Header, 0, 0, 0, Name.size()); // all three follow the bytes
    Header += Name;
    Put(Header);
    FDeflater = NewDeflater();
    FSink = [this](std::string_view Packed) {
        Put(Packed);
        FEntries.back().Packed += Packed.size();
    };
}

void TZipWriter::Write(std::string_view Bytes) {
    FEntries.back().Size += Bytes.size();
    FDeflater->Put(Bytes.data(), Bytes.size(), FSink);
}

void TZipWriter::End() {
    FDeflater->Finish(FSink);
    TEntry& Entry = FEntries.back();
    Entry.Crc = FDeflater->Crc();
    FDeflater.reset();
    // Checked before the sizes are written down in 32 bits: an archive past
    // them would be read as another one.
    if (Entry.Size > MaxSize || FSize + 16 > MaxSize)
        throw EInOutError(EFBIG);
    std::string Descriptor;
    Put32(Descriptor, 0x08074B50);
    Put32(Descriptor, Entry.Crc);
    Put32(Descriptor, Entry.Packed);
    Put32(Descriptor, Entry.Size);
    Put(Descriptor);
}

void TZipWriter::Finish() {
    std::string Out;
    for (const TEntry& E : FEntries) {
        Put32(Out, 0x02014B50);
        Put16(Out, VersionNeeded); // made by: MS-DOS attributes
        Put16(Out, VersionNeeded);
        PutCommon(Out, E.Crc, E.Packed, E.Size, E.Name.size());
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
    Put32(Out, DirectorySize);
    Put32(Out, FSize);
    Put16(Out, 0); // no comment
    Put(Out);
}

// The two member record layouts of Tolmarix and the reader of a member file.
// Records are decoded from their bytes at fixed offsets, so neither the
// compiler's packing nor the host's byte order matters.
#pragma once

#include "FileHandle.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A length byte followed by N bytes of storage, Windows-1252 characters.
template <std::size_t N> struct TShortString {
    static constexpr std::size_t Capacity = N;
    static constexpr std::size_t Size = N + 1;

    std::uint8_t Length = 0;
    std::array<char, N> Storage{};

    // The text is the first Length storage bytes. A length byte beyond the
    // capacity is clipped, so the next field's bytes never leak into a text.
    std::string_view Text() const noexcept {
        return {Storage.data(), std::min<std::size_t>(Length, N)};
    }

    void Decode(const unsigned char* Bytes) noexcept {
        Length = Bytes[0];
        std::memcpy(Storage.data(), Bytes + 1, N);
    }
};

enum MemberFormat { mfMGL, mfMGB };

// Where a field starts follows from the field before it: its offset plus the
// bytes it takes. The sizes below are Tolmarix's, so the compiler checks them.
struct TMemberRecordMGL {
    using TName = TShortString<20>;
    using TFree = TShortString<25>;

    TName Nachname;
    TName Vorname;
    TFree Free1;
    TFree Free2;
    TFree Free3;
    TFree Free4;
    TFree Free5;
    std::uint8_t Bezahlt = 0; // any non-zero value means paid

    static constexpr std::size_t NachnameOffset = 0;
    static constexpr std::size_t VornameOffset = NachnameOffset + TName::Size;
    static constexpr std::size_t Free1Offset = VornameOffset + TName::Size;
    static constexpr std::size_t Free2Offset = Free1Offset + TFree::Size;
    static constexpr std::size_t Free3Offset = Free2Offset + TFree::Size;
    static constexpr std::size_t Free4Offset = Free3Offset + TFree::Size;
    static constexpr std::size_t Free5Offset = Free4Offset + TFree::Size;
    static constexpr std::size_t BezahltOffset = Free5Offset + TFree::Size;
    static constexpr std::size_t RecordSize = BezahltOffset + sizeof(Bezahlt);

    // Nachname to Free5: every field but Bezahlt is a text.
    static constexpr std::size_t TextCount = 7;
    static constexpr MemberFormat Format = mfMGL;

    void Decode(const unsigned char* Bytes) noexcept;
};
static_assert(TMemberRecordMGL::RecordSize == 173, "an .MGL record is 173 bytes");

// A member's seven texts in column order, read where the record's bytes lie
// (see ReadRecordInPlace), each clipped like TShortString::Text.
inline std::array<std::string_view, TMemberRecordMGL::TextCount>
TextsIn(const unsigned char* Record) noexcept {
    using R = TMemberRecordMGL;
    const auto At = [Record](std::size_t Offset, std::size_t Capacity) {
        return std::string_view(reinterpret_cast<const char*>(Record + Offset + 1),
                                std::min<std::size_t>(Record[Offset], Capacity));
    };
    constexpr std::size_t Name = R::TName::Capacity, Free = R::TFree::Capacity;
    return {At(R::NachnameOffset, Name), At(R::VornameOffset, Name), At(R::Free1Offset, Free),
            At(R::Free2Offset, Free),    At(R::Free3Offset, Free),   At(R::Free4Offset, Free),
            At(R::Free5Offset, Free)};
}

struct TMemberRecordMGB : TMemberRecordMGL {
    std::uint8_t Beitragssatz = 0; // index into the rate table

    static constexpr std::size_t BeitragssatzOffset = TMemberRecordMGL::RecordSize;
    static constexpr std::size_t RecordSize = BeitragssatzOffset + sizeof(Beitragssatz);
    static constexpr MemberFormat Format = mfMGB;

    void Decode(const unsigned char* Bytes) noexcept;
};
static_assert(TMemberRecordMGB::RecordSize == 174, "an .MGB record is 174 bytes");

constexpr std::size_t RecordSizeOf(MemberFormat Format) {
    return Format == mfMGL ? TMemberRecordMGL::RecordSize : TMemberRecordMGB::RecordSize;
}

// Reads a member file record by record. The file is opened for reading only
// and read in large blocks; AtEnd compares the byte position with the size.
class TMemberFileReader {
public:
    static constexpr std::size_t BlockSize = 256 * 1024;

    void Open(const std::string& FileName, MemberFormat Format);
    bool AtEnd() const noexcept { return FPosition >= FSize; }
    void ReadRecord(TMemberRecordMGL& Record);
    void ReadRecord(TMemberRecordMGB& Record);
    // The next record where it lies in the reader's block, for a caller that
    // looks at its fields in place instead of copying them out: valid until
    // the next read. ReadAhead bytes behind it can be read too (what they
    // hold is no concern of the caller's), so that the line writer may copy
    // a record's last text eight bytes at a time.
    static constexpr std::size_t ReadAhead = 8;
    const unsigned char* ReadRecordInPlace(MemberFormat Format) {
        // Most records lie whole in the block: those cost no call.
        const std::size_t Size = RecordSizeOf(Format);
        if (Format != FFormat || FBufferEnd - FBufferStart < Size)
            return NextRecord(Format);
        const unsigned char* Record = FBuffer.data() + FBufferStart;
        FBufferStart += Size;
        FPosition += Size;
        return Record;
    }
    void Close();

    TFileIdentity Identity() const noexcept { return FIdentity; }
    // What the open file showed when it was opened.
    const fsys::TFileInfo& Info() const noexcept { return FInfo; }
    // The size the open file had when it was opened.
    std::uint64_t Size() const noexcept { return FSize; }

private:
    const unsigned char* NextRecord(MemberFormat Format);
    void Refill();

    TFileHandle FFile;
    MemberFormat FFormat = mfMGL;
    TFileIdentity FIdentity;
    fsys::TFileInfo FInfo;
    std::uint64_t FPosition = 0;
    std::uint64_t FSize = 0;
    // The buffer: the block read, ReadAhead bytes behind it. The records not
    // yet handed out lie from FBufferStart to FBufferEnd.
    std::vector<unsigned char> FBuffer;
    std::size_t FBlockEnd = 0;
    std::size_t FBufferStart = 0;
    std::size_t FBufferEnd = 0;
    // A read that failed after whole records had reached the buffer: those
    // records are handed out first, and the failure is raised when the reader
    // gets to it (or at Close, when it lay behind the last record).
    int FPendingError = 0;
};

// Which bytes of a member's record need more than a copy into a workbook's
// cell or into a line: one bit per byte. Rare: the bytes a text's careful
// road codes one by one. In a workbook (TCellMarks), a control character,
// <, >, &, an underscore (it may look like an escape), and 0x80 to 0x9F,
// whose UTF-8 is two or three bytes; in a line, the bytes TLineMarks names.
// Wide: every byte from 0x80 on; in a workbook those not rare become two
// bytes, computed rather than looked up. One pair of roads serves both,
// told by the marks which bytes are rare.
//
// A record is looked at in blocks from its start, the last one reaching into
// what the reader lets be read behind it; every text's bits are then taken
// from these, so no byte is looked at twice. The blocks are 16 bytes, or 64
// where the processor has AVX-512BW: a workbook of 1,000,000 members then
// takes about a tenth less time, a text export about 4 % less.
#pragma once

#include "ByteBlocks.h"
#include "MemberRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#define MGX_WIDE_BLOCKS 1
#include <immintrin.h>
// The target of the 64-byte road and of every pass that takes it, which
// inlines it: a caller without this target cannot.
#define MGX_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))
// A pass over the records built as a whole for that processor, everything
// it calls inlined (and so built for it too).
#define MGX_WIDE_PASS MGX_WIDE_TARGET __attribute__((flatten))
#else
// Elsewhere a pass "built for it" is the 16-byte one, and never chosen.
#define MGX_WIDE_PASS
#endif

// Bit I of word W stands for byte 64 W + I.
struct TRecordBits {
    std::array<std::uint64_t, 3> Rare{}, Wide{};
};

// The 32 bits of Words from bit Start on: the bits of a text whose storage
// begins at byte Start of the record.
template <std::size_t Start>
MGX_INLINE std::uint32_t BitsFrom(const std::array<std::uint64_t, 3>& Words) noexcept {
    static_assert(Start + 32 <= 3 * 64);
    constexpr std::size_t Word = Start / 64, Shift = Start % 64;
    std::uint64_t Bits = Words[Word] >> Shift;
    if constexpr (Shift > 32)
        Bits |= Words[Word + 1] << (64 - Shift);
    return static_cast<std::uint32_t>(Bits);
}

// Which bytes are rare, told for one byte, a block of 16 and, where the
// processor has AVX-512BW, a block of 64.

// A workbook's cell: the low seven bits below 0x20 are the control
// characters and 0x80 to 0x9F; "<" and ">" differ in one bit only.
struct TCellMarks {
    bool Rare(unsigned char Byte) const noexcept {
        return (Byte & 0x7F) < 0x20 || (Byte | 2) == '>' || Byte == '&' || Byte == '_';
    }
#ifdef MGX_BYTE_BLOCKS
    TByteBlock Rare(TByteBlock Block) const noexcept {
        return ((Block & EveryPlace(0x7F)) < EveryPlace(0x20)) |
               ((Block | EveryPlace(2)) == EveryPlace('>')) | (Block == EveryPlace('&')) |
               (Block == EveryPlace('_'));
    }
#endif
#ifdef MGX_WIDE_BLOCKS
    MGX_WIDE_TARGET __mmask64 Rare(__m512i Block) const noexcept {
        return _mm512_cmplt_epu8_mask(_mm512_and_si512(Block, _mm512_set1_epi8(0x7F)),
                                      _mm512_set1_epi8(0x20)) |
               _mm512_cmpeq_epi8_mask(_mm512_or_si512(Block, _mm512_set1_epi8(2)),
                                      _mm512_set1_epi8('>')) |
               _mm512_cmpeq_epi8_mask(Block, _mm512_set1_epi8('&')) |
               _mm512_cmpeq_epi8_mask(Block, _mm512_set1_epi8('_'));
    }
#endif
};

// A line's text: the bytes its careful road must look at, found with one
// comparison besides the separator's and the first free separator's: a
// byte is rare where, with the bits of Flip flipped, it is below Below as a
// signed number, or where it is Separator or FirstFree.
struct TLineMarks {
    signed char Flip = 0;
    signed char Below = 0;
    signed char Separator = 0;
    signed char FirstFree = 0;

    bool Rare(unsigned char Byte) const noexcept {
        const auto Signed = static_cast<signed char>(Byte);
        return static_cast<signed char>(Signed ^ Flip) < Below || Signed == Separator ||
               Signed == FirstFree;
    }
#ifdef MGX_BYTE_BLOCKS
    TByteBlock Rare(TByteBlock Block) const noexcept {
        return ((Block ^ EveryPlace(Flip)) < EveryPlace(Below)) | (Block == EveryPlace(Separator)) |
               (Block == EveryPlace(FirstFree));
    }
#endif
#ifdef MGX_WIDE_BLOCKS
    MGX_WIDE_TARGET __mmask64 Rare(__m512i Block) const noexcept {
        return _mm512_cmplt_epi8_mask(_mm512_xor_si512(Block, _mm512_set1_epi8(Flip)),
                                      _mm512_set1_epi8(Below)) |
               _mm512_cmpeq_epi8_mask(Block, _mm512_set1_epi8(Separator)) |
               _mm512_cmpeq_epi8_mask(Block, _mm512_set1_epi8(FirstFree));
    }
#endif
};

// Bytes a record of Size bytes is looked at as, 16 or 64 at a time: what the
// reader must let be read behind the record.
constexpr std::size_t NarrowBlockBytes(std::size_t Size) {
    return (Size + 15) / 16 * 16;
}
constexpr std::size_t WideBlockBytes(std::size_t Size) {
    return (Size + 63) / 64 * 64;
}

#ifdef MGX_BYTE_BLOCKS
template <std::size_t I, typename TMarks>
MGX_INLINE void AddBlock(TRecordBits& Bits, const unsigned char* Record,
                         const TMarks& Marks) noexcept {
    const TByteBlock Block = LoadBlock(reinterpret_cast<const char*>(Record) + 16 * I);
    Bits.Rare[I / 4] |= std::uint64_t{BitsOf(Marks.Rare(Block))} << 16 * (I % 4);
    Bits.Wide[I / 4] |= std::uint64_t{BitsOf(Block < EveryPlace(0))} << 16 * (I % 4);
}

template <typename TMarks, std::size_t... I>
MGX_INLINE TRecordBits RecordBits(const unsigned char* Record, const TMarks& Marks,
                                  std::index_sequence<I...>) noexcept {
    TRecordBits Bits;
    (AddBlock<I>(Bits, Record, Marks), ...);
    return Bits;
}
#endif

// The bits of the Size bytes from Record on, 16 bytes at a time (byte by
// byte for other compilers than GCC and Clang).
template <std::size_t Size, typename TMarks>
MGX_INLINE TRecordBits RecordBitsNarrow(const unsigned char* Record, const TMarks& Marks) noexcept {
    static_assert(Size <= 3 * 64);
#ifdef MGX_BYTE_BLOCKS
    return RecordBits(Record, Marks, std::make_index_sequence<NarrowBlockBytes(Size) / 16>());
#else
    TRecordBits Bits;
    for (std::size_t I = 0; I < Size; ++I) {
        const std::uint64_t Bit = std::uint64_t{1} << I % 64;
        if (Marks.Rare(Record[I]))
            Bits.Rare[I / 64] |= Bit;
        if (Record[I] >= 0x80)
            Bits.Wide[I / 64] |= Bit;
    }
    return Bits;
#endif
}

#ifdef MGX_WIDE_BLOCKS
// The same 64 bytes at a time; only where HasWideBlocks.
template <std::size_t Size, typename TMarks>
MGX_WIDE_TARGET inline TRecordBits RecordBitsWide(const unsigned char* Record,
                                                  const TMarks& Marks) noexcept {
    static_assert(Size <= 3 * 64);
    TRecordBits Bits;
    for (std::size_t W = 0; W < WideBlockBytes(Size) / 64; ++W) {
        const __m512i Block = _mm512_loadu_si512(Record + 64 * W);
        Bits.Rare[W] = Marks.Rare(Block);
        Bits.Wide[W] = _mm512_movepi8_mask(Block);
    }
    return Bits;
}
#endif

// Whether a pass takes the 64-byte road: the passes choose by this alone.
inline bool HasWideBlocks() noexcept {
#ifdef MGX_WIDE_BLOCKS
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

// The bits of a member's record where it lies in the reader's block, on the
// road the pass was built for.
template <typename TRecord, bool Wide, typename TMarks>
MGX_INLINE TRecordBits RecordBitsOf(const unsigned char* Record, const TMarks& Marks) noexcept {
    constexpr std::size_t Size = TRecord::RecordSize;
    static_assert(NarrowBlockBytes(Size) <= Size + TMemberFileReader::ReadAhead);
#ifdef MGX_WIDE_BLOCKS
    static_assert(WideBlockBytes(Size) <= Size + TMemberFileReader::ReadAhead);
    if constexpr (Wide)
        return RecordBitsWide<Size>(Record, Marks);
#endif
    return RecordBitsNarrow<Size>(Record, Marks);
}

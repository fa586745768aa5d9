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
// where the processor has AVX-512 with its byte instructions (BW, VBMI and
// VBMI2, from Ice Lake and Zen 4 on): a workbook of 1,000,000 members then
// takes about a tenth less time, a text export about 4 % less, and a text
// in UTF-8 is put at once (PutWideAtOnce).
#pragma once

#include "ByteBlocks.h"
#include "MemberRecords.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#define MGX_WIDE_BLOCKS 1
#include <immintrin.h>
// The target of the 64-byte road and of every pass that takes it, which
// inlines it: a caller without this target cannot.
#define MGX_WIDE_TARGET                                                                            \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2")))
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

// Which bytes are rare, told for one byte, a block of 16 and, on the 64-byte
// road, a block of 64.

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
// byte is rare where, with the bits of Flip flipped and only the bits of
// Keep kept, it is below Below as a signed number, or where it is Separator
// or FirstFree.
struct TLineMarks {
    signed char Flip = 0;
    signed char Keep = -1;
    signed char Below = 0;
    signed char Separator = 0;
    signed char FirstFree = 0;

    bool Rare(unsigned char Byte) const noexcept {
        const auto Signed = static_cast<signed char>(Byte);
        return static_cast<signed char>((Signed ^ Flip) & Keep) < Below || Signed == Separator ||
               Signed == FirstFree;
    }
#ifdef MGX_BYTE_BLOCKS
    TByteBlock Rare(TByteBlock Block) const noexcept {
        return (((Block ^ EveryPlace(Flip)) & EveryPlace(Keep)) < EveryPlace(Below)) |
               (Block == EveryPlace(Separator)) | (Block == EveryPlace(FirstFree));
    }
#endif
#ifdef MGX_WIDE_BLOCKS
    MGX_WIDE_TARGET __mmask64 Rare(__m512i Block) const noexcept {
        return _mm512_cmplt_epi8_mask(
                   _mm512_and_si512(_mm512_xor_si512(Block, _mm512_set1_epi8(Flip)),
                                    _mm512_set1_epi8(Keep)),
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

// Whether a pass takes the 64-byte road: the passes choose by this alone. A
// processor with AVX-512BW but without VBMI2 (Skylake-SP, Cascade Lake)
// takes the 16-byte road, which needs no third kind of pass.
inline bool HasWideBlocks() noexcept {
#ifdef MGX_WIDE_BLOCKS
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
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

// The bits set in Bits. Without a popcnt instruction in the target's
// baseline, std::popcount is a library call; this is a dozen instructions.
constexpr std::uint32_t BitCount(std::uint32_t Bits) noexcept {
    Bits -= (Bits >> 1) & 0x55555555;
    Bits = (Bits & 0x33333333) + ((Bits >> 2) & 0x33333333);
    Bits = (Bits + (Bits >> 4)) & 0x0F0F0F0F;
    return (Bits * 0x01010101) >> 24;
}
static_assert(BitCount(0) == 0 && BitCount(0xFFFFFFFF) == 32 && BitCount(0x80000101) == 3);

// A text's runs between its wide bytes are copied as pieces of this many
// bytes, read and written beyond the run (a run is shorter).
constexpr std::size_t WideRunCopy = 32;
// How far beyond a text's UTF-8 PutWideRuns may write.
constexpr std::size_t WideRunsBeyond = 64;

// The UTF-8 of a Windows-1252 byte from 0xA0 on, which is the code point of
// the same number: two bytes, computed.
MGX_INLINE void PutTwoBytes(char* Out, unsigned char Byte) noexcept {
    Out[0] = static_cast<char>(0xC0 | Byte >> 6);
    Out[1] = static_cast<char>(Byte & 0xBF);
}

#ifdef MGX_WIDE_BLOCKS
// PutWideRuns on the 64-byte road: the whole text at once, without a branch.
// Each byte's first byte of UTF-8 (the byte itself where it is not wide) and
// its second are laid side by side in 64 bytes, and the second bytes of the
// bytes that are not wide are squeezed out. Writes 64 bytes from Out.
MGX_WIDE_TARGET inline char* PutWideAtOnce(char* Out, const char* Text, std::size_t Size,
                                           std::uint32_t Wide) noexcept {
    const __m256i Bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text));
    const __mmask32 High = _mm256_cmpge_epu8_mask(Bytes, _mm256_set1_epi8(static_cast<char>(0xC0)));
    __m256i First = _mm256_mask_mov_epi8(Bytes, Wide, _mm256_set1_epi8(static_cast<char>(0xC2)));
    First = _mm256_mask_mov_epi8(First, Wide & High, _mm256_set1_epi8(static_cast<char>(0xC3)));
    const __m256i Second = _mm256_and_si256(Bytes, _mm256_set1_epi8(static_cast<char>(0xBF)));
    // Byte I of First to place 2 I, byte I of Second to place 2 I + 1.
    const __m512i SideBySide = _mm512_permutex2var_epi8(
        _mm512_castsi256_si512(First),
        _mm512_set_epi64(0x5F1F5E1E5D1D5C1C, 0x5B1B5A1A59195818, 0x5717561655155414,
                         0x5313521251115010, 0x4F0F4E0E4D0D4C0C, 0x4B0B4A0A49094808,
                         0x4707460645054404, 0x4303420241014000),
        _mm512_castsi256_si512(Second));
    const std::uint64_t Kept = 0x5555555555555555u | _pdep_u64(Wide, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(Out, _mm512_maskz_compress_epi8(Kept, SideBySide));
    return Out + Size + BitCount(Wide);
}
#endif

// Puts the Size bytes (32 at most) of Windows-1252 text at Text in UTF-8,
// where Wide has a bit for each byte from 0x80 on, and every one of them is
// from 0xA0 on (the marks make 0x80 to 0x9F rare, so those take the careful
// road). Text must be readable up to WideRunCopy bytes beyond its end;
// up to WideRunsBeyond bytes are written beyond the text's UTF-8. The end is
// reckoned from the size and the count of wide bytes, not from where the
// pieces went, so that the next text of a line or row need not wait for
// this one's bytes.
//
// Where the pass takes the 64-byte road, the whole text is put at once
// (PutWideAtOnce). Elsewhere the runs between the wide bytes are copied in
// whole pieces; a text with one wide byte at most, which is most of them,
// takes no branch that depends on it, since whether a text holds an umlaut
// is past guessing for the processor and a wrong guess costs as much as
// the text.
template <bool WidePass>
MGX_INLINE char* PutWideRuns(char* Out, const char* Text, std::size_t Size,
                             std::uint32_t Wide) noexcept {
#ifdef MGX_WIDE_BLOCKS
    if constexpr (WidePass)
        return PutWideAtOnce(Out, Text, Size, Wide);
#endif
    if ((Wide & (Wide - 1)) == 0) {
        // Without a wide byte, the text's end stands in for its place, and
        // what is put there counts for nothing.
        const auto At = static_cast<std::size_t>(std::countr_zero(Wide | std::uint64_t{1} << Size));
        const std::size_t Skip = Wide != 0;
        std::memcpy(Out, Text, WideRunCopy);
        PutTwoBytes(Out + At, static_cast<unsigned char>(Text[At]));
        std::memcpy(Out + At + 2 * Skip, Text + At + Skip, WideRunCopy);
        return Out + Size + Skip;
    }
    std::size_t Run = 0; // where the next run starts
    char* To = Out;      // and where it goes
    for (std::uint32_t Left = Wide; Left != 0; Left &= Left - 1) {
        const auto At = static_cast<std::size_t>(std::countr_zero(Left));
        std::memcpy(To, Text + Run, WideRunCopy);
        To += At - Run;
        PutTwoBytes(To, static_cast<unsigned char>(Text[At]));
        To += 2;
        Run = At + 1;
    }
    std::memcpy(To, Text + Run, WideRunCopy);
    return Out + Size + BitCount(Wide);
}

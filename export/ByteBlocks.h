// Texts looked at 16 bytes at a time, a few instructions for a whole block,
// so that a text that needs nothing but a copy costs no branch per byte. The
// line coder and the workbook both test their blocks this way. Other
// compilers than GCC and Clang take the byte-by-byte road, which each keeps
// beside its blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
#define MGX_BYTE_BLOCKS 1
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Each text of a line or row gets its own copy of the code that puts it, so
// that the processor learns the branches of each column on their own: a
// column of phone numbers never holds an umlaut, one of surnames often does.
#define MGX_INLINE [[gnu::always_inline]] inline
#else
#define MGX_INLINE inline
#endif

#ifdef MGX_BYTE_BLOCKS
using TByteBlock = signed char __attribute__((vector_size(16)));

inline TByteBlock LoadBlock(const char* P) noexcept {
    TByteBlock Block;
    std::memcpy(&Block, P, sizeof Block);
    return Block;
}

inline TByteBlock EveryPlace(signed char Byte) noexcept {
    return TByteBlock{} + Byte;
}

// Bit I set where place I of the block holds -1.
inline std::uint32_t BitsOf(TByteBlock Places) noexcept {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(Places)));
#else
    std::uint32_t Bits = 0;
    for (int I = 0; I < 16; ++I)
        Bits |= static_cast<std::uint32_t>(Places[I] & 1) << I;
    return Bits;
#endif
}
#endif

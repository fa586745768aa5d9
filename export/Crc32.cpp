#include "Crc32.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define MGX_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320;

// Table[K][B]: the CRC of byte B followed by K zero bytes, so that eight
// bytes are folded in with eight lookups that do not wait for each other.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables() {
    std::array<std::array<std::uint32_t, 256>, 8> Table{};
    for (std::uint32_t B = 0; B < 256; ++B) {
        std::uint32_t C = B;
        for (int Bit = 0; Bit < 8; ++Bit)
            C = (C & 1) != 0 ? (C >> 1) ^ Polynomial : C >> 1;
        Table[0][B] = C;
    }
    for (std::size_t K = 1; K < 8; ++K)
        for (std::uint32_t B = 0; B < 256; ++B)
            Table[K][B] = (Table[K - 1][B] >> 8) ^ Table[0][Table[K - 1][B] & 0xFF];
    return Table;
}

constexpr auto Tables = MakeTables();

// Little-endian whatever the host: the tables assume the first byte lowest.
std::uint32_t Load32(const unsigned char* P) noexcept {
    return std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8 | std::uint32_t{P[2]} << 16 |
           std::uint32_t{P[3]} << 24;
}

#ifdef MGX_CRC_CLMUL
// Where the processor multiplies without carries (PCLMULQDQ, on every x86
// of the last decade), four blocks of 16 bytes are folded at a time, the way
// Intel's paper "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ" lays out, with its constants for this polynomial: several times
// the tables' speed. Size is at least 64 and a multiple of 16; C is the
// register, not inverted.
#define MGX_CLMUL __attribute__((target("pclmul,sse4.1")))

MGX_CLMUL inline __m128i Load(const unsigned char* At) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
}

// X moved on by the distance K stands for, and Next added.
MGX_CLMUL inline __m128i Fold(__m128i X, __m128i K, __m128i Next) noexcept {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(X, K, 0x11), Next),
                         _mm_clmulepi64_si128(X, K, 0x00));
}

// 128 bits to 64, then Barrett's reduction to 32.
MGX_CLMUL std::uint32_t Reduce(__m128i X1) noexcept {
    const __m128i K3K4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);
    const __m128i K5 = _mm_set_epi64x(0, 0x0163CD6124);
    const __m128i Poly = _mm_set_epi64x(0x01F7011641, 0x01DB710641);
    const __m128i Low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i X = _mm_xor_si128(_mm_srli_si128(X1, 8), _mm_clmulepi64_si128(X1, K3K4, 0x10));
    X = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(X, Low32), K5, 0x00),
                      _mm_srli_si128(X, 4));
    __m128i T = _mm_clmulepi64_si128(_mm_and_si128(X, Low32), Poly, 0x10);
    T = _mm_clmulepi64_si128(_mm_and_si128(T, Low32), Poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(X, T), 1));
}

MGX_CLMUL std::uint32_t FoldClmul(const unsigned char* P, std::size_t Size,
                                  std::uint32_t C) noexcept {
    const __m128i K1K2 = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);
    const __m128i K3K4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);

    __m128i X1 = _mm_xor_si128(Load(P), _mm_cvtsi32_si128(static_cast<int>(C)));
    __m128i X2 = Load(P + 16), X3 = Load(P + 32), X4 = Load(P + 48);
    P += 64;
    Size -= 64;
    for (; Size >= 64; P += 64, Size -= 64) {
        X1 = Fold(X1, K1K2, Load(P));
        X2 = Fold(X2, K1K2, Load(P + 16));
        X3 = Fold(X3, K1K2, Load(P + 32));
        X4 = Fold(X4, K1K2, Load(P + 48));
    }
    X1 = Fold(Fold(Fold(X1, K3K4, X2), K3K4, X3), K3K4, X4);
    for (; Size >= 16; P += 16, Size -= 16)
        X1 = Fold(X1, K3K4, Load(P));
    return Reduce(X1);
}

// Where the processor multiplies four pairs at once in 512-bit registers
// (VPCLMULQDQ with AVX-512), the same folding runs over four blocks of 64
// bytes at a time, with the constants for 256 bytes' distance: about twice
// the speed again. Size is at least 256 and a multiple of 16.
#define MGX_CLMUL512 __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

MGX_CLMUL512 inline __m512i Load512(const unsigned char* At) noexcept {
    return _mm512_loadu_si512(At);
}

// Block I of 16 bytes of X. (The plain extraction trips GCC 12's warning
// about its own headers.)
template <int I> MGX_CLMUL512 inline __m128i Lane(__m512i X) noexcept {
    return _mm512_maskz_extracti32x4_epi32(0xF, X, I);
}

MGX_CLMUL512 inline __m512i Fold512(__m512i X, __m512i K, __m512i Next) noexcept {
    // 0x96: the exclusive or of all three.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(X, K, 0x11),
                                     _mm512_clmulepi64_epi128(X, K, 0x00), Next, 0x96);
}

MGX_CLMUL512 std::uint32_t FoldClmul512(const unsigned char* P, std::size_t Size,
                                        std::uint32_t C) noexcept {
    const __m512i K256 = _mm512_set_epi64(0x01322D1430, 0x011542778A, 0x01322D1430, 0x011542778A,
                                          0x01322D1430, 0x011542778A, 0x01322D1430, 0x011542778A);
    const __m512i K64 = _mm512_set_epi64(0x01C6E41596, 0x0154442BD4, 0x01C6E41596, 0x0154442BD4,
                                         0x01C6E41596, 0x0154442BD4, 0x01C6E41596, 0x0154442BD4);
    const __m128i K3K4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);

    __m512i X1 = _mm512_xor_si512(Load512(P),
                                  _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(C))));
    __m512i X2 = Load512(P + 64), X3 = Load512(P + 128), X4 = Load512(P + 192);
    P += 256;
    Size -= 256;
    for (; Size >= 256; P += 256, Size -= 256) {
        X1 = Fold512(X1, K256, Load512(P));
        X2 = Fold512(X2, K256, Load512(P + 64));
        X3 = Fold512(X3, K256, Load512(P + 128));
        X4 = Fold512(X4, K256, Load512(P + 192));
    }
    X1 = Fold512(Fold512(Fold512(X1, K64, X2), K64, X3), K64, X4);
    for (; Size >= 64; P += 64, Size -= 64)
        X1 = Fold512(X1, K64, Load512(P));
    // The four blocks of 16 bytes of the register, one after the other.
    __m128i X =
        Fold(Fold(Fold(Lane<0>(X1), K3K4, Lane<1>(X1)), K3K4, Lane<2>(X1)), K3K4, Lane<3>(X1));
    for (; Size >= 16; P += 16, Size -= 16)
        X = Fold(X, K3K4, Load(P));
    return Reduce(X);
}

bool HasClmul512() noexcept {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") &&
           __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

bool HasClmul() noexcept {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
#endif

} // namespace

std::uint32_t Crc32Tables(std::uint32_t Crc, const void* Data, std::size_t Size) noexcept {
    const auto* P = static_cast<const unsigned char*>(Data);
    std::uint32_t C = ~Crc;
    for (; Size >= 8; P += 8, Size -= 8) {
        const std::uint32_t Low = Load32(P) ^ C;
        const std::uint32_t High = Load32(P + 4);
        C = Tables[7][Low & 0xFF] ^ Tables[6][(Low >> 8) & 0xFF] ^ Tables[5][(Low >> 16) & 0xFF] ^
            Tables[4][Low >> 24] ^ Tables[3][High & 0xFF] ^ Tables[2][(High >> 8) & 0xFF] ^
            Tables[1][(High >> 16) & 0xFF] ^ Tables[0][High >> 24];
    }
    for (; Size > 0; ++P, --Size)
        C = (C >> 8) ^ Tables[0][(C ^ *P) & 0xFF];
    return ~C;
}

std::uint32_t Crc32(std::uint32_t Crc, const void* Data, std::size_t Size) noexcept {
#ifdef MGX_CRC_CLMUL
    if (Size >= 64 && HasClmul()) {
        const auto* P = static_cast<const unsigned char*>(Data);
        const std::size_t Folded = Size & ~std::size_t{15};
        Crc = ~(Size >= 256 && HasClmul512() ? FoldClmul512(P, Folded, ~Crc)
                                             : FoldClmul(P, Folded, ~Crc));
        return Crc32Tables(Crc, P + Folded, Size - Folded);
    }
#endif
    return Crc32Tables(Crc, Data, Size);
}

std::optional<std::string> Crc32Patch(std::uint32_t Crc, std::uint32_t Wanted, std::size_t Count,
                                      char Zero, char One) {
    // Turning byte I from Zero to One changes the final CRC by Effect[I],
    // whatever the other bytes are. Elimination keeps, for each pivot bit,
    // one row with the effect and the choice of bytes that gives it.
    std::string Patch(Count, Zero);
    const std::uint32_t Base = Crc32(Crc, Patch.data(), Patch.size());
    struct TRow {
        std::uint32_t Effect;
        std::vector<bool> Choice;
    };
    std::vector<TRow> Rows;
    for (std::size_t I = 0; I < Count; ++I) {
        std::string Flipped = Patch;
        Flipped[I] = One;
        TRow Row{Crc32(Crc, Flipped.data(), Flipped.size()) ^ Base, std::vector<bool>(Count)};
        Row.Choice[I] = true;
        for (const TRow& Pivot : Rows)
            if ((Row.Effect ^ Pivot.Effect) < Row.Effect) {
                Row.Effect ^= Pivot.Effect;
                for (std::size_t J = 0; J < Count; ++J)
                    Row.Choice[J] = Row.Choice[J] != Pivot.Choice[J];
            }
        if (Row.Effect != 0) {
            Rows.push_back(std::move(Row));
            // Highest pivot first, so each row reduces by those before it.
            std::sort(Rows.begin(), Rows.end(),
                      [](const TRow& A, const TRow& B) { return A.Effect > B.Effect; });
        }
    }
    std::uint32_t Needed = Base ^ Wanted;
    std::vector<bool> Choice(Count);
    for (const TRow& Row : Rows)
        if ((Needed ^ Row.Effect) < Needed) {
            Needed ^= Row.Effect;
            for (std::size_t J = 0; J < Count; ++J)
                Choice[J] = Choice[J] != Row.Choice[J];
        }
    if (Needed != 0)
        return std::nullopt;
    for (std::size_t J = 0; J < Count; ++J)
        if (Choice[J])
            Patch[J] = One;
    return Patch;
}

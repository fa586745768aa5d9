// The bits of a record's bytes that need more than a copy into a line, on
// every road the processor offers.
#include "RecordBits.h"
#include "Cp1252.h"
#include "MemberRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The bytes of a record that need more than a copy into a cell or a line

#ifdef MGX_WIDE_BLOCKS
// The bits of the first Size bytes of both roads' answers.
template <std::size_t Size>
void ExpectSameBits(const TRecordBits& Narrow, const TRecordBits& Wide) {
    for (std::size_t Word = 0; Word < 3; ++Word) {
        const std::size_t Bits = std::min<std::size_t>(64, Size - std::min(Size, 64 * Word));
        const std::uint64_t Mask = Bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Bits) - 1;
        ASSERT_EQ(Narrow.Rare[Word] & Mask, Wide.Rare[Word] & Mask) << Size << " word " << Word;
        ASSERT_EQ(Narrow.Wide[Word] & Mask, Wide.Wide[Word] & Mask) << Size << " word " << Word;
    }
}

// Every byte value at every place of a record of either size, the other
// bytes a mix of all values.
template <typename TCheck> void ForEveryByteEverywhere(TCheck Check) {
    std::vector<unsigned char> Record(3 * 64);
    for (std::size_t I = 0; I < Record.size(); ++I)
        Record[I] = static_cast<unsigned char>(I * 37 + 11);
    for (int Value = 0; Value < 256; ++Value)
        for (std::size_t At = 0; At < 174; ++At) {
            std::vector<unsigned char> Changed = Record;
            Changed[At] = static_cast<unsigned char>(Value);
            Check(Changed.data());
        }
}
#endif

// Where the processor has AVX-512's byte instructions, a record is looked at
// 64 bytes at a time: that road must find the same bytes as the 16-byte road.
TEST(RecordBits, WideRoadAgreesWithNarrow) {
#ifndef MGX_WIDE_BLOCKS
    GTEST_SKIP() << "no 64-byte road on this platform";
#else
    if (!HasWideBlocks())
        GTEST_SKIP() << "the processor lacks AVX-512's byte instructions";
    ForEveryByteEverywhere([](const unsigned char* Record) {
        ExpectSameBits<173>(RecordBitsNarrow<173>(Record, TCellMarks{}),
                            RecordBitsWide<173>(Record, TCellMarks{}));
        ExpectSameBits<174>(RecordBitsNarrow<174>(Record, TCellMarks{}),
                            RecordBitsWide<174>(Record, TCellMarks{}));
    });
#endif
}

// The same for a line's bits, with the marks of Windows-1252 and UTF-8
// lines, of a separator from 0x80 on (the euro sign, the section sign), and
// of quoted lines, where CR stands in for the first free separator.
TEST(RecordBits, LineWideRoadAgreesWithNarrow) {
#ifndef MGX_WIDE_BLOCKS
    GTEST_SKIP() << "no 64-byte road on this platform";
#else
    if (!HasWideBlocks())
        GTEST_SKIP() << "the processor lacks AVX-512's byte instructions";
    const auto Byte = [](int Value) { return static_cast<signed char>(Value); };
    const TLineMarks Cases[] = {
        {.Flip = Byte(0x82), .Below = Byte(0x21 - 0x80), .Separator = ';', .FirstFree = '|'},
        {.Flip = 0x02, .Keep = 0x7F, .Below = 0x21, .Separator = ';', .FirstFree = '|'},
        {.Flip = Byte(0x82), .Below = Byte(0x21 - 0x80), .Separator = Byte(0x80), .FirstFree = ';'},
        {.Flip = 0x02, .Keep = 0x7F, .Below = 0x21, .Separator = Byte(0xA7), .FirstFree = ';'},
        {.Flip = 0x02, .Keep = 0x7F, .Below = 0x21, .Separator = ',', .FirstFree = '\r'},
    };
    for (const TLineMarks& Marks : Cases) {
        SCOPED_TRACE(testing::Message() << "separator " << int(Marks.Separator));
        ForEveryByteEverywhere([&](const unsigned char* Record) {
            ExpectSameBits<173>(RecordBitsNarrow<173>(Record, Marks),
                                RecordBitsWide<173>(Record, Marks));
            ExpectSameBits<174>(RecordBitsNarrow<174>(Record, Marks),
                                RecordBitsWide<174>(Record, Marks));
        });
    }
#endif
}

// A text without rare bytes in UTF-8, on every road: each byte from 0xA0 on
// becomes its two bytes, the others are copied, the answered end is where
// the text's UTF-8 ends, and nothing is written further than the roads may.
// Every length up to a text's storage, with up to three wide bytes at every
// place and with every byte wide.
TEST(RecordBits, WideRunsPutTextsInUtf8) {
    using TPut = char* (*)(char*, const char*, std::size_t, std::uint32_t);
    std::vector<std::pair<const char*, TPut>> Roads = {{"runs", &PutWideRuns<false>}};
#ifdef MGX_WIDE_BLOCKS
    if (HasWideBlocks())
        Roads.emplace_back("at once", &PutWideAtOnce);
#endif
    const auto Check = [&](std::size_t Size, std::uint32_t Wide) {
        std::string Text(Size + WideRunCopy, '-');
        for (std::size_t I = 0; I < Size; ++I)
            Text[I] = static_cast<char>(Wide >> I & 1 ? 0xA0 + (I * 37 + Size) % 96
                                                      : 'a' + (I * 7 + Size) % 26);
        const std::string Expected = Cp1252ToUtf8(Text.substr(0, Size));
        for (const auto& [Name, Put] : Roads) {
            std::string Out(Expected.size() + WideRunsBeyond + 16, '#');
            const char* End = Put(Out.data(), Text.data(), Size, Wide);
            ASSERT_EQ(End - Out.data(), static_cast<std::ptrdiff_t>(Expected.size()))
                << Name << " size " << Size << " wide " << Wide;
            ASSERT_EQ(Out.substr(0, Expected.size()), Expected) << Name << " wide " << Wide;
            ASSERT_EQ(Out.substr(Out.size() - 16), std::string(16, '#')) << Name;
        }
    };
    constexpr std::size_t Longest = TMemberRecordMGL::TFree::Capacity;
    for (std::size_t Size = 0; Size <= Longest; ++Size) {
        const std::uint32_t InText = (std::uint32_t{1} << Size) - 1;
        Check(Size, InText);
        // Bit Size stands for no wide byte.
        for (std::size_t A = 0; A <= Size; ++A)
            for (std::size_t B = A; B <= Size; ++B)
                for (std::size_t C = B; C <= Size; ++C)
                    Check(Size, ((std::uint32_t{1} << A) | (std::uint32_t{1} << B) |
                                 (std::uint32_t{1} << C)) &
                                    InText);
    }
}

} // namespace

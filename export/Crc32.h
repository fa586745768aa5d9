// CRC-32 as zip files carry it (the polynomial 0xEDB88320, reflected, with
// the usual inversion before and after), fast enough to follow a workbook's
// sheet as it is written: eight bytes per step from tables built at compile
// time, or 64 at a time by carry-less multiplication where x86 offers it.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues Crc (0 for the first piece) over Size more bytes.
std::uint32_t Crc32(std::uint32_t Crc, const void* Data, std::size_t Size) noexcept;
// The same from the tables alone, whatever the processor offers.
std::uint32_t Crc32Tables(std::uint32_t Crc, const void* Data, std::size_t Size) noexcept;

// The CRC of A followed by B, from the CRC of each and B's length: a part
// whose middle is known before its ends gets its CRC without a second look
// at the middle.
std::uint32_t Crc32Combine(std::uint32_t CrcA, std::uint32_t CrcB, std::uint64_t LengthB) noexcept;

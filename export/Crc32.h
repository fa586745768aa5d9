// CRC-32 as zip files carry it (the polynomial 0xEDB88320, reflected, with
// the usual inversion before and after), fast enough to follow a workbook's
// sheet as it is written: eight bytes per step from tables built at compile
// time, or 64 at a time by carry-less multiplication where x86 offers it
// (256 where it has VPCLMULQDQ with AVX-512).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Continues Crc (0 for the first piece) over Size more bytes.
std::uint32_t Crc32(std::uint32_t Crc, const void* Data, std::size_t Size) noexcept;
// The same from the tables alone, whatever the processor offers.
std::uint32_t Crc32Tables(std::uint32_t Crc, const void* Data, std::size_t Size) noexcept;

// Count bytes, each Zero or One, that bring the CRC of what came before
// (Crc) to Wanted when appended: the CRC is linear in the bytes, so the
// choice is a system of 32 equations over GF(2). Lets a part announce its
// CRC before its bytes are written. Nothing when the choice cannot reach
// Wanted (Count too small for the two bytes' difference).
std::optional<std::string> Crc32Patch(std::uint32_t Crc, std::uint32_t Wanted, std::size_t Count,
                                      char Zero, char One);

// The zero-byte test of a 64-bit word: eight bytes a step for the scans
// over texts, sound names and source lines.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The words are loaded with memcpy, so byte 0 of the text is the word's lowest byte.
static_assert(std::endian::native == std::endian::little, "the word scans take the lowest byte as the first");

constexpr uint64_t WORD_ONES = 0x0101010101010101u;   // 1 in every byte
constexpr uint64_t WORD_HIGHS = 0x8080808080808080u;  // the top bit of every byte

// The top bit of each byte of x whose value is below `limit` (1 to 128).
// Only the lowest mark is exact: the borrow out of a marked byte may mark
// bytes above it, so a scan takes the first mark and looks no further.
constexpr uint64_t WordBytesBelow(uint64_t x, uint8_t limit) { return (x - WORD_ONES * limit) & ~x & WORD_HIGHS; }
// The zero bytes of x, by the same rule.
constexpr uint64_t WordZeroBytes(uint64_t x) { return WordBytesBelow(x, 1); }
// The bytes of x that equal c, by the same rule.
constexpr uint64_t WordBytesEqual(uint64_t x, uint8_t c) { return WordZeroBytes(x ^ (WORD_ONES * c)); }
// Which byte (0 to 7) holds the lowest mark; `marks` is not 0.
constexpr size_t FirstMarkedByte(uint64_t marks) { return static_cast<size_t>(std::countr_zero(marks)) / 8; }
// Whether the eight bytes at p are all ASCII (below 0x80).
inline bool AllAscii8(const void* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return (x & WORD_HIGHS) == 0;
}

// The tab listing: its column-name line and one line per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/index_text.h"
#include "common/tlk_format.h"

extern const char LISTING_COLUMNS[];  // the first line, with its CR LF

constexpr size_t LISTING_LINE_MAX = 256;
// Whether a sound length can be listed: all but a signalling NaN.
inline bool ListableLength(float x) {
  const uint32_t bits = FloatBits(x);
  return ((bits >> 23) & 0xFF) != 0xFF || (bits & 0x7FFFFF) == 0 || (bits & 0x400000) != 0;
}
// The stop for an entry whose sound length cannot be listed: 207, naming
// `table` and the entry.
[[noreturn, gnu::cold]] void StopOnUnlistableLength(std::string_view table, const IndexText& index);
// Writes the line of the entry whose index text is `index` (six
// TAB-separated fields and CR LF) into buf (LISTING_LINE_MAX bytes); returns
// its length. The entry's sound length must be listable.
size_t ListingLine(char* buf, const IndexText& index, const TlkEntry& e);

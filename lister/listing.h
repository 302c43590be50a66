// The tab listing: its column-name line and one line per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/index_text.h"
#include "common/tlk_format.h"

extern const char LISTING_COLUMNS[];  // the first line, with its CR LF

constexpr size_t LISTING_LINE_MAX = 256;
// Writes the line of the entry whose index text is `index` (six
// TAB-separated fields and CR LF) into buf (LISTING_LINE_MAX bytes); returns
// its length. A signalling NaN as sound length stops the run with 207,
// naming `table` and the entry.
size_t ListingLine(char* buf, std::string_view table, const IndexText& index, const TlkEntry& e);

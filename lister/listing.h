// The tab listing: its column-name line and one line per entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/index_text.h"
#include "common/tlk_format.h"

extern const char LISTING_COLUMNS[];  // the first line, with its CR LF

constexpr size_t LISTING_LINE_MAX = 256;
// Writes the line of the entry whose index text is `index` (six
// TAB-separated fields and CR LF) into buf (LISTING_LINE_MAX bytes); returns
// its length.
size_t ListingLine(char* buf, const IndexText& index, const TlkEntry& e);

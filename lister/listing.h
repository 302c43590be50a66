// The tab listing: its column-name line and one line per entry.
#pragma once

#include <cstdint>
#include <string>

#include "common/tlk_format.h"

extern const char LISTING_COLUMNS[];  // the first line, with its CR LF

// Appends the line of entry i (six TAB-separated fields and CR LF).
void AppendListingLine(std::string& out, int32_t i, const TlkEntry& e);

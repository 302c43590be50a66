// The tab listing: its column-name line and one line per entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/tlk_format.h"

extern const char LISTING_COLUMNS[];  // the first line, with its CR LF

// The decimal text of the index being listed, counted up in place: cheaper
// than converting every index anew.
class IndexText {
 public:
  IndexText() { digits_[sizeof digits_ - 1] = '0'; }
  const char* Data() const { return digits_ + sizeof digits_ - len_; }
  size_t Size() const { return len_; }
  void Next() {
    size_t k = sizeof digits_ - 1;
    while (digits_[k] == '9') digits_[k--] = '0';
    if (k < sizeof digits_ - len_) {
      digits_[k] = '1';
      ++len_;
    } else {
      ++digits_[k];
    }
  }

 private:
  char digits_[12] = {};  // right-aligned
  size_t len_ = 1;
};

constexpr size_t LISTING_LINE_MAX = 256;
// Writes the line of the entry whose index text is `index` (six
// TAB-separated fields and CR LF) into buf (LISTING_LINE_MAX bytes); returns
// its length.
size_t ListingLine(char* buf, const IndexText& index, const TlkEntry& e);

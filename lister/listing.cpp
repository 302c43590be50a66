#include "lister/listing.h"

#include <cstring>

#include "common/common_routines.h"
#include "common/format_real.h"

const char LISTING_COLUMNS[] = "ID\tFlags\tOffset\tSize\tSound\tLength\r\n";

size_t ListingLine(char* buf, const IndexText& index, const TlkEntry& e) {
  // Fixed-size copies: the buffer has room behind the line.
  size_t n = index.CopyTo(buf);
  buf[n++] = '\t';
  if (e.Flags >= 0 && e.Flags <= 9) buf[n++] = static_cast<char>('0' + e.Flags);  // the usual 0, 1, 6, 7
  else n += IntText(buf + n, e.Flags);
  buf[n++] = '\t';
  HexText(buf + n, e.StringOffset);
  n += 8;
  buf[n++] = '\t';
  if (e.StringSize >= 0 && e.StringSize < 100000) {
    // Right-aligned in the 5 columns.
    int32_t v = e.StringSize;
    for (int k = 4; k >= 0; --k) {
      buf[n + static_cast<size_t>(k)] = (v != 0 || k == 4) ? static_cast<char>('0' + v % 10) : ' ';
      v /= 10;
    }
    n += 5;
  } else {
    char size[24];
    const size_t len = IntText(size, e.StringSize);
    for (size_t pad = len; pad < 5; ++pad) buf[n++] = ' ';
    std::memcpy(buf + n, size, len);
    n += len;
  }
  buf[n++] = '\t';
  if (HasSound(e)) {
    std::memcpy(buf + n, e.SoundResRef, TLK_RESREF_SIZE);
    n += SoundNameLength(e);
  } else {
    std::memcpy(buf + n, "***", 3);
    n += 3;
  }
  buf[n++] = '\t';
  if (FloatBits(e.SoundLength) == 0) {
    // The most common length, +0.
    std::memcpy(buf + n, "0.000000", 8);
    n += 8;
  } else {
    n += RealText(buf + n, e.SoundLength, 7, 6);
  }
  buf[n++] = '\r';
  buf[n++] = '\n';
  return n;
}

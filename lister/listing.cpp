// One line of the tab listing, built in place field by field.
#include "lister/listing.h"

#include <cstring>

#include "common/common_routines.h"
#include "common/format_real.h"
#include "common/run_error.h"

// The names stand in the order in which ListingLine writes its six fields; change both together.
const char LISTING_COLUMNS[] = "ID\tFlags\tOffset\tSize\tSound\tLength\r\n";

void StopOnUnlistableLength(std::string_view table, const IndexText& index) {
  RunErrorInFile(RTE_FLOAT_INVALID, std::string(table),
                 "entry " + std::string(index.Text()) + ": the sound length is a signalling NaN, which cannot be listed");
}

// Builds the line left to right, with `n` as the count of bytes that belong to it. Some copies
// write more than they count, and the next field overwrites the surplus, so `buf` needs its full
// LISTING_LINE_MAX bytes even for a short line.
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
  // For 1234 the loop puts "34" at columns 3 and 4, leaving v = 12, which goes to columns 1 and 2:
  // " 1234". For 345 the single 3 left over lands in column 2: "  345".
  if (e.StringSize >= 0 && e.StringSize < 100000) {
    // Right-aligned in the 5 columns: spaces, then the digits by pairs.
    auto v = static_cast<uint32_t>(e.StringSize);
    char* const f = buf + n;
    std::memcpy(f, "        ", 8);
    size_t at = 5;
    while (v >= 100) {
      at -= 2;
      std::memcpy(f + at, DIGIT_PAIRS + 2 * (v % 100), 2);
      v /= 100;
    }
    if (v >= 10) {
      at -= 2;
      std::memcpy(f + at, DIGIT_PAIRS + 2 * v, 2);
    } else {
      f[at - 1] = static_cast<char>('0' + v);
    }
    n += 5;
  } else {
    // Negative sizes and those of six digits or more: -5 is padded to "   -5", while 100000 gets
    // no padding and widens the field.
    char size[24];
    const size_t len = IntText(size, e.StringSize);
    for (size_t pad = len; pad < 5; ++pad) buf[n++] = ' ';
    std::memcpy(buf + n, size, len);
    n += len;
  }
  buf[n++] = '\t';
  // The whole fixed-size name is copied, but only its SoundNameLength bytes count.
  if (HasSound(e)) {
    std::memcpy(buf + n, e.SoundResRef, TLK_RESREF_SIZE);
    n += SoundNameLength(e);
  } else {
    std::memcpy(buf + n, "***", 3);
    n += 3;
  }
  buf[n++] = '\t';
  // Comparing the bits rather than the value keeps -0 out of this shortcut.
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

#include "lister/listing.h"

#include <cstring>

#include "common/common_routines.h"
#include "common/format_real.h"

const char LISTING_COLUMNS[] = "ID\tFlags\tOffset\tSize\tSound\tLength\r\n";

size_t ListingLine(char* buf, int32_t i, const TlkEntry& e) {
  size_t n = IntText(buf, i);
  buf[n++] = '\t';
  n += IntText(buf + n, e.Flags);
  buf[n++] = '\t';
  HexText(buf + n, e.StringOffset);
  n += 8;
  buf[n++] = '\t';
  char size[24];
  const size_t len = IntText(size, e.StringSize);
  for (size_t pad = len; pad < 5; ++pad) buf[n++] = ' ';
  std::memcpy(buf + n, size, len);
  n += len;
  buf[n++] = '\t';
  if (HasSound(e)) {
    const auto name = SoundName(e);
    std::memcpy(buf + n, name.data(), name.size());
    n += name.size();
  } else {
    std::memcpy(buf + n, "***", 3);
    n += 3;
  }
  buf[n++] = '\t';
  n += RealText(buf + n, e.SoundLength, 7, 6);
  buf[n++] = '\r';
  buf[n++] = '\n';
  return n;
}

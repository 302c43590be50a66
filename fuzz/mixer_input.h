// The inputs of a mixer target: two tables made from one byte string.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

// The first two bytes give the length of the lower table (modulo what
// follows), the lower table comes next and the upper table is the rest.
// Written as low.tlk and up.tlk; the output out.tlk is removed.
inline void WriteMixerTables(const uint8_t* data, size_t size) {
  size_t n = 0;
  if (size >= 2) {
    n = (data[0] | size_t(data[1]) << 8) % (size - 1);
    data += 2;
    size -= 2;
  }
  FuzzWriteFile("low.tlk", data, n);
  FuzzWriteFile("up.tlk", data + n, size - n);
  FuzzRemove("out.tlk");
}

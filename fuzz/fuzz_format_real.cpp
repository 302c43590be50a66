// FormatReal against the slow exact reference, for every float bit pattern.
#include <cstring>

#include "common/format_real.h"
#include "common/tlk_format.h"
#include "support/real_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t bits;
  std::memcpy(&bits, data, 4);
  const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x7FFFFFu) != 0;
  if (nan && !(bits & 0x400000u)) return 0;  // a signalling NaN stops the program instead
  static const int shapes[][2] = {{3, 0}, {7, 6}, {1, 18}, {1, 3}, {0, 9}, {12, 1}, {1, 12}, {30, 15}};
  const auto& s = shapes[data[4] % (sizeof shapes / sizeof shapes[0])];
  const float x = FloatFromBits(bits);
  if (FormatReal(x, s[0], s[1]) != ReferenceFormatReal(x, s[0], s[1])) __builtin_trap();
  return 0;
}

// Two talk tables of arbitrary bytes mixed in replace mode; the first two
// bytes are the range (each a signed byte, so that a run stays short: a
// range far behind the lower table is mostly blank entries).
#include <string>

#include "common/command_line.h"
#include "fuzz_support.h"
#include "mixer/run.h"
#include "mixer_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int from = static_cast<int8_t>(data[0]), count = static_cast<int8_t>(data[1]);
  WriteMixerTables(data + 2, size - 2);
  const std::string range = "-R" + std::to_string(from) + ":" + std::to_string(count);
  const CommandLine args({range, FuzzPath("low.tlk"), FuzzPath("up.tlk"), FuzzPath("out.tlk")});
  // 1 own errors; 100 short file, 201 text size, 215 overflow.
  FuzzRun([&] { return RunMixer(args); }, {0, 1, 100, 201, 215});
  return 0;
}

// Two talk tables of arbitrary bytes mixed in update mode.
#include "common/command_line.h"
#include "fuzz_support.h"
#include "mixer/run.h"
#include "mixer_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteMixerTables(data, size);
  const CommandLine args({"-U", FuzzPath("low.tlk"), FuzzPath("up.tlk"), FuzzPath("out.tlk")});
  // 1 own errors; 100 short file, 201 text size, 215 overflow.
  FuzzRun([&] { return RunMixer(args); }, {0, 1, 100, 201, 215});
  return 0;
}

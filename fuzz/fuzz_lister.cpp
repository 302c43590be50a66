// Arbitrary bytes as the lister's talk table.
#include "common/command_line.h"
#include "fuzz_support.h"
#include "lister/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("in.tlk", data, size);
  FuzzRemove("out.tab");
  const CommandLine args({FuzzPath("in.tlk"), FuzzPath("out.tab")});
  // 1 refused header; 100 short file, 207 signalling NaN, 215 overflow.
  FuzzRun([&] { return RunLister(args); }, {0, 1, 100, 207, 215});
  return 0;
}

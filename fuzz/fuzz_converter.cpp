// Arbitrary bytes as the converter's talk table.
#include "common/command_line.h"
#include "converter/run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("in.tlk", data, size);
  FuzzRemove("out.txt");
  const CommandLine args({FuzzPath("in.tlk"), FuzzPath("out.txt")});
  // 10 and 11 refused headers; 100 short file, 201 text size, 207 NaN
  // length, 215 overflow.
  FuzzRun([&] { return RunConverter(args); }, {0, 10, 11, 100, 201, 207, 215});
  return 0;
}

// Arbitrary bytes as the lister's talk table.
#include <unistd.h>

#include "common/command_line.h"
#include "fuzz_support.h"
#include "lister/lister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("in.tlk", data, size);
  unlink((FuzzDir() + "/out.tab").c_str());
  const std::string in = FuzzDir() + "/in.tlk", out = FuzzDir() + "/out.tab";
  FuzzRun([&] { return RunLister(CommandLine({in, out})); });
  return 0;
}

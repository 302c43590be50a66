// Any table that qwelspill accepts, through the exact source text and back: the very same bytes.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "common/command_line.h"
#include "compiler/run.h"
#include "compiler/string_compilation.h"
#include "converter/run.h"
#include "fuzz_support.h"

namespace {

std::string Read(const std::string& name) {
  std::ifstream in(FuzzPath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("in.tlk", data, size);
  FuzzRemove("exact.txt");
  // 10 and 11 refused headers; 100 short file, 201 text size, 215 overflow.
  const CommandLine spill({"--exact", FuzzPath("in.tlk"), FuzzPath("exact.txt")});
  if (FuzzRun([&] { return RunConverter(spill); }, {0, 10, 11, 100, 201, 215}) != 0) return 0;
  const std::string table(reinterpret_cast<const char*>(data), size);
  const CommandLine bind({FuzzPath("exact.txt"), FuzzPath("back.tlk")});
  // With the one-pass reading of plain-layout blocks and without it.
  for (const bool quick : {true, false}) {
    FuzzRemove("back.tlk");
    const CompileOptions options{.QuickBlocks = quick, .SourceViews = quick};
    if (FuzzRun([&] { return RunCompiler(bind, options); }, {0}) != 0 || Read("back.tlk") != table) std::abort();
  }
  return 0;
}

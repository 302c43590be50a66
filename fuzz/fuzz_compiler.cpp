// Arbitrary bytes as the compiler's source text.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/command_line.h"
#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/count_discovery.h"
#include "compiler/run.h"
#include "compiler/string_compilation.h"
#include "fuzz_support.h"

namespace {

// Tables up to this many entries are compiled; a larger count that still
// fits 32 bits only writes more blank entries, which would make a run slow.
constexpr int32_t FUZZ_COUNT_MAX = 1 << 14;

bool CountTooSlow(const uint8_t* data, size_t size) {
  if (size < 4 || strncasecmp(reinterpret_cast<const char*>(data), "@tlk", 4) != 0) return false;
  BinFile f;
  if (!OpenReadOnly(f, FuzzPath("in.txt"))) return false;
  int32_t last = 0;
  bool slow = false;
  try {
    slow = FindLastStringLine(f, last) && last >= FUZZ_COUNT_MAX &&
           last < (INT32_MAX - TLK_HEADER_SIZE) / TLK_ENTRY_SIZE - 1;
  } catch (...) {
    // A digit run beyond 32 bits: the run stops at once with 215.
  }
  CloseFile(f);
  return slow;
}

std::string Output() { return FuzzReadCapped("out.tlk"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("in.txt", data, size);
  FuzzRemove("out.tlk");
  if (CountTooSlow(data, size) || FuzzExactCountAbove("in.txt", FUZZ_COUNT_MAX)) return 0;
  const CommandLine args({FuzzPath("in.txt"), FuzzPath("out.tlk")});
  // 1 numbered and source errors; 205 a sound length beyond a single, 215
  // a count beyond 32 bits.
  // Once with the one-pass reader for the converter's layout and the window
  // on mapped source bytes, once with the general steps alone and the
  // window read into its buffer: the two must agree to the byte.
  const int quick = FuzzRun([&] { return RunCompiler(args); }, {0, 1, 205, 215});
  const std::string quick_table = Output();
  FuzzRemove("out.tlk");
  const CompileOptions general_steps{.QuickBlocks = false, .SourceViews = false};
  const int general = FuzzRun([&] { return RunCompiler(args, general_steps); }, {0, 1, 205, 215});
  if (quick != general || quick_table != Output()) std::abort();
  // Once more through the UTF-8 layer, which encodes the source into a work
  // file first: a source of ASCII alone gives the same table and stop,
  // unless it names another code page (or one unknown), which refuses it.
  FuzzRemove("out.tlk");
  const CommandLine coded({"--encoding=1252", FuzzPath("in.txt"), FuzzPath("out.tlk")});
  const int through = FuzzRun([&] { return RunCompiler(coded); }, {0, 1, 205, 215});
  const bool ascii = std::all_of(data, data + size, [](uint8_t b) { return b < 0x80; });
  if (ascii && through != 1 && (through != quick || Output() != quick_table)) std::abort();
  return 0;
}

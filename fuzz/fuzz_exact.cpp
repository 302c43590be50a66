// The exact source text both ways. A table that qwelspill accepts goes
// through the exact source text and back to the very same bytes; a source
// written by hand (an input that begins "@tlk exact") binds the same with
// both readings, and the table it gives spills and binds back to itself.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "common/command_line.h"
#include "compiler/run.h"
#include "compiler/string_compilation.h"
#include "converter/run.h"
#include "fuzz_support.h"

namespace {

// Hand-written sources up to this many entries are bound.
constexpr int32_t FUZZ_EXACT_COUNT_MAX = 1 << 14;
// Tables made from them up to this size are spilled and bound back: a
// place far out (`@offset 5000000`) makes megabytes of gap, whose escaped
// round trip takes a minute under the sanitizers and proves nothing more.
constexpr size_t FUZZ_EXACT_ROUND_TRIP_MAX = size_t{1} << 20;

// 10 and 11 refused headers; 100 short file, 201 text size, 215 overflow.
int Spill(const std::string& table, const std::string& source) {
  FuzzRemove(source);
  const CommandLine spill({"--exact", FuzzPath(table), FuzzPath(source)});
  return FuzzRun([&] { return RunConverter(spill); }, {0, 10, 11, 100, 201, 215});
}

// Both readings must give the same exit code and table; the code.
int Bind(const std::string& source, const std::string& table, std::initializer_list<int> codes) {
  const CommandLine bind({FuzzPath(source), FuzzPath(table)});
  int code = 0;
  std::string first;
  for (const bool quick : {true, false}) {
    FuzzRemove(table);
    const CompileOptions options{.QuickBlocks = quick, .SourceViews = quick};
    const int c = FuzzRun([&] { return RunCompiler(bind, options); }, codes);
    const std::string out = FuzzReadCapped(table);
    if (quick) {
      code = c;
      first = out;
    } else if (c != code || out != first) {
      std::abort();
    }
  }
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (size >= 10 && strncasecmp(input.data(), "@tlk exact", 10) == 0) {
    FuzzWriteFile("hand.txt", data, size);
    if (FuzzExactCountAbove("hand.txt", FUZZ_EXACT_COUNT_MAX)) return 0;
    // A first line that only begins so is the plain form's: the compiler's target has it.
    if (!FuzzIsExactSource("hand.txt")) return 0;
    // 1 a source error, 205 a sound length beyond a single.
    if (Bind("hand.txt", "made.tlk", {0, 1, 205}) != 0) return 0;
    const std::string made = FuzzReadCapped("made.tlk");
    if (made.size() > FUZZ_EXACT_ROUND_TRIP_MAX) return 0;
    if (Spill("made.tlk", "again.txt") != 0) std::abort();
    if (Bind("again.txt", "back.tlk", {0}) != 0 || FuzzReadCapped("back.tlk") != made) std::abort();
    return 0;
  }
  FuzzWriteFile("in.tlk", data, size);
  if (Spill("in.tlk", "exact.txt") != 0) return 0;
  if (Bind("exact.txt", "back.tlk", {0}) != 0 || FuzzReadCapped("back.tlk") != input) std::abort();
  return 0;
}

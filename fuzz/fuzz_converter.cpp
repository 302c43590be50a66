// Arbitrary bytes as the converter's talk table: spilled without a code
// page, then with one, in the form the input's size picks.
#include <cstdlib>
#include <string>

#include "common/code_page.h"
#include "common/command_line.h"
#include "converter/run.h"
#include "fuzz_support.h"

namespace {

// The blocks of a source: the text of each ends with this line.
size_t Blocks(const std::string& source) {
  size_t n = 0;
  for (size_t at = source.find("\n@end\n"); at != std::string::npos; at = source.find("\n@end\n", at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("in.tlk", data, size);
  FuzzRemove("out.txt");
  const bool exact = size % 2 == 1;
  std::vector<std::string> words = {FuzzPath("in.tlk"), FuzzPath("out.txt")};
  if (exact) words.insert(words.begin(), "--exact");
  // 10 and 11 refused headers; 100 short file, 201 text size, 207 NaN
  // length, 215 overflow.
  const int bytes = FuzzRun([&] { return RunConverter(CommandLine(words)); }, {0, 10, 11, 100, 201, 207, 215});
  const std::string as_bytes = FuzzReadCapped("out.txt");
  FuzzRemove("out.txt");
  // cp1252 leaves no byte out (the plain form refuses none), cp932 and
  // cp1253 do (1: the plain form's refusal of bytes that are not text).
  static const char* const PAGES[] = {"--encoding=1252", "--encoding=932", "--encoding=1253"};
  const char* page = PAGES[size / 2 % 3];
  words.insert(words.begin(), page);
  const int coded = FuzzRun([&] { return RunConverter(CommandLine(words)); }, {0, 1, 10, 11, 100, 201, 207, 215});
  const std::string as_utf8 = FuzzReadCapped("out.txt");
  // The jobs beside the walk stop the run where the walk alone stops it
  // (but for the plain form's refusal), and where no check came before the
  // output, with every block before that entry written; what is written is
  // UTF-8.
  if (coded != 1 && coded != bytes) std::abort();
  if ((exact || page == PAGES[0]) && Blocks(as_utf8) != Blocks(as_bytes)) std::abort();
  if (coded == 0 && as_utf8.size() < FUZZ_OUTPUT_READ_MAX && Utf8ValidUpTo(as_utf8) != as_utf8.size()) std::abort();
  return 0;
}

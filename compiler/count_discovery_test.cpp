// Tests of the count discovery, across the 512-byte blocks of the backward search.
#include "compiler/count_discovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

class SourceFile {
 public:
  explicit SourceFile(const std::string& bytes) : Temp(bytes) { EXPECT_TRUE(OpenReadOnly(Source, Temp.Path())); }
  ~SourceFile() { CloseFile(Source); }
  const BinFile& File() const { return Source; }

 private:
  TempFile Temp;
  BinFile Source;
};

// The number of the last string line, or -1 without one.
int64_t LastNumber(const std::string& bytes) {
  SourceFile f(bytes);
  int32_t n = 0;
  return FindLastStringLine(f.File(), n) ? n : -1;
}

TEST(FindLastStringLine, TakesTheDigitsOfTheLastLineThatBeginsWithAtAndADigit) {
  const struct {
    const char* source;
    int64_t number;
  } cases[] = {
      {"@tlk\n@41\n", 41},
      {"@tlk\n@7abc\n", 7},                         // whatever follows the digits
      {"@tlk\n@12\ntext\n@3 x\n;end of file", 3},   // the last, not the largest
      {"@tlk\n@12\n;@99\nx @98\n", 12},             // '@' inside a line
      {"@tlk\r@5", 5},                               // behind a lone CR
      {"@tlk\r\n@0\r\n", 0},
      {"@tlk\n@ 7\n", -1},                           // a blank between '@' and digit
      {"@tlk\n@sound x\n@end\n", -1},
      {"@5\n", -1},  // the file's first byte never counts
      {"", -1},
      {"@tlk\n@000000000000000000042\n", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(LastNumber(c.source), c.number) << c.source;
}

TEST(FindLastStringLine, FindsALineWhereverTheBlockBoundariesCutIt) {
  // The line end, the '@' and each digit fall on every side of a 512-byte
  // boundary as the filler behind the line grows.
  const std::string head = "@tlk\n" + std::string(600, 'x') + "\n@1\n" + std::string(700, 'y');
  for (size_t behind = 0; behind < 530; ++behind) {
    const std::string source = head + "\n@123456" + std::string(behind, 'z');
    ASSERT_EQ(LastNumber(source), 123456) << behind;
  }
}

TEST(FindLastStringLine, ADigitRunBeyond32BitsIsAnOverflow) {
  EXPECT_EQ(LastNumber("@tlk\n@2147483647\n"), 2147483647);
  FakeConsoleReset();
  EXPECT_EQ(StopCode([] { LastNumber("@tlk\n@2147483648\n"); }), 215);
  EXPECT_EQ(StopCode([] { LastNumber("@tlk\n@99999999999999999999 x\n"); }), 215);
}

}  // namespace

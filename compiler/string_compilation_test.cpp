// Tests of the string compilation: entries, texts, errors, the window and the one-pass reader.
#include "compiler/string_compilation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/common_routines.h"
#include "support/fake_console.h"
#include "support/screen.h"
#include "support/temp_file.h"
#include "support/tlk_builder.h"

namespace {

using namespace std::string_literals;

struct Compiled {
  int Code = -1;
  std::string Table;   // the output file
  std::string Screen;  // the console rows
};

// Compiles "@tlk\n" + blocks into a table of `count` entries, in process.
Compiled Compile(const std::string& blocks, int32_t count, const CompileOptions& options = {}) {
  InitCommon();
  FakeConsoleReset();
  TempFile src, out;
  src.Write("@tlk\n" + blocks);
  BinFile source, output;
  EXPECT_TRUE(OpenReadOnly(source, src.Path()));
  CreateFile(output, out.Path());
  const TlkHeader h = MakeTlkHeader(0, count, EntryPos(count));
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(h, raw);
  WriteAt(output, 0, raw, sizeof raw);
  Compiled r;
  r.Code = CompileStrings(source, output, h, options);
  CloseFile(source);
  r.Table = out.Read();
  r.Screen = ScreenText(FakeConsoleOutput());
  return r;
}

TestEntry Entry(const std::string& text, const std::string& sound = "", float length = 0.0f, int32_t flags = -1) {
  TestEntry e;
  e.Text = text;
  e.Sound = sound;
  e.Length = length;
  e.Flags = flags >= 0 ? flags : (text.empty() ? 0 : 1) | (sound.empty() ? 0 : 6);
  return e;
}

std::string Table(const std::vector<TestEntry>& entries) {
  TlkBuilder b;
  for (const auto& e : entries) b.AddEntry(e);
  return b.Bytes();
}

// The first differing entry, for readable failures.
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  const size_t n = std::min(got.size(), want.size());
  size_t at = 0;
  while (at < n && got[at] == want[at]) ++at;
  std::ostringstream s;
  s << "sizes " << got.size() << " and " << want.size() << ", first difference at byte " << at;
  if (at >= 20) s << " (entry " << (at - 20) / 40 << " if in the table)";
  return s.str();
}

TEST(CompileStrings, BuildsTheEntriesOfSmallSources) {
  const TestEntry blank = Entry("");
  const struct {
    const char* what;
    std::string blocks;
    int32_t count;
    std::vector<TestEntry> want;
  } cases[] = {
      {"gaps get blank entries", "@0\nA\n@end\n\n@3\nD\n@end\n", 4, {Entry("A"), blank, blank, Entry("D")}},
      {"blocks without text", "@0\n@end\n@1\n@sound vs\n@leng 2\n@end\n", 2, {blank, Entry("", "vs", 2.0f)}},
      {"a 5-byte sound name", "@0\n@sound abcde\nT\n@end\n", 1, {Entry("T", "abcde")}},
      {"a 16-byte sound name fills the field", "@0\n@sound 0123456789abcdef\n@end\n", 1,
       {Entry("", "0123456789abcdef")}},
      {"a second sound name is copied over the first", "@0\n@sound wxyz\n@sound ab\n@end\n", 1, {Entry("", "abyz")}},
      {"a length alone sets no sound flags", "@0\n@leng 1.5\nT\n@end\n", 1, {Entry("T", "", 1.5f)}},
      {"a length that is no number is 0", "@0\n@leng 1.5x\n@sound s\nT\n@end\n", 1, {Entry("T", "s")}},
      {"length forms", "@0\n@leng -2.5e1\n@end\n@1\n@leng .5\n@end\n@2\n@leng +3.\n@end\n", 3,
       {Entry("", "", -25.0f, 0), Entry("", "", 0.5f, 0), Entry("", "", 3.0f, 0)}},
      {"lengths read as the nearest single",
       "@0\n@leng 0.100000001490116119\n@end\n@1\n@leng 4.199999809265136720\n@end\n", 2,
       {Entry("", "", 0.1f, 0), Entry("", "", 4.2f, 0)}},
      {"a sound name on the next line; the rest of that line is not text", "@0\n@sound\nname rest\nText\n@end\n", 1,
       {Entry("Text", "name")}},
      {"CR LF inside a text stays, the line ends before the end line go", "@0\r\nA\r\nB\r\n\r\n\r\n@end\r\n", 1,
       {Entry("A\r\nB")}},
      {"empty lines before a text go", "@0\n\n\n  T \n@end\n", 1, {Entry("  T ")}},
      {"a line with another @ word restarts the text", "@0\nlost\n@note x\nkept\n@end\n", 1, {Entry("kept")}},
      {"words behind the index are not text", "@0 more words\nT\n@end\n", 1, {Entry("T")}},
      {"an @ inside a line is text", "@0\nmail@host\n@end\n", 1, {Entry("mail@host")}},
      {"an @ behind a lone CR is text", "@0\nA\r@end\n@end\n", 1, {Entry("A\r@end")}},
      {"index forms", "@ 1\nA\n@end\n@+2\nB\n@end\n@$03\nC\n@end\n@$0c\nD\n@end\n", 13,
       {blank, Entry("A"), Entry("B"), Entry("C"), blank, blank, blank, blank, blank, blank, blank, blank, Entry("D")}},
      {"end in any case; a longer word is no end", "@0\nA\n@END\n@1\nB\n@endx\nC\n@End\n", 2, {Entry("A"), Entry("C")}},
      {"a last end without a line end", "@0\nA\n@end", 1, {Entry("A")}},
      {"NUL bytes are text like any other", "@0\nA\0B\n@end\n@1\n\0\n@end\n"s, 2, {Entry("A\0B"s), Entry("\0"s)}},
      {"directives and comments outside blocks are passed over", ";c\n@sound x\n@leng 3\n@end\n@0\nT\n@end\n;end", 1,
       {Entry("T")}},
      {"fewer blocks than the count", "@0\nA\n@end\n", 3, {Entry("A"), blank, blank}},
      // The next-line search runs from the '@': a line end before the index
      // word makes the index's own line the first text line.
      {"a line end between @ and the index", "@\n0\nT\n@end\n", 1, {Entry("0\nT")}},
      {"a blank between @ and sound makes 'sound' the name", "@0\n@ sound x\nT\n@end\n", 1, {Entry("T", "sound")}},
  };
  for (const auto& c : cases) {
    const Compiled r = Compile(c.blocks, c.count);
    EXPECT_EQ(r.Code, 0) << c.what << "\n" << r.Screen;
    const std::string want = Table(c.want);
    EXPECT_TRUE(r.Table == want) << c.what << ": " << FirstDifference(r.Table, want);
  }
}

TEST(CompileStrings, CrLfAndLfSourcesGiveTheSameEntries) {
  const std::string lf = "\n@0\n@sound vs_a\n@leng 1.5\nFirst line\nsecond\n\n@end\n\n@2\nX\n@end\n;end of file";
  std::string crlf;
  for (const char ch : lf) crlf += ch == '\n' ? "\r\n" : std::string(1, ch);
  const Compiled a = Compile(lf, 3), b = Compile(crlf, 3);
  EXPECT_EQ(a.Code, 0);
  EXPECT_EQ(b.Code, 0);
  EXPECT_EQ(a.Table, Table({Entry("First line\nsecond", "vs_a", 1.5f), Entry(""), Entry("X")}));
  EXPECT_EQ(b.Table, Table({Entry("First line\r\nsecond", "vs_a", 1.5f), Entry(""), Entry("X")}));
}

TEST(CompileStrings, OrderErrorsStopWithTheEntriesWrittenSoFar) {
  const struct {
    const char* what;
    const char* blocks;
  } cases[] = {
      {"the same index again", "@0\nA\n@end\n@1\nB\n@end\n@1\nC\n@end\n"},
      {"a lower index", "@0\nA\n@end\n@1\nB\n@end\n@0\nC\n@end\n"},
      {"an index past the count", "@0\nA\n@end\n@1\nB\n@end\n@3\nC\n@end\n"},
  };
  for (const auto& c : cases) {
    const Compiled r = Compile(c.blocks, 3);
    EXPECT_EQ(r.Code, 1) << c.what;
    EXPECT_NE(r.Screen.find(" 2:Error! Wrong order of strings.\n"), std::string::npos) << c.what << "\n" << r.Screen;
    // Entries 0 and 1 and their texts are there; entry 2 was never written.
    std::string want = Table({Entry("A"), Entry("B"), Entry("")});
    want.replace(20 + 80, 40, 40, '\0');
    EXPECT_EQ(r.Table, want) << c.what;
  }
  const Compiled negative = Compile("@-1\nA\n@end\n", 2);
  EXPECT_EQ(negative.Code, 1);
  EXPECT_NE(negative.Screen.find(" 0:Error! Wrong order of strings."), std::string::npos) << negative.Screen;
}

TEST(CompileStrings, ABlockWithoutEndLineStillWritesEveryEntry) {
  const Compiled r = Compile("@0\nA\n@end\n@2\nB\nmore text\n", 4);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Screen.find(" 1:Error! String 2 has no end line.\n"), std::string::npos) << r.Screen;
  EXPECT_EQ(r.Table, Table({Entry("A"), Entry(""), Entry(""), Entry("")}));
  // A source that ends inside its very first block, shorter than the window.
  const Compiled first = Compile("@0\nA", 1);
  EXPECT_EQ(first.Code, 1);
  EXPECT_NE(first.Screen.find("Error! String 0 has no end line."), std::string::npos) << first.Screen;
  EXPECT_EQ(first.Table, Table({Entry("")}));
}

TEST(CompileStrings, ASoundNameOver16BytesStopsBeforeItsEntry) {
  const Compiled r = Compile("@0\nA\n@end\n@1\n@sound 0123456789abcdefg\nB\n@end\n", 2);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Screen.find("Error! String 1: sound name longer than 16 bytes.\n"), std::string::npos) << r.Screen;
  std::string want = Table({Entry("A"), Entry("")});
  want.replace(60, 40, 40, '\0');
  EXPECT_EQ(r.Table, want);
}

TEST(CompileStrings, ABlockLargerThanTheWindowStopsNamingItsIndex) {
  const std::string big(40000, 'x');
  const Compiled r = Compile("@0\nA\n@end\n@1\n" + big + "\n@end\n@2\nC\n@end\n", 3);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Screen.find("Error! String 1 is too long.\n"), std::string::npos) << r.Screen;
  // The largest block that fits: its end word and the blank behind it end
  // at the window's last source byte.
  const std::string head = "@1\n";
  const std::string tail = "\n@end\n";
  const std::string fits(SCANNER_LIMIT - head.size() - tail.size(), 'y');
  const Compiled ok = Compile("@0\n@end\n" + head + fits + tail, 2);
  EXPECT_EQ(ok.Code, 0) << ok.Screen;
  EXPECT_EQ(ok.Table, Table({Entry(""), Entry(fits)}));
}

TEST(CompileStrings, AnAtWordRunningPastTheWindowStopsNamingTheNextIndex) {
  const Compiled r = Compile("@0\nA\n@end\n@" + std::string(40000, ' ') + "1\nB\n@end\n", 2);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Screen.find("Error! String 1 is too long."), std::string::npos) << r.Screen;
}

TEST(CompileStrings, TheProgressRowEndsAsIfDrawnForEveryBlock) {
  // Drawn for every block, the row would show the index at which the last
  // search began (1, before the gap up to 3) and the last figure.
  const Compiled r = Compile("@0\nA\n@end\n@3\nD\n@end\n", 4);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Screen, " 1:        100 %\n");
  // A long run: many blocks draw no figure, the last index is drawn after the loop.
  std::string blocks;
  for (int i = 0; i < 1000; ++i) blocks += "@" + std::to_string(i) + "\nT\n@end\n";
  const Compiled many = Compile(blocks, 1000);
  EXPECT_EQ(many.Screen, " 999:      100 %\n");
  // On an error the message follows the index of the block it concerns.
  const Compiled bad = Compile(blocks + "@5\nX\n@end\n", 1001);
  EXPECT_EQ(bad.Screen, " 1000:Error! Wrong order of strings.\n\n");
}

// Blocks of every size up to some thousands of bytes, in CR LF and LF, with
// sounds, lengths, empty texts and gaps: several hundred kilobytes, so that
// blocks straddle many window boundaries.
struct BigSource {
  std::string Blocks;
  std::vector<TestEntry> Entries;
};

BigSource MakeBigSource() {
  BigSource b;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int32_t index = 0;
  while (b.Blocks.size() < 600000) {
    const int32_t gap = next(10) == 0 ? static_cast<int32_t>(next(3)) + 1 : 0;
    for (int32_t g = 0; g < gap; ++g) b.Entries.push_back(Entry(""));
    index += gap;
    const char* brk = next(2) ? "\r\n" : "\n";
    std::string text;
    const uint32_t lines = next(5) == 0 ? 0 : next(6) + 1;
    const uint32_t width = next(4) == 0 && lines <= 3 ? next(8000) : next(90);
    for (uint32_t l = 0; l < lines; ++l) {
      if (l) text += brk;
      std::string line;
      for (uint32_t k = 0; k < width + 1; ++k) line += static_cast<char>("abc def@ghi\t"[next(12)]);
      if (line[0] == '@') line[0] = 'a';  // a line that begins with '@' is a directive
      text += line;
    }
    std::string sound;
    if (next(3) == 0) sound = "vs_" + std::to_string(index).substr(0, 13);
    const float length = next(4) == 0 ? static_cast<float>(next(4000)) / 100.0f : 0.0f;
    b.Blocks += brk;
    b.Blocks += "@" + std::to_string(index) + brk;
    if (!sound.empty()) b.Blocks += "@sound " + sound + brk;
    if (length != 0.0f) b.Blocks += "@leng " + std::to_string(length) + brk;
    b.Blocks += text + brk + "@end" + brk;
    TestEntry e = Entry(text, sound);
    // std::to_string writes six decimals; the compiler reads their nearest single.
    e.Length = length != 0.0f ? std::strtof(std::to_string(length).c_str(), nullptr) : 0.0f;
    b.Entries.push_back(e);
    ++index;
  }
  b.Blocks += ";end of file";
  return b;
}

TEST(CompileStrings, ResultsDoNotDependOnWhereTheWindowBoundariesFall) {
  const BigSource big = MakeBigSource();
  const std::string want = Table(big.Entries);
  const auto count = static_cast<int32_t>(big.Entries.size());
  // A comment line of a different length in front shifts every boundary.
  for (const size_t shift : {0, 1, 2, 3, 5, 8, 13, 100, 4095, 16383, 32766, 32767, 32768}) {
    const Compiled r = Compile(";" + std::string(shift, '-') + "\n" + big.Blocks, count);
    ASSERT_EQ(r.Code, 0) << "shift " << shift << "\n" << r.Screen;
    ASSERT_TRUE(r.Table == want) << "shift " << shift << ": " << FirstDifference(r.Table, want);
  }
}

TEST(CompileStrings, AWindowThatBeginsInsideALineStartsNoDirective) {
  // The first window holds source bytes 5 to 32771 and no directive, so the
  // second one begins at byte 32772: there an '@' in the middle of a line
  // (which would give the order error) and, in the other source, one behind an LF.
  const size_t second = COMPILE_SOURCE_START + SCANNER_LIMIT;
  std::string filler = "@tlk\n";
  while (filler.size() < second - 1) filler += ";" + std::string(70, '-') + "\n";
  filler.resize(second - 1, '-');
  const std::string rest = "@7 not an index line\n@1\nReal\n@end\n";
  const Compiled inside = Compile(filler.substr(5) + "x" + rest, 2);
  EXPECT_EQ(inside.Code, 0) << inside.Screen;
  EXPECT_EQ(inside.Table, Table({Entry(""), Entry("Real")}));
  const Compiled behind_lf = Compile(filler.substr(5) + "\n@0\nFirst\n@end\n@1\nReal\n@end\n", 2);
  EXPECT_EQ(behind_lf.Code, 0) << behind_lf.Screen;
  EXPECT_EQ(behind_lf.Table, Table({Entry("First"), Entry("Real")}));
}

TEST(SlideWindow, MovesEveryByteAndKnowsWhereLinesStart) {
  TempFile src;
  std::string bytes;  // NULs, LFs and letters
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i % 7 == 0 ? '\0' : i % 7 == 1 ? '\n' : 'a' + i % 26);
  src.Write(bytes);
  BinFile f;
  ASSERT_TRUE(OpenReadOnly(f, src.Path()));
  SourceWindow w;
  OpenWindow(w, f, 0);
  SourceScanner& s = w.Scanner;
  EXPECT_FALSE(w.SourceEnded);
  EXPECT_EQ(s.GetDataEnd(), SCANNER_LIMIT);
  size_t start = 0;
  for (const int keep : {1000, 6002, 10000}) {
    s.SetPos(7);
    SlideWindow(w, static_cast<uint16_t>(keep));
    start += static_cast<size_t>(keep);
    EXPECT_EQ(s.GetPos(), 0) << start;
    EXPECT_EQ(s.GetZeroStartsLine(), bytes[start - 1] == '\n') << start;
    const std::string want = bytes.substr(start, SCANNER_LIMIT);
    EXPECT_EQ(s.GetDataEnd(), want.size()) << start;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.PtrAt(0)), s.GetDataEnd()), want) << start;
    EXPECT_EQ(w.SourceEnded, start + SCANNER_LIMIT > bytes.size()) << start;
  }
  // Keeping everything moves and reads nothing.
  SlideWindow(w, 0);
  EXPECT_EQ(s.GetDataEnd(), bytes.size() - start);
  EXPECT_FALSE(s.GetZeroStartsLine());
  CloseFile(f);
}

// A source that gets shorter than it was when the window was opened has
// been cut under the program: the blocks lost are a read error, not a
// source that ends early. (Mapped bytes lost so stop the same way, by the
// bus error they raise; the end-to-end fault tests cut a running program.)
TEST(SlideWindow, ASourceCutWhileItIsReadIsAReadError) {
  TempFile src(std::string(100000, 'a'));
  BinFile f;
  ASSERT_TRUE(OpenReadOnly(f, src.Path()));
  SourceWindow w;
  OpenWindow(w, f, 0, false);
  ASSERT_EQ(::truncate(src.Path().c_str(), 40000), 0);
  EXPECT_EQ(StopCode([&] { SlideWindow(w, SCANNER_LIMIT); }), 100);
  CloseFile(f);
}

TEST(SlideWindow, AShortFirstReadEndsTheSource) {
  TempFile src;
  src.Write("@tlk\n@0\nA");
  BinFile f;
  ASSERT_TRUE(OpenReadOnly(f, src.Path()));
  SourceWindow w;
  OpenWindow(w, f, COMPILE_SOURCE_START);
  EXPECT_TRUE(w.SourceEnded);
  EXPECT_EQ(w.Scanner.GetDataEnd(), 4);
  EXPECT_TRUE(w.Scanner.GetZeroStartsLine());
  CloseFile(f);
}

// Blocks in the converter's layout take a one-pass reader; every other
// layout, and a block that needs a message or a slide, the general steps.
// Random sources that mix the layout with its near misses must compile the
// same both ways, wherever the window boundaries fall.
std::string RandomSource(uint32_t& seed, int32_t& count) {
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  static const char* const INDEX_TAILS[] = {"\n", "\n", "\n", "\r\n", " \n", " x\n", "\t\n"};
  static const char* const SOUNDS[] = {"@sound vs_a\n", "@sound 0123456789abcdef\n", "@SOUND Vs\n",
                                       "@sound  two  words\n", "@sound\tt\n", "@sound\n", "@sound 0123456789abcdefg\n",
                                       "@sounds x\n", "@sound vs\r\n"};
  static const char* const LENGS[] = {"@leng 1.500000000000000000\n", "@leng 12.345678901234567890\n",
                                      "@leng 512.000030517578125000\n", "@leng 1.5\n", "@leng x\n",
                                      "@Leng 0.25\n", "@leng\n", "@leng 3 4\n", "@leng -0.000000000000000001\n"};
  static const char* const TEXTS[] = {"A line.", "Two\nlines", "CR LF\r\nlines", "an @ inside", "\n\nafter blanks",
                                      "line\n@ at a line start", "trailing\n\n", "nul\0inside", ""};
  static const char* const ENDS[] = {"@end\n", "@end\n", "@end\n", "@END\n", "@end junk\n", "@end\r\n",
                                     "@ending\n@end\n", "@end"};
  std::string src = "@tlk\n";
  int32_t index = static_cast<int32_t>(next(3));
  const int blocks = 200 + static_cast<int>(next(400));
  for (int k = 0; k < blocks; ++k) {
    src += "\n@" + std::to_string(index) + INDEX_TAILS[next(7)];
    if (next(3) == 0) src += SOUNDS[next(9)];
    if (next(3) == 0) src += LENGS[next(9)];
    std::string text = TEXTS[next(9)];
    if (next(10) == 0) text += std::string(next(3000), 'w');  // some blocks make the window slide sooner
    src += text;
    if (!text.empty() && text.back() != '\n') src += '\n';
    src += ENDS[next(8)];
    index += next(20) == 0 ? 0 : 1 + static_cast<int32_t>(next(3));  // now and then out of order
  }
  if (next(5) == 0) src.erase(src.size() - std::min<size_t>(next(40), src.size()));  // a source that ends inside a block
  count = next(4) == 0 ? index / 2 : index + 1;  // fewer entries than blocks, or all of them
  return src;
}

// The same for the two ways of holding the window: mapped source bytes
// shown where a whole window lies ahead, the buffer filled by reads.
TEST(CompileStrings, TheOnePassReaderAndTheMappedWindowAgreeWithTheGeneralSteps) {
  uint32_t seed = 2026;
  size_t mapped = 0;  // sources long enough for the window to show mapped bytes
  for (int k = 0; k < 150; ++k) {
    int32_t count = 0;
    const std::string source = RandomSource(seed, count);
    const std::string blocks = source.substr(5);
    mapped += source.size() > SCANNER_WINDOW_SIZE + COMPILE_SOURCE_START;
    const Compiled quick = Compile(blocks, count);
    const Compiled quick_read = Compile(blocks, count, {.QuickBlocks = true, .SourceViews = false});
    const Compiled general = Compile(blocks, count, {.QuickBlocks = false, .SourceViews = false});
    for (const Compiled* other : {&quick_read, &quick}) {
      ASSERT_EQ(other->Code, general.Code) << "source " << k;
      ASSERT_EQ(other->Screen, general.Screen) << "source " << k;
      ASSERT_TRUE(other->Table == general.Table) << "source " << k << ": " << FirstDifference(other->Table, general.Table);
    }
  }
  EXPECT_GT(mapped, 50u);
}

}  // namespace

/*
 * Checks that an exact source text is split into lines, recognised by its first line and turned
 * into a table header, and that a whole source compiles to the same table by both block readings.
 * Inputs go through temporary files because the code under test reads a BinFile, and error cases
 * look for their report in the fake console. Several sizes repeat buffer sizes private to
 * exact_source.cpp, so that line starts fall around a boundary; they must change together with
 * those constants. In the compile test ReadExactHeader runs first, since it supplies the header
 * and block range that CompileExactStrings takes.
 */
#include "compiler/exact_source.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/common_routines.h"
#include "common/exact_form.h"
#include "common/source_text.h"
#include "compiler/source_words.h"
#include "common/tlk_format.h"
#include "compiler/exact_bind.h"
#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

// Joins four bytes with the lowest first, whatever the machine's byte order: 15 00 00 00 in hex
// gives 21. The cast keeps a byte above 127 from spreading its sign. The index at + 3 must lie
// inside s.
int32_t TlkBuilderGet(const std::string& s, size_t at) {
  uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(k)]);
  return static_cast<int32_t>(u);
}

TEST(ExactLines, LinesEndAtLfOrCrLfAndMayRunLong) {
  // Longer than the first look of 4096 bytes, so Peek must go on searching for the LF, yet below
  // EXACT_LINE_SHOWN, so the line still comes back whole.
  const std::string longline(10000, 'x');
  TempFile f("one\r\ntwo\rstill two\n\n" + longline + "\nlast");
  BinFile b;
  ASSERT_TRUE(OpenReadOnly(b, f.Path()));
  {
    ExactLines lines(b, 0);
    ExactLines::Line l;
    std::string seen;
    while (lines.Take(l)) seen += "[" + std::string(l.Bytes.substr(0, 13)) + "]";
    EXPECT_EQ(seen, "[one][two\rstill two][][xxxxxxxxxxxxx][last]");
  }
  // The lines hold a reference to b and a view of it, so their scope ends before the file is
  // closed.
  CloseFile(b);
}

// The end line of a text: the first line that begins with one '@', wherever
// the pieces that are searched begin and end.
TEST(ExactLines, TheMarkLineIsFoundAcrossPiecesAndPastDoubledMarks) {
  // The piece that NextMarkLine reads, 262144 bytes. With piece - 2 the first '@' of "@@not" is
  // the last byte of a piece and its neighbour must come from the next one; with piece - 1 the LF
  // ends the piece and must be read again.
  const size_t piece = (1 << 20) / 4;
  for (const size_t before : {piece - 2, piece - 1, piece, piece + 1}) {
    const std::string text = std::string(before, 'a') + "\n@@not\n@end\n";
    TempFile f(text);
    BinFile b;
    ASSERT_TRUE(OpenReadOnly(b, f.Path()));
    {
      ExactLines lines(b, 0);
      bool doubled = false;
      EXPECT_EQ(lines.NextMarkLine(0, doubled), static_cast<int64_t>(before + 7)) << before;
      EXPECT_TRUE(doubled);
      // The start position counts as a line start without a look at the byte before it, and
      // doubled is cleared on each call.
      EXPECT_EQ(lines.NextMarkLine(before + 7, doubled), static_cast<int64_t>(before + 7));
      EXPECT_FALSE(doubled);
      EXPECT_EQ(lines.NextMarkLine(before + 8, doubled), lines.Size());
    }
    CloseFile(b);
  }
}

// The first two words decide between plain and exact before a CR or the version is looked at. So
// "@tlk" with lone CRs stays Plain, while a missing, extra or out of range version word gives
// UnknownVersion.
TEST(ExactSource, TheFirstLineTellsTheForm) {
  const struct {
    const char* first;
    SourceForm form;
  } cases[] = {
      {"@tlk exact 1\n", SourceForm::Exact},       {"@TLK  EXACT\t1\r\n", SourceForm::Exact},
      {"@tlk exact 1", SourceForm::Exact},         {"@tlk\n", SourceForm::Plain},
      {"@tlk exactly 1\n", SourceForm::Plain},     {"@tlk V3.0 exact 1\n", SourceForm::Plain},
      {"@tlk exact 2\n", SourceForm::Exact},       {"@tlk exact 1 more\n", SourceForm::UnknownVersion},
      {"@tlk exact 3\n", SourceForm::UnknownVersion}, {"@tlk exact 0\n", SourceForm::UnknownVersion},
      {"@tlk exact\n@0\n", SourceForm::UnknownVersion}, {"@tlk exact 2\r@0\r", SourceForm::LoneCrs},
      {"@tlk\r@0\r", SourceForm::Plain},
  };
  for (const auto& c : cases) {
    TempFile f(c.first);
    BinFile b;
    ASSERT_TRUE(OpenReadOnly(b, f.Path()));
    EXPECT_EQ(FirstLineForm(b), c.form) << c.first;
    CloseFile(b);
  }
}

// ReadExactHeader on "@tlk exact 1" and `body`; `name` gets the source's name.
bool HeaderOf(const std::string& body, TlkHeader& h, std::string* name = nullptr) {
  TempFile f("@tlk exact 1\n" + body);
  if (name) *name = f.Path();
  BinFile b;
  if (!OpenReadOnly(b, f.Path())) return false;
  int64_t from = -1, end = -1;
  const bool ok = ReadExactHeader(b, h, from, end);
  CloseFile(b);
  return ok;
}

TEST(ExactSource, TheHeaderFromItsLinesAndTheLastIndex) {
  const struct {
    std::string body;
    int32_t language, count, offset;
  } cases[] = {
      {"\n@0\nA\n@end\n\n@4\n@end\n", 0, 5, 220},
      {"@language 2\n@count 9\n\n@0\nA\n@end\n", 2, 9, 380},
      {"@count 3\n\n@0\n@end\n\n@7\n@end\n", 0, 8, 340},  // a block behind the count grows the table
      {"@count -5\n@entriesoffset 7\n", 0, -5, 7},
      {";comment\n", 0, 0, 20},
      {"\n@0\n@@5 is text\n\n@end\n\n@data\n@@9\n@end\n", 0, 1, 60},
  };
  // Without @entriesoffset the offset is 20 + 40 * count: last index 4 gives count 5 and offset
  // 220. A larger @count is kept, and "@@5" is no index because a second '@' follows the first.
  for (const auto& c : cases) {
    TlkHeader h{};
    ASSERT_TRUE(HeaderOf(c.body, h)) << c.body;
    EXPECT_EQ(h.LanguageId, c.language) << c.body;
    EXPECT_EQ(h.StringCount, c.count) << c.body;
    EXPECT_EQ(h.EntriesOffset, c.offset) << c.body;
  }
}

// The last index line is found from the end in blocks: wherever a block
// boundary falls, before its '@', on it or behind it.
TEST(ExactSource, TheLastIndexLineAcrossTheBackwardBlocks) {
  const size_t block = 1 << 16;
  // At block the '@' is the first byte of the last block and its LF lies outside; at block + 1 it
  // ends the block before, and its digit is seen only through the extra bytes read behind.
  for (const size_t behind : {block - 2, block - 1, block, block + 1, block + 2}) {
    // From the '@' of "@7" to the end of the file: `behind` bytes.
    std::string tail = "@7\n@end\n";
    // The 3 stands for the two semicolons and the LF added around the filler.
    tail += ";" + std::string(behind - tail.size() - 3, 'x') + "\n";
    tail += ";";
    ASSERT_EQ(tail.size(), behind);
    TlkHeader h{};
    // The long text keeps "@0" more than a block away; a missed "@7" would give a count of 1.
    ASSERT_TRUE(HeaderOf("\n@0\n" + std::string(2 * block, 'y') + "\n@end\n\n" + tail, h)) << behind;
    EXPECT_EQ(h.StringCount, 8) << behind;
  }
}

TEST(ExactSource, HeaderLinesThatDoNotReadStopWithTheirLine) {
  const struct {
    std::string body;
    std::string err;
  } cases[] = {
      {"@count ten\n", ":2: @count needs one whole number of 32 bits, not \"ten\""},
      {";x\n@langauge 2\n", ":3: unknown line \"@langauge\" before the first block"},
      {"\n@99999999999\n@end\n", ":3: the index \"99999999999\" is not a number of 32 bits"},
      {"@count 1\n@language 2\n@count 1\n", ":4: @count stands a second time"},
      {"@count 53687091\n", ":2: @count 53687091 is too many: a table holds fewer than 53687091 entries"},
      {"\n@53687090\n@end\n", ":3: index 53687090 is too high: a table holds fewer than 53687091 entries"},
      {"@entriesoffset 3000000000\n", ":2: @entriesoffset needs one whole number of 32 bits, not \"3000000000\""},
      {"@language " + std::string(8 << 20, '7') + "\n", ":2: the line \"@language 777"},
      {"@count -53687092\n", ":2: @count -53687092 leaves no entries offset of 32 bits behind it"},
  };
  // The negative count is the first that fails: 20 - 40 * 53687092 is -2147483660, 12 below the
  // lowest 32-bit number.
  for (const auto& c : cases) {
    // Cleared for each case, so that an earlier report cannot satisfy the search.
    FakeConsoleReset();
    TlkHeader h{};
    std::string name;
    EXPECT_FALSE(HeaderOf(c.body, h, &name)) << c.body;
    EXPECT_NE(FakeConsoleDiagnostics().find(name + c.err), std::string::npos) << FakeConsoleDiagnostics();
  }
}

// The one-pass reading of plain-layout blocks gives what the general steps give.
TEST(ExactBind, TheOnePassReadingAgreesWithTheGeneralSteps) {
  const std::string source =
      "@tlk exact 1\n;Header\n@language 3\n@count 12\n"
      "\n@0\nHello\n\n@end\n"
      "\n@1\n@sound vs_x\n@leng 1.500000000000000000\nTwo\r\nlines\n@end\n"
      "\n@data\nfill\\0\n@end\n"
      "\n@3\n@flags 0\n@offset 2\n@@shared\n@end\n"
      "\n@4\n\n\nlead\n\n@end\n"
      "\n@6\n@end\n"
      "\n@7\n@escaped\nnul\\0cr\\r\n@end\n"
      // Near misses of the one-pass layout: each read by the general steps.
      "\n@8\n@SOUND up\n@Leng  2.5\nCR LF\r\n\r\n@end\n"
      "\n@9\n\nlead only\n@end\n"
      "\n@10\n@leng 0.000000000000000000\n@end\n"
      "\n@11\n@sound s \n@leng 1.5\r\ntext\n@end\n"
      ";end of file";
  TempFile src(source);
  std::string tables[2];
  // Compiles the same source twice, first by the general steps, then with QuickBlocks on.
  for (int quick = 0; quick < 2; ++quick) {
    InitCommon();
    FakeConsoleReset();
    TempFile out;
    BinFile s, o;
    ASSERT_TRUE(OpenReadOnly(s, src.Path()));
    CreateFile(o, out.Path());
    TlkHeader h{};
    int64_t from = -1, end = -1;
    ASSERT_TRUE(ReadExactHeader(s, h, from, end));
    uint8_t raw[TLK_HEADER_SIZE];
    EncodeHeader(h, raw);
    WriteAt(o, 0, raw, sizeof raw);
    CompileOptions options;
    options.QuickBlocks = quick == 1;
    EXPECT_EQ(CompileExactStrings(s, o, h, from, end, options), 0) << FakeConsoleOutput();
    CloseFile(s);
    tables[quick] = out.Read();
  }
  // Once both tables are equal, the checks below on the first hold for the second too.
  EXPECT_EQ(tables[0], tables[1]);
  // Entry 3's recorded place holds other bytes: it goes behind the others.
  const std::string data =
      std::string("Hello\nTwo\r\nlinesfill\0@shared\n\nlead\nnul\0cr\r", 42) + "CR LF\r\n\nlead onlytext";
  ASSERT_EQ(tables[0].size(), 20u + 40 * 12 + data.size());
  EXPECT_EQ(tables[0].substr(20 + 40 * 12), data);
  // Entry 3 begins behind "Hello\n" (6 bytes), "Two\r\nlines" (10) and the data bytes "fill\0"
  // (5), hence 21 rather than the recorded 2.
  EXPECT_EQ(TlkBuilderGet(tables[0], 20 + 40 * 3 + 28), 21);
}

}  // namespace

namespace {

// The one-pass reading takes "@leng" numbers with the plain form's reader,
// the general steps with the exact form's: on every text that the writer
// gives they agree to the bit.
TEST(ExactLeng, BothReadingsOfTheWrittenNumberAgree) {
  // A fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 rnd(11);
  for (int k = 0; k < 200000; ++k) {
    const float x = FloatFromBits(static_cast<uint32_t>(rnd()));
    if (!LengReadsBack(x)) continue;
    char buf[SOURCE_LENG_MAX];
    std::string_view word(buf, LengText(buf, x));
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    float plain = 0.0f, exact = 0.0f;
    ASSERT_TRUE(ReadLengWord(word, exact)) << word;
    ASSERT_TRUE(ReadSoundLength(word, plain)) << word;
    // Bits are compared because == would take 0 and -0 for equal.
    ASSERT_EQ(FloatBits(plain), FloatBits(exact)) << word;
    ASSERT_EQ(FloatBits(exact), FloatBits(x)) << word;
  }
}

}  // namespace

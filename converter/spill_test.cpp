// The source text of built tables, and the run-time errors of bad ones, written in-process.
#include "converter/spill.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/common_routines.h"
#include "support/fake_console.h"
#include "support/fixtures.h"
#include "support/tlk_builder.h"
#include "support/temp_file.h"

namespace {

struct Spilled {
  int Code;          // -1 when the run finished
  std::string Text;  // the output file as left
};

Spilled Spill(const std::string& table, size_t window = SPILL_WINDOW) {
  FakeConsoleReset();
  TempFile in(table), out("");
  BinFile fi, fo;
  EXPECT_TRUE(OpenReadOnly(fi, in.Path()));
  EXPECT_TRUE(OpenReadWrite(fo, out.Path()));
  TlkHeader h;
  DecodeHeader(reinterpret_cast<const uint8_t*>(table.data()), h);
  const int code = StopCode([&] { WriteSourceText(fi, h, fo, window); });
  CloseFile(fi);
  CloseFile(fo);
  return {code, out.Read()};
}

const char END[] = ";end of file";

TEST(WriteSourceText, WritesTheExampleTable) {
  const std::string table = ExampleTable();
  const Spilled s = Spill(table);
  EXPECT_EQ(s.Code, -1);
  EXPECT_EQ(s.Text, EXAMPLE_SOURCE);
}

TEST(WriteSourceText, WritesOnlyTheFramingForTablesWithoutBlocks) {
  EXPECT_EQ(Spill(TlkBuilder().Bytes()).Text,
            std::string("@tlk\n;Header: TLK V3.0, lang 0, 0 entries, ofs 0x00000014\n") + END);
  TestEntry flagged;  // says it has text and sound, has neither
  flagged.Flags = FLAG_TEXT | FLAG_SOUND | FLAG_LENGTH;
  TestEntry length_only;
  length_only.Length = 2.5f;
  const std::string table = TlkBuilder().Language(7).AddBlank().AddEntry(flagged).AddEntry(length_only).Bytes();
  EXPECT_EQ(Spill(table).Text, std::string("@tlk\n;Header: TLK V3.0, lang 7, 3 entries, ofs 0x0000008C\n") + END);
}

TEST(WriteSourceText, DrawsProgressBeforeEachEntry) {
  const Spilled s = Spill(TlkBuilder().Add("a").Add("b").Add("c").Bytes());
  EXPECT_EQ(s.Code, -1);
  const std::string& out = FakeConsoleOutput();
  EXPECT_NE(out.find(" 33 %"), std::string::npos) << out;
  EXPECT_NE(out.find(" 67 %"), std::string::npos) << out;
  EXPECT_NE(out.find("100 %"), std::string::npos) << out;
}

// The index is counted in text: every carry must come out as FormatInt has it.
TEST(WriteSourceText, WritesEveryIndexAcrossTheDigitCarries) {
  TlkBuilder b;
  std::string expected = "@tlk\n;Header: TLK V3.0, lang 0, 10001 entries, ofs 0x" + HexStr(20 + 40 * 10001) + "\n";
  for (int i = 0; i <= 10000; ++i) {
    if (i % 3 == 1) {
      b.AddBlank();
      continue;
    }
    b.Add("t");
    expected += "\n@" + FormatInt(i) + "\nt\n@end\n";
  }
  const Spilled s = Spill(b.Bytes());
  EXPECT_EQ(s.Code, -1);
  EXPECT_EQ(s.Text, expected + END);
}

// Texts placed anywhere: back to back, out of order, with gaps, shared,
// larger than half a window; every one read where its entry says.
TEST(WriteSourceText, ReadsEachTextWhereItsEntrySaysInAnyOrder) {
  std::mt19937 rnd(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) {
    const size_t n = i % 50 == 7 ? 40000 + rnd() % 25000 : rnd() % 300;
    std::string t;
    for (size_t k = 0; k < n; ++k) t += static_cast<char>('a' + rnd() % 26);
    if (i % 37 == 3 && n > 4) t[n / 2] = '\0';
    texts.push_back(t);
  }
  std::vector<size_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin() + 200, order.end(), rnd);  // the first half in order, the rest not
  std::string data;
  std::vector<int32_t> offset(texts.size());
  for (const size_t i : order) {
    if (i % 11 == 0) data += "gap";
    offset[i] = static_cast<int32_t>(data.size());
    data += texts[i];
  }
  offset[399] = offset[0];  // two entries on one text
  texts[399] = texts[0];
  TlkBuilder b;
  std::string expected = "@tlk\n;Header: TLK V3.0, lang 0, 400 entries, ofs 0x00003E94\n";
  for (size_t i = 0; i < texts.size(); ++i) {
    TestEntry e;
    e.RawPlace = true;
    e.Offset = offset[i];
    e.Size = static_cast<int32_t>(texts[i].size());
    e.Sound = i % 4 == 0 ? "s" + FormatInt(static_cast<int64_t>(i)) : "";
    b.AddEntry(e);
    if (texts[i].empty() && e.Sound.empty()) continue;
    expected += "\n@" + FormatInt(static_cast<int64_t>(i)) + "\n";
    if (!e.Sound.empty()) expected += "@sound " + e.Sound + "\n";
    expected += texts[i].substr(0, texts[i].find('\0')) + "\n@end\n";
  }
  const std::string table = b.Bytes() + data;
  for (const size_t window : {size_t(64) << 10, size_t(128) << 10, SPILL_WINDOW}) {
    const Spilled s = Spill(table, window);
    EXPECT_EQ(s.Code, -1) << window;
    EXPECT_EQ(s.Text, expected + END) << window;
  }
}

TEST(WriteSourceText, WritesTextsOfUpTo65534Bytes) {
  const std::string big(65534, 'z');
  const Spilled s = Spill(TlkBuilder().Add(big).Bytes());
  EXPECT_EQ(s.Code, -1);
  EXPECT_EQ(s.Text, "@tlk\n;Header: TLK V3.0, lang 0, 1 entries, ofs 0x0000003C\n\n@0\n" + big + "\n@end\n" + END);
}

TestEntry Placed(int32_t offset, int32_t size, const std::string& sound = "") {
  TestEntry e;
  e.RawPlace = true;
  e.Offset = offset;
  e.Size = size;
  e.Sound = sound;
  return e;
}

TEST(WriteSourceText, StopsWithTheRunTimeErrorOfABadEntry) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TestEntry nan_length;
  nan_length.Sound = "s";
  nan_length.Length = nan;
  TestEntry nan_length_bad_text = nan_length;
  nan_length_bad_text.RawPlace = true;
  nan_length_bad_text.Offset = INT_MAX;
  nan_length_bad_text.Size = -1;
  const struct {
    const char* what;
    std::string table;
    int code;
  } cases[] = {
      {"text past the end", TlkBuilder().AddEntry(Placed(0, 10)).Bytes() + "short", RTE_READ},
      {"text before the file", TlkBuilder().AddEntry(Placed(-100, 10)).Bytes() + "0123456789", RTE_READ},
      {"entry table cut", TlkBuilder().Add("a").Count(2).Bytes(), RTE_READ},
      {"size 65535", TlkBuilder().AddEntry(Placed(0, 65535)).Bytes(), RTE_RANGE},
      {"negative size", TlkBuilder().AddEntry(Placed(0, -1)).Bytes(), RTE_RANGE},
      {"text position overflows", TlkBuilder().AddEntry(Placed(INT_MAX, 1)).Bytes() + "x", RTE_OVERFLOW},
      {"position of an empty text overflows", TlkBuilder().AddEntry(Placed(INT_MAX, 0, "s")).Bytes(), RTE_OVERFLOW},
      {"size checked after the position", TlkBuilder().AddEntry(Placed(INT_MAX, -5)).Bytes(), RTE_OVERFLOW},
      {"count with no last index", TlkBuilder().Count(INT_MIN).Bytes(), RTE_OVERFLOW},
      {"sound length not a number", TlkBuilder().AddEntry(nan_length).Bytes(), RTE_FLOAT_INVALID},
      {"the length is tested before the text", TlkBuilder().AddEntry(nan_length_bad_text).Bytes(), RTE_FLOAT_INVALID},
  };
  for (const auto& c : cases) {
    const Spilled s = Spill(c.table);
    EXPECT_EQ(s.Code, c.code) << c.what;
    EXPECT_EQ(s.Text.rfind("@tlk\n;Header: TLK V3.0, lang 0, ", 0), 0u) << c.what << ": " << s.Text;
    EXPECT_EQ(s.Text.find(END), std::string::npos) << c.what;
    const bool whole_blocks = s.Text.size() >= 6 && (s.Text.compare(s.Text.size() - 6, 6, "\n@end\n") == 0 ||
                                                      s.Text.find('@', 5) == std::string::npos);
    EXPECT_TRUE(whole_blocks) << c.what << ": only complete blocks are left: " << s.Text;
  }
}

TEST(WriteSourceText, ReadsNoTextOfSizeZero) {
  // The position lies before the file, but nothing is read there.
  const Spilled s = Spill(TlkBuilder().AddEntry(Placed(-1000, 0, "snd")).Bytes());
  EXPECT_EQ(s.Code, -1);
  EXPECT_NE(s.Text.find("\n@0\n@sound snd\n\n@end\n"), std::string::npos) << s.Text;
}

TEST(WriteSourceText, StopsWith100WhereverACutRemovesBytesThatAreRead) {
  const std::string table = ExampleTable();
  for (size_t cut = TLK_HEADER_SIZE; cut < table.size(); ++cut) {
    const Spilled s = Spill(table.substr(0, cut));
    EXPECT_EQ(s.Code, RTE_READ) << "cut at " << cut;
    if (cut == table.size() - 1) {  // the first block is kept whole
      EXPECT_EQ(s.Text, "@tlk\n;Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n\n@0\nHello\n@end\n");
    }
  }
}

}  // namespace

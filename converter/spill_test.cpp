// The source text of built tables, and the run-time errors of bad ones, written in-process.
#include "converter/spill.h"
#include "converter/exact_spill.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "common/common_routines.h"
#include "support/fake_console.h"
#include "support/fixtures.h"
#include "support/tlk_builder.h"
#include "support/temp_file.h"

namespace {

struct Spilled {
  int Code;             // -1 when the run finished
  std::string Text;     // the output file as left
  std::string Console;  // the progress row as drawn
};

Spilled Spill(const std::string& table, size_t window = SPILL_WINDOW, const CodePage* cp = nullptr,
              bool exact = false) {
  FakeConsoleReset();
  TempFile in(table), out("");
  BinFile fi, fo;
  EXPECT_TRUE(OpenReadOnly(fi, in.Path()));
  EXPECT_TRUE(OpenReadWrite(fo, out.Path()));
  TlkHeader h;
  DecodeHeader(reinterpret_cast<const uint8_t*>(table.data()), h);
  const int code = StopCode([&] {
    if (exact) {
      WriteExactSourceText(fi, h, fo, window, cp);
    } else {
      WriteSourceText(fi, h, fo, window, cp);
    }
  });
  CloseFile(fi);
  CloseFile(fo);
  return {code, out.Read(), FakeConsoleOutput()};
}

// The last line has no newline after it, so a comparison of the whole text ends exactly here.
const char END[] = ";end of file";

// A source as the code page's walk writes it: the encoding line behind the
// header comment, the rest as the walk without a code page writes it where
// every text is ASCII.
std::string WithEncodingLine(const std::string& source, const char* name) {
  const size_t second = source.find('\n', source.find('\n') + 1);
  if (second == std::string::npos) return source;
  return source.substr(0, second + 1) + ";encoding " + name + "\n" + source.substr(second + 1);
}

// The console without the address of a run-time error: the walks with and
// without jobs stop at the same entry from different places in the code.
std::string WithoutAddress(std::string console) {
  const size_t at = console.find("Runtime error ");
  if (at != std::string::npos) console.replace(console.find(" at ", at) + 4, 9, "XXXX:XXXX");
  return console;
}

// An entry whose offset and size are set by hand, so that they need not match any bytes in the
// table.
TestEntry Placed(int32_t offset, int32_t size, const std::string& sound = "") {
  TestEntry e;
  e.RawPlace = true;
  e.Offset = offset;
  e.Size = size;
  e.Sound = sound;
  return e;
}

TEST(WriteSourceText, WritesTheExampleTable) {
  const std::string table = ExampleTable();
  const Spilled s = Spill(table);
  EXPECT_EQ(s.Code, -1);
  EXPECT_EQ(s.Text, EXAMPLE_SOURCE);
}

// With no entries the last index is 0 - 1 = -1 and the loop never runs. In the second table the
// flags claim a text and a sound and one entry has only a length: neither earns a block, though
// all three entries count in the offset, 20 + 3 * 40 = 140 = 0x8C.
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

// The figure counts the entry about to be written: 1/3 and 2/3 round to 33 and 67, and the last
// entry draws 100.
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
    // 10, 100, 1000 and 10000 all leave 1 when divided by 3, so the index gains each new digit on
    // a skipped entry. Blocks such as @11 and @101 come out right only if the count also advances
    // past blanks.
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
  // With a code page the texts are read beside the walk, in runs of those
  // that lie in order: the same blocks come out.
  const Spilled decoded = Spill(table, SPILL_WINDOW, FindCodePage("1252"));
  EXPECT_EQ(decoded.Code, -1);
  EXPECT_EQ(decoded.Text, WithEncodingLine(expected + END, "cp1252"));
}

// `entries` texts of 155 to 254 bytes, entry `at` replaced by `bad`.
std::string TextsWithBadEntry(int entries, int at, const TestEntry& bad) {
  TlkBuilder b;
  for (int i = 0; i < entries; ++i) {
    if (i == at)
      b.AddEntry(bad);
    else
      b.Add("text " + std::string(150 + i % 100, static_cast<char>('a' + i % 26)));
  }
  return b.Bytes();
}

// With a code page the blocks are made beside the walk, a range of entries
// at a time: an entry at which the run stops stops it with the same error,
// and the blocks before it, all of them, are what the file keeps, wherever
// the entry falls among the ranges.
TEST(WriteSourceText, WithACodePageStopsAtTheEntryAndKeepsEveryBlockBeforeIt) {
  TestEntry nan_length;
  nan_length.Sound = "s";
  nan_length.Length = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    TestEntry bad;
    int code;
  } kinds[] = {
      {"text before the file", Placed(-(1 << 20), 10), RTE_READ},
      {"text past the end", Placed(1 << 30, 10), RTE_READ},
      {"size 65535", Placed(0, 65535), RTE_RANGE},
      {"text position overflows", Placed(INT_MAX, 1), RTE_OVERFLOW},
      {"sound length not a number", nan_length, RTE_FLOAT_INVALID},
  };
  constexpr int ENTRIES = 6000;  // texts of about 1.2 MB: several ranges
  for (const auto& kind : kinds) {
    for (const int at : {0, 1, 2700, ENTRIES - 1}) {
      const std::string table = TextsWithBadEntry(ENTRIES, at, kind.bad);
      const Spilled plain = Spill(table);
      const Spilled decoded = Spill(table, SPILL_WINDOW, FindCodePage("1252"));
      EXPECT_EQ(plain.Code, kind.code) << kind.what << " at " << at;
      EXPECT_EQ(decoded.Code, kind.code) << kind.what << " at " << at;
      EXPECT_EQ(decoded.Text, WithEncodingLine(plain.Text, "cp1252")) << kind.what << " at " << at;
      EXPECT_EQ(WithoutAddress(decoded.Console), WithoutAddress(plain.Console)) << kind.what << " at " << at;
      EXPECT_NE(plain.Text.find(at == 0 ? ";Header" : "\n@" + std::to_string(at - 1) + "\n"), std::string::npos)
          << kind.what << " at " << at;
    }
  }
}

// The exact form with a code page makes its blocks in batches beside the
// walk: a stop at an entry, the blocks before it and every progress figure
// come as without the code page.
TEST(WriteExactSourceText, WithACodePageStopsAndDrawsAsWithout) {
  const struct {
    const char* what;
    TestEntry bad;
    int code;
  } kinds[] = {
      {"none", Placed(0, 0), -1},
      {"text past the end", Placed(1 << 30, 10), RTE_READ},
      {"text position overflows", Placed(INT_MAX, 1), RTE_OVERFLOW},
  };
  constexpr int ENTRIES = 6000;
  for (const auto& kind : kinds) {
    for (const int at : {0, 1, 2700, ENTRIES - 1}) {
      const std::string table = TextsWithBadEntry(ENTRIES, at, kind.bad);
      const Spilled plain = Spill(table, SPILL_WINDOW, nullptr, true);
      const Spilled decoded = Spill(table, SPILL_WINDOW, FindCodePage("1252"), true);
      EXPECT_EQ(plain.Code, kind.code) << kind.what << " at " << at;
      EXPECT_EQ(decoded.Code, kind.code) << kind.what << " at " << at;
      const size_t line = plain.Text.find('\n', plain.Text.find('\n') + 1) + 1;
      EXPECT_EQ(decoded.Text, plain.Text.substr(0, line) + "@encoding cp1252\n" + plain.Text.substr(line))
          << kind.what << " at " << at;
      EXPECT_EQ(WithoutAddress(decoded.Console), WithoutAddress(plain.Console)) << kind.what << " at " << at;
    }
  }
}

// The check of the plain form names every entry whose text or sound name
// holds bytes that are not text of the code page, in index order, however
// the entries fall among the jobs' ranges and however the texts lie.
TEST(CheckPlainTexts, CountsEveryEntryOfBytesThatAreNotTextInOrder) {
  std::mt19937 rnd(11);
  TlkBuilder b;
  std::vector<int> bad;
  for (int i = 0; i < 5000; ++i) {
    std::string text(100 + rnd() % 200, 'x');
    TestEntry e;
    if (i % 487 == 3) {
      text[text.size() / 2] = '\xAA';  // no character in 1253
      bad.push_back(i);
    } else if (i % 1009 == 5) {
      e.Sound = "a\xFF";  // neither is 0xFF
      bad.push_back(i);
    }
    e.Text = text;
    b.AddEntry(e);
  }
  const std::string table = b.Bytes();
  FakeConsoleReset();
  TempFile in(table);
  BinFile fi;
  ASSERT_TRUE(OpenReadOnly(fi, in.Path()));
  TlkHeader h;
  DecodeHeader(reinterpret_cast<const uint8_t*>(table.data()), h);
  int64_t found = 0;
  EXPECT_EQ(StopCode([&] { found = CheckPlainTexts(fi, h, *FindCodePage("1253")); }), -1);
  const std::string lines = FakeConsoleDiagnostics();
  CloseFile(fi);
  EXPECT_EQ(found, static_cast<int64_t>(bad.size()));
  size_t from = 0;
  for (size_t k = 0; k < bad.size() && k < SPILL_BAD_ENTRIES_LISTED; ++k) {
    const size_t at = lines.find(": entry " + std::to_string(bad[k]) + ": byte 0x", from);
    ASSERT_NE(at, std::string::npos) << bad[k] << "\n" << lines;
    from = at + 1;
  }
}

TEST(WriteSourceText, WritesTextsOfUpTo65534Bytes) {
  const std::string big(65534, 'z');
  const Spilled s = Spill(TlkBuilder().Add(big).Bytes());
  EXPECT_EQ(s.Code, -1);
  EXPECT_EQ(s.Text, "@tlk\n;Header: TLK V3.0, lang 0, 1 entries, ofs 0x0000003C\n\n@0\n" + big + "\n@end\n" + END);
}

TEST(WriteSourceText, StopsWithTheRunTimeErrorOfABadEntry) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TestEntry nan_length;
  // The sound is what earns the entry a block; a length alone would not, and the bad length has to
  // be met while a block's head is built.
  nan_length.Sound = "s";
  nan_length.Length = nan;
  TestEntry nan_length_bad_text = nan_length;
  nan_length_bad_text.RawPlace = true;
  nan_length_bad_text.Offset = INT_MAX;
  nan_length_bad_text.Size = -1;
  // With one entry the string data starts at 60. Offset -100 gives position -40, which fits 32
  // bits but lies before the file, while INT_MAX overflows. Entries with two faults pin the order
  // of the checks: length, then position, then size.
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
    // The header lines are appended before the last index is computed, so they are expected even
    // for the count INT_MIN.
    EXPECT_EQ(s.Text.rfind("@tlk\n;Header: TLK V3.0, lang 0, ", 0), 0u) << c.what << ": " << s.Text;
    EXPECT_EQ(s.Text.find(END), std::string::npos) << c.what;
    // Either the text ends with a closed block, or no '@' follows the opening "@tlk" line, which
    // takes positions 0 to 4, and so no block was begun.
    const bool whole_blocks = s.Text.size() >= 6 && (s.Text.compare(s.Text.size() - 6, 6, "\n@end\n") == 0 ||
                                                      s.Text.find('@', 5) == std::string::npos);
    EXPECT_TRUE(whole_blocks) << c.what << ": only complete blocks are left: " << s.Text;
  }
}

// Text returns an empty view for size 0 before it tests the position, here 60 - 1000 = -940.
TEST(WriteSourceText, ReadsNoTextOfSizeZero) {
  // The position lies before the file, but nothing is read there.
  const Spilled s = Spill(TlkBuilder().AddEntry(Placed(-1000, 0, "snd")).Bytes());
  EXPECT_EQ(s.Code, -1);
  EXPECT_NE(s.Text.find("\n@0\n@sound snd\n\n@end\n"), std::string::npos) << s.Text;
}

TEST(WriteSourceText, StopsWith100WhereverACutRemovesBytesThatAreRead) {
  const std::string table = ExampleTable();
  // The cuts start behind the header because Spill decodes it from the string.
  for (size_t cut = TLK_HEADER_SIZE; cut < table.size(); ++cut) {
    const Spilled s = Spill(table.substr(0, cut));
    EXPECT_EQ(s.Code, RTE_READ) << "cut at " << cut;
    // Only the last byte is missing, so "Hello" is still read; the block that fails later is never
    // committed.
    if (cut == table.size() - 1) {  // the first block is kept whole
      EXPECT_EQ(s.Text, "@tlk\n;Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n\n@0\nHello\n@end\n");
    }
  }
}

}  // namespace

// Update and replace on built tables, in-process: the tables written and the faults refused.
#include "mixer/modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "common/table_input.h"
#include "support/fake_console.h"
#include "support/tlk_builder.h"
#include "support/temp_file.h"

namespace {

// Entries written as "text~sound"; "" is an empty entry.
std::vector<TestEntry> Entries(const std::vector<std::string>& specs) {
  std::vector<TestEntry> es;
  for (const auto& s : specs) {
    TestEntry e;
    const size_t tilde = s.find('~');
    // Without a tilde, find gives npos and substr takes the whole string. So "low0" is a text
    // alone, "~lsnd" a sound alone and "low2~ls" both.
    e.Text = s.substr(0, tilde);
    if (tilde != std::string::npos) e.Sound = s.substr(tilde + 1);
    e.Flags = 5;  // never what a copy writes
    // The volume follows the length of the spec, so entries often differ in more than text and
    // sound: "low2~ls" gets 7 and "up1~usnd" gets 8. An entry whose volume came from the other
    // table then fails the comparison.
    e.Volume = static_cast<int32_t>(s.size());
    e.Length = 0.5f;
    es.push_back(e);
  }
  return es;
}

// Count and entries offset are given apart from the entries, so that a test can build a header
// that does not match them, such as a count of -3 with no entries.
std::string Bytes(const std::vector<TestEntry>& es, int32_t language, int32_t count, int32_t entries_offset) {
  TlkBuilder b;
  b.Language(language).Count(count).EntriesOffset(entries_offset);
  for (const auto& e : es) b.AddEntry(e);
  return b.Bytes();
}

// A table with its texts right behind the entries: two entries give an offset of 20 + 40 * 2 =
// 100, four give 180.
std::string Usual(const std::vector<TestEntry>& es, int32_t language = 0) {
  const auto n = static_cast<int32_t>(es.size());
  return Bytes(es, language, n, TLK_HEADER_SIZE + TLK_ENTRY_SIZE * n);
}

// The output expected: for each index, 'L' the lower entry, 'U' the upper
// one, 'B' a blank entry, with Flags as a copy derives them.
std::string Expected(const std::string& pick, const std::vector<TestEntry>& low, const std::vector<TestEntry>& up,
                     int32_t language, int32_t entries_offset) {
  std::vector<TestEntry> es;
  for (size_t i = 0; i < pick.size(); ++i) {
    TestEntry e = pick[i] == 'L' ? low[i] : pick[i] == 'U' ? up[i] : TestEntry{};
    // A text adds 1 and a sound adds 6, so an entry with both has 7 and a blank one 0. The 5 set
    // by Entries must never reach the output.
    e.Flags = (e.Text.empty() ? 0 : 1) | (e.Sound.empty() ? 0 : 6);
    es.push_back(e);
  }
  return Bytes(es, language, static_cast<int32_t>(pick.size()), entries_offset);
}

// The header has to be read here because ReplaceStrings works from the Header in the records,
// while UpdateStrings reads both headers again from the files.
void OpenTable(TlkFile& t, const std::string& path) {
  ASSERT_TRUE(OpenReadWrite(t.File, path));
  t.Header = ReadTlkHeader(t.File);
}

struct Mixing {
  bool Accepted = false;
  std::string Output;
  std::string Console;
};

// Runs a mode on lower and upper tables (one file for both when `upper` is
// null) into a freshly created output.
template <typename Mode>
Mixing Mix(const std::string& lower, const std::string* upper, Mode mode) {
  // Clears earlier output, so that Console holds just the rows of this one mode and can be
  // compared whole.
  FakeConsoleReset();
  TempFile lp(lower), up(upper ? *upper : ""), op("");
  TlkFile l, u, o;
  OpenTable(l, lp.Path());
  // For one file in both roles the same path is opened a second time, giving two records with a
  // file handle each.
  OpenTable(u, upper ? up.Path() : lp.Path());
  CreateFile(o.File, op.Path());
  Mixing m;
  m.Accepted = mode(l, u, o);
  // All three are closed before anything is read back by path, so the comparisons see the files as
  // a finished run leaves them.
  CloseTlkFile(o);
  CloseTlkFile(u);
  CloseTlkFile(l);
  m.Output = op.Read();
  m.Console = FakeConsoleOutput();
  // Both inputs are opened for writing as well, so a write to the wrong record would succeed;
  // comparing the bytes afterwards catches it.
  EXPECT_EQ(lp.Read(), lower) << "the lower table is never changed";
  if (upper) {
    EXPECT_EQ(up.Read(), *upper) << "the upper table is never changed";
  }
  return m;
}

Mixing Update(const std::string& lower, const std::string& upper) {
  return Mix(lower, &upper, [](TlkFile& l, TlkFile& u, TlkFile& o) { return UpdateStrings(l, u, o); });
}

Mixing Replace(const std::string& lower, const std::string& upper, int32_t from, int32_t count) {
  return Mix(lower, &upper,
             [=](TlkFile& l, TlkFile& u, TlkFile& o) { return ReplaceStrings(l, u, o, from, count); });
}

// In the first case entries 1 ("~lsnd") and 3 ("") of the lower table have no text and come from
// the upper one, sound included. Entries 5 to 7 lie behind the lower table's five, which gives
// LULULUUU.
TEST(UpdateStrings, LowerTextsWinEverythingElseComesFromTheUpperTable) {
  const auto low = Entries({"low0", "~lsnd", "low2~ls", "", "low4"});
  const auto up = Entries({"up0", "up1~usnd", "up2", "~u3", "up4", "up5", "", "up7~u7"});
  const auto same = Entries({"up0", "up1~usnd", "up2", "~u3", "up4"});
  const struct {
    const char* what;
    std::vector<TestEntry> lower, upper;
    const char* pick;
  } cases[] = {
      {"lower shorter; a sound without text does not count", low, up, "LULULUUU"},
      {"equal counts", low, same, "LULUL"},
      {"empty lower table", {}, up, "UUUUUUUU"},
  };
  for (const auto& c : cases) {
    // The two tables get different languages, 9 above and 3 below, so a header taken from the
    // wrong table is noticed.
    const std::string upper = Usual(c.upper, 9);
    const Mixing m = Update(Usual(c.lower, 3), upper);
    EXPECT_TRUE(m.Accepted) << c.what;
    const auto u = static_cast<int32_t>(c.upper.size());
    // Header from the upper table (its LanguageId too), texts right behind the entries.
    EXPECT_EQ(m.Output, Expected(c.pick, c.lower, c.upper, 9, TLK_HEADER_SIZE + TLK_ENTRY_SIZE * u)) << c.what;
  }
}

// With the same entries on both sides the source of each entry makes no difference, so what is
// tested is the repacking: the flags change from 5 to 7, 0, 6 and 1, and the texts start at 20 +
// 40 * 4 = 180.
TEST(UpdateStrings, OneFileAsBothTablesIsRepackedWithFlagsRecomputed) {
  const auto es = Entries({"a~s", "", "~snd", "b"});
  const Mixing m = Mix(Usual(es, 4), nullptr, [](TlkFile& l, TlkFile& u, TlkFile& o) { return UpdateStrings(l, u, o); });
  EXPECT_TRUE(m.Accepted);
  EXPECT_EQ(m.Output, Expected("LLLL", es, es, 4, 180));
}

// The counts are compared before StartDestination, so the created output is still empty after the
// refusal.
TEST(UpdateStrings, RefusesAnUpperTableWithFewerEntriesAndWritesNothing) {
  const Mixing m = Update(Usual(Entries({"a", "b", "c"})), Usual(Entries({"x", "y"})));
  EXPECT_FALSE(m.Accepted);
  EXPECT_EQ(m.Console, "ERROR: Second file must have more strings then first\r\n");
  EXPECT_EQ(m.Output, "");
}

// The count -3 passes the comparison with 2 and is then raised to 0, so nothing is copied from the
// lower table and both entries come from the upper one.
TEST(UpdateStrings, ANegativeLowerCountIsAnEmptyTable) {
  const auto up = Entries({"u0", "u1"});
  const Mixing m = Update(Bytes({}, 0, -3, 20), Usual(up, 1));
  EXPECT_TRUE(m.Accepted);
  EXPECT_EQ(m.Output, Expected("UU", {}, up, 1, 100));
}

TEST(ReplaceStrings, TakesTheRangeFromTheUpperTable) {
  std::vector<std::string> l10, u5, u12;
  // Entries 1, 5 and 9 have a sound but no text. Replace goes by index alone, so they are kept
  // outside the range, and the empty upper entry 1 is taken inside it.
  for (int i = 0; i < 10; ++i) l10.push_back(i % 4 == 1 ? "~ls" : "L" + std::to_string(i));
  for (int i = 0; i < 5; ++i) u5.push_back(i == 1 ? "" : "U" + std::to_string(i) + "~us");
  for (int i = 0; i < 12; ++i) u12.push_back("U" + std::to_string(i));
  const auto low = Entries(l10), up5 = Entries(u5), up12 = Entries(u12);
  const auto low3 = Entries({"a", "b", "c"});
  const struct {
    const char* what;
    std::vector<TestEntry> lower, upper;
    int32_t from, count;
    const char* pick;
    bool grown;  // the count was raised: string data right behind the entries
  } cases[] = {
      {"head of the lower table", low, up5, 0, 3, "UUULLLLLLL", false},
      {"middle", low, up5, 2, 2, "LLUULLLLLL", false},
      {"range ends at the last lower entry", low, up12, 7, 3, "LLLLLLLUUU", false},
      {"range ends one behind it", low, up12, 7, 4, "LLLLLLLUUUU", true},
      {"range appended right behind", low3, up12, 3, 2, "LLLUU", true},
      {"blank entries up to the range", low3, up12, 6, 2, "LLLBBBUU", true},
      {"count 0 inside", low, up5, 4, 0, "LLLLLLLLLL", false},
      {"count 0 behind the end", low3, up12, 6, 0, "LLLBBB", true},
      {"range ends at the upper table's end", low3, up5, 3, 2, "LLLUU", true},
      {"empty lower table", {}, up5, 0, 4, "UUUU", true},
  };
  for (const auto& c : cases) {
    const Mixing m = Replace(Usual(c.lower, 6), Usual(c.upper, 2), c.from, c.count);
    EXPECT_TRUE(m.Accepted) << c.what;
    const auto n = static_cast<int32_t>(std::string(c.pick).size());
    const auto l = static_cast<int32_t>(c.lower.size());
    // The entries offset moves only when the range ends behind the lower table. For ten lower
    // entries, 7:3 ends at 10 and keeps 20 + 400 = 420, while 7:4 ends at 11, raises the count and
    // gives 460. A count of 0 can grow the table too: 6:0 on three entries adds blanks 3 to 5.
    const int32_t eo = TLK_HEADER_SIZE + TLK_ENTRY_SIZE * (c.grown ? n : l);
    // FileType, FileVersion and LanguageId are the lower table's.
    EXPECT_EQ(m.Output, Expected(c.pick, c.lower, c.upper, 6, eo)) << c.what;
  }
}

TEST(ReplaceStrings, RefusesARangeOutsideTheUpperTableAndWritesNothing) {
  const std::string lower = Usual(Entries({"a", "b"})), upper = Usual(Entries({"x", "y", "z"}));
  // The upper table has three entries. 2:2, 0:4 and 4:0 end at 4 and so reach behind it, the last
  // one even with nothing to copy; the others have a negative from or count, which is refused
  // although the sum is not too high.
  const struct {
    int32_t from, count;
  } cases[] = {{2, 2}, {0, 4}, {-1, 1}, {1, -1}, {4, 0}, {INT_MIN, 0}};
  for (const auto& c : cases) {
    const Mixing m = Replace(lower, upper, c.from, c.count);
    EXPECT_FALSE(m.Accepted) << c.from << ":" << c.count;
    EXPECT_EQ(m.Console, " Unable to copy string. Index out of range.\r\n") << c.from << ":" << c.count;
    EXPECT_EQ(m.Output, "") << c.from << ":" << c.count;
  }
  FakeConsoleReset();
  TlkFile a, b, o;
  // The sum is formed before any record is used, so tables that were never opened are enough here,
  // and the overflow stops the run instead of returning false.
  EXPECT_EQ(StopCode([&] { ReplaceStrings(a, b, o, INT_MAX, 1); }), RTE_OVERFLOW) << "from + count";
}

TEST(ReplaceStrings, KeepsTheLowerEntriesOffsetUnlessItWouldOverlapTheEntryTable) {
  const auto low = Entries({"a", "bb", "c"});
  const auto up = Entries({"X", "Y"});
  // String data 30 bytes behind the entry table: kept, the gap stays empty.
  const Mixing gap = Replace(Bytes(low, 0, 3, 170), Usual(up), 0, 1);
  EXPECT_EQ(gap.Output, Expected("ULL", low, up, 0, 170));
  // A table made elsewhere with texts addressed from offset 20: repacked
  // there they would land on the entries, so they go behind the table.
  std::vector<TestEntry> far = low;
  // Text offsets count from the entries offset: 20 + 120 = 140 is the first byte behind three
  // 40-byte entries. The texts "a", "bb" and "c" get the offsets 120, 121 and 123.
  int32_t at = 120;
  for (auto& e : far) {
    e.RawPlace = true;
    e.Offset = at;
    e.Size = static_cast<int32_t>(e.Text.size());
    at += e.Size;
  }
  // The offset 20 is smaller than the end of the entry table at 140, so 140 is used; the 170 of
  // the case above is larger and stays.
  const Mixing moved = Replace(Bytes(far, 0, 3, 20), Usual(up), 0, 1);
  EXPECT_EQ(moved.Output, Expected("ULL", low, up, 0, 140));
}

TEST(ReplaceStrings, ANegativeLowerCountIsAnEmptyTable) {
  const auto up = Entries({"u0", "u1", "u2"});
  // The range ends at 3, above the count of -2, so the output gets three entries and the offset
  // 140. The blanks start at 0 rather than at -2 and fill entries 0 and 1 before upper entry 2 is
  // copied.
  const Mixing m = Replace(Bytes({}, 7, -2, 20), Usual(up), 2, 1);
  EXPECT_TRUE(m.Accepted);
  EXPECT_EQ(m.Output, Expected("BBU", {}, up, 7, 140));
}

}  // namespace

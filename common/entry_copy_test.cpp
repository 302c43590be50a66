// Tests of the entry-range copy: texts, flags, progress and its stops.
#include "common/entry_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "common/common_routines.h"
#include "common/console.h"
#include "support/fake_console.h"
#include "support/screen.h"
#include "support/tlk_builder.h"
#include "support/temp_file.h"

namespace {

// Copies talk tables between temporary files and compares the destination byte for byte with a
// table built from the expected entries. Table pairs a temporary file with an open TlkFile;
// Destination starts from an empty file and writes a header, so the copy knows that no text exists
// yet. Packed gives the expected layout, while TextsReversed gives the same entries with their
// texts stored in another order. Bytes closes the table before reading, because written data may
// still sit in the copy's buffers. Where a copy is meant to stop, StopCode yields the run error,
// and ReadPath shows the file without closing the table.
std::string ReadPath(const std::string& path) {
  BinFile f;
  if (!OpenReadOnly(f, path)) return "<missing>";
  std::string s(static_cast<size_t>(FileSize(f)), '\0');
  ReadAt(f, 0, s.data(), s.size());
  CloseFile(f);
  return s;
}

// A talk table in a temporary file, open as a TlkFile.
class Table {
 public:
  // The TlkFile closes its file when it goes, after the views that read it.
  explicit Table(const std::string& bytes) : Temp(bytes) { Open(); }
  // After CloseTlkFile this starts afresh: Copy is gone, so the next copy reads the header from
  // the file again.
  void Open() { EXPECT_TRUE(OpenReadWrite(Tlk.File, Temp.Path())); }
  // What the file holds once the buffers are written out.
  std::string Bytes() {
    CloseTlkFile(Tlk);
    return Temp.Read();
  }
  const std::string& Path() const { return Temp.Path(); }
  TlkFile Tlk;

 private:
  // Declared behind Tlk yet built before the constructor's body runs, so Open already has a path.
  // On destruction it goes before Tlk.
  TempFile Temp;
};

// A destination created empty and started with a header of `count` entries
// whose string data begins right behind the entry table.
struct Destination : Table {
  explicit Destination(int32_t count, int32_t language = 0) : Table("") {
    StartDestination(Tlk, MakeTlkHeader(language, count, TLK_HEADER_SIZE + TLK_ENTRY_SIZE * count));
  }
};

// `flags` is what a source claims; a copy ignores it and derives Flags from StringSize and the
// sound name.
TestEntry Entry(const std::string& text, const std::string& sound = "", int32_t flags = 0) {
  TestEntry e;
  e.Text = text;
  e.Sound = sound;
  e.Flags = flags;
  return e;
}

// The entry as a copy writes it: Flags from what it holds, text packed.
TestEntry Derived(TestEntry e) {
  // Size decides, as in the copy: an entry placed by hand with size 0 has no text, whatever else
  // it claims.
  if (e.RawPlace && e.Size == 0) e.Text.clear();
  // Text alone gives 1, sound alone 6, both 7, neither 0.
  e.Flags = (e.Text.empty() ? 0 : FLAG_TEXT) | (e.Sound.empty() ? 0 : FLAG_SOUND | FLAG_LENGTH);
  // A placement set by hand must not reach the expected table: the copy writes offset 0 for an
  // entry without a text, so a claimed 77 has to vanish.
  e.RawPlace = false;
  return e;
}

// Serves as the expected result and also as a source whose layout a copy must reproduce unchanged.
std::string Packed(const std::vector<TestEntry>& es) {
  TlkBuilder b;
  for (const auto& e : es) b.AddEntry(Derived(e));
  return b.Bytes();
}

// A table made elsewhere: texts stored last entry first, `gap` bytes
// between the entry table and the string data.
std::string TextsReversed(const std::vector<TestEntry>& es, int32_t gap) {
  const auto n = static_cast<int32_t>(es.size());
  std::string blob;
  std::vector<int32_t> at(es.size());
  // Counts down with the test before the decrement, since an unsigned k cannot go below 0. For "",
  // "first", "second" the blob becomes "secondfirst", with "second" at 0 and "first" at 6.
  for (size_t k = es.size(); k-- > 0;) {
    at[k] = static_cast<int32_t>(blob.size());
    blob += es[k].Text;
  }
  TlkBuilder b;
  b.EntriesOffset(TLK_HEADER_SIZE + TLK_ENTRY_SIZE * n + gap);
  for (size_t k = 0; k < es.size(); ++k) {
    TestEntry e = es[k];
    e.RawPlace = true;
    e.Offset = e.Text.empty() ? 0 : at[k];
    e.Size = static_cast<int32_t>(e.Text.size());
    e.Text.clear();
    b.AddEntry(e);
  }
  // The offsets in `at` count from EntriesOffset, so the builder's bytes must reach exactly that
  // far, gap included, before the blob is joined on.
  return b.Bytes() + blob;
}

// Covers text alone, sound alone, both and neither, with claimed flags that disagree with the
// contents, such as 7 on the entry that has nothing.
std::vector<TestEntry> Mixed() {
  std::vector<TestEntry> es = {Entry("A"), Entry("", "snd_b", FLAG_TEXT), Entry("Line\r\nbreak", "vs_c", 0),
                               Entry("", "", 7), Entry("tail")};
  // The copy takes over the whole record and rewrites just Flags and StringOffset; values other
  // than the defaults show whether these fields survive.
  es[2].Volume = 3;
  es[2].Pitch = -4;
  es[2].Length = 2.5f;
  es[1].Length = 1.25f;  // a length without a text is kept too
  return es;
}

TEST(CopyEntryRange, RecomputesFlagsRepacksTextsAndKeepsTheOtherFields) {
  FakeConsoleReset();
  std::vector<TestEntry> claims = {Entry("x", "", 0), Entry("", "", FLAG_TEXT), Entry("", "s", 0),
                                   Entry("yz", "snd", FLAG_SOUND)};
  claims[1].RawPlace = true;  // claims a text, but its size is 0
  claims[1].Offset = 77;
  const struct {
    const char* what;
    std::vector<TestEntry> entries;
    std::string source;
  } cases[] = {
      {"flags 1, 0, 6, 7 whatever the source said", claims, TlkBuilder()
                                                                .AddEntry(claims[0])
                                                                .AddEntry(claims[1])
                                                                .AddEntry(claims[2])
                                                                .AddEntry(claims[3])
                                                                .Bytes()},
      {"usual layout", Mixed(), Packed(Mixed())},
      {"texts stored backwards behind a gap", Mixed(), TextsReversed(Mixed(), 13)},
      {"entry 0 without text", {Entry(""), Entry("first"), Entry("second")},
       TextsReversed({Entry(""), Entry("first"), Entry("second")}, 0)},
  };
  for (const auto& c : cases) {
    Table src(c.source);
    const auto n = static_cast<int32_t>(c.entries.size());
    Destination dst(n);
    CopyEntryRange(src.Tlk, dst.Tlk, 0, n);
    EXPECT_EQ(dst.Bytes(), Packed(c.entries)) << c.what;
  }
}

// Copies 0 .. 5 of the source in the pieces given, the destination staying
// open between the calls or closed and reopened (when all it knows comes
// from the file again).
std::string CopyInPieces(const std::string& source, const std::vector<int32_t>& pieces, bool reopen) {
  Table src(source);
  Destination dst(6);
  int32_t first = 0;
  for (const int32_t count : pieces) {
    // Closing writes the buffers out and drops what the copy remembers. For a piece that starts
    // above 0, the place of its first text must then come from a search down the entry table.
    if (reopen) {
      CloseTlkFile(dst.Tlk);
      dst.Open();
    }
    CopyEntryRange(src.Tlk, dst.Tlk, first, count);
    first += count;
  }
  return dst.Bytes();
}

TEST(CopyEntryRange, PiecesLayOutTheTextsAsOneCallDoes) {
  FakeConsoleReset();
  const std::vector<TestEntry> es = {Entry("zero"), Entry(""), Entry("two", "s2"), Entry(""), Entry(""),
                                     Entry("five")};
  const std::string source = TextsReversed(es, 0);
  const std::string whole = CopyInPieces(source, {6}, false);
  EXPECT_EQ(whole, Packed(es));
  // Each split adds up to 6. In 3, 1, 1, 1 with reopening, "five" is copied alone: the search
  // passes the empty entries 4 and 3 and stops at entry 2, whose text starts at 4 and is 3 long,
  // so "five" goes to 7.
  const std::vector<std::vector<int32_t>> splits = {
      {1, 1, 4}, {2, 1, 1, 2}, {2, 2, 2}, {3, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {0, 4, 0, 2}};
  for (const auto& s : splits) {
    for (const bool reopen : {false, true}) {
      std::string label = reopen ? "reopened:" : "open:";
      for (const int32_t c : s) label += " " + std::to_string(c);
      EXPECT_EQ(CopyInPieces(source, s, reopen), whole) << label;
    }
  }
}

TEST(CopyEntryRange, FindsTheEndOfTheNearestLowerTextInAFileItDidNotWrite) {
  FakeConsoleReset();
  TestEntry odd = Entry("");
  odd.RawPlace = true;
  odd.Offset = 5;  // no text, yet an offset: where a search that ends at entry 0 puts the text
  const struct {
    const char* what;
    std::vector<TestEntry> below;  // already in the destination
    int32_t offset;                // where the next text must go
  } cases[] = {
      {"text right below", {Entry("abc"), Entry("de")}, 5},
      {"empty entries between", {Entry("abc"), Entry(""), Entry("", "s")}, 3},
      {"no text at all", {Entry(""), Entry("")}, 0},
      {"no text at all, entry 0 with an offset", {odd, Entry("")}, 5},
  };
  for (const auto& c : cases) {
    const auto first = static_cast<int32_t>(c.below.size());
    TlkBuilder b;
    // The header already counts the entry about to be copied, so the string data starts behind its
    // slot and writing the record overwrites no text.
    b.Count(first + 1).EntriesOffset(TLK_HEADER_SIZE + TLK_ENTRY_SIZE * (first + 1));
    for (const auto& e : c.below) b.AddEntry(e);
    Table dst(b.Bytes());
    TlkBuilder s;
    // Copies keep the index, so blanks push "new" up to the index that is free in the destination.
    for (int32_t k = 0; k < first; ++k) s.AddBlank();
    Table src(s.Add("new").Bytes());
    // The destination was opened, not started, so nothing is known of its texts and the end has to
    // be searched for. With "abc" and "de" below, entry 1 gives 3 + 2 = 5.
    CopyEntryRange(src.Tlk, dst.Tlk, first, 1);
    const std::string out = dst.Bytes();
    const size_t at = TLK_HEADER_SIZE + TLK_ENTRY_SIZE * static_cast<size_t>(first);
    // Byte 28 of an entry record holds StringOffset, and byte 16 of the header holds
    // EntriesOffset, from which it counts.
    EXPECT_EQ(TlkBuilder::Get(out, at + 28), c.offset) << c.what;
    EXPECT_EQ(out.substr(static_cast<size_t>(TlkBuilder::Get(out, 16) + c.offset), 3), "new") << c.what;
  }
}

TEST(CopyEntryRange, ACountOfZeroOrLessWritesNothing) {
  FakeConsoleReset();
  Table src(Packed(Mixed()));
  const std::string before = TlkBuilder().Count(5).EntriesOffset(220).Bytes();
  // Starting at 2 keeps INT_MIN in range: 2 + INT_MIN - 1 is INT_MIN + 1, which lies below `first`
  // and ends the call. Starting at 0 would overflow instead.
  for (const int32_t count : {0, -1, INT_MIN}) {
    Table dst(before);
    CopyEntryRange(src.Tlk, dst.Tlk, 2, count);
    EXPECT_EQ(dst.Bytes(), before) << count;
  }
  EXPECT_EQ(FakeConsoleOutput(), "");
}

TEST(CopyEntryRange, DrawsProgressAgainstTheDestinationCount) {
  FakeConsoleReset();
  Table src(Packed(Mixed()));
  Destination dst(4);
  // The label is the caller's part; the copy adds the figure behind it. Two of the destination's
  // four entries make 50 %, although the source has five.
  ConsoleWrite(" Progress:");
  CopyEntryRange(src.Tlk, dst.Tlk, 0, 2);
  EXPECT_EQ(RenderScreen(FakeConsoleOutput()).back(), " Progress:  50 %");
  CopyEntryRange(src.Tlk, dst.Tlk, 2, 2);
  EXPECT_EQ(RenderScreen(FakeConsoleOutput()).back(), " Progress: 100 %");
}

TEST(CopyEntryRange, TextsFollowTheLastTextAcrossBlankEntries) {
  FakeConsoleReset();
  const std::vector<TestEntry> es = {Entry("one"), Entry("x"), Entry("y"), Entry("four")};
  Table src(Packed(es));
  Destination dst(4);
  CopyEntryRange(src.Tlk, dst.Tlk, 0, 1);
  // Blank entries move the next expected index to 3 but leave the known text end at 3, right
  // behind "one", so "four" follows there without a search.
  WriteBlankEntries(dst.Tlk, 1, 3);
  CopyEntryRange(src.Tlk, dst.Tlk, 3, 1);
  EXPECT_EQ(dst.Bytes(), Packed({es[0], Entry(""), Entry(""), es[3]}));
}

TEST(CopyEntryRange, KeepsTextsUpTo65535BytesAndStopsWith201BeyondBeforeWritingTheEntry) {
  FakeConsoleReset();
  const std::string big(65535, 'b');
  {
    Table src(Packed({Entry("a"), Entry(big)}));
    Destination dst(2);
    CopyEntryRange(src.Tlk, dst.Tlk, 0, 2);
    EXPECT_EQ(dst.Bytes(), Packed({Entry("a"), Entry(big)}));
  }
  for (const int32_t size : {65536, -1, INT_MIN}) {
    TestEntry bad = Entry("", "snd");
    bad.RawPlace = true;
    bad.Size = size;
    // The filler makes the source long enough for 65536 bytes, so the stop comes from the claimed
    // size and not from a short read.
    Table src(TlkBuilder().Add("a").AddEntry(bad).Bytes() + std::string(70000, 'z'));
    Destination dst(2);
    EXPECT_EQ(StopCode([&] { CopyEntryRange(src.Tlk, dst.Tlk, 0, 2); }), RTE_RANGE) << size;
    // Read without closing the table, to see what the stop itself left on disk.
    const std::string out = ReadPath(dst.Path());
    // Entry 0 and its text are on disk; not a byte of entry 1.
    EXPECT_EQ(out.substr(0, 60), Packed({Entry("a"), Entry("")}).substr(0, 60)) << size;
    // Bytes 60 to 99 are entry 1's slot. The text of entry 0 lies behind it at 100, so the
    // unwritten slot reads as zeros.
    EXPECT_EQ(out.substr(60, 40), std::string(40, '\0')) << size;
    EXPECT_EQ(out.substr(100), "a") << size;
  }
}

TEST(CopyEntryRange, StopsWith100WhereverACutSourceIsRead) {
  FakeConsoleReset();
  const std::string whole = Packed({Entry("one"), Entry(""), Entry("three", "s")});
  // The cuts run from a bare header to one byte short of the whole, so they fall in the entry
  // records as well as in the texts.
  for (size_t cut = TLK_HEADER_SIZE; cut < whole.size(); ++cut) {
    Table src(whole.substr(0, cut));
    Destination dst(3);
    EXPECT_EQ(StopCode([&] { CopyEntryRange(src.Tlk, dst.Tlk, 0, 3); }), RTE_READ) << "cut at " << cut;
  }
  Table empty("");
  Destination dst(3);
  // Even a count of 0 reads the header, because both tables are opened and read before the range
  // is checked.
  EXPECT_EQ(StopCode([&] { CopyEntryRange(empty.Tlk, dst.Tlk, 0, 0); }), RTE_READ) << "no header";
}

TEST(CopyEntryRange, StopsWith100WhenADestinationEntryBelowIsMissing) {
  FakeConsoleReset();
  Table src(Packed({Entry("a"), Entry("b"), Entry("c")}));
  // Entry 2 has a text, so the search starts at entry 1 and asks for 80 bytes that the file does
  // not hold.
  Table dst(TlkBuilder().Count(3).EntriesOffset(140).Bytes().substr(0, TLK_HEADER_SIZE));  // header only
  EXPECT_EQ(StopCode([&] { CopyEntryRange(src.Tlk, dst.Tlk, 2, 1); }), RTE_READ);
}

TEST(CopyEntryRange, StopsWith215OnOverflow) {
  FakeConsoleReset();
  Table src(Packed({Entry("a"), Entry("b")}));
  {
    Destination dst(2);
    // Both range checks come before anything is copied, so the same pair of tables serves twice.
    EXPECT_EQ(StopCode([&] { CopyEntryRange(src.Tlk, dst.Tlk, INT_MAX, 2); }), RTE_OVERFLOW) << "first + count";
    EXPECT_EQ(StopCode([&] { CopyEntryRange(src.Tlk, dst.Tlk, INT_MIN, 0); }), RTE_OVERFLOW) << "first + count - 1";
  }
  std::string bytes = Packed({Entry("a"), Entry("b")});
  TlkBuilder::Put(bytes, 16, INT_MAX);  // entry 1's text would lie at INT_MAX + 1
  Table far(bytes);
  Destination dst(2);
  // Makes the text end known to be 0 at index 1. Without it the search would look for entry 0 in a
  // file that holds just a header and stop with 100 before the offsets are added.
  WriteBlankEntries(dst.Tlk, 0, 1);
  EXPECT_EQ(StopCode([&] { CopyEntryRange(far.Tlk, dst.Tlk, 1, 1); }), RTE_OVERFLOW) << "EntriesOffset + StringOffset";
}

TEST(CopyEntryRange, OpensAClosedTableByItsName) {
  FakeConsoleReset();
  Table src(Packed({Entry("a")}));
  CloseFile(src.Tlk.File);
  src.Tlk.File.Name = src.Path();
  Destination dst(1);
  CopyEntryRange(src.Tlk, dst.Tlk, 0, 1);
  EXPECT_EQ(dst.Bytes(), Packed({Entry("a")}));

  // The source is opened before the destination is looked at, so the path error comes first.
  TlkFile missing;
  missing.File.Name = "/nonexistent-dir-qwel/none.tlk";
  Destination dst2(1);
  EXPECT_EQ(StopCode([&] { CopyEntryRange(missing, dst2.Tlk, 0, 1); }), RTE_PATH_NOT_FOUND);
}

// Thousands of entries: the reads and writes cross many buffer blocks, and
// texts stored backwards are fetched out of file order.
TEST(CopyEntryRange, LargeTablesCopyInAnyPiecesAndTextOrder) {
  FakeConsoleReset();
  std::vector<TestEntry> es;
  for (int i = 0; i < 6000; ++i) {
    std::string text(static_cast<size_t>((i * 37) % 301), static_cast<char>('a' + i % 26));
    if (i % 1000 == 999) text.assign(40000, 'L');
    // Every seventh entry from 3 on loses its text, among them 2999, which had been given 40000
    // bytes.
    es.push_back(Entry(i % 7 == 3 ? "" : text, i % 5 == 0 ? "s" + std::to_string(i) : ""));
  }
  const std::string expected = Packed(es);
  for (const bool reversed : {false, true}) {
    Table src(reversed ? TextsReversed(es, 0) : expected);
    Destination dst(6000);
    CopyEntryRange(src.Tlk, dst.Tlk, 0, 1234);
    // A piece of one entry between two long ones: each call starts where the last ended, so the
    // remembered text end carries on.
    CopyEntryRange(src.Tlk, dst.Tlk, 1234, 1);
    CopyEntryRange(src.Tlk, dst.Tlk, 1235, 4765);
    EXPECT_EQ(dst.Bytes(), expected) << (reversed ? "reversed" : "in order");
  }
}

TEST(CopyPreferringText, EqualsEntryByEntryCopiesFromEitherTable) {
  FakeConsoleReset();
  std::vector<TestEntry> low, up;
  for (int i = 0; i < 3000; ++i) {
    // The gaps overlap on purpose: entry 3 takes its text from `up`, and entry 30 has none in
    // either table. The sound goes with the chosen entry, so entry 2 keeps `low`'s empty sound
    // although `up` has "us".
    low.push_back(Entry(i % 3 == 0 ? "" : "low" + std::to_string(i), i % 4 == 0 ? "ls" : ""));
    up.push_back(Entry(i % 5 == 0 ? "" : "UP" + std::to_string(i), i % 2 == 0 ? "us" : ""));
  }
  Table lower(TextsReversed(low, 7));
  Table upper(Packed(up));
  Destination one(3000), each(3000);
  CopyPreferringText(lower.Tlk, upper.Tlk, one.Tlk, 0, 3000);
  for (int32_t i = 0; i < 3000; ++i) {
    const bool has_text = !low[static_cast<size_t>(i)].Text.empty();
    CopyEntryRange(has_text ? lower.Tlk : upper.Tlk, each.Tlk, i, 1);
  }
  const std::string a = one.Bytes();
  EXPECT_EQ(a, each.Bytes());
  std::vector<TestEntry> mixed;
  // Built without any copying, so an error shared by both ways of copying would still show.
  for (size_t i = 0; i < low.size(); ++i) mixed.push_back(low[i].Text.empty() ? up[i] : low[i]);
  EXPECT_EQ(a, Packed(mixed));
}

}  // namespace

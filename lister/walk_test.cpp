// The listing walk with its jobs against the walk in the caller's thread:
// the same lines, console rows and stops, whatever stops the run and
// wherever it falls among the jobs' ranges.
#include "lister/walk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "common/common_routines.h"
#include "common/run_error.h"
#include "common/table_input.h"
#include "lister/listing.h"
#include "support/fake_console.h"
#include "support/temp_file.h"
#include "support/tlk_builder.h"

namespace {

constexpr int32_t ENTRIES = 3 * LISTING_RANGE + 1234;

struct Listed {
  int Code;                // -1: no stop
  std::string Text;        // the output as left
  std::string Console;     // the progress row as drawn
  std::string Diagnostics;  // standard error
};

// The table listed with jobs (beside) or in the walk's own thread; `output`
// names a file to list into instead of a fresh one.
Listed List(const std::string& table, bool beside, const char* output = nullptr) {
  FakeConsoleReset();
  TempFile in(table), out("");
  BinFile fi, fo;
  EXPECT_TRUE(OpenReadOnly(fi, in.Path()));
  EXPECT_TRUE(OpenReadWrite(fo, output ? output : out.Path()));
  fi.Name = "t.tlk";
  int32_t count = 0;
  std::memcpy(&count, table.data() + 12, sizeof count);
  const int code = StopCode([&] {
    OutBuffer buffer(fo, 0, 1 << 16);
    ListEntryLines(fi, count - 1, buffer, beside ? 0 : INT32_MAX);
    buffer.Flush();
  });
  CloseFile(fi);
  CloseFile(fo);
  return {code, output ? "" : out.Read(), FakeConsoleOutput(), FakeConsoleDiagnostics()};
}

// Listed with jobs and without: the same in every respect.
Listed ListBothWays(const std::string& table, const std::string& what, const char* output = nullptr) {
  const Listed here = List(table, false, output);
  const Listed beside = List(table, true, output);
  EXPECT_EQ(beside.Code, here.Code) << what;
  EXPECT_TRUE(beside.Text == here.Text) << what << ": " << beside.Text.size() << " bytes against " << here.Text.size();
  EXPECT_EQ(beside.Console, here.Console) << what;
  EXPECT_EQ(beside.Diagnostics, here.Diagnostics) << what;
  return beside;
}

// Entries of every kind of field, `bad` (if any) at `at`.
std::string Table(int at = -1, const TestEntry& bad = {}) {
  TlkBuilder b;
  for (int i = 0; i < ENTRIES; ++i) {
    if (i == at) {
      b.AddEntry(bad);
      continue;
    }
    TestEntry e;
    e.Flags = i % 9 == 0 ? 1000 + i : i % 8;
    e.RawPlace = true;
    e.Offset = i * 37;
    e.Size = i % 11 == 0 ? 100000 + i : i % 300;
    if (i % 3 == 0) e.Sound = "snd_" + std::to_string(i);
    if (i % 5 == 0) e.Length = static_cast<float>(i) / 4.0f;
    b.AddEntry(e);
  }
  return b.Bytes();
}

// The lines of the entries before `end`, each as ListingLine makes it.
std::string LinesBefore(const std::string& table, int32_t end) {
  std::string lines;
  IndexText index;
  for (int32_t i = 0; i < end; ++i, index.Next()) {
    TlkEntry e;
    DecodeEntry(reinterpret_cast<const uint8_t*>(table.data()) + 20 + 40 * i, e);
    char buf[LISTING_LINE_MAX];
    lines.append(buf, ListingLine(buf, index, e));
  }
  return lines;
}

TEST(ListEntryLines, ListsEveryEntryInOrderWithTheProgressRowOfTheWalk) {
  const std::string table = Table();
  const Listed l = ListBothWays(table, "whole table");
  EXPECT_EQ(l.Code, -1);
  EXPECT_TRUE(l.Text == LinesBefore(table, ENTRIES)) << "the lines of all entries, in order";
  EXPECT_NE(l.Console.find("100 %"), std::string::npos);
}

// A stop at an entry, wherever it falls among the ranges, and an output
// that cannot be written: met at the same entry, with the same lines kept.
TEST(ListEntryLines, StopsWhereTheWalkStops) {
  TestEntry nan;
  const uint32_t bits = 0x7F800001u;  // a signalling NaN
  std::memcpy(&nan.Length, &bits, sizeof bits);
  for (const int32_t at : {0, 1, LISTING_RANGE - 1, LISTING_RANGE, 2 * LISTING_RANGE + 7, ENTRIES - 1}) {
    const std::string table = Table(at, nan);
    const Listed l = ListBothWays(table, "NaN at " + std::to_string(at));
    EXPECT_EQ(l.Code, RTE_FLOAT_INVALID) << at;
    EXPECT_TRUE(l.Text == LinesBefore(table, at)) << at;
    EXPECT_EQ(l.Diagnostics, "qwel: t.tlk: entry " + std::to_string(at) +
                                 ": the sound length is a signalling NaN, which cannot be listed\n");
  }
  const std::string whole = Table();
  for (const int32_t at : {1, LISTING_RANGE, 2 * LISTING_RANGE + 1, ENTRIES - 1}) {
    const std::string table = whole.substr(0, 20 + 40 * static_cast<size_t>(at) + 17);
    const Listed l = ListBothWays(table, "cut inside entry " + std::to_string(at));
    EXPECT_EQ(l.Code, RTE_READ) << at;
    EXPECT_TRUE(l.Text == LinesBefore(whole, at)) << at;
  }
  // A failed write is met at the same entry, so that a NaN before it, and
  // only such a NaN, stops the run first.
  EXPECT_EQ(ListBothWays(whole, "to a full disk", "/dev/full").Code, RTE_WRITE);
  EXPECT_EQ(ListBothWays(Table(2 * LISTING_RANGE, nan), "to a full disk, NaN behind", "/dev/full").Code, RTE_WRITE);
  EXPECT_EQ(ListBothWays(Table(50, nan), "to a full disk, NaN early", "/dev/full").Code, RTE_FLOAT_INVALID);
}

// The last entry whose position fits 32 bits may end past 2 GiB.
TEST(LastEntryInFile, TakesEveryEntryWholeInTheFileUpToThe32BitLimit) {
  const struct {
    int64_t size;
    int32_t last, want;
  } cases[] = {
      {0, 5, -1},
      {19, 5, -1},
      {20, 5, -1},
      {59, 5, -1},
      {60, 5, 0},
      {20 + 40 * 6, 5, 5},
      {20 + 40 * 6 + 39, 9, 5},
      {20 + 40 * 6, -1, -1},
      {20 + 40 * 6, -7, -1},
      {20 + 40 * int64_t{ENTRY_INDEX_MAX} + 39, ENTRY_INDEX_MAX, ENTRY_INDEX_MAX - 1},
      {20 + 40 * (int64_t{ENTRY_INDEX_MAX} + 1), ENTRY_INDEX_MAX, ENTRY_INDEX_MAX},  // ends past 2 GiB
      {20 + 40 * (int64_t{ENTRY_INDEX_MAX} + 5), ENTRY_INDEX_MAX + 4, ENTRY_INDEX_MAX},
      {int64_t{1} << 40, INT32_MAX, ENTRY_INDEX_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(LastEntryInFile(c.size, c.last), c.want) << c.size << ", " << c.last;
}

}  // namespace

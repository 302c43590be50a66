// The listing walk over tables big enough for its jobs: every line in order,
// the progress row, and the stops with the lines before them.
#include "lister/walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "common/common_routines.h"
#include "common/run_error.h"
#include "lister/listing.h"
#include "support/fake_console.h"
#include "support/temp_file.h"
#include "support/tlk_builder.h"

namespace {

constexpr int32_t ENTRIES = 3 * LISTING_RANGE + 1234;

struct Listed {
  int Code;          // -1: no stop
  std::string Text;  // the output as left
};

Listed List(const std::string& table) {
  FakeConsoleReset();
  TempFile in(table), out("");
  BinFile fi, fo;
  EXPECT_TRUE(OpenReadOnly(fi, in.Path()));
  EXPECT_TRUE(OpenReadWrite(fo, out.Path()));
  fi.Name = "t.tlk";
  int32_t count = 0;
  std::memcpy(&count, table.data() + 12, sizeof count);
  const int code = StopCode([&] {
    OutBuffer buffer(fo, 0, 1 << 16);
    ListEntryLines(fi, count - 1, buffer);
    buffer.Flush();
  });
  CloseFile(fi);
  CloseFile(fo);
  return {code, out.Read()};
}

// Entries of every kind of field, `bad` (if any) at `at`.
TlkBuilder Table(int at = -1, const TestEntry& bad = {}) {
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
  return b;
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

TEST(ListEntryLines, ListsEveryEntryInOrderAndDrawsEveryFigure) {
  const std::string table = Table().Bytes();
  const Listed l = List(table);
  EXPECT_EQ(l.Code, -1);
  EXPECT_TRUE(l.Text == LinesBefore(table, ENTRIES)) << "the lines of all entries, in order";
  // Each figure once, in order, as the walk reaches it.
  std::string figures;
  for (int p = 1; p <= 100; ++p) {
    figures.append(p < 10 ? 2 : p < 100 ? 1 : 0, ' ');
    figures += std::to_string(p);
    figures += " %";
  }
  std::string drawn = FakeConsoleOutput();
  for (size_t k; (k = drawn.find_first_of("\b\r")) != std::string::npos;) drawn.erase(k, 1);
  EXPECT_NE(drawn.find(figures), std::string::npos) << drawn.substr(0, 200);
}

// An entry that stops the run stops it with its error, wherever it falls
// among the jobs' ranges, and the output keeps the lines of every entry
// before it.
TEST(ListEntryLines, StopsAtTheEntryAndKeepsEveryLineBeforeIt) {
  TestEntry nan;
  const uint32_t bits = 0x7F800001u;  // a signalling NaN
  std::memcpy(&nan.Length, &bits, sizeof bits);
  for (const int32_t at : {0, 1, LISTING_RANGE - 1, LISTING_RANGE, 2 * LISTING_RANGE + 7, ENTRIES - 1}) {
    const std::string table = Table(at, nan).Bytes();
    const Listed l = List(table);
    EXPECT_EQ(l.Code, RTE_FLOAT_INVALID) << at;
    EXPECT_TRUE(l.Text == LinesBefore(table, at)) << at << ": " << l.Text.size() << " bytes";
    EXPECT_EQ(FakeConsoleDiagnostics(), "qwel: t.tlk: entry " + std::to_string(at) +
                                            ": the sound length is a signalling NaN, which cannot be listed\n");
  }
  // A table cut short inside an entry: the lines before it, then 100.
  const std::string whole = Table().Bytes();
  for (const int32_t at : {2 * LISTING_RANGE + 1, ENTRIES - 1}) {
    const std::string table = whole.substr(0, 20 + 40 * static_cast<size_t>(at) + 17);
    const Listed l = List(table);
    EXPECT_EQ(l.Code, RTE_READ) << at;
    EXPECT_TRUE(l.Text == LinesBefore(whole, at)) << at << ": " << l.Text.size() << " bytes";
  }
}

}  // namespace

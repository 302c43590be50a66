#include "compiler/exact_limits.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/common_routines.h"
#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/exact_bind.h"
#include "compiler/exact_source.h"
#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

// Where the compilation of `source` really ends and the bound it was given
// beforehand; the bound is -1 when the look refused the source or could
// not read it.
struct Measured {
  int64_t Size = 0;
  int64_t Bound = -1;
};

Measured CompileAndBound(const std::string& source) {
  InitCommon();
  FakeConsoleReset();
  TempFile src(source), out;
  BinFile s, o;
  Measured m;
  EXPECT_TRUE(OpenReadOnly(s, src.Path()));
  TlkHeader h{};
  int64_t from = -1, end = -1;
  ExactReach r;
  if (!ReadExactHeader(s, h, from, end) || !ExactDataPlacesFit(s, h, from, end, &r) || r.Unknown) return m;
  m.Bound = ExactStringDataBound(h, end - from, r);
  CreateFile(o, out.Path());
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(h, raw);
  WriteAt(o, 0, raw, sizeof raw);
  EXPECT_EQ(CompileExactStrings(s, o, h, from, end), 0) << source << FakeConsoleOutput();
  m.Size = FileSize(o);
  return m;
}

// Wherever the texts and "@data" blocks go (their places, taken places,
// the header and the entry table, behind everything), the string data ends
// within the bound; its slack for the texts kept on the table aside, the
// bound is no further than every recorded place and all the forms behind it.
TEST(ExactStringDataBound, NoCompilationEndsBeyondIt) {
  const std::string many_behind = [] {
    std::string s = "@tlk exact 2\n\n@0\n@offset 3000\nfar\n@end\n";
    // More than the bound's slack for the texts kept on the table.
    for (int i = 1; i < 60; ++i)
      s += "\n@" + std::to_string(i) + "\n@offset 3000\n" + std::string(150000, char('a' + i % 26)) + "\n@end\n";
    return s + "@eof\n";
  }();
  const std::string cases[] = {
      "@tlk exact 2\n\n@0\nHello\n@end\n\n@1\nWorld\n@end\n@eof\n",
      // A far place kept (beyond what the bound's slack would cover), then
      // texts that continue behind it.
      "@tlk exact 2\n\n@0\n@OFFSET 20000000\nfar\n@end\n\n@1\nnext\n@end\n\n@2\nlast\n@end\n@eof\n",
      // Every later place taken by other bytes: each goes behind the last.
      many_behind,
      // Shared and out-of-order places, escapes, doubled '@' lines.
      "@tlk exact 2\n\n@0\n@offset 10\nshared text\n@end\n\n@1\n@offset 10\nshared\n@end\n\n@2\n@offset 0\n"
      "@escaped\n\\x41\\x42\\0\n@end\n\n@3\n@@end\n@end\n@eof\n",
      // Texts on the header and the entry table, kept or moved behind at the end.
      "@tlk exact 2\n@entriesoffset 0\n\n@0\n@offset 0\nTLK \n@end\n\n@1\n@offset 4\nnot the version\n@end\n\n@2\n"
      "@offset 20\nxx\n@end\n@eof\n",
      // "@data" placed, left out where other bytes are, and without a place behind it.
      "@tlk exact 2\n\n@0\nHello\n@end\n@data 2\nyyyyyyyy\n@end\n@data\nzz\n@end\n\n@1\nWorld\n@end\n@data 500\nq\n@end\n@eof\n",
      // An entries offset below the entry table and one far behind it.
      "@tlk exact 2\n@entriesoffset -30\n\n@0\nHello\n@end\n\n@1\n@offset 5\nlo\n@end\n@eof\n",
      "@tlk exact 2\n@entriesoffset 70000\n\n@0\nHello\n@end\n@data\nxx\n@end\n@eof\n",
  };
  for (const std::string& source : cases) {
    const Measured m = CompileAndBound(source);
    ASSERT_GE(m.Bound, 0) << source;
    EXPECT_LE(m.Size, m.Bound) << source;
    EXPECT_LT(m.Bound, 20000100 + 2 * int64_t{EXACT_TABLE_TEXTS_HELD} + static_cast<int64_t>(source.size())) << source;
  }
}

// The decision itself, at its edges: what the bound passes, what an
// entries offset below zero adds, "@data" without a place near the entry
// table, and a line the look could not read.
TEST(ExactLimitsMayStop, OnlyWhereTheBoundCannotRuleItOut) {
  const auto held = static_cast<int64_t>(EXACT_TABLE_TEXTS_HELD);
  const auto reach = [](int64_t top, int64_t floor = INT64_MAX, bool unplaced = false) {
    ExactReach r;
    r.Top = top;
    r.Floor = floor;
    r.UnplacedData = unplaced;
    return r;
  };
  ExactReach unknown;
  unknown.Unknown = true;
  const struct {
    int32_t count, entries_offset;
    int64_t form_bytes;
    ExactReach r;
    bool may_stop;
  } cases[] = {
      {2, 100, 1000, reach(0), false},
      {2, 100, 1000, unknown, true},
      // Everything behind the furthest place: up to the last byte, and one more.
      {2, 100, INT32_MAX - (1 << 28) - held, reach(1 << 28), false},
      {2, 100, INT32_MAX - (1 << 28) - held + 1, reach(1 << 28), true},
      {2, 100, 10, reach(INT32_MAX - 100), true},
      // The entries offset as the first place.
      {2, INT32_MAX - 1000, 10, reach(0), true},
      {2, 1 << 30, 10, reach(0), false},
      // Offsets counted from below zero.
      {2, -1000, 1000, reach(0), false},
      {2, INT32_MIN + 10, 1000, reach(0), true},
      // "@data" without a place lands on the entry table only from a place there.
      {2, 100, 1000, reach(200, 100, true), false},
      {2, 100, 1000, reach(200, 99, true), true},
      {2, 99, 1000, reach(200, 200, true), true},
      {2, 100, 1000, reach(200, 99, false), false},
  };
  for (const auto& c : cases) {
    const TlkHeader h = MakeTlkHeader(0, c.count, c.entries_offset);
    EXPECT_EQ(ExactLimitsMayStop(h, c.form_bytes, c.r), c.may_stop)
        << "entries offset " << c.entries_offset << ", form " << c.form_bytes << ", top " << c.r.Top << ", floor "
        << c.r.Floor;
  }
}

}  // namespace

namespace {

// The look at the marks reads the source in pieces of 256 KiB: a "@data"
// or "@offset" line is seen wherever a piece's end falls against it (on
// its line end, its '@', its letter), among many pieces.
TEST(ExactDataPlacesFit, SeesEveryMarkWhereverThePiecesEnd) {
  constexpr int64_t PIECE = int64_t{1} << 18;
  // The first block's text fills the source up to the mark's line end.
  const auto make = [](int64_t text) {
    return "@tlk exact 2\n\n@0\n" + std::string(static_cast<size_t>(text), 'x') +
           "\n@end\n@data 2147483640\nzzzzzzzzzz\n@end\n@eof\n";
  };
  for (int64_t shift = -3; shift <= 3; ++shift) {
    for (const int64_t pieces : {1, 5}) {
      const int64_t want = pieces * PIECE + shift;  // of the mark's line end, from the blocks' start
      std::string source = make(want);
      FakeConsoleReset();
      TempFile probe(source);
      BinFile s;
      ASSERT_TRUE(OpenReadOnly(s, probe.Path()));
      TlkHeader h{};
      int64_t from = -1, end = -1;
      ASSERT_TRUE(ReadExactHeader(s, h, from, end));
      CloseFile(s);
      source = make(want - (static_cast<int64_t>(source.find("\n@data")) - from - want));
      TempFile src(source);
      ASSERT_TRUE(OpenReadOnly(s, src.Path()));
      ASSERT_TRUE(ReadExactHeader(s, h, from, end));
      ASSERT_EQ(static_cast<int64_t>(source.find("\n@data")) - from, want);
      ExactReach r;
      EXPECT_FALSE(ExactDataPlacesFit(s, h, from, end, &r)) << "shift " << shift << ", pieces " << pieces;
      EXPECT_NE(FakeConsoleDiagnostics().find("outside the 2 GiB"), std::string::npos) << FakeConsoleDiagnostics();
      CloseFile(s);
    }
  }
}

}  // namespace

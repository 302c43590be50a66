// Tests of the common routines: progress, numbers, entry positions, names, the all-zero entry.
#include "common/common_routines.h"
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "support/fake_console.h"
#include "support/screen.h"

namespace {

// A progress row as the callers start it. Redrawn figures stand at columns
// 12-14, one column right of the caller's "0".
void StartRow() {
  FakeConsoleReset();
  ConsoleWrite("Progress:   0 %");
}

// Looks at the rendered screen, not the raw output: a redraw goes over columns already written,
// and only the text left on the last row counts.
std::string Row() { return RenderScreen(FakeConsoleOutput()).back(); }

// A case must not truncate to the value remembered before it, or nothing is drawn and the row
// keeps the caller's 0 %. The stored values 100, 12, 29, 33, 66, 99 and 200 never repeat one after
// another.
TEST(ShowProgress, DrawsTheRoundedFigureAndRemembersTheTruncatedOne) {
  const struct {
    int32_t i, last;
    const char* row;
    uint8_t stored;
  } cases[] = {
      {0, 0, "Progress:  100 %", 100},
      {0, 7, "Progress:   13 %", 12},  // 12.5 shows 13
      {28, 99, "Progress:   29 %", 29},  // exactly 29 in single precision
      {0, 2, "Progress:   33 %", 33},
      {1, 2, "Progress:   67 %", 66},
      {995, 999, "Progress:  100 %", 99},  // 99.6 shows 100, 99 stored
      {5, 2, "Progress:  200 %", 200},     // i above last: above 100
  };
  for (const auto& c : cases) {
    StartRow();
    ShowProgress(c.i, c.last);
    EXPECT_EQ(Row(), c.row) << c.i << "/" << c.last;
    EXPECT_EQ(LastShownPercentage(), c.stored) << c.i << "/" << c.last;
  }
}

TEST(ShowProgress, WritesOnlyWhenTheTruncatedValueChanges) {
  StartRow();
  const size_t before = FakeConsoleOutput().size();
  // Silent only if 0 is the remembered percentage when the row starts; after any other value index
  // 0 would draw. The last index here, 98, gives 0.99.
  for (int32_t i = 0; i < 99; ++i) ShowProgress(i, 9999);  // still 0 %: nothing written
  EXPECT_EQ(FakeConsoleOutput().size(), before);
  ShowProgress(99, 9999);  // 1 %
  const std::string once = FakeConsoleOutput();
  // The draw at index 99 left the span [99, 199), so this call returns from the inline test
  // without computing a figure.
  ShowProgress(100, 9999);  // 1.01 %: the same truncated value
  EXPECT_EQ(FakeConsoleOutput(), once);
  EXPECT_EQ(Row(), "Progress:    1 %");
}

// The truncated values 33, 66 and 100 differ, so each call redraws. The second row reads 67
// because 66.67 is rounded for drawing.
TEST(ShowProgress, ThreeEntriesDrawThreeFigures) {
  StartRow();
  std::vector<std::string> rows;
  for (int32_t i = 0; i <= 2; ++i) {
    ShowProgress(i, 2);
    rows.push_back(Row());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Progress:   33 %", "Progress:   67 %", "Progress:  100 %"}));
}

// The remembered figure belongs to the process, not to a row, and nothing resets it between the
// two rows here. Clearing it at the start of a row would break the first expectation below.
TEST(ShowProgress, StateCarriesIntoTheNextRun) {
  StartRow();
  for (int32_t i = 0; i < 4; ++i) ShowProgress(i, 3);  // ends at 100
  ConsoleLineEnd();
  ConsoleWrite("Progress:   0 %");
  ShowProgress(1, 1);  // 100 again: the figure left behind, nothing drawn
  EXPECT_EQ(Row(), "Progress:   0 %");
  ShowProgress(0, 3);  // 25 differs from the 100 left behind: drawn
  EXPECT_EQ(Row(), "Progress:   25 %");
  ShowProgress(0, 0);  // 100 again after 25
  EXPECT_EQ(Row(), "Progress:  100 %");
}

TEST(ShowProgress, EveryFigureOfALongRunMatchesTheDirectComputation) {
  // The skipping of unchanged spans must not change what is drawn.
  for (const int32_t last : {99, 777, 12345, 199999}) {
    StartRow();
    std::string expected = FakeConsoleOutput();
    // From the second row on, 100 is still remembered while this starts at 0. Index 0 of those
    // rows truncates to 0, which differs from 100, so ShowProgress stores 0 and the two agree
    // again.
    uint8_t shown = 0;
    for (int32_t i = 0; i <= last; ++i) {
      ShowProgress(i, last);
      // The steps of ProgressFigure written out again, including the rounding to single: at index
      // 28 of 99 a figure kept in double would truncate to 28 instead of 29.
      const auto p = static_cast<float>(static_cast<double>(i + 1) / static_cast<double>(last + 1) * 100.0);
      const auto t = static_cast<uint8_t>(p);
      if (t != shown) {
        shown = t;
        ASSERT_EQ(LastShownPercentage(), t) << i << "/" << last;
      }
    }
    EXPECT_EQ(Row(), "Progress:  100 %");
  }
}

// The checks come in a fixed order: i + 1, last + 1, the zero divisor, and the range only after
// drawing. Index 3 with last 0 gives 4 / 1 * 100 = 400, which reaches the console before the stop
// with 201.
TEST(ShowProgress, StopsOnOverflowDivisionByZeroAndRange) {
  StartRow();
  EXPECT_EQ(StopCode([] { ShowProgress(INT32_MAX, 5); }), 215);
  EXPECT_EQ(StopCode([] { ShowProgress(0, INT32_MAX); }), 215);
  EXPECT_EQ(StopCode([] { ShowProgress(0, -1); }), 200);
  EXPECT_EQ(StopCode([] { ShowProgress(3, 0); }), 201);  // 400 %
  EXPECT_NE(FakeConsoleOutput().find("400 %"), std::string::npos) << "drawn before the stop";
}

TEST(ProgressFigure, IsFormedInDoubleAndRoundedToSingle) {
  const struct {
    int32_t i, last;
    float figure;
  } cases[] = {{0, 0, 100.0f}, {0, 7, 12.5f}, {28, 99, 29.0f}, {0, 2, 33.333332f}, {1, 2, 66.666664f},
               {995, 999, 99.6f}, {5, 2, 200.0f}, {-1, 9, 0.0f}, {INT32_MAX, INT32_MAX, 100.0f}};
  // Compared exactly, because the rounding itself is under test. With INT32_MAX for both, the 1 is
  // added in double, so the figure is 100 where a 32-bit sum would overflow.
  for (const auto& c : cases) EXPECT_EQ(ProgressFigure(c.i, c.last), c.figure) << c.i << "/" << c.last;
}

// Covers the early returns as well as the binary search. In the last case index 21474835 gives
// 21474836 / 2^31 * 100, about 0.99999998 in double, which becomes 1 in single; the index before
// it stays below 1.
TEST(NextProgressChange, FindsTheFirstIndexWhoseTruncatedFigureDiffers) {
  const struct {
    int32_t from, last;
    uint8_t shown;
    int64_t next;
  } cases[] = {
      {0, 9999, 0, 99},     // 1 % at entry 99
      {99, 9999, 1, 199},   // 2 % at entry 199
      {0, 9999, 5, 0},      // the figure there is not the one shown
      {28, 99, 28, 28},     // exactly 29 in single precision
      {27, 99, 28, 28},
      {0, 7, 12, 1},        // 12.5 shows 13, 12 is remembered; 25 next
      {9999, 9999, 100, 10000},  // none up to last
      {5, 4, 0, 5},         // from beyond last
      {0, 0, 100, 1},
      {-1, INT32_MAX, 0, 21474835},  // the whole 32-bit range at once; 1 % rounds up to it
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextProgressChange(c.from, c.last, c.shown), c.next) << c.from << "/" << c.last << " " << int(c.shown);
  // Against a walk over every index of a few rows.
  for (const int32_t last : {1, 7, 99, 777, 12345}) {
    // Rows shorter than 50 try every start; 12345 goes in steps of 247, about fifty starts, which
    // keeps the walks short.
    for (int32_t from = 0; from <= last; from += 1 + last / 50) {
      const auto shown = static_cast<uint8_t>(ProgressFigure(from, last));
      // In 64 bits like the result; when no later figure differs, the walk ends at last + 1, the
      // value that means none.
      int64_t want = from;
      while (want <= last && static_cast<uint8_t>(ProgressFigure(static_cast<int32_t>(want), last)) == shown) ++want;
      ASSERT_EQ(NextProgressChange(from, last, shown), want) << from << "/" << last;
    }
  }
}

// Work beside a walk is cut where the figure is drawn, so the prediction
// must name every index at which a row counted up one by one draws, and
// only those (index 0 besides, where the first look is taken).
TEST(NextProgressDrawing, NamesEveryIndexWhereTheRowDraws) {
  for (const int32_t last : {0, 1, 2, 7, 99, 100, 101, 333, 12345, 200001}) {
    StartRow();
    std::vector<int32_t> drawn;
    for (int32_t i = 0; i <= last; ++i) {
      const size_t before = FakeConsoleOutput().size();
      ShowProgress(i, last);
      if (FakeConsoleOutput().size() != before) drawn.push_back(i);
    }
    std::vector<int32_t> predicted;
    for (int64_t i = NextProgressDrawing(0, last); i <= last; i = NextProgressDrawing(static_cast<int32_t>(i), last))
      predicted.push_back(static_cast<int32_t>(i));
    if (!drawn.empty() && drawn.front() == 0) predicted.insert(predicted.begin(), 0);
    EXPECT_EQ(drawn, predicted) << last;
  }
}

// The magnitude 2^31 is accepted only after a minus sign. Hexadecimal digits are a magnitude too,
// not a bit pattern, so $FFFFFFFF is out of range and not -1. The sign comes before the '$', and
// leading zeros do not count towards the limit.
TEST(ReadSignedNumber, SignsDecimalAndDollarHexWithin32Bits) {
  const struct {
    const char* s;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"100", true, 100},
      {"+7", true, 7},
      {"-7", true, -7},
      {"$1F", true, 31},
      {"$ff", true, 255},
      {"-$10", true, -16},
      {"+$7FFFFFFF", true, INT_MAX},
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"-$80000000", true, INT_MIN},
      {"000000000000000000012", true, 12},
      {"2147483648", false, 0},
      {"$80000000", false, 0},
      {"$FFFFFFFF", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$-1", false, 0},
      {"1a", false, 0},
      {"0x10", false, 0},
      {"1:2", false, 0},
      {" 1", false, 0},
      {"--1", false, 0},
      {"$G", false, 0},
  };
  for (const auto& c : cases) {
    // A value that no case expects, so a success that leaves v unset is noticed.
    int32_t v = 12345;
    EXPECT_EQ(ReadSignedNumber(c.s, v), c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.s;
    }
  }
}

// The two stops come from different steps: 40 * 53687091 = 2147483640 still fits and adding 20
// overflows, while 40 * -53687092 = -2147483680 already overflows in the product. Negative indices
// take the checked path and get a position if it fits.
TEST(EntryPos, IsHeaderPlusEntriesAndStopsOnOverflow) {
  EXPECT_EQ(EntryPos(0), 20);
  EXPECT_EQ(EntryPos(1), 60);
  EXPECT_EQ(EntryPos(53687090), 2147483620);  // the largest index with a position
  EXPECT_EQ(ENTRY_INDEX_MAX, 53687090);
  EXPECT_EQ(EntryPos(-1), -20);
  EXPECT_EQ(EntryPos(-53687091), -2147483620);
  FakeConsoleReset();
  EXPECT_EQ(StopCode([] { EntryPos(53687091); }), 215);
  EXPECT_EQ(StopCode([] { EntryPos(-53687092); }), 215);
}

TEST(HexStr, WritesEightUpperCaseDigits) {
  EXPECT_EQ(HexStr(0), "00000000");
  EXPECT_EQ(HexStr(20), "00000014");
  EXPECT_EQ(HexStr(-1), "FFFFFFFF");
  EXPECT_EQ(HexStr(0x12345678), "12345678");
  EXPECT_EQ(HexStr(INT32_MIN), "80000000");
  EXPECT_EQ(HexStr(0x00ABCDEF), "00ABCDEF");
  // Every nibble value in every place, against printf.
  for (uint32_t u : {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u, 0x9A9A9A9Au, 0xA9A9A9A9u, 0x0F0F0F0Fu}) {
    // Eight digits and the terminating zero.
    char want[9];
    std::snprintf(want, sizeof want, "%08X", u);
    EXPECT_EQ(HexStr(static_cast<int32_t>(u)), want);
  }
}

TEST(DefaultBaseName, StopsAtFirstDotOrEighthCharacter) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"dialog.tlk", "dialog"},        {"DIALOG", "DIALOG"}, {"verylongname.tlk", "verylong"},
               {"a.b.c", "a"},                  {"C:\\NWN\\DIALOG.TLK", "C:\\NWN\\D"},
               {"..\\dialog.tlk", ""},          {"", ""},             {"exactly8", "exactly8"},
               {"dir/sub/dialog.tlk", "dir/sub/"},
               // Characters of UTF-8 text are counted, not bytes.
               {"Café.tlk", "Café"},            {"диалог.tlk", "диалог"}, {"Дневники-2.tlk", "Дневники"},
               {"对话表格.tlk", "对话表格"},      {"abcdefgé€.tlk", "abcdefgé"},
               // A name that is no UTF-8 counts bytes.
               {"abcdefg\x80\x80", "abcdefg\x80"}, {"\xE4\xE8\xE0\xEB\xEE\xE3\xE8\xF5\xE0.tlk", "\xE4\xE8\xE0\xEB\xEE\xE3\xE8\xF5"}};
  for (const auto& c : cases) EXPECT_EQ(DefaultBaseName(c.name), c.base) << "name: " << c.name;
  // A character beyond 16 bits is one on Linux, two in a Windows name.
  EXPECT_EQ(DefaultBaseName("abcdef\xF0\x9F\x98\x80x.tlk"),
            NameCharacters(0x1F600) == 1 ? "abcdef\xF0\x9F\x98\x80x" : "abcdef\xF0\x9F\x98\x80");
  EXPECT_EQ(DefaultBaseName("abcdefg\xF0\x9F\x98\x80.tlk"),
            NameCharacters(0x1F600) == 1 ? "abcdefg\xF0\x9F\x98\x80" : "abcdefg");
}

TEST(DefaultNameBeside, TheInputsDirectoryAndTheBaseOfItsOwnName) {
  const bool windows = FileNameStart("a\\b") == 2;
  const struct {
    const char* input;
    const char* output;
  } cases[] = {{"dialog.tlk", "dialog.tab"},
               {"../x/dialog.tlk", "../x/dialog.tab"},
               {"../k1cp_append_fr.tlk", "../k1cp_app.tab"},
               {"/some/dir.x/t.tlk", "/some/dir.x/t.tab"},
               {".x.tlk", ".x.tab"},
               {"dir/..x.tlk", "dir/..x.tab"},
               {"a/verylongname", "a/verylong.tab"},
               {"диалог.tlk", "диалог.tab"},
               {"dir/", "dir/.tab"},
               {"", ".tab"}};
  for (const auto& c : cases) EXPECT_EQ(DefaultNameBeside(c.input, ".tab"), c.output) << c.input;
  // Windows' own separators and a drive; on Linux they are characters of a name.
  EXPECT_EQ(DefaultNameBeside("C:\\NWN\\dialog.tlk", ".tab"), windows ? "C:\\NWN\\dialog.tab" : "C:\\NWN\\d.tab");
  EXPECT_EQ(DefaultNameBeside("C:\\verylongname.tlk", ".tab"), windows ? "C:\\verylong.tab" : "C:\\veryl.tab");
  EXPECT_EQ(DefaultNameBeside("C:verylongname.tlk", ".tab"), windows ? "C:verylong.tab" : "C:verylo.tab");
}

// The width is a minimum. 99 and 100 lie on either side of IntText's two-digit loop, and -9 takes
// its single-digit branch. INT64_MIN gives 20 characters, its magnitude being formed in unsigned
// arithmetic.
TEST(FormatInt, PadsOnTheLeftAndNeverCuts) {
  const struct {
    int64_t v;
    int w;
    const char* text;
  } cases[] = {{0, 0, "0"},          {0, 5, "    0"},          {42, 5, "   42"},   {12345, 5, "12345"},
               {123456, 5, "123456"}, {-1, 5, "   -1"},        {-2147483648LL, 0, "-2147483648"},
               {2147483647, 0, "2147483647"}, {99, 0, "99"}, {100, 0, "100"}, {-9, 0, "-9"},
               {INT64_MIN, 0, "-9223372036854775808"}};
  for (const auto& c : cases) EXPECT_EQ(FormatInt(c.v, c.w), c.text) << c.v << " w=" << c.w;
}

TEST(BlankEntry, IsFortyZeroBytesAfterInitCommon) {
  // Scribbled over first (the record itself is not const): InitCommon must
  // make every byte zero itself.
  std::memset(const_cast<TlkEntry*>(&BlankEntry), 0x5A, sizeof BlankEntry);
  InitCommon();
  uint8_t raw[TLK_ENTRY_SIZE];
  // Filled with ones first, so a byte that EncodeEntry leaves unwritten fails the check instead of
  // passing as zero.
  std::memset(raw, 0xFF, sizeof raw);
  EncodeEntry(BlankEntry, raw);
  for (int k = 0; k < TLK_ENTRY_SIZE; ++k) EXPECT_EQ(raw[k], 0) << "byte " << k;
}

}  // namespace

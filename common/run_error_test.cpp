// Unit tests of the run-time error report, the stop behind it and the checked arithmetic.
#include "common/run_error.h"

#include <gtest/gtest.h>

#include <new>
#include <unistd.h>

#include <regex>
#include <string>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/console.h"
#include "common/files.h"
#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

TEST(Diagnose, PlacesAndFilesInTheirOneForm) {
  // The name is one process-wide pointer that Diagnose reads for each line, so it changes what
  // later tests in this process see too.
  SetProgramName("qwelbind");
  FakeConsoleReset();
  DiagnoseAt("dialog.txt", 12, 0, "unknown line");
  DiagnoseAt("dialog.txt", 12, 7, "U+0101 is not in cp1252");
  DiagnoseFile("dialog.tlk", "not a TLK V3.0 table");
  EXPECT_EQ(FakeConsoleDiagnostics(),
            "qwelbind: dialog.txt:12: unknown line\n"
            "qwelbind: dialog.txt:12:7: U+0101 is not in cp1252\n"
            "qwelbind: dialog.tlk: not a TLK V3.0 table\n");
  SetProgramName("qwel");  // the name the other tests expect
}

// The cut starts at byte 60. In the last case that byte is 0x94, a continuation byte, so
// QuotedWord steps back to 59, where 0xD0 begins the letter, and keeps the 59 x's alone. A word of
// exactly 60 bytes passes uncut.
TEST(QuotedWord, CutsLongWordsWithoutSplittingACharacter) {
  EXPECT_EQ(QuotedWord("@colour"), "\"@colour\"");
  EXPECT_EQ(QuotedWord(std::string(60, 'x')), "\"" + std::string(60, 'x') + "\"");
  EXPECT_EQ(QuotedWord(std::string(8 << 20, 'x')), "\"" + std::string(60, 'x') + "...\"");
  // 59 ASCII bytes and a two-byte letter across the cut: the letter goes whole.
  EXPECT_EQ(QuotedWord(std::string(59, 'x') + "\xD0\x94tail"), "\"" + std::string(59, 'x') + "...\"");
}

TEST(RunError, ReportsCodeAndLocationOnARowOfItsOwn) {
  FakeConsoleReset();
  // No line end here, so the cursor stays in mid-row; the stop must end that row first, which is
  // the \r\n the pattern wants before the report.
  ConsoleWrite("Progress:  12 %");
  EXPECT_EQ(StopCode([] { RunErrorInFile(101, "x", "cannot write: No space left on device"); }), 101);
  EXPECT_TRUE(std::regex_match(FakeConsoleOutput(),
                               std::regex("Progress:  12 %\r\nRuntime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << FakeConsoleOutput();
  EXPECT_NE(FakeConsoleDiagnostics().find(": x: cannot write: No space left on device\n"), std::string::npos);

  FakeConsoleReset();
  // The report pads the code to three digits, 005, while the run still ends with plain 5.
  EXPECT_EQ(StopCode([] { RunError(5); }), 5);
  EXPECT_TRUE(std::regex_match(FakeConsoleOutput(), std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << "no empty row when the cursor is in column 1";
}

TEST(RunError, LocationTellsTheFailingSitesApart) {
  const auto a = RunErrorLocation(SourceLoc::current());
  const auto b = RunErrorLocation(SourceLoc::current());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(0, 5), b.substr(0, 5));  // same file, other line
}

TEST(CheckedArithmetic, StopsWith215OnOverflowOnly) {
  FakeConsoleReset();
  EXPECT_EQ(AddChecked(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_EQ(SubChecked(INT32_MIN + 1, 1), INT32_MIN);
  // The product is 8 above INT32_MIN; 40 * 53687092 further down is 2147483680, 33 past INT32_MAX.
  EXPECT_EQ(MulChecked(-40, 53687091), -2147483640);
  EXPECT_EQ(StopCode([] { AddChecked(INT32_MAX, 1); }), 215);
  EXPECT_EQ(StopCode([] { SubChecked(INT32_MIN, 1); }), 215);
  EXPECT_EQ(StopCode([] { MulChecked(40, 53687092); }), 215);
  EXPECT_EQ(ToByte(255), 255);
  EXPECT_EQ(StopCode([] { ToByte(256); }), 201);
  EXPECT_EQ(StopCode([] { ToByte(-1); }), 201);
}

TEST(RunError, WritesBufferedOutputBeforeTheProcessEnds) {
  const TempFile t;
  BinFile f;
  CreateFile(f, t.Path());
  {
    // The 20 bytes appended stay far below 1 << 16, so it is the flush in StopProgram, run before
    // the terminate hook, that has to bring them to the file.
    OutBuffer out(f, 0, 1 << 16);
    out.Append("line one\r\nline two\r\n");
    FakeConsoleReset();
    EXPECT_EQ(StopCode([] { RunError(100); }), 100);
  }
  // Zero-filled so that the 20 bytes read back are followed by a NUL, which EXPECT_STREQ needs.
  char back[64] = {};
  EXPECT_EQ(ReadAt(f, 0, back, sizeof back), 20u);
  EXPECT_STREQ(back, "line one\r\nline two\r\n");
  CloseFile(f);
}

}  // namespace

// An allocation that fails stops with 203 and its line, not with an abort.
TEST(RunError, AFailedAllocationIsRunTimeError203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator ends the process on a failed allocation itself";
#endif
  FakeConsoleReset();
  EXPECT_EQ(StopCode([] {
              StopOnNoMemory();
              // 2^60 bytes are more than an allocator can map; volatile hides the size from the
              // compiler.
              volatile size_t huge = size_t{1} << 60;
              // Kept where the optimiser cannot drop the allocation.
              [[maybe_unused]] static char* volatile kept = nullptr;
              kept = new char[huge];
            }),
            203);
  // The new-handler is process-wide. Without this reset, a failed allocation in a later test would
  // stop with 203 instead of throwing std::bad_alloc.
  std::set_new_handler(nullptr);
  EXPECT_NE(FakeConsoleDiagnostics().find("no memory left"), std::string::npos) << FakeConsoleDiagnostics();
}

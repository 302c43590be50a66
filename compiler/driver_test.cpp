/*
 * Calls single steps of a compiler run directly and checks their return values, the fields of the
 * global `run` they fill, and the text they put on a fake console. The steps share state only
 * through `run`, so a test sets the fields its step reads, after a Reset that clears what the test
 * before left. Steps that read the source's bytes need OpenSource first, which in turn needs
 * `source_name`.
 */
#include "compiler/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/common_routines.h"
#include "support/fake_console.h"
#include "support/screen.h"
#include "support/temp_file.h"

namespace {

// Both files are closed before `run` is replaced, because the assignment would otherwise drop
// files that a stopped step left open.
void Reset() {
  InitCommon();
  FakeConsoleReset();
  CloseFile(run.source);
  CloseFile(run.output);
  run = BindRun{};
}

TEST(MayOverwrite, AsksOnceAndReadsLinesUntilAnAnswer) {
  TempFile existing("old");
  const struct {
    const char* input;
    bool overwrite;
    const char* screen;
  } cases[] = {
      {"y\n", true, "File \"NAME\" already exist. Overwrite it? (y/n)>y\n"},
      {"\nmaybe\n\xD1\x82\n", false, "File \"NAME\" already exist. Overwrite it? (y/n)>\nmaybe\n\xD1\x82\n"},
      {"", false, "File \"NAME\" already exist. Overwrite it? (y/n)>\n"},  // the end of input declines
  };
  for (const auto& c : cases) {
    Reset();
    run.output_name = existing.Path();
    FakeConsoleInput(c.input);
    EXPECT_EQ(MayOverwrite(), c.overwrite) << c.input;
    std::string want = c.screen;
    want.replace(want.find("NAME"), 4, existing.Path());
    EXPECT_EQ(ScreenText(FakeConsoleOutput()), want + "\n") << c.input;
  }
  // No Reset has run since the last case, the one without input, so its diagnostics are still
  // there; a case added behind it would put a Reset in between.
  EXPECT_NE(FakeConsoleDiagnostics().find("no answer"), std::string::npos);
  Reset();
  run.output_name = existing.Path() + ".absent";
  EXPECT_TRUE(MayOverwrite());
  EXPECT_EQ(FakeConsoleOutput(), "");
}

TEST(FirstLineAccepted, WantsAtTlkInAnyCaseAsTheFirstFourBytes) {
  const struct {
    const char* source;
    bool ok;
  } cases[] = {{"@tlk", true},     {"@TLK V3.0\n@0\n", true}, {"@tLk;x", true}, {"@tl", false},
               {"@tl\nk", false},   {"", false},               {"\n@tlk", false}, {" @tlk", false},
               {"@tlx\n", false},   {"@tl\x1A" "k", false}};
  for (const auto& c : cases) {
    Reset();
    TempFile f(c.source);
    run.source_name = f.Path();
    ASSERT_TRUE(OpenSource());
    EXPECT_EQ(FirstLineAccepted(), c.ok) << c.source;
  }
}

// The last string line is @41, so the count is 41 + 1 = 42, whatever the comment line says; the
// entries offset is 20 + 40 * 42 = 1700, or 0x6A4.
TEST(CountFound, FillsTheHeaderFromTheLastStringLine) {
  Reset();
  TempFile f("@tlk\n;Header: 99 entries\n@0\nA\n@end\n@41\nB\n@end\n;end of file");
  run.source_name = f.Path();
  ASSERT_TRUE(OpenSource());
  ASSERT_TRUE(CountFound());
  EXPECT_EQ(run.header.StringCount, 42);
  EXPECT_EQ(run.header.EntriesOffset, 20 + 40 * 42);
  EXPECT_EQ(run.header.LanguageId, 0);
  ShowHeader();
  const std::string screen = ScreenText(FakeConsoleOutput());
  EXPECT_NE(screen.find("  String Count: 42\n  Entries offset: 0x000006A4\n"), std::string::npos) << screen;
}

// The first source overflows when 1 is added to the index. The second gives the count 53687091,
// which fits, but 20 + 40 * 53687091 = 2147483660 is above 2147483647.
TEST(CountFound, ACountWithoutEntryPositionIsAnOverflow) {
  for (const char* source : {"@tlk\n@2147483647\n", "@tlk\n@53687090\n"}) {
    Reset();
    TempFile f(source);
    run.source_name = f.Path();
    ASSERT_TRUE(OpenSource());
    EXPECT_EQ(StopCode([] { CountFound(); }), 215) << source;
  }
  Reset();
  TempFile fits("@tlk\n@53687089\n");  // 20 + 40 * 53687090 still fits
  run.source_name = fits.Path();
  ASSERT_TRUE(OpenSource());
  EXPECT_TRUE(CountFound());
}

TEST(OutputIsSource, ComparesNamesAndFiles) {
  Reset();
  TempFile f("@tlk\n");
  run.source_name = f.Path();
  run.output_name = f.Path();
  EXPECT_TRUE(OutputIsSource());
  // Dropping five characters removes "/tmp/", so the temporary file must lie directly in that
  // directory. The names now differ, which leaves the answer to SameFile.
  run.output_name = "/tmp/./" + f.Path().substr(5);  // another spelling of it
  EXPECT_TRUE(OutputIsSource());
  run.output_name = f.Path() + ".tlk";
  EXPECT_FALSE(OutputIsSource());
}

TEST(ErrorExit, WritesTheNumberedMessageAndWaitsForALine) {
  const struct {
    int n;
    const char* line;
  } cases[] = {{1, "Error(1): Can not open src.txt file"},
               {2, "Error(2): Wrong name of outfile"},
               {3, "Error(3): No \"@tlk\" at file header"},
               {4, "Error(4): Something wrong... Sorry. :-("}};
  for (const auto& c : cases) {
    Reset();
    run.source_name = "src.txt";
    // The wait takes just the empty line; the second line would show up on the screen if more were
    // read.
    FakeConsoleInput("\nnot read\n");
    EXPECT_EQ(ErrorExit(c.n), 1);
    // The message, then the empty line that was typed.
    EXPECT_EQ(ScreenText(FakeConsoleOutput()), std::string(c.line) + "\n\n\n") << c.n;
  }
}

TEST(OpenSource, RefusesWhatIsNoReadableFile) {
  Reset();
  // A directory does stat, so no open is tried and the message gives no system reason; the absent
  // path below is tried for the sake of that reason.
  run.source_name = "/tmp";
  EXPECT_FALSE(OpenSource());
  EXPECT_NE(FakeConsoleDiagnostics().find("'/tmp' is not a regular file"), std::string::npos);
  run.source_name = "/nonexistent/dir/src.txt";
  EXPECT_FALSE(OpenSource());
  EXPECT_NE(FakeConsoleDiagnostics().find("cannot open '/nonexistent/dir/src.txt': No such file"), std::string::npos)
      << FakeConsoleDiagnostics();
  EXPECT_FALSE(IsOpen(run.source));
}

}  // namespace

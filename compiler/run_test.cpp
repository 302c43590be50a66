// Tests of qwelbind's run, step by step and through RunCompiler.
#include "compiler/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/common_routines.h"
#include "support/fake_console.h"
#include "support/test_platform.h"
#include "support/screen.h"
#include "support/temp_file.h"

namespace {

// Checks the compiler's steps one by one on a BindRun filled by hand, and whole runs through
// RunOn, against temporary files. The fake console is shared by the tests, so Reset comes before
// each step or run whose screen is looked at, and typed input is queued after it.
void Reset() { FakeConsoleReset(); }

// A whole run in process, from `source` to `output`: its exit code and
// screen. An output of another name than the source's is removed after it.
struct Ran {
  int Code = -1;
  std::string Screen;
};
// The output is unlinked even when the run was refused and made none. With output_is_source set it
// stays, since unlinking it would remove the source that the caller still uses.
Ran RunOn(const std::string& source, const std::string& output, bool output_is_source = false) {
  Reset();
  Ran r;
  r.Code = RunCompiler(CommandLine({source, output}));
  r.Screen = ScreenText(FakeConsoleOutput());
  if (!output_is_source) unlink(output.c_str());
  return r;
}

bool ScreenHas(const Ran& r, const std::string& row) { return r.Screen.find(row) != std::string::npos; }

// Each case holds the whole dialogue: the question appears once, and lines that are no answer are
// passed over without asking again. The bytes D1 82 are the Cyrillic letter te in UTF-8, which
// counts as no.
TEST(MayOverwrite, AsksOnceAndReadsLinesUntilAnAnswer) {
  TempFile existing("old");
  const struct {
    const char* input;
    Answer overwrite;
    const char* screen;
  } cases[] = {
      {"y\n", Answer::Yes, "File \"NAME\" already exist. Overwrite it? (y/n)>y\n"},
      {"\nmaybe\n\xD1\x82\n", Answer::No, "File \"NAME\" already exist. Overwrite it? (y/n)>\nmaybe\n\xD1\x82\n"},
      // A line of a symbol of code page 866 is passed over, decoded or not.
      {"\xB0\ny\n", Answer::Yes, "File \"NAME\" already exist. Overwrite it? (y/n)>\xB0\ny\n"},
      // The end of input declines, as no answer.
      {"", Answer::NoAnswer, "File \"NAME\" already exist. Overwrite it? (y/n)>\n"},
  };
  for (const auto& c : cases) {
    Reset();
    BindRun run;
    run.OutputName = existing.Path();
    FakeConsoleInput(c.input);
    EXPECT_EQ(MayOverwrite(run), c.overwrite) << c.input;
    std::string want = c.screen;
    // The path is known only at run time, so the expected text carries a four-letter mark for it.
    want.replace(want.find("NAME"), 4, existing.Path());
    EXPECT_EQ(ScreenText(FakeConsoleOutput()), want + "\n") << c.input;
  }
  // Looks at what the last case, the end of input, left behind, so that case must stay last and
  // this check before the next Reset.
  EXPECT_NE(FakeConsoleDiagnostics().find("no answer"), std::string::npos);
  Reset();
  BindRun run;
  run.OutputName = existing.Path() + ".absent";
  // Without an existing output the answer is yes with no question, hence the empty screen.
  EXPECT_EQ(MayOverwrite(run), Answer::Yes);
  EXPECT_EQ(FakeConsoleOutput(), "");
}

TEST(RunCompiler, WantsAtTlkInAnyCaseAsTheFirstFourBytes) {
  const struct {
    const char* source;
    bool ok;
  } cases[] = {{"@tlk", true},     {"@TLK V3.0\n@0\n", true}, {"@tLk;x", true}, {"@tl", false},
               {"@tl\nk", false},   {"", false},               {"\n@tlk", false}, {" @tlk", false},
               {"@tlx\n", false},   {"@tl\x1A" "k", false}};
  for (const auto& c : cases) {
    TempFile f(c.source);
    const Ran r = RunOn(f.Path(), f.Path() + ".tlk");
    // Only error 3 is looked for: a bare "@tlk" passes this check and still ends with error 4,
    // having no index line.
    EXPECT_EQ(ScreenHas(r, "Error(3): "), !c.ok) << c.source << "\n" << r.Screen;
    // The input row is written before the first line is checked, so refused sources show it too.
    EXPECT_TRUE(ScreenHas(r, "Input: " + f.Path() + "\n")) << c.source;
  }
}

TEST(CountFound, FillsTheHeaderFromTheLastStringLine) {
  Reset();
  TempFile f("@tlk\n;Header: 99 entries\n@0\nA\n@end\n@41\nB\n@end\n;end of file");
  BindRun run;
  run.SourceName = f.Path();
  ASSERT_TRUE(OpenSource(run));
  ASSERT_TRUE(CountFound(run));
  // The count is the last index plus one, 41 + 1; the gap after @0 and the 99 in the comment line
  // play no part.
  EXPECT_EQ(run.Header.StringCount, 42);
  EXPECT_EQ(run.Header.EntriesOffset, 20 + 40 * 42);
  EXPECT_EQ(run.Header.LanguageId, 0);
  ShowHeader(run);
  const std::string screen = ScreenText(FakeConsoleOutput());
  EXPECT_NE(screen.find("  String Count: 42\n  Entries offset: 0x000006A4\n"), std::string::npos) << screen;
}

// The first source overflows in the count itself, 2147483647 + 1. The second gives 53687091
// entries, whose table would end at 20 + 40 * 53687091 = 2147483660, above 2147483647.
TEST(CountFound, ACountWithoutEntryPositionIsAnOverflow) {
  for (const char* source : {"@tlk\n@2147483647\n", "@tlk\n@53687090\n"}) {
    Reset();
    TempFile f(source);
    BindRun run;
    run.SourceName = f.Path();
    ASSERT_TRUE(OpenSource(run));
    EXPECT_EQ(StopCode([&] { CountFound(run); }), 215) << source;
  }
  Reset();
  TempFile fits("@tlk\n@53687089\n");  // 20 + 40 * 53687090 still fits
  BindRun run;
  run.SourceName = fits.Path();
  ASSERT_TRUE(OpenSource(run));
  EXPECT_TRUE(CountFound(run));
}

TEST(RunCompiler, RefusesAnOutputThatIsTheSourceByNameOrByFile) {
  TempFile f("@tlk\n");
  EXPECT_TRUE(ScreenHas(RunOn(f.Path(), f.Path(), true), "Error(2): Wrong name of outfile"));
  // Another spelling of it.
  EXPECT_TRUE(ScreenHas(RunOn(f.Path(), f.Folder() + "/./" + f.Name(), true), "Error(2): Wrong name of outfile"));
  // This source has no index line, so the run stops with error 4 before an output is created.
  const Ran other = RunOn(f.Path(), f.Path() + ".tlk");
  EXPECT_FALSE(ScreenHas(other, "Error(2)")) << other.Screen;
  EXPECT_EQ(f.Read(), "@tlk\n");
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
    BindRun run;
    run.SourceName = "src.txt";
    // The second line stays unread, as the exit waits for one line only.
    FakeConsoleInput("\nnot read\n");
    EXPECT_EQ(ErrorExit(run, c.n), 1);
    // The message, then the empty line that was typed.
    EXPECT_EQ(ScreenText(FakeConsoleOutput()), std::string(c.line) + "\n\n\n") << c.n;
  }
}

TEST(OpenSource, RefusesWhatIsNoReadableFile) {
  Reset();
  BindRun run;
  const std::string folder = TempFile().Folder();
  run.SourceName = folder;
  EXPECT_FALSE(OpenSource(run));
  EXPECT_NE(FakeConsoleDiagnostics().find(folder + ": not a regular file"), std::string::npos);
  run.SourceName = "/nonexistent/dir/src.txt";
  EXPECT_FALSE(OpenSource(run));
  EXPECT_NE(FakeConsoleDiagnostics().find("/nonexistent/dir/src.txt: cannot open: " +
                                          SystemWords(SystemFault::PathNotFound)), std::string::npos)
      << FakeConsoleDiagnostics();
  // A file that opens only on the second try is closed again, so a refusal leaves no source open.
  EXPECT_FALSE(IsOpen(run.Source));
}

}  // namespace

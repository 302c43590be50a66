// qwelbind run as a user runs it: the table written, the console rows and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/fixtures.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

// Starts the real programs in temporary directories and checks files, screen text, standard error
// and exit codes. A typical test writes a source, takes a Kept snapshot, runs BIND through a pipe
// or on a terminal, compares the table with one built in memory and asks the snapshot whether
// anything else changed. The snapshot has to come after the inputs are written and before the run.
// Later tests chain programs: generated sources go through BIND, and tables go through SPILL to
// source text and back, with WayBack working out the table to expect.
const std::string BIND = QWELBIND_PATH;
const std::string PYTHON = "/usr/bin/python3";

// Puts a CR before each line feed without looking at what precedes it, so a text that already has
// CR LF would end up with two CRs; pass it text with bare line feeds.
std::string WithCrLf(const std::string& lf) {
  std::string s;
  for (const char c : lf) s += c == '\n' ? "\r\n" : std::string(1, c);
  return s;
}

// Has to stay an array: the terminal test takes its length with sizeof, which counts the closing
// NUL, hence the - 1 there. On a pointer, sizeof would give the size of the pointer.
const char BANNER[] =
    "QwelBind: TLK compiler, ASCII to TLK utility\n"
    "Compiles source text into a TLK V3.0 talk table.\n";

// The whole screen of a successful run that asks no question. The offset is passed as eight
// hexadecimal digits: three entries give 0000008C, which is 140, the 20-byte header and three
// entries of 40 bytes.
std::string RunRows(const std::string& source, const std::string& output, int count, const std::string& offset,
                const std::string& progress) {
  return std::string(BANNER) + "Input: " + source + "\nOutput: " + output +
         "\n  -= HEADER =-\n  Format: TLK V3.0\n  Language ID: 0\n  String Count: " + std::to_string(count) +
         "\n  Entries offset: 0x" + offset + "\nStarting Compilation.\nString in process:\n" + progress + "\n";
}

// Names BIND as the one program these tests need; CompilerWayBack further down names SPILL as
// well.
class Compiler : public ProgramSuite {
 protected:
  Compiler() : ProgramSuite({BIND}) {}
};

TEST_F(Compiler, CompilesASourceAndShowsTheRun) {
  TempDir dir;
  dir.Write("d.txt", EXAMPLE_SOURCE);
  // The names given to Changes are the files the run is expected to alter, and an empty result
  // means that nothing else did.
  const Kept kept(dir);
  const RunResult r = RunPiped(BIND, {"d.txt"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(dir.Read("d.tlk"), ExampleTable());
  EXPECT_EQ(kept.Changes({"d.tlk"}), "") << "the source is only read";
  EXPECT_EQ(ScreenText(r.Out), RunRows("d.txt", "d.tlk", 3, "0000008C", " 1:        100 %\nDone.") + "\n");
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << "no escape sequences";
  EXPECT_EQ(r.Err, "");
}

// The line ends that separate the source's lines do not reach the table, but one inside a text is
// kept as it was typed, so the two sources give tables that differ in the third entry.
TEST_F(Compiler, CrLfAndLfSources) {
  TempDir dir;
  dir.Write("lf.txt", EXAMPLE_SOURCE);
  dir.Write("crlf.txt", WithCrLf(EXAMPLE_SOURCE));
  const Kept kept(dir);
  EXPECT_EQ(RunPiped(BIND, {"lf.txt"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(RunPiped(BIND, {"crlf.txt"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(kept.Changes({"lf.tlk", "crlf.tlk"}), "");
  EXPECT_EQ(dir.Read("lf.tlk"), ExampleTable());
  EXPECT_EQ(dir.Read("crlf.tlk"), TlkBuilder().Add("Hello").AddBlank().Add("A\r\nB", "vs_x", 1.5f).Bytes())
      << "only the line end inside the text keeps its CR";
}

// A run without arguments is no error: it ends with 0, where the numbered errors end with 1, and
// makes no file.
TEST_F(Compiler, UsageWithoutArguments) {
  TempDir dir;
  const RunResult r = RunPiped(BIND, {}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(ScreenText(r.Out), std::string(BANNER) + "\nUsage: QWELBIND source.txt [result.tlk]\n\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Without a second argument the output takes the source's name with .tlk, cut to eight characters
// before the dot: verylongname.src gives verylong.tlk. A second argument is used as it stands,
// extension included.
TEST_F(Compiler, OutputNames) {
  TempDir dir;
  dir.Write("dialog.txt", EXAMPLE_SOURCE);
  dir.Write("verylongname.src", EXAMPLE_SOURCE);
  const Kept kept(dir);
  EXPECT_EQ(RunPiped(BIND, {"dialog.txt"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(dir.Read("dialog.tlk"), ExampleTable());
  EXPECT_EQ(RunPiped(BIND, {"dialog.txt", "other.bin", "third.tlk"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(dir.Read("other.bin"), ExampleTable());
  EXPECT_FALSE(dir.Exists("third.tlk")) << "a third argument is ignored";
  EXPECT_EQ(RunPiped(BIND, {"verylongname.src"}, dir.Path()).ExitCode, 0);
  EXPECT_TRUE(dir.Exists("verylong.tlk"));
  EXPECT_EQ(kept.Changes({"dialog.tlk", "other.bin", "verylong.tlk"}), "");
}

// Errors 1 to 4: the numbered message, a wait for a line (its echo on a
// pipe), exit code 1, and no output touched.
TEST_F(Compiler, NumberedErrors) {
  // The cases also mark out what a header and a string line are. A space before @tlk gives error
  // 3, while @TLK V3.0 gets past that check and fails only with error 4, so case and trailing text
  // do not matter there. In @ 0 the number does not follow the @ directly, so the line does not
  // count as a string line.
  const struct {
    const char* what;
    const char* source;  // nullptr: no source file
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no source", nullptr, {"nope.txt", "o.tlk"}, "Error(1): Can not open nope.txt file"},
      {"a directory as source", nullptr, {".", "o.tlk"}, "Error(1): Can not open . file"},
      {"output named as the source", EXAMPLE_SOURCE, {"s.txt", "s.txt"}, "Error(2): Wrong name of outfile"},
      {"the source spelled otherwise", EXAMPLE_SOURCE, {"s.txt", "./s.txt"}, "Error(2): Wrong name of outfile"},
      {"no @tlk", " @tlk\n@0\nA\n@end\n", {"s.txt", "o.tlk"}, "Error(3): No \"@tlk\" at file header"},
      {"a short first line", "@tl\n@0\n", {"s.txt", "o.tlk"}, "Error(3): No \"@tlk\" at file header"},
      {"no string line", "@TLK V3.0\n@ 0\nA\n@end\n", {"s.txt", "o.tlk"}, "Error(4): Something wrong... Sorry. :-("},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.source) dir.Write("s.txt", c.source);
    const Kept kept(dir);
    // Two lines are offered so that the test can tell how many are taken: the first must appear
    // right below the message, the second nowhere.
    const RunResult r = RunPiped(BIND, c.args, dir.Path(), "typed\nmore\n");
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    const std::string screen = ScreenText(r.Out);
    EXPECT_NE(screen.find(std::string(c.message) + "\ntyped\n"), std::string::npos) << c.what << "\n" << screen;
    EXPECT_EQ(screen.find("more"), std::string::npos) << "one line is read";
    EXPECT_EQ(kept.Changes(), "") << c.what << ": the source as it was, no output";
  }
}

TEST_F(Compiler, AnErrorWaitsForEnterOnATerminal) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  TempDir dir;
  dir.Write("s.txt", "@tlk\n");
  const Kept kept(dir);
  // The source has no string line, which leads to error 4. This run gets no key at all, so it must
  // still be waiting when its short limit of 1.0 runs out.
  const RunResult waiting = RunOnPty(BIND, {"s.txt"}, dir.Path(), {}, 1.0);
  EXPECT_TRUE(waiting.TimedOut) << "without Enter the program still waits";
  // Each pair is a text to wait for and the keys to send once it has appeared; here Enter goes out
  // after the end of the message.
  const RunResult r = RunOnPty(BIND, {"s.txt"}, dir.Path(), {{"Sorry. :-(", "\r"}});
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(kept.Changes(), "");
  // The terminal's setting must be the same after the wait as before it.
  EXPECT_EQ(r.EchoctlAfter, r.EchoctlBefore);
}

TEST_F(Compiler, ErrorsAfterTheQuestionLeaveTheOutputAsItWas) {
  // An index that is itself too large gives 215, and so does one whose table would be: @53687090
  // means 53687091 entries, and 20 + 40 * 53687091 is 2147483660, 13 more than an int32_t holds.
  const struct {
    const char* source;
    int code;
  } cases[] = {{"x@tlk\n@0\n", 1}, {"@tlk\nno string line\n", 1}, {"@tlk\n@99999999999\n", 215},
               {"@tlk\n@53687090\n", 215}};  // a table whose entry table leaves 32 bits
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("s.txt", c.source);
    dir.Write("o.tlk", "old table");
    const Kept kept(dir);
    // The y agrees to the overwriting and the empty line ends the wait of a numbered error. The
    // old table must survive although the question was answered with yes.
    const RunResult r = RunPiped(BIND, {"s.txt", "o.tlk"}, dir.Path(), "y\n\n");
    EXPECT_EQ(r.ExitCode, c.code) << c.source;
    EXPECT_EQ(kept.Changes(), "") << c.source;
  }
  // The same error without an old output: no question is asked, and no s.tlk may be left behind.
  TempDir dir;
  dir.Write("s.txt", "@tlk\n@99999999999\n");
  const Kept kept(dir);
  const RunResult r = RunPiped(BIND, {"s.txt"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 215);
  // Only the beginning of the message is compared, since the position after it is not fixed here.
  EXPECT_NE(r.Out.find("Runtime error 215 at "), std::string::npos) << r.Out;
  EXPECT_EQ(kept.Changes(), "") << "the count is checked before the output is created";
}

TEST_F(Compiler, ErrorsInTheSourceStopOnTheProgressRow) {
  // The count comes from the last string line; the output keeps what was
  // written before the error.
  const struct {
    // Says which case failed; the other fields are the source's blocks and what the run must leave
    // on the screen, in the file and on standard error.
    const char* what;
    const char* blocks;
    const char* row;
    // The output as the stop leaves it. In the first case the last block, @2, sets the count to 3;
    // A and B are written before the repeated @1 stops the run, and the third entry is blank. The
    // sound name of 17 bytes stops the run before any entry is written, so only the 20 bytes of
    // the header are there.
    std::string table;
    const char* err;  // what the row means, in words
  } cases[] = {
      {"order", "@0\nA\n@end\n@1\nB\n@end\n@1\nC\n@end\n@2\nD\n@end\n", " 2:Error! Wrong order of strings.",
       TlkBuilder().Add("A").Add("B").AddBlank().Bytes(),
       "qwelbind: s.txt:8: the block @1 follows @1; the index lines of the blocks must increase\n"},
      {"index past the last block's", "@0\nA\n@end\n@3\nB\n@end\n@2\nC\n@end\n", " 1:Error! Wrong order of strings.",
       TlkBuilder().Add("A").AddBlank().AddBlank().Bytes(),
       "qwelbind: s.txt:5: the block @3 is higher than the last block's index, @2, which sets the table's size; "
       "the index lines of the blocks must increase\n"},
      {"no end line", "@0\nA\n@end\n@2\nB\n", " 1:Error! String 2 has no end line.",
       TlkBuilder().Add("A").AddBlank().AddBlank().Bytes(),
       "qwelbind: s.txt:5: the block @2 has no @end line; every entry is written, this one empty\n"},
      {"long sound name", "@0\n@sound 0123456789abcdefX\n@end\n@2\n@end\n",
       " 0:Error! String 0: sound name longer than 16 bytes.",
       TlkBuilder().AddBlank().AddBlank().AddBlank().Bytes().substr(0, 20),
       "qwelbind: s.txt:2: the sound name of the block @0 has more than 16 bytes\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("s.txt", std::string("@tlk\n") + c.blocks);
    const Kept kept(dir);
    const RunResult r = RunPiped(BIND, {"s.txt"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << c.what;
    EXPECT_EQ(kept.Changes({"s.tlk"}), "") << c.what;
    // The error goes behind the figure on the progress row, so the check needs the row as a screen
    // shows it and compares it whole.
    const auto rows = RenderScreen(r.Out);
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.row), rows.end()) << c.what << "\n" << ScreenText(r.Out);
    EXPECT_EQ(r.Out.find("Done."), std::string::npos) << c.what;
    EXPECT_EQ(dir.Read("s.tlk"), c.table) << c.what;
    EXPECT_EQ(r.Err, c.err) << c.what;
  }
}

TEST_F(Compiler, OverwriteQuestionOnAPipe) {
  const struct {
    // Whole lines as typed. Yes counts like y, and a line that is no answer is passed over: in the
    // case that starts with x, the lines x, an empty one and maybe are skipped and y decides.
    std::string answer;
    bool overwritten;
    // A clear no ends with 0, just as a finished run does; only input that ends without an answer
    // gives 12.
    int exit_code = 0;  // 12 where the input ends before an answer
  } cases[] = {{"n\n", false},         {"N\n", false},        {"\x92\n", false},      {"\xE2\n", false},
               {"\xD1\x82\n", false},  {"\xD0\xA2\n", false},  {"y\n", true},         {"Yes\n", true},
               {"\x8D\n", true},       {"\xAD\n", true},       {"\xD0\x9D\n", true},  {"\xD0\xBD\n", true},
               {"x\n\nmaybe\ny\n", true}, {"", false, 12},     {"\n\n", false, 12},
               // Symbols of code page 866 (and of the console's code page on
               // Windows) are passed over: the next line answers.
               {"\xB0\ny\n", true}, {"\xDF\ny\n", true}, {"\xC4\xB3\n\xB1\nn\n", false}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("d.txt", EXAMPLE_SOURCE);
    dir.Write("d.tlk", "old table");
    const Kept kept(dir);
    const RunResult r = RunPiped(BIND, {"d.txt"}, dir.Path(), c.answer);
    EXPECT_EQ(r.ExitCode, c.exit_code) << c.answer;
    EXPECT_EQ(dir.Read("d.tlk"), c.overwritten ? ExampleTable() : "old table") << c.answer;
    // After a no, nothing in the directory may differ, the old table included.
    EXPECT_EQ(kept.Changes(c.overwritten ? std::vector<std::string>{"d.tlk"} : std::vector<std::string>{}), "")
        << c.answer;
    const auto rows = RenderScreen(r.Out);
    // Stops this test if there are too few rows, because rows 2 and 3 are read next; the banner
    // takes rows 0 and 1.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[2], "Input: d.txt");
    const std::string prompt = "File \"d.tlk\" already exist. Overwrite it? (y/n)>";
    // Only the start of the row is compared, since what follows the prompt depends on the answer.
    EXPECT_EQ(rows[3].substr(0, prompt.size()), prompt);
    if (c.overwritten) {
      EXPECT_NE(r.Out.find("Done."), std::string::npos) << c.answer;
    } else {
      // The Output: row is written after the question, so its absence shows that the run ended
      // there.
      EXPECT_EQ(r.Out.find("Output:"), std::string::npos) << "nothing follows a declined question";
    }
  }
}

// With no input at all the question counts as unanswered: the old table stays, and both the exit
// code and the line on standard error set this apart from a typed no.
TEST_F(Compiler, EndOfInputDeclinesTheQuestion) {
  TempDir dir;
  dir.Write("d.txt", EXAMPLE_SOURCE);
  dir.Write("d.tlk", "old table");
  const Kept kept(dir);
  const RunResult r = RunWithClosedInput(BIND, {"d.txt"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 12) << "no answer is no success";
  EXPECT_EQ(ScreenText(r.Out),
            std::string(BANNER) + "Input: d.txt\nFile \"d.tlk\" already exist. Overwrite it? (y/n)>\n\n");
  EXPECT_EQ(r.Err, "qwelbind: d.tlk: no answer; left unchanged\n");
  EXPECT_EQ(kept.Changes(), "");
}

TEST_F(Compiler, ARunOnATerminal) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  for (const bool yes : {true, false}) {
    TempDir dir;
    dir.Write("d.txt", EXAMPLE_SOURCE);
    dir.Write("d.tlk", "old table");
    const Kept kept(dir);
    // The first reply, q, is no answer. The second is sent only once the echo of q and its line
    // end have appeared, so it cannot arrive ahead of the program's next read.
    const RunResult r = RunOnPty(BIND, {"d.txt"}, dir.Path(), {{"(y/n)>", "q\r"}, {"q\r\n", yes ? "y\r" : "n\r"}});
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(kept.Changes(yes ? std::vector<std::string>{"d.tlk"} : std::vector<std::string>{}), "");
    const auto rows = RenderScreen(r.Out, true);
    ASSERT_GE(rows.size(), 5u);
    // The prompt is not repeated after q: the second answer stands alone on the next row.
    EXPECT_EQ(rows[3], "File \"d.tlk\" already exist. Overwrite it? (y/n)>q");
    EXPECT_EQ(rows[4], yes ? "y" : "n");
    EXPECT_EQ(dir.Read("d.tlk"), yes ? ExampleTable() : "old table");
    if (yes) {
      // Cuts the banner and the Input: row off the expected screen, because the question and its
      // answers come between that row and the rest. The 13 is the length of "Input: d.txt" with
      // its line end and has to change with the file name.
      const std::string after_question =
          RunRows("d.txt", "d.tlk", 3, "0000008C", " 1:        100 %\nDone.").substr(sizeof BANNER - 1 + 13);
      EXPECT_EQ(ScreenText(r.Out, true), std::string(BANNER) +
                                             "Input: d.txt\nFile \"d.tlk\" already exist. Overwrite it? (y/n)>q\ny\n" +
                                             after_question + "\n");
    }
    EXPECT_EQ(r.EchoctlAfter, r.EchoctlBefore) << "terminal modes restored";
    EXPECT_TRUE(r.IcanonAfter);
    EXPECT_TRUE(r.EchoAfter);
  }
}

TEST_F(Compiler, OutputThatIsTheSourceIsRefusedBeforeTheQuestion) {
  TempDir dir;
  dir.Write("s.txt", EXAMPLE_SOURCE);
  // Other ways to write the source's own path, and one more that leaves the directory and comes
  // back into it by name. A plain comparison of the two arguments would miss them.
  std::vector<std::string> outs = OtherSpellings(dir, "s.txt");
  outs.push_back("../" + std::filesystem::path(dir.Path()).filename().string() + "/s.txt");
  for (const auto& out : outs) {
    const Kept kept(dir);
    // The y would agree to the overwriting if the question came first; here it only serves as the
    // line for which the error waits.
    const RunResult r = RunPiped(BIND, {"s.txt", out}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, 1) << out;
    EXPECT_NE(ScreenText(r.Out).find("Error(2): Wrong name of outfile"), std::string::npos) << out;
    EXPECT_EQ(r.Out.find("Overwrite"), std::string::npos) << out;
    EXPECT_EQ(kept.Changes(), "") << out;
  }
}

TEST_F(Compiler, OutputThatCannotBeCreated) {
  TempDir dir;
  dir.Write("d.txt", EXAMPLE_SOURCE);
  // The source is a good one, so making the output is the step that has to fail; the kinds of
  // output tried are up to the helper.
  ExpectOutputsThatCannotBeMade(BIND, {"d.txt"}, dir);
}

// Generated tables and their source texts: compiling the source gives the
// table byte for byte. A few thousand entries make a source of some hundred
// kilobytes, so that blocks straddle window boundaries.
void ExpectGeneratorRoundTrip(const std::string& generator, const std::vector<std::string>& options) {
  // GTEST_SKIP and the ASSERT macros return from the function they stand in, so they end this
  // helper and not the test that calls it. The function has to return void for them, and a test
  // should do nothing after the call that relies on its success.
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
  if (!std::filesystem::exists(generator)) GTEST_SKIP() << "no " << generator;
  TempDir dir;
  // Both calls of the generator get the same options, the seed among them, so that the table and
  // the source describe the same entries.
  std::vector<std::string> table_args = {generator}, source_args = {generator, "--source"};
  for (const auto& o : options) {
    table_args.push_back(o);
    source_args.push_back(o);
  }
  table_args.push_back("g.tlk");
  source_args.push_back("g.txt");
  ASSERT_EQ(RunPiped(PYTHON, table_args, dir.Path()).ExitCode, 0);
  ASSERT_EQ(RunPiped(PYTHON, source_args, dir.Path()).ExitCode, 0);
  const std::string source = dir.Read("g.txt");
  // A smaller source could pass without a block ever crossing a window boundary, so the size is
  // checked before the result is given any weight.
  ASSERT_GT(source.size(), 200000u);
  const Kept kept(dir);
  const RunResult r = RunPiped(BIND, {"g.txt", "back.tlk"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out;
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both tables when they differ.
  EXPECT_TRUE(dir.Read("back.tlk") == dir.Read("g.tlk")) << "compiled table differs from the generated one";
  EXPECT_EQ(kept.Changes({"back.tlk"}), "");
  const auto rows = RenderScreen(r.Out);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Done."), rows.end());
}

TEST_F(Compiler, ProjectGeneratorRoundTrip) {
  ExpectGeneratorRoundTrip(std::string(QWEL_SOURCE_DIR) + "/bench/gen_table.py", {"--entries", "3000", "--seed", "5"});
}

// Runs the same check with the generator at QWEL_GENTLK, which may be absent; the helper then
// skips.
TEST_F(Compiler, SharedGeneratorRoundTrip) {
  ExpectGeneratorRoundTrip(QWEL_GENTLK, {"--entries", "3000", "--seed", "9"});
}

// Turns a table into source text, the step that comes before BIND on the way back.
const std::string SPILL = QWELSPILL_PATH;

// What the way back through the source text keeps of an entry's text: up to
// its first NUL, without the line ends at its start and its end.
std::string TextKept(std::string text) {
  // Without a NUL find gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find('\0'));
  const size_t first = text.find_first_not_of("\r\n");
  // A text of nothing but line ends becomes empty. The check has to come before the substr below,
  // which throws when it starts at npos.
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of("\r\n");
  // Line ends between the first and the last other character stay: CR LF A LF B LF has first 2 and
  // last 4, which keeps the 3 characters A LF B.
  return text.substr(first, last - first + 1);
}

// The table the compiler makes from the converter's source text of `table`:
// language 0, flags derived, texts packed, variances 0, entries without text
// and sound blank, and the count ending at the last entry the source holds.
std::string WayBack(const std::string& table) {
  // Reads the header's fields by their byte positions: the count at 12, the start of the texts at
  // 16.
  const int32_t count = TlkBuilder::Get(table, 12);
  const int32_t entries_offset = TlkBuilder::Get(table, 16);
  // Entries of 40 bytes follow the 20-byte header, so entry 2 begins at byte 100.
  auto at = [](int32_t i) { return 20 + 40 * static_cast<size_t>(i); };
  // The name's field is 16 bytes wide, and a name that fills it has no NUL; find then gives npos
  // and all 16 bytes count.
  auto sound = [&](int32_t i) {
    const std::string s = table.substr(at(i) + 4, 16);
    return s.substr(0, s.find('\0'));
  };
  auto size = [&](int32_t i) { return TlkBuilder::Get(table, at(i) + 32); };
  // Ends up one past the last entry with a text or a sound: if only entries 0 and 2 of five have
  // one, it is 3. Blank entries before that point stay, those behind it are dropped.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i)
    if (size(i) != 0 || !sound(i).empty()) kept = i + 1;
  TlkBuilder b;
  for (int32_t i = 0; i < kept; ++i) {
    // Keeps the place of a blank entry, so that the entries after it hold on to their indexes.
    if (size(i) == 0 && sound(i).empty()) {
      b.AddBlank();
      continue;
    }
    // The text's position in an entry counts from the start of the texts, not of the file, so the
    // two are added.
    const std::string text =
        size(i) != 0 ? table.substr(static_cast<size_t>(entries_offset + TlkBuilder::Get(table, at(i) + 28)),
                                    static_cast<size_t>(size(i)))
                     : "";
    float length;
    // Copying the bytes gives the float without reading the string's memory through a float
    // pointer, which the language does not allow.
    std::memcpy(&length, table.data() + at(i) + 36, 4);
    b.Add(TextKept(text), sound(i), length);
  }
  return b.Bytes();
}

// Sends one table through SPILL and BIND and compares the result with WayBack. The first snapshot
// covers the table over both runs; the second is taken when the source text exists, so it also
// catches a compiler that alters its input. A failed run ends this helper only, and a caller's
// loop goes on with its next table.
void ExpectWayBack(const std::string& table, const std::string& what) {
  TempDir dir;
  dir.Write("t.tlk", table);
  const Kept kept(dir);
  const RunResult spill = RunPiped(SPILL, {"t.tlk", "t.txt"}, dir.Path());
  ASSERT_EQ(spill.ExitCode, 0) << what << spill.Out;
  const Kept kept_source(dir);
  const RunResult bind = RunPiped(BIND, {"t.txt", "back.tlk"}, dir.Path());
  ASSERT_EQ(bind.ExitCode, 0) << what << bind.Out;
  EXPECT_EQ(kept.Changes({"t.txt", "back.tlk"}), "") << what;
  EXPECT_EQ(kept_source.Changes({"back.tlk"}), "") << what << ": the source is only read";
  const std::string back = dir.Read("back.tlk"), want = WayBack(table);
  EXPECT_TRUE(back == want) << what << ": the compiled table differs (" << back.size() << " and " << want.size()
                            << " bytes)";
}

class CompilerWayBack : public ProgramSuite {
 protected:
  CompilerWayBack() : ProgramSuite({BIND, SPILL}) {}
};

// Each table is written to a temporary directory and converted there, with its file name as the
// label of a failure. Without tables the test is skipped.
TEST_F(CompilerWayBack, CorpusTablesComeBackWithTheirTextsSoundsAndLengths) {
  const auto tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << NoCorpus();
  for (const auto& path : tables) {
    ExpectWayBack(ReadFileBytes(path), path.filename().string());
  }
}

TEST_F(CompilerWayBack, ATableInTheCompilersLayoutComesBackByteForByte) {
  // Chosen so that nothing is lost on the way: the last entry has a text, so the count stays, and
  // no text starts or ends with a line end. One sound name fills all 16 bytes, one entry has a
  // sound without a text, and one text has an @ inside its line.
  const std::string table = TlkBuilder()
                                .Add("Hello")
                                .AddBlank()
                                .Add("Two\r\nlines", "vs_x", 1.5f)
                                .Add("", "sound_only_16byt", -2.0f)
                                .Add("mail@host", "", 0.1f)
                                .Add("last")
                                .Bytes();
  ExpectWayBack(table, "built");
  // The second round compares with the table itself, so this result does not depend on what
  // WayBack expects.
  TempDir dir;
  dir.Write("t.tlk", table);
  const Kept kept(dir);
  ASSERT_EQ(RunPiped(SPILL, {"t.tlk", "t.txt"}, dir.Path()).ExitCode, 0);
  const Kept kept_source(dir);
  ASSERT_EQ(RunPiped(BIND, {"t.txt", "back.tlk"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(dir.Read("back.tlk"), table);
  EXPECT_EQ(kept.Changes({"t.txt", "back.tlk"}), "");
  EXPECT_EQ(kept_source.Changes({"back.tlk"}), "");
}

TEST_F(CompilerWayBack, AnEditedTextChangesOnlyItsEntry) {
  TempDir dir;
  const std::string table = TlkBuilder().Add("Hello").Add("Goodbye", "vs_b", 2.5f).Add("Stay").Bytes();
  dir.Write("t.tlk", table);
  const Kept kept(dir);
  ASSERT_EQ(RunPiped(SPILL, {"t.tlk"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(kept.Changes({"t.txt"}), "");
  std::string source = dir.Read("t.txt");
  // The new text is 18 bytes long where the old one had 7, so in packed texts Stay moves from
  // position 12 to 23. Its bare line feed must come back without a CR, and the sound and length of
  // the edited entry must stay.
  source.replace(source.find("Goodbye"), 7, "Au revoir,\nmon ami");
  dir.Write("t.txt", source);
  const Kept kept_source(dir);
  ASSERT_EQ(RunPiped(BIND, {"t.txt", "new.tlk"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(kept_source.Changes({"new.tlk"}), "");
  EXPECT_EQ(dir.Read("new.tlk"),
            TlkBuilder().Add("Hello").Add("Au revoir,\nmon ami", "vs_b", 2.5f).Add("Stay").Bytes());
}

TEST_F(CompilerWayBack, GeneratedTablesComeBackByteForByte) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
  const std::string generators[] = {std::string(QWEL_SOURCE_DIR) + "/bench/gen_table.py", QWEL_GENTLK};
  for (const std::string& generator : generators) {
    // One absent generator does not keep the other from being tested, so this passes over it
    // without skipping the whole test.
    if (!std::filesystem::exists(generator)) continue;
    TempDir dir;
    ASSERT_EQ(RunPiped(PYTHON, {generator, "--entries", "2000", "--seed", "3", "g.tlk"}, dir.Path()).ExitCode, 0);
    const Kept kept(dir);
    ASSERT_EQ(RunPiped(SPILL, {"g.tlk", "g.txt"}, dir.Path()).ExitCode, 0);
    const Kept kept_source(dir);
    ASSERT_EQ(RunPiped(BIND, {"g.txt", "back.tlk"}, dir.Path()).ExitCode, 0);
    EXPECT_EQ(kept.Changes({"g.txt", "back.tlk"}), "") << generator;
    EXPECT_EQ(kept_source.Changes({"back.tlk"}), "") << generator;
    EXPECT_TRUE(dir.Read("back.tlk") == dir.Read("g.tlk")) << generator;
  }
}

}  // namespace

// qwelfuse run as a user runs it: the mixed table, the console rows and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/fixtures.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

// Runs the qwelfuse program on small talk tables in a temporary folder and checks what a user
// would notice: exit code, screen rows, standard error and the bytes of the files left behind.
// Expected screens are put together with Join from BANNER, Inputs and a test's own rows, while the
// seen ones come from RunResult through Seen and Screen. Expected tables are built with TlkBuilder
// or, for the corpus, worked out entry by entry from Decode. Where a test uses a Kept snapshot, it
// must be taken after the fixtures are written and before the program runs.
const std::string FUSE = QWELFUSE_PATH;

const std::vector<std::string> BANNER = {
    "QWELFUSE: Talk Table File Mixer, v.1.04",
    "Makes a new talk table from a lower and an upper one; both are left unchanged."};

const std::vector<std::string> USAGE = {
    "",
    "Usage:  QWELFUSE [-U|-R<from>:<count>] lowfile upfile [output]",
    " -U   (default)   = Update lowfile",
    " -R<from>:<count> = Replace some strings in \"lowfile\"",
    "",
    "Examples:",
    " QWELFUSE lower.tlk upper.tlk",
    " QWELFUSE -R100:200 lower.tlk upper.tlk",
    "",
    "Remarks:",
    " This program will create new file named by default as \"MixedX.tlk\".",
    " \"Update lowfile\" means that all strings that not exist in \"lowfile\"",
    " will be taken from \"upfile\". String Count of \"upfile\" must be higher",
    " than of \"lowfile\". (It is reason why this parameters called this way)",
    " Press any key...",
    // The farewell starts below the end of " Press any key...".
    "                 Sorry, if my English wasn't very good :)"};

// The second row is indented by the 22 characters of the first, because the farewell starts below
// the end of the prompt. A prompt of another length needs another indent here.
const std::vector<std::string> CLOSING = {"Done. Press any key...", "                      Have a nice DOS. ;)"};

std::string Hex8(int32_t v) {
  // Eight hex digits and the terminating zero fill the nine bytes exactly. An offset of 140, which
  // is a 20-byte header and three entries of 40 bytes, gives "0000008C".
  char b[9];
  std::snprintf(b, sizeof b, "%08X", static_cast<unsigned>(v));
  return b;
}

// The seven summary rows of a table as the mixer shows it.
std::vector<std::string> Summary(const std::string& name, const std::string& bytes) {
  // The language, the count and the entries offset are read back from the header at bytes 8, 12
  // and 16, so the expected rows follow the fixture when its content changes.
  return {"  Name: " + name,
          "  Size: " + std::to_string(bytes.size()) + " bytes",
          "  -= HEADER =-",
          "  Format: TLK V3.0",
          "  Language ID: " + std::to_string(TlkBuilder::Get(bytes, 8)),
          "  String Count: " + std::to_string(TlkBuilder::Get(bytes, 12)),
          "  Entries Offset: 0x" + Hex8(TlkBuilder::Get(bytes, 16))};
}

// Parts are appended in the order given, and a part may be a single row in braces. That lets a
// test write its own rows between the shared ones.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<std::string> Inputs(const std::string& low_name, const std::string& low, const std::string& up_name,
                                const std::string& up) {
  return Join({{"Lower File:"}, Summary(low_name, low), {"Upper File:"}, Summary(up_name, up)});
}

std::string Rows(const std::vector<std::string>& rows) {
  std::string s;
  // The line end goes before each row but the first, so the text has none at its end. A search for
  // a row followed by "\n" therefore fails on the last row.
  for (size_t i = 0; i < rows.size(); ++i) s += (i ? "\n" : "") + rows[i];
  return s;
}

// The rows seen, without the empty one below the last line end.
std::vector<std::string> Seen(const RunResult& r, bool pty = false) {
  // The flag tells the renderer whether the bytes come from a terminal or a pipe, so it has to
  // match the way the program was run. Output without any visible row gives an empty vector, which
  // is why some tests assert the size before they index from the end.
  std::vector<std::string> rows = RenderScreen(r.Out, pty);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
std::string Screen(const RunResult& r, bool pty = false) { return Rows(Seen(r, pty)); }

// Lower: a text, a sound without text, a text with a sound. Upper: four
// texts and another language.
std::string Updated() {
  // Entry 1 comes from the upper table together with its sound, since the lower entry has a sound
  // but no text. Entry 2 has a lower text and stays whole, entry 3 lies behind the lower table's
  // end, and the language is the upper one's.
  return TlkBuilder().Language(5).Add("Hello").Add("Up one", "vs_up", 1.5f).Add("Low two", "vs_l2", 2.0f)
      .Add("Up three\r\n").Bytes();
}
// -R1:2: upper entries 1 and 2; the range reaches one entry behind the lower table.
std::string Replaced12() {
  // Entry 0 stays the lower one and the language is not set, because replacing keeps the lower
  // table's language, unlike an update.
  return TlkBuilder().Add("Hello").Add("Up one", "vs_up", 1.5f).Add("Up two").Bytes();
}

// A fresh folder with both inputs for one test. The fixtures are built anew for each comparison,
// so InputsUnchanged compares against bytes that the program had no access to.
struct Dir {
  TempDir Temp;
  Dir() {
    Temp.Write("low.tlk", MixLower());
    Temp.Write("up.tlk", MixUpper());
  }
  void InputsUnchanged() const {
    EXPECT_EQ(Temp.Read("low.tlk"), MixLower()) << "the lower table is only read";
    EXPECT_EQ(Temp.Read("up.tlk"), MixUpper()) << "the upper table is only read";
  }
};

class Mixer : public ProgramSuite {
 protected:
  Mixer() : ProgramSuite({FUSE}) {}
};

TEST_F(Mixer, UpdatesOnAPipe) {
  Dir d;
  // No switch is given, so this run also covers -U as the default mode.
  const RunResult r = RunPiped(FUSE, {"low.tlk", "up.tlk", "out.tlk"}, d.Temp.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(d.Temp.Read("out.tlk"), Updated());
  d.InputsUnchanged();
  // The whole screen is compared, so an extra or a missing row fails as well. Backspaces are
  // already applied in the rendered rows, which leaves just the last figure, 100 %.
  EXPECT_EQ(Screen(r), Rows(Join({BANNER, Inputs("low.tlk", MixLower(), "up.tlk", MixUpper()),
                                  {"Output: out.tlk", " Concatenating files", " Progress: 100 %"}, CLOSING})));
  // The figure is redrawn from column 12 with backspaces, never escape sequences.
  EXPECT_NE(r.Out.find(" Progress:  25 %\b\b\b\b\b 50 %"), std::string::npos) << r.Out;
  // This has to look at the raw output, as the rendered screen would not show how the figure was
  // redrawn. Each figure is five characters wide, " 25 %" as well as "100 %", so five backspaces
  // lead back to its start.
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.Err, "");
}

TEST_F(Mixer, ReplacesIntoTheFirstFreeDefaultNameWithoutAsking) {
  Dir d;
  // Occupies the first default name, so the program has to go on to Mixed1.tlk. No input is piped
  // in, so a question would end the run with exit code 12 instead of 0.
  d.Temp.Write("Mixed0.tlk", "taken");
  // The switch is in lower case and stands between the names; the names still count as lower and
  // upper in their own order.
  const RunResult r = RunPiped(FUSE, {"low.tlk", "-r1:2", "up.tlk"}, d.Temp.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(d.Temp.Read("Mixed1.tlk"), Replaced12());
  EXPECT_EQ(d.Temp.Read("Mixed0.tlk"), "taken");
  d.InputsUnchanged();
  // The row shows the last entry taken, not the count: from 1 with count 2 ends at 1 + 2 - 1 = 2.
  EXPECT_EQ(Screen(r), Rows(Join({BANNER, Inputs("low.tlk", MixLower(), "up.tlk", MixUpper()),
                                  {"Output: Mixed1.tlk", " Replacing strings from 1 to 2", " Progress: 100 %"},
                                  CLOSING})));
}

TEST_F(Mixer, TakesAbsolutePathsAsNamesAndSlashSwitches) {
  Dir d;
  const std::string low = d.Temp.File("low.tlk"), up = d.Temp.File("up.tlk"), out = d.Temp.File("out.tlk");
  // Started in "/", so a name cut down to its last part would not be found. The paths and the
  // switch all begin with a slash here and must be told apart, and "$1" and "+2" must be read as
  // the numbers 1 and 2.
  const RunResult r = RunPiped(FUSE, {low, up, "/R$1:+2", out}, "/");
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(d.Temp.Read("out.tlk"), Replaced12());
  d.InputsUnchanged();
  EXPECT_NE(Screen(r).find("  Name: " + low + "\n"), std::string::npos);
  EXPECT_NE(Screen(r).find("Output: " + out + "\n Replacing strings from 1 to 2\n"), std::string::npos);
}

TEST_F(Mixer, AsksBeforeOverwritingAndPausesOnATerminal) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  Dir d;
  d.Temp.Write("out.tlk", "old");
  // The first key, x, is no answer and must be passed over; y then counts and shows as a capital
  // Y. The second prompt is the pause at the end, which takes any key.
  const RunResult r = RunOnPty(FUSE, {"-U", "low.tlk", "up.tlk", "out.tlk"}, d.Temp.Path(),
                               {{"Overwrite it? (Y/N)", "xy"}, {"Done. Press any key...", "q"}});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(d.Temp.Read("out.tlk"), Updated());
  d.InputsUnchanged();
  EXPECT_EQ(Screen(r, true), Rows(Join({BANNER, Inputs("low.tlk", MixLower(), "up.tlk", MixUpper()),
                                        {"Output: out.tlk", "File \"out.tlk\" already exist. Overwrite it? (Y/N) Y",
                                         " Concatenating files", " Progress: 100 %"},
                                        CLOSING})));
  // A key pressed as soon as a prompt is seen must never be echoed.
  EXPECT_EQ(r.EchoWhenSeen, std::vector<bool>({false, false}));
  EXPECT_TRUE(r.EchoAfter && r.IcanonAfter) << "the terminal is left as it was found";
}

TEST_F(Mixer, ADeclinedOverwriteLeavesTheFileAsItWas) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  Dir d;
  d.Temp.Write("out.tlk", "keep me");
  // Just one prompt is scripted: after a typed n the program ends without the closing pause, and
  // the exit code is 0.
  const RunResult pty = RunOnPty(FUSE, {"-R0:1", "low.tlk", "up.tlk", "out.tlk"}, d.Temp.Path(),
                                 {{"Overwrite it? (Y/N)", "n"}});
  EXPECT_EQ(pty.ExitCode, 0) << pty.Out;
  EXPECT_EQ(d.Temp.Read("out.tlk"), "keep me");
  const auto rows = Seen(pty, true);
  EXPECT_EQ(rows.back(), "File \"out.tlk\" already exist. Overwrite it? (Y/N) N") << "nothing after the answer";
  // Without a terminal the end of input is the answer N.
  const RunResult piped = RunPiped(FUSE, {"low.tlk", "up.tlk", "out.tlk"}, d.Temp.Path());
  // The end of input also leaves the file alone, but has its own exit code, so a script can tell
  // it from an n that somebody gave.
  EXPECT_EQ(piped.ExitCode, 12) << "no answer is no success";
  EXPECT_EQ(d.Temp.Read("out.tlk"), "keep me");
  EXPECT_EQ(Seen(piped).back(), "File \"out.tlk\" already exist. Overwrite it? (Y/N) N");
  EXPECT_EQ(piped.Err, "qwelfuse: out.tlk: no answer; left unchanged\n");
  EXPECT_EQ(pty.Err, "") << "an answered question says nothing more";
  d.InputsUnchanged();
}

TEST_F(Mixer, ShowsTheUsageWithItsPauseAndExits1) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  TempDir dir;
  dir.Write("a.tlk", MixLower());
  // All four have fewer than two names: nothing at all, one name, a switch with one name, and a
  // switch alone. Switches do not count as names.
  const std::vector<std::vector<std::string>> cases = {{}, {"a.tlk"}, {"-U", "a.tlk"}, {"/r1:2"}};
  const Kept kept(dir);
  for (const auto& args : cases) {
    const RunResult r = RunPiped(FUSE, args, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << args.size();
    EXPECT_EQ(Screen(r), Rows(Join({BANNER, USAGE}))) << args.size();
    EXPECT_EQ(kept.Changes(), "") << args.size();
    // Too few names are an error; no arguments at all ask for the usage.
    EXPECT_EQ(r.Err, args.empty() ? ""
                                  : "qwelfuse: two talk tables are needed, the lower and the upper one: lowfile "
                                    "upfile [output]\n");
  }
  // On a terminal the usage waits for a key after its last prompt; the rows must come out the same
  // as on a pipe.
  const RunResult pty = RunOnPty(FUSE, {}, dir.Path(), {{"Press any key...", " "}});
  EXPECT_EQ(pty.ExitCode, 1);
  EXPECT_EQ(Screen(pty, true), Rows(Join({BANNER, USAGE})));
  EXPECT_EQ(kept.Changes(), "") << "no Mixed0.tlk";
}

TEST_F(Mixer, RefusesSwitchErrorsBeforeAnyFileIsOpened) {
  TempDir dir;
  // None of the named files exists, so a program that opened one first would show "Lower File:"
  // and an open error instead of the expected row. The second -U is refused although it repeats
  // the first, and "/u" behind the names shows that all arguments are read before any file.
  // 4294967296 is 2^32, one more than 32 bits can hold.
  const struct {
    std::vector<std::string> args;
    const char* row;
  } cases[] = {
      {{"-U", "-U", "none.tlk", "none2.tlk"}, "Only -U or -R<from>:<count> key is valid"},
      {{"none.tlk", "-R1:2", "none2.tlk", "/u"}, "Only -U or -R<from>:<count> key is valid"},
      {{"-R100", "none.tlk", "none2.tlk"}, " Bad parameter -R100"},
      {{"-R:5", "none.tlk", "none2.tlk"}, " Bad parameter -R:5"},
      {{"-R5:", "none.tlk", "none2.tlk"}, " Bad parameter -R5:"},
      {{"-R1:2:3", "none.tlk", "none2.tlk"}, " Bad parameter -R1:2:3"},
      {{"-R4294967296:1", "none.tlk", "none2.tlk"}, " Bad parameter -R4294967296:1"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunPiped(FUSE, c.args, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << c.row;
    EXPECT_EQ(Screen(r), Rows(Join({BANNER, {c.row}}))) << c.row;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.row;
  }
}

TEST_F(Mixer, InputsThatCannotBeUsedEndWithExitCode1) {
  Dir d;
  // Eight bytes of signature and twelve zeros make a header of full length, 20 bytes, so the wrong
  // signature alone is at fault. The next file has the right signature but ends after 8 bytes,
  // which leads to the run-time error further down.
  d.Temp.Write("bad.tlk", "TLKXV3.0" + std::string(12, '\0'));
  d.Temp.Write("short.tlk", "TLK V3.0");
  const Kept kept(d.Temp);
  {
    const RunResult r = RunPiped(FUSE, {"none.tlk", "up.tlk", "out.tlk"}, d.Temp.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(Screen(r), Rows(Join({BANNER, {"Lower File:", "ERROR! Can not open the file \"none.tlk\"."}})));
    EXPECT_NE(r.Err.find("none.tlk"), std::string::npos) << "the reason goes to standard error";
  }
  {
    const RunResult r = RunPiped(FUSE, {"low.tlk", "none.tlk", "out.tlk"}, d.Temp.Path());
    EXPECT_EQ(r.ExitCode, 1);
    // The lower table's summary is already on the screen when the upper one fails, because the
    // inputs are opened and shown one after the other.
    EXPECT_EQ(Screen(r), Rows(Join({BANNER, {"Lower File:"}, Summary("low.tlk", MixLower()),
                                    {"Upper File:", "ERROR! Can not open the file \"none.tlk\"."}})));
  }
  {
    const RunResult r = RunPiped(FUSE, {"bad.tlk", "up.tlk", "out.tlk"}, d.Temp.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(Screen(r), Rows(Join({BANNER, {"Lower File:", "ERROR! Bad format or corrupted file."}})));
  }
  {
    const RunResult r = RunPiped(FUSE, {"low.tlk", "short.tlk", "out.tlk"}, d.Temp.Path());
    // A header cut short ends with run-time error 100, not with the "Bad format" row and exit code
    // 1. The address in the report is not fixed, so a pattern is matched instead of whole rows.
    EXPECT_EQ(r.ExitCode, 100);
    EXPECT_TRUE(std::regex_search(r.Out, std::regex("\r\nUpper File:\r\nRuntime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$")))
        << r.Out;
  }
  EXPECT_EQ(kept.Changes(), "") << "every input as it was, no output";
  d.InputsUnchanged();
}

TEST_F(Mixer, AReadOnlyInputCountsAsOneThatCannotBeOpened) {
  SKIP_UNDER_WINE(WINE_NO_OTHER_USER);
  Dir d;
  // The other user may enter the folder, create files in it and write low.tlk. That leaves the
  // missing write permission of up.tlk as the one thing that can stop the run.
  chmod(d.Temp.Path().c_str(), 0777);
  chmod(d.Temp.File("low.tlk").c_str(), 0666);
  chmod(d.Temp.File("up.tlk").c_str(), 0444);
  // Run as another user because root is not held back by permission bits, and the test would then
  // see the file open.
  const RunResult r = RunPipedUnprivileged(FUSE, {"low.tlk", "up.tlk", "out.tlk"}, d.Temp.Path());
  EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
  EXPECT_EQ(Seen(r).back(), "ERROR! Can not open the file \"up.tlk\".");
  EXPECT_FALSE(d.Temp.Exists("out.tlk"));
  d.InputsUnchanged();
}

TEST_F(Mixer, RefusesAnOutputThatIsAnInputBeforeAsking) {
  Dir d;
  // A hard link is the same file under a second name, so comparing the names, even as full paths,
  // would not reveal it. The first case below does the same with another spelling of the path.
  ASSERT_EQ(link(d.Temp.File("up.tlk").c_str(), d.Temp.File("hard.tlk").c_str()), 0);
  const struct {
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {{"low.tlk", "up.tlk", "./low.tlk"}, "./low.tlk"},
      {{"-R0:1", "low.tlk", "up.tlk", "hard.tlk"}, "hard.tlk"},
      {{"low.tlk", "low.tlk", "low.tlk"}, "low.tlk"},
  };
  for (const auto& c : cases) {
    // A y is waiting on standard input, so if the question were asked the input would be
    // overwritten. The last two rows must be the output's name and the error, with no question
    // between them.
    const RunResult r = RunPiped(FUSE, c.args, d.Temp.Path(), "y");
    EXPECT_EQ(r.ExitCode, 1) << c.output;
    const auto rows = Seen(r);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], std::string("Output: ") + c.output);
    EXPECT_EQ(rows.back(), std::string("Error. Output file \"") + c.output + "\" is the input file.");
    d.InputsUnchanged();
  }
}

// Refused before the output is asked about or made: the rows as before, a
// line on standard error that says what to do, no file, and an existing
// output left as it was, unasked.
TEST_F(Mixer, ModeErrorsStandOnTheProgressRowAndLeaveNoOutput) {
  Dir d;
  // The end shown is from + count - 1: 3 and 2 give 4, one behind the upper table's last index 3;
  // -1 and 1 give -1; 1 and -1 give -1 too. The last case names no output, so a default file such
  // as Mixed0.tlk must not appear either.
  const struct {
    std::vector<std::string> args;
    const char* mode_row;
    const char* progress_row;
    const char* err;
  } cases[] = {
      {{"up.tlk", "low.tlk", "out.tlk"}, " Concatenating files",
       " Progress:ERROR: Second file must have more strings then first",
       "qwelfuse: the upper table has 3 entries, fewer than the lower table's 4; swap them or use -R\n"},
      {{"-R3:2", "low.tlk", "up.tlk", "out.tlk"}, " Replacing strings from 3 to 4",
       " Progress: Unable to copy string. Index out of range.",
       "qwelfuse: the range -R3:2 takes entries 3 to 4, but the upper table has 4 entries; give a range inside the "
       "upper table\n"},
      {{"-R-1:1", "low.tlk", "up.tlk", "out.tlk"}, " Replacing strings from -1 to -1",
       " Progress: Unable to copy string. Index out of range.",
       "qwelfuse: the range -R-1:1 starts below entry 0; give a range inside the upper table\n"},
      {{"-R1:-1", "low.tlk", "up.tlk"}, " Replacing strings from 1 to -1",
       " Progress: Unable to copy string. Index out of range.",
       "qwelfuse: the range -R1:-1 has a count below 0; give a range inside the upper table\n"},
  };
  for (const bool existing : {false, true}) {
    for (const auto& c : cases) {
      // Clears what an earlier case wrote, so each case starts either without the output or with a
      // known one. The snapshot has to follow these two steps, or they would count as changes of
      // the program.
      std::filesystem::remove(d.Temp.File("out.tlk"));
      if (existing) d.Temp.Write("out.tlk", "keep me");
      const Kept kept(d.Temp);
      const RunResult r = RunPiped(FUSE, c.args, d.Temp.Path());
      EXPECT_EQ(r.ExitCode, 1) << c.mode_row;
      const auto rows = Seen(r);
      ASSERT_GE(rows.size(), 2u);
      EXPECT_EQ(rows[rows.size() - 2], c.mode_row);
      EXPECT_EQ(rows.back(), c.progress_row);
      EXPECT_EQ(r.Out.find("Overwrite"), std::string::npos) << "a refused run asks nothing";
      EXPECT_EQ(r.Err, c.err);
      EXPECT_EQ(kept.Changes(), "") << c.mode_row << ": no file, and an existing one as it was";
    }
  }
  d.InputsUnchanged();
}

TEST_F(Mixer, ReplaceWithCountZeroShowsTheEmptyRange) {
  Dir d;
  // A count of 0 is valid and not a range error: the end is 2 + 0 - 1 = 1, so the row reads "from
  // 2 to 1". No entry is taken, and the output equals the lower table byte for byte.
  const RunResult r = RunPiped(FUSE, {"-R2:0", "low.tlk", "up.tlk", "out.tlk"}, d.Temp.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_NE(Screen(r).find("\n Replacing strings from 2 to 1\n"), std::string::npos) << Screen(r);
  EXPECT_EQ(d.Temp.Read("out.tlk"), MixLower());
  d.InputsUnchanged();
}

// Texts of a table by index, read the way every reader reads them.
struct Decoded {
  int32_t Count = 0, Language = 0;
  // These vectors and Flags run in parallel: index i is entry i in each, with an empty string
  // where the entry has no text or sound.
  std::vector<std::string> Texts, Sounds;
  std::vector<int32_t> Flags;
};
// Entries follow the 20-byte header, 40 bytes each: flags at 0, the sound name at 4, the text's
// offset at 28 and its size at 32. Entry 2 thus starts at byte 100 and has its size at 132. Text
// offsets count from the entries offset in the header, not from the start of the file.
Decoded Decode(const std::string& b) {
  Decoded d;
  d.Language = TlkBuilder::Get(b, 8);
  d.Count = TlkBuilder::Get(b, 12);
  const int32_t eo = TlkBuilder::Get(b, 16);
  for (int32_t i = 0; i < d.Count; ++i) {
    const size_t at = 20 + 40 * static_cast<size_t>(i);
    const int32_t off = TlkBuilder::Get(b, at + 28), size = TlkBuilder::Get(b, at + 32);
    d.Texts.push_back(size ? b.substr(static_cast<size_t>(eo + off), static_cast<size_t>(size)) : "");
    // The name field is 16 bytes wide; c_str() cuts it at the first zero byte, and a name that
    // fills all 16 is kept whole.
    d.Sounds.push_back(b.substr(at + 4, 16).c_str());
    d.Flags.push_back(TlkBuilder::Get(b, at));
  }
  return d;
}

// The writers' layout: texts back to back in index order behind the entries.
void ExpectPacked(const std::string& b, const std::string& what) {
  const int32_t count = TlkBuilder::Get(b, 12);
  // Sums the sizes so far, which is where the next text must start. Sizes 5, 0 and 7 need the
  // offsets 0, 0 and 5, since an entry without text has offset 0 and takes no room. The file must
  // then end 12 bytes behind the entries offset, with nothing left over.
  int64_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = 20 + 40 * static_cast<size_t>(i);
    const int32_t size = TlkBuilder::Get(b, at + 32);
    EXPECT_EQ(TlkBuilder::Get(b, at + 28), size ? next : 0) << what << " entry " << i;
    next += size;
  }
  EXPECT_EQ(static_cast<int64_t>(b.size()), TlkBuilder::Get(b, 16) + next) << what;
}

TEST_F(Mixer, MixesTheCorpusTables) {
  const std::string corpus = CORPUS_DIR;
  if (!std::filesystem::exists(corpus + "/kaed_custom.tlk")) GTEST_SKIP() << NoCorpus();
  const char* names[] = {"prc_morninglord.tlk", "nwnpy_dialog.tlk", "k1cp_append_fr.tlk", "kaed_custom.tlk"};
  TempDir dir;
  for (const char* n : names) dir.Write(n, ReadFileBytes(corpus + "/" + n));
  // All 16 pairs are run, each table with itself included, so the lower one can be longer, shorter
  // or of equal length.
  for (const char* low : names) {
    for (const char* up : names) {
      const std::string lb = dir.Read(low), ub = dir.Read(up);
      const Decoded l = Decode(lb), u = Decode(ub);
      const std::string label = std::string(low) + " + " + up;
      std::vector<std::string> args = {low, up, "out.tlk"};
      std::vector<std::string> replace_args = {"-R1:3", low, up, "rep.tlk"};
      // Outputs of the pair before must go, or the program would ask about overwriting, find no
      // input and exit with 12.
      std::filesystem::remove(dir.File("out.tlk"));
      std::filesystem::remove(dir.File("rep.tlk"));
      const RunResult r = RunPiped(FUSE, args, dir.Path());
      const RunResult rr = RunPiped(FUSE, replace_args, dir.Path());
      EXPECT_EQ(dir.Read(low), lb) << label;
      EXPECT_EQ(dir.Read(up), ub) << label;
      // An update refuses an upper table with fewer entries; equal counts are accepted.
      if (u.Count < l.Count) {
        EXPECT_EQ(r.ExitCode, 1) << label;
      } else {
        ASSERT_EQ(r.ExitCode, 0) << label << r.Out;
        const std::string ob = dir.Read("out.tlk");
        const Decoded o = Decode(ob);
        EXPECT_EQ(o.Count, u.Count) << label;
        EXPECT_EQ(o.Language, u.Language) << label;
        EXPECT_EQ(TlkBuilder::Get(ob, 16), 20 + 40 * u.Count) << label;
        for (int32_t i = 0; i < o.Count; ++i) {
          const auto k = static_cast<size_t>(i);
          // The text alone decides, and the entry is then taken whole. A lower entry with a sound
          // but no text gives way to the upper one, sound included.
          const bool from_lower = i < l.Count && !l.Texts[k].empty();
          EXPECT_EQ(o.Texts[k], from_lower ? l.Texts[k] : u.Texts[k]) << label << " entry " << i;
          EXPECT_EQ(o.Sounds[k], from_lower ? l.Sounds[k] : u.Sounds[k]) << label << " entry " << i;
          // Flags are expected to follow from what the entry holds, not to be copied: 1 for a text
          // alone, 6 for a sound alone, 7 for both and 0 for neither.
          EXPECT_EQ(o.Flags[k], (o.Texts[k].empty() ? 0 : 1) | (o.Sounds[k].empty() ? 0 : 6)) << label << " " << i;
        }
        ExpectPacked(ob, label);
      }
      // Replacing does not need the longer table as the upper one, just a range inside it, so it
      // must succeed for each pair. Range 1:3 ends at entry 3, so every corpus table needs at
      // least four entries.
      ASSERT_EQ(rr.ExitCode, 0) << label << rr.Out;
      const Decoded o = Decode(dir.Read("rep.tlk"));
      // A lower table shorter than the range grows to its end, 1 + 3 = 4 entries; a longer one
      // keeps its count.
      EXPECT_EQ(o.Count, std::max(l.Count, 4)) << label;
      for (int32_t i = 0; i < o.Count; ++i) {
        const auto k = static_cast<size_t>(i);
        // Inside the range the upper text is taken even when it is empty, unlike in an update,
        // where an empty text never replaces a lower one.
        EXPECT_EQ(o.Texts[k], i >= 1 && i < 4 ? u.Texts[k] : l.Texts[k]) << label << " entry " << i;
      }
      ExpectPacked(dir.Read("rep.tlk"), label + " replaced");
    }
  }
}

}  // namespace

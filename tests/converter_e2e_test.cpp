// qwelspill run as a user runs it: the source text, the console rows and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/e2e_table_checks.h"
#include "support/fixtures.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

const std::string SPILL = QWELSPILL_PATH;

// An existing output that a refused or declined run must leave as it is.
const std::string OLD_OUTPUT = std::string("old\0text\xff\n", 10);

// The seven rows printed once the header has been read, with the language fixed at 0. Together
// with the "* * *" row before them they fill screen rows 0 to 7, which is why the tests below look
// for the overwrite question in rows[8]. The caller passes the offset as eight hex digits: three
// entries of 40 bytes behind a 20-byte header give 140, written 0000008C.
std::string Summary(const std::string& input, size_t size, int count, const std::string& offset) {
  return "Input: " + input + "\r\n  Size: " + std::to_string(size) +
         " bytes\r\n  -= HEADER =-\r\n  Format: TLK V3.0\r\n  Language ID: 0\r\n  String Count: " +
         std::to_string(count) + "\r\n  Entries Offset: 0x" + offset + "\r\n";
}

std::string RunLines(const std::string& output) { return "Output: " + output + "\r\n\r\nRun...\r\n"; }

class Converter : public ProgramSuite {
 protected:
  Converter() : ProgramSuite({SPILL}) {}
};

TEST_F(Converter, WritesTheSourceTextAndShowsTheRun) {
  // Expected and actual text both go through ScreenText, so the comparison is between rendered
  // rows, not between the raw bytes of the progress display.
  const RunResult r = RunOnTheTable(SPILL, "d.txt", EXAMPLE_SOURCE);
  EXPECT_EQ(ScreenText(r.Out), ScreenText("* * *\r\n" + Summary("d.tlk", ExampleTable().size(), 3, "0000008C") +
                                           RunLines("d.txt") + "Progress:  100 %\r\nDone.\r\n"));
}

TEST_F(Converter, UsageWithoutArguments) {
  TempDir dir;
  const RunResult r = RunPiped(SPILL, {}, dir.Path());
  // A call without arguments counts as a success, and the directory check below shows that it
  // creates no file.
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "* * *\r\nQwelSpill: TLK to ASCII utility\r\n"
            "Free to use and share; provided as is, without any warranty.\r\n"
            "\r\nUsage: QWELSPILL dialog.tlk [outfile]\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The cases pin down the default name: the extension goes from the first dot on (a.b.c gives
// a.txt), but a leading dot belongs to the name. What remains is cut to eight characters, so
// verylongname becomes verylong. The directory part is kept and does not count towards the eight.
// A second argument replaces all this and a third is ignored.
TEST_F(Converter, NamesTheOutputAfterTheInputOrTheSecondArgument) {
  const struct {
    std::vector<std::string> args;
    const char* input;
    const char* output;
  } cases[] = {{{"dialog.tlk"}, "dialog.tlk", "dialog.txt"},
               {{"DIALOG"}, "DIALOG", "DIALOG.txt"},
               {{"verylongname.tlk"}, "verylongname.tlk", "verylong.txt"},
               {{"a.b.c"}, "a.b.c", "a.txt"},
               {{"ab/dialog.tlk"}, "ab/dialog.tlk", "ab/dialog.txt"},  // beside the input
               {{"ab/verylongname.tlk"}, "ab/verylongname.tlk", "ab/verylong.txt"},
               {{".hidden.tlk"}, ".hidden.tlk", ".hidden.txt"},
               {{"d.tlk", "out.src", "third"}, "d.tlk", "out.src"}};
  for (const auto& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("ab"));
    dir.Write(c.input, ExampleTable());
    // The snapshot has to be taken after the input is written and before the run; otherwise the
    // input itself would show up as a change.
    const Kept kept(dir);
    const RunResult r = RunPiped(SPILL, c.args, dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << c.input << r.Out;
    EXPECT_EQ(dir.Read(c.output), EXAMPLE_SOURCE) << c.input << " -> " << c.output;
    EXPECT_NE(r.Out.find(std::string("Output: ") + c.output + "\r\n"), std::string::npos) << r.Out;
    EXPECT_EQ(kept.Changes({c.output}), "") << "nothing but the output, no \"third\": " << c.input;
  }
}

TEST_F(Converter, TablesWithoutBlocksGiveOnlyTheFraming) {
  TempDir dir;
  // A table with no entries is just its 20-byte header, hence the offset 0x00000014 in the
  // expected text. The source text has no line end after ";end of file".
  dir.Write("e.tlk", TlkBuilder().Bytes());
  const Kept kept(dir);
  RunResult r = RunPiped(SPILL, {"e.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(kept.Changes({"e.txt"}), "");
  EXPECT_EQ(dir.Read("e.txt"), "@tlk\n;Header: TLK V3.0, lang 0, 0 entries, ofs 0x00000014\n;end of file");
  EXPECT_NE(r.Out.find("Run...\r\nProgress:   0 %\r\nDone.\r\n"), std::string::npos) << r.Out;
  TestEntry flagged;  // Flags say text, but there is none
  flagged.Flags = 1;  // the text flag
  // A length with neither text nor a sound name is not enough to make a block.
  TestEntry length_only;
  length_only.Length = 3.5f;
  // Count(-3) puts a negative number in the header although three entries follow, so the offset is
  // still 0x0000008C. The run must print the count as it stands and finish normally without
  // visiting an entry.
  dir.Write("n.tlk", TlkBuilder().AddBlank().AddEntry(flagged).AddEntry(length_only).Count(-3).Bytes());
  const Kept kept_n(dir);
  r = RunPiped(SPILL, {"n.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(kept_n.Changes({"n.txt"}), "");
  EXPECT_EQ(dir.Read("n.txt"), "@tlk\n;Header: TLK V3.0, lang 0, -3 entries, ofs 0x0000008C\n;end of file");
  // The same three entries with their true count: now they are visited and each is passed over, so
  // the output differs from the previous one just in the count.
  dir.Write("m.tlk", TlkBuilder().AddBlank().AddEntry(flagged).AddEntry(length_only).Bytes());
  const Kept kept_m(dir);
  r = RunPiped(SPILL, {"m.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(kept_m.Changes({"m.txt"}), "");
  EXPECT_EQ(dir.Read("m.txt"), "@tlk\n;Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n;end of file");
}

// The XXXX/YYYY case is wrong in both fields and must give 10, which proves that the type is
// tested first. The tlk and v3.0 cases show that both comparisons respect letter case.
TEST_F(Converter, RefusesAForeignHeaderTypeBeforeVersion) {
  const struct {
    const char* type;
    const char* version;
    int code;
    const char* message;
  } cases[] = {{"tlk ", "V3.0", 10, "Error. Bad file format"},
               {"XXXX", "YYYY", 10, "Error. Bad file format"},
               {"TLK ", "V3.1", 11, "Error. Only TLK v3.0 (NWN) supported"},
               {"TLK ", "v3.0", 11, "Error. Only TLK v3.0 (NWN) supported"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string table = TlkBuilder().Type(c.type).Version(c.version).Add("x").Bytes();
    dir.Write("bad.tlk", table);
    dir.Write("bad.txt", OLD_OUTPUT);
    const Kept kept(dir);
    // The "y" is there to expose a wrong order of steps: if the overwrite question came before the
    // header check, it would be answered with yes and the old output would change.
    const RunResult r = RunPiped(SPILL, {"bad.tlk"}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, c.code) << c.type << c.version;
    EXPECT_EQ(r.Out, std::string("* * *\r\n") + c.message + "\r\n");
    EXPECT_EQ(kept.Changes(), "") << "the table and the old output are left as they were";
  }
}

TEST_F(Converter, AFileShorterThanTheHeaderStopsBeforeAnyOutput) {
  // The sizes stand for an empty file, one that ends after the type, one that ends after the
  // version, and one a single byte short of the 20-byte header. All of them must give 100 and not
  // the codes 10 or 11 of a foreign header.
  for (const size_t size : {0, 4, 8, 19}) {
    TempDir dir;
    const std::string table = ExampleTable().substr(0, size);
    dir.Write("s.tlk", table);
    const Kept kept(dir);
    RunResult r = RunPiped(SPILL, {"s.tlk"}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, 100) << size;
    EXPECT_EQ(kept.Changes(), "") << size;
    EXPECT_EQ(r.Out.rfind("* * *\r\nRuntime error 100 at ", 0), 0u) << size << ": " << r.Out;
    // Two rows are expected, the banner and the error report; a third is accepted if it is empty,
    // which is what a line end after the report leaves.
    const auto rows = RenderScreen(r.Out);
    EXPECT_TRUE(rows.size() == 2 || (rows.size() == 3 && rows[2].empty())) << "nothing else: " << r.Out;
    EXPECT_FALSE(dir.Exists("s.txt"));
    // The second run has an output in place, to show that the short header stops the program
    // before the overwrite question.
    dir.Write("s.txt", OLD_OUTPUT);
    const Kept kept_old(dir);
    r = RunPiped(SPILL, {"s.tlk"}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, 100);
    EXPECT_EQ(r.Out.find("Overwrite"), std::string::npos);
    EXPECT_EQ(kept_old.Changes(), "") << "an existing output is never opened";
  }
}

TEST_F(Converter, InputThatCannotBeOpened) {
  TempDir dir;
  // The callback supplies the expected console text. It ignores its argument because the message
  // does not name the input.
  ExpectInputsThatCannotBeOpened(SPILL, "out.txt", dir, [](const std::string&) {
    return std::string("* * *\r\nError. Can not open input file.\r\n");
  });
}

TEST_F(Converter, ReadOnlyTableCountsAsNotOpened) {
  SKIP_UNDER_WINE(WINE_NO_OTHER_USER);
  EXPECT_EQ(RunOnReadOnlyTable(SPILL).Out, "* * *\r\nError. Can not open input file.\r\n");
}

TEST_F(Converter, OutputThatIsTheInputIsRefusedAfterTheSummary) {
  const std::string table = ExampleTable();
  // The summary comes before the refusal, so the table has already been read when the output name
  // is compared with it. Both the console and stderr must name the output as the user spelled it.
  ExpectEachSpellingOfTheInputRefused(SPILL, [&](const RunResult& r, const std::string& out) {
    EXPECT_EQ(r.Out, "* * *\r\n" + Summary("t.tlk", table.size(), 3, "0000008C") + "Error. Output file \"" + out +
                         "\" is the input file.\r\n");
    EXPECT_NE(r.Err.find(out), std::string::npos) << r.Err;
  });
  // The default name can be the input too: a table named with .txt.
  TempDir dir;
  // With no second argument x.txt maps to itself, since its extension is replaced by the same one.
  // The "y" on the pipe must not be able to turn the refusal into an overwrite.
  dir.Write("x.txt", table);
  const Kept kept(dir);
  const RunResult r = RunPiped(SPILL, {"x.txt"}, dir.Path(), "y\n");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Out.find("Error. Output file \"x.txt\" is the input file.\r\n"), std::string::npos) << r.Out;
  EXPECT_EQ(kept.Changes(), "");
}

TEST_F(Converter, OverwriteQuestionOnAPipe) {
  // The first y or n in either case decides, even behind other characters or on a later line: "abc
  // y" overwrites, "x" followed by "Y" overwrites, and an empty line followed by "n" declines. The
  // two inputs that run out without either letter are the ones with a third value.
  ExpectOverwriteAnswersOnAPipe(SPILL,
                                {{"n\n", false}, {"N\n", false}, {"no\n", false}, {"x\nY\n", true}, {"yes\n", true},
                                 {"\nn\n", false}, {"", false, 12}, {"\n\n", false, 12}, {"abc y\n", true}},
                                "d.txt", OLD_OUTPUT, EXAMPLE_SOURCE,
                                "* * *\r\n" + Summary("d.tlk", ExampleTable().size(), 3, "0000008C") +
                                    "File \"d.txt\" already exist. Overwrite it? (y/n)>",
                                "Output:");
}

TEST_F(Converter, EndOfInputDeclinesTheQuestion) {
  // The question must be closed by a line end, with no "Output:" row after it.
  const RunResult r = RunDecliningAtEndOfInput(SPILL, "qwelspill", "txt", OLD_OUTPUT);
  EXPECT_EQ(r.Out, "* * *\r\n" + Summary("d.tlk", ExampleTable().size(), 3, "0000008C") +
                       "File \"x.txt\" already exist. Overwrite it? (y/n)>\r\n");
}

TEST_F(Converter, TranscriptOfAnAnsweredQuestion) {
  const auto rows = RowsOfAnAnsweredQuestion(SPILL, "d.txt", OLD_OUTPUT);
  // Guards the fixed indexes below: the banner, seven summary rows, the question and its second
  // line, then Output, an empty row, Run and Progress make fourteen.
  ASSERT_GE(rows.size(), 14u);
  EXPECT_EQ(rows[8], "File \"d.txt\" already exist. Overwrite it? (y/n)>x");
  EXPECT_EQ(rows[9], "Y") << "the next line is read without a new prompt";
  EXPECT_EQ(rows[10], "Output: d.txt");
}

TEST_F(Converter, OverwriteQuestionOnATerminal) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  // Each step names the text to wait for and the keys to send then. In the first case "Y" is held
  // back until the terminal has echoed "x" and its line end, so the two answers cannot run
  // together on the screen.
  const struct {
    std::vector<PtyStep> keys;
    bool overwritten;
    std::vector<std::string> typed;  // rows of the answer
  } cases[] = {{{{"(y/n)>", "x\r"}, {"x\r\n", "Y\r"}}, true, {"x", "Y"}},
               {{{"(y/n)>", "no\r"}}, false, {"no"}}};
  for (const auto& c : cases) {
    TempDir dir;
    WriteTableAndOldOutput(dir, "d.txt", OLD_OUTPUT);
    const Kept kept(dir);
    const RunResult r = RunOnPty(SPILL, {"d.tlk"}, dir.Path(), c.keys);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_FALSE(r.TimedOut);
    const auto rows = RenderScreen(r.Out, true);
    // The first answer shares row 8 with the question and each further one takes a row of its own.
    // For x and Y this asks for 11 rows, so that rows[10], the Output row read below, exists.
    ASSERT_GE(rows.size(), 9 + c.typed.size()) << ScreenText(r.Out, true);
    EXPECT_EQ(rows[8], "File \"d.txt\" already exist. Overwrite it? (y/n)>" + c.typed[0]);
    for (size_t k = 1; k < c.typed.size(); ++k) EXPECT_EQ(rows[8 + k], c.typed[k]);
    EXPECT_EQ(dir.Read("d.txt"), c.overwritten ? EXAMPLE_SOURCE : OLD_OUTPUT);
    EXPECT_EQ(kept.Changes(c.overwritten ? std::vector<std::string>{"d.txt"} : std::vector<std::string>{}), "");
    if (c.overwritten) {
      EXPECT_EQ(rows[8 + c.typed.size()], "Output: d.txt");
      EXPECT_NE(std::find(rows.begin(), rows.end(), "Progress:  100 %"), rows.end()) << ScreenText(r.Out, true);
      EXPECT_NE(std::find(rows.begin(), rows.end(), "Done."), rows.end());
    } else {
      EXPECT_EQ(r.Out.find("Output:"), std::string::npos);
    }
    // ECHOCTL is compared with its value from before the run, whereas line input and echo must
    // simply be on afterwards.
    EXPECT_EQ(r.EchoctlAfter, r.EchoctlBefore) << "terminal modes restored";
    EXPECT_TRUE(r.IcanonAfter);
    EXPECT_TRUE(r.EchoAfter);
  }
}

TEST_F(Converter, CtrlCAtTheQuestionEndsTheRunAndKeepsTheOutput) {
  TempDir dir;
  WriteTableAndOldOutput(dir, "d.txt", OLD_OUTPUT);
  const Kept kept(dir);
  // Wine's console rewrites a terminal's output: for Windows programs the
  // read that Ctrl-C ends is one of a pipe.
  const RunResult r = WindowsPrograms() ? RunPipedAndInterrupt(SPILL, {"d.tlk"}, dir.Path(), {"(y/n)>"})
                                        : RunOnPty(SPILL, {"d.tlk"}, dir.Path(), {{"(y/n)>", "\x03"}});
  EXPECT_EQ(r.ExitCode, 255);
  // The terminal echoes the control byte itself (invisible); the program writes ^C.
  std::string out = r.Out;
  // Dropping the byte lets one check serve both ways of running, on a terminal and on a pipe.
  out.erase(std::remove(out.begin(), out.end(), '\x03'), out.end());
  EXPECT_NE(out.find("(y/n)>^C\r"), std::string::npos) << out;
  EXPECT_EQ(kept.Changes(), "");
}

TEST_F(Converter, RunTimeErrorsMidRunKeepWhatWasWritten) {
  TestEntry huge;
  huge.RawPlace = true;
  huge.Size = 70000;
  // The sound name is needed: without it and without text the entry would be skipped, and its
  // length would not be written at all.
  TestEntry nan;
  nan.Sound = "s";
  nan.Length = std::numeric_limits<float>::quiet_NaN();
  const std::string three = ExampleTable();
  // The entry table of the example spans bytes 20 to 139, so a cut at 110 falls inside entry 2 and
  // leaves no text at all in the file; that is why no first block is expected there. Cutting just
  // the last byte spares the first text. The two built tables put a good "Hello" entry ahead of
  // the bad one.
  const struct {
    const char* what;
    std::string table;
    int code;
    bool first_block;  // entry 0 is complete before the stop
  } cases[] = {{"cut inside the second text", three.substr(0, three.size() - 1), 100, true},
               {"cut inside the entry table", three.substr(0, 110), 100, false},
               {"text size beyond 65534", TlkBuilder().Add("Hello").AddEntry(huge).Bytes(), 201, true},
               {"sound length not a number", TlkBuilder().Add("Hello").AddEntry(nan).Bytes(), 207, true}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("e.tlk", c.table);
    const Kept kept(dir);
    const RunResult r = RunPiped(SPILL, {"e.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, c.code) << c.what;
    EXPECT_EQ(kept.Changes({"e.txt"}), "") << c.what;
    const auto rows = RenderScreen(r.Out);
    char want[32];
    std::snprintf(want, sizeof want, "Runtime error %03d at ", c.code);
    // The rest of the row after "at" is left open, so the search is for the prefix alone.
    const auto report = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.rfind(want, 0) == 0; });
    ASSERT_NE(report, rows.end()) << c.what << "\n" << ScreenText(r.Out);
    // Needed before report[-1] is read, which must not reach in front of the first row.
    ASSERT_NE(report, rows.begin());
    // The report has to start on a row of its own, directly below the progress row, and not
    // overwrite it.
    EXPECT_EQ(report[-1].substr(0, 9), "Progress:") << c.what << "\n" << ScreenText(r.Out);
    EXPECT_EQ(report + 1 == rows.end() || (report + 2 == rows.end() && report[1].empty()), true) << "the report ends the run";
    const std::string text = dir.Read("e.txt");
    // What was written before the error must have reached the disk, at least the header line,
    // while the closing line must be absent so that a broken-off output can be told from a
    // complete one.
    EXPECT_EQ(text.rfind("@tlk\n;Header: TLK V3.0, lang 0, ", 0), 0u) << c.what << ": " << text;
    EXPECT_EQ(text.find(";end of file"), std::string::npos) << c.what;
    if (c.first_block) {
      EXPECT_NE(text.find("\n@0\nHello\n@end\n"), std::string::npos) << c.what << ": the first block is kept whole";
    }
    EXPECT_NE(r.Err, "") << c.what << ": stderr says why";
  }
}

// The last index is the count minus one, and for -2147483648 that does not fit in 32 bits. A count
// of -3 has the last index -4 and completes without entries, as tested above. Here the header line
// is already written when the run stops, so the file ends right after it.
TEST_F(Converter, ACountWithoutALastIndexStopsWith215) {
  TempDir dir;
  dir.Write("m.tlk", TlkBuilder().Count(std::numeric_limits<int32_t>::min()).Bytes());
  const Kept kept(dir);
  const RunResult r = RunPiped(SPILL, {"m.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 215);
  EXPECT_EQ(kept.Changes({"m.txt"}), "");
  EXPECT_NE(r.Out.find("Progress:   0 %\r\nRuntime error 215 at "), std::string::npos) << r.Out;
  EXPECT_EQ(dir.Read("m.txt"), "@tlk\n;Header: TLK V3.0, lang 0, -2147483648 entries, ofs 0x00000014\n");
}

TEST_F(Converter, OutputThatCannotBeCreatedOrWritten) { ExpectOutputsOfTheTableThatCannotBeMade(SPILL); }

TEST_F(Converter, OutputInADirectoryWithoutWriteAccess) {
  SKIP_UNDER_WINE(WINE_NO_OTHER_USER);
  TempDir dir;
  dir.Write("d.tlk", ExampleTable());
  // The program runs as another user here. The table must be open to that user for reading and
  // writing, or the run would end with the input error before it got to the output.
  chmod(dir.File("d.tlk").c_str(), 0666);
  std::filesystem::create_directory(dir.File("ro"));
  // Mode 0555 lets the directory be entered and listed but no file be created in it.
  chmod(dir.File("ro").c_str(), 0555);
  const Kept kept(dir);
  const RunResult r = RunPipedUnprivileged(SPILL, {"d.tlk", "ro/x.txt"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 5) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("Runtime error 005 at "), std::string::npos) << r.Out;
  EXPECT_EQ(kept.Changes(), "");
}

TEST_F(Converter, RunsWithClosedStandardStreams) {
  SKIP_UNDER_WINE(WINE_NO_CLOSED_STREAMS);
  ExpectRunWithClosedStreams(SPILL, "d.txt", EXAMPLE_SOURCE);
}

// The source text checked against a reading of the table's bytes made here:
// every entry with text or a sound name in index order, its sound name, its
// length (read back from the 18-decimal form to the same bits) and its text.
void ExpectSourceOfTable(const std::string& table, const std::string& text, const std::string& what) {
  // Reads a number at a byte position of the table. In the header the language is at 8, the count
  // at 12 and the offset of the texts at 16; the entries start at 20.
  const auto get = [&](size_t at) { return TlkBuilder::Get(table, at); };
  const int32_t count = get(12), offset = get(16);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(offset));
  std::string expect = "@tlk\n;Header: TLK V3.0, lang " + std::to_string(get(8)) + ", " + std::to_string(count) +
                       " entries, ofs 0x" + hex + "\n";
  size_t at = 0;
  // Compares the next piece and moves on past it if it matches. The assertion leaves just this
  // lambda, not the function around it, so after a mismatch the position stays put and the loop
  // condition below has to notice the failure. Since the position moves solely over text that was
  // found, it cannot pass the end of the text, where compare would throw.
  const auto take = [&](const std::string& piece) {
    ASSERT_EQ(text.compare(at, piece.size(), piece), 0)
        << what << ": at byte " << at << " expected [" << piece.substr(0, 60) << "] found ["
        << text.substr(at, 60) << "]";
    at += piece.size();
  };
  take(expect);
  int blocks = 0;
  for (int32_t i = 0; i < count && !::testing::Test::HasFatalFailure(); ++i) {
    // Entries are 40 bytes each, so entry 2 starts at byte 100. Within an entry the sound name is
    // at 4, the text's place at 28, its size at 32 and the sound length at 36.
    const size_t e = 20 + 40 * static_cast<size_t>(i);
    // A name that fills all 16 bytes has no NUL; find then returns npos and substr keeps the whole
    // name.
    const std::string sound = table.substr(e + 4, 16).substr(0, table.substr(e + 4, 16).find('\0'));
    const int32_t place = get(e + 28), size = get(e + 32);
    float length;
    std::memcpy(&length, table.data() + e + 36, 4);
    // The flags are not consulted: size and sound name alone decide whether there is a block.
    // Skipped entries still use up their index, so the numbers after "@" can have gaps.
    if (size == 0 && sound.empty()) continue;
    ++blocks;
    take("\n@" + std::to_string(i) + "\n");
    if (!sound.empty()) take("@sound " + sound + "\n");
    if (length != 0.0f) {
      take("@leng ");
      const size_t end = text.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      const std::string number = text.substr(at, end - at);
      const size_t point = number.find('.');
      EXPECT_TRUE(point != std::string::npos && number.size() - point - 1 == 18) << what << ": " << number;
      // With 18 decimals, 1e-10 still shows nine significant digits, the number a float needs to
      // be read back exactly. Smaller lengths lose digits, so for them just the form of the number
      // is checked.
      if (std::fabs(length) >= 1e-10f) {
        EXPECT_EQ(std::strtof(number.c_str(), nullptr), length) << what << ": " << number;
      }
      at = end + 1;
    }
    // The place counts from the offset in the header, not from the start of the file.
    const std::string stored = table.substr(static_cast<size_t>(offset) + static_cast<size_t>(place),
                                            static_cast<size_t>(size));
    // The text ends at its first NUL even if the stored size is larger. An entry with a sound name
    // but no text still gets the empty line before "@end".
    take(stored.substr(0, stored.find('\0')) + "\n@end\n");
  }
  take(";end of file");
  EXPECT_EQ(at, text.size()) << what << ": nothing behind the last line";
  // Without this a table that yields no blocks would pass on its framing alone, so the function is
  // not for empty tables.
  EXPECT_GT(blocks, 0) << what;
}

TEST_F(Converter, CorpusTablesConvertAsTheirBytesSay) {
  RunOnEachCorpusTable(SPILL, "txt", [](const std::string& table, const std::string& text, const std::string& name) {
    ExpectSourceOfTable(table, text, name);
  });
}

// A generated table against the generator's own source text of it: sound
// lengths, CR LF and LF texts, 16-character names, accented bytes, and the
// index counted through five digits.
TEST_F(Converter, GeneratedTableGivesTheGeneratorsSourceText) {
  const std::string gentlk = QWEL_GENTLK;
  if (!std::filesystem::exists(gentlk)) GTEST_SKIP() << "no generator at " << gentlk;
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  TempDir dir;
  // The same entry count and seed are used twice, so both files describe the same table: the first
  // pass writes it as g.tlk, the second its source text as want.txt.
  for (const char* opt : {"", " --source"}) {
    const std::string cmd = "python3 '" + gentlk + "' --entries 30000 --seed 3" + opt + " '" +
                            dir.File(*opt ? "want.txt" : "g.tlk") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  const std::string table = dir.Read("g.tlk");
  // Taken after both generated files exist, so that g.txt is the one change to expect.
  const Kept kept(dir);
  const RunResult r = RunPiped(SPILL, {"g.tlk"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(kept.Changes({"g.txt"}), "");
  const std::string text = dir.Read("g.txt");
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of 30000 entries; the
  // check below reports the place of a mismatch with the table in short excerpts.
  EXPECT_TRUE(text == dir.Read("want.txt")) << "the source text differs from the generator's";
  ExpectSourceOfTable(table, text, "generated");
}

}  // namespace

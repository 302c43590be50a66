// qwelroll run as a user runs it: the listing, the console rows and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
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

// Runs the program at QWELROLL_PATH on small TLK tables and checks exit code, console text and
// listing, down to tabs, padding and CRLF line ends. Many tests follow one path: write the input
// into a TempDir, take a Kept of the directory, run, then ask Changes for differences outside the
// files named to it. The Kept has to come after the inputs are written and before the run, or the
// comparison would cover the wrong state. EXAMPLE_LISTING and Summary hold expected text that
// several checks share, while the corpus test works its expectations out from the table bytes.
const std::string ROLL = QWELROLL_PATH;

// ExampleTable as qwelroll lists it.
const char EXAMPLE_LISTING[] =
    "ID\tFlags\tOffset\tSize\tSound\tLength\r\n"
    "0\t1\t00000000\t    5\t***\t0.000000\r\n"
    "1\t0\t00000000\t    0\t***\t0.000000\r\n"
    "2\t7\t00000005\t    3\tvs_x\t1.500000\r\n";

// Builds the console text from the Input row through "Run...", so the caller adds the banner
// before it and the progress rows after it. The offset is passed as eight hex digits without the
// 0x. Language ID is fixed at 0, so the table has to carry that language.
std::string Summary(const std::string& input, size_t size, int count, const std::string& offset,
                    const std::string& output) {
  return "Input: " + input + "\r\n  Size: " + std::to_string(size) +
         " bytes\r\n  -= HEADER =-\r\n  Format: TLK V3.0\r\n  Language ID: 0\r\n  String Count: " +
         std::to_string(count) + "\r\n  Entries Offset: 0x" + offset + "\r\nOutput: " + output + "\r\n\r\nRun...\r\n";
}

// GoogleTest constructs a new Lister for each test, so no test can rely on state that an earlier
// one left in the fixture.
class Lister : public ProgramSuite {
 protected:
  Lister() : ProgramSuite({ROLL}) {}
};

TEST_F(Lister, ListsEveryEntryAndShowsTheRun) {
  const RunResult r = RunOnTheTable(ROLL, "d.tab", EXAMPLE_LISTING);
  // Both sides pass through ScreenText, so the check is on what the screen ends up showing, with
  // 100 % as the final progress value. The offset 0000008C is the 20-byte header plus three
  // 40-byte entries: 140 bytes.
  EXPECT_EQ(ScreenText(r.Out),
            ScreenText("* * *\r\n\r\n" + Summary("d.tlk", ExampleTable().size(), 3, "0000008C", "d.tab") +
                       "Progress:  100 %\r\nDone.\r\n"));
}

// Pushes each column to an edge: signed flags, a name that fills its field, a negative size, and
// lengths that are negative zero, not finite or very large. Later entries are copies of earlier
// ones, so a change to odd or nan also reaches the entries copied from them.
TEST_F(Lister, ListsFieldsAsTheyStand) {
  TestEntry odd;
  odd.Flags = static_cast<int32_t>(0x80000001u);  // top bit: a negative number
  odd.Sound = "abcdefghijklmnop";              // 16 bytes, no NUL
  odd.Volume = 0x41414141;                     // bytes behind the name are not part of it
  odd.RawPlace = true;
  odd.Offset = 0x1A2B;
  // The size column is right-aligned to five characters, so -1 gets three spaces. The 123456
  // further down is wider than the column and is printed whole.
  odd.Size = -1;
  odd.Length = -0.0f;
  TestEntry big = odd;
  big.Flags = 7;
  big.Sound = "snd01";
  big.Size = 123456;
  // Exactly 2^-7, a tie at the sixth decimal. The listing rounds it away from zero to 0.007813,
  // where a half-to-even printf gives 0.007812.
  big.Length = 0.0078125f;
  TestEntry nan = odd;
  nan.Flags = 0;
  nan.Sound = "";
  nan.Size = 12345;
  nan.Length = std::numeric_limits<float>::quiet_NaN();
  TestEntry inf = nan;
  inf.Length = -std::numeric_limits<float>::infinity();
  TestEntry huge = nan;
  // A length this large leaves fixed notation and is listed with an exponent. The digits
  // 9.99999993381581251 are those of the nearest float to 1e37, not of 1e37 itself.
  huge.Length = 1e37f;
  TlkBuilder b;
  b.AddEntry(odd).AddEntry(big).AddEntry(nan).AddEntry(inf).AddEntry(huge);
  TempDir dir;
  dir.Write("t.tlk", b.Bytes());
  const Kept kept(dir);
  // The third argument must have no effect, and the last check confirms that no file of that name
  // appears.
  const RunResult r = RunPiped(ROLL, {"t.tlk", "out.txt", "ignored"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(kept.Changes({"out.txt"}), "");
  EXPECT_EQ(dir.Read("out.txt"),
            "ID\tFlags\tOffset\tSize\tSound\tLength\r\n"
            "0\t-2147483647\t00001A2B\t   -1\tabcdefghijklmnop\t-0.000000\r\n"
            "1\t7\t00001A2B\t123456\tsnd01\t0.007813\r\n"
            "2\t0\t00001A2B\t12345\t***\t    NAN\r\n"
            "3\t0\t00001A2B\t12345\t***\t   -INF\r\n"
            "4\t0\t00001A2B\t12345\t***\t 9.99999993381581251E+0036\r\n");
  EXPECT_FALSE(dir.Exists("ignored"));
}

TEST_F(Lister, UsageWithoutArguments) {
  TempDir dir;
  const RunResult r = RunPiped(ROLL, {}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, "* * *\r\nPrint: QWELROLL dialog.tlk [output.tab]\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The name is cut at its first dot, so a.b.c gives a.tab, and then to eight characters, so
// verylongname gives verylong.tab. A name without a dot just gains the extension.
TEST_F(Lister, DefaultOutputNameIsTheBaseNameWithTab) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {{"dialog.tlk", "dialog.tab"}, {"DIALOG", "DIALOG.tab"}, {"verylongname.tlk", "verylong.tab"},
               {"a.b.c", "a.tab"}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write(c.input, ExampleTable());
    const Kept kept(dir);
    const RunResult r = RunPiped(ROLL, {c.input}, dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << c.input;
    EXPECT_TRUE(dir.Exists(c.output)) << c.input << " -> " << c.output;
    EXPECT_EQ(kept.Changes({c.output}), "") << c.input;
    EXPECT_NE(r.Out.find(std::string("Output: ") + c.output + "\r\n"), std::string::npos);
  }
}

// A count of zero or less is a successful run with no rows: the column names are still written and
// progress stays at 0 %.
TEST_F(Lister, EmptyAndNegativeCountsListOnlyTheColumnNames) {
  for (const int32_t count : {0, -5}) {
    TempDir dir;
    dir.Write("e.tlk", TlkBuilder().Count(count).Bytes());
    const Kept kept(dir);
    const RunResult r = RunPiped(ROLL, {"e.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << count;
    EXPECT_EQ(kept.Changes({"e.tab"}), "");
    EXPECT_EQ(dir.Read("e.tab"), "ID\tFlags\tOffset\tSize\tSound\tLength\r\n");
    EXPECT_NE(r.Out.find("Run...\r\nProgress:   0 %\r\nDone.\r\n"), std::string::npos) << r.Out;
  }
}

// Type and version must match exactly, including case. An old bad.tab exists and a "y" is waiting
// on standard input, yet the full output holds no question, so the header is checked before the
// output file is considered.
TEST_F(Lister, RefusesAForeignHeaderWithoutAsking) {
  const struct {
    const char* type;
    const char* version;
  } cases[] = {{"tlk ", "V3.0"}, {"TLK ", "V3.1"}, {"TLK ", "v3.0"}, {"XXXX", "YYYY"}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("bad.tlk", TlkBuilder().Type(c.type).Version(c.version).Add("x").Bytes());
    dir.Write("bad.tab", "keep");
    const Kept kept(dir);
    const RunResult r = RunPiped(ROLL, {"bad.tlk"}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, 1) << c.type << c.version;
    EXPECT_EQ(r.Out,
              "* * *\r\n Error in \"bad.tlk\" file header!\r\n"
              " This is not BioWare's TLK 3.0 file or file is corrupted.\r\n");
    EXPECT_EQ(kept.Changes(), "") << "the table and the old listing are left as they were";
  }
}

TEST_F(Lister, InputThatCannotBeOpened) {
  TempDir dir;
  ExpectInputsThatCannotBeOpened(ROLL, "out.tab", dir, [](const std::string& name) {
    return "* * *\r\nError. Unable to open file \"" + name + "\"\r\n";
  });
}

TEST_F(Lister, ReadOnlyTableCountsAsNotOpened) {
  SKIP_UNDER_WINE(WINE_NO_OTHER_USER);
  const RunResult r = RunOnReadOnlyTable(ROLL);
  EXPECT_NE(r.Out.find("Error. Unable to open file \"ro.tlk\""), std::string::npos);
}

TEST_F(Lister, ShortFilesStopWithReadErrorKeepingWholeLines) {
  const std::string table = ExampleTable();
  // Cut inside the header, and inside entry 2 (20 + 40 + 40 + 10 bytes).
  {
    TempDir dir;
    // One byte short of the 20-byte header, so the read fails before any listing is created.
    dir.Write("s.tlk", table.substr(0, 19));
    const Kept kept(dir);
    const RunResult r = RunPiped(ROLL, {"s.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 100);
    EXPECT_EQ(ScreenText(r.Out).substr(0, 6), "* * *\n");
    EXPECT_NE(r.Out.find("* * *\r\nRuntime error 100 at "), std::string::npos) << r.Out;
    EXPECT_EQ(kept.Changes(), "") << "no listing is made";
  }
  {
    TempDir dir;
    dir.Write("s.tlk", table.substr(0, 110));
    const Kept kept(dir);
    const RunResult r = RunPiped(ROLL, {"s.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 100);
    EXPECT_EQ(kept.Changes({"s.tab"}), "");
    const std::string listing = EXAMPLE_LISTING;
    // Entries 0 and 1 were read whole and their rows stay in the listing. Entry 2 contributes
    // nothing, not even a partial row.
    EXPECT_EQ(dir.Read("s.tab"), listing.substr(0, listing.find("2\t7")));
    const auto rows = RenderScreen(r.Out);
    ASSERT_GE(rows.size(), 3u);
    // Two of three entries are done: 66.67 rounds to 67.
    EXPECT_EQ(rows[rows.size() - 3], "Progress:   67 %");
    EXPECT_EQ(rows[rows.size() - 2].substr(0, 21), "Runtime error 100 at ");
    EXPECT_NE(r.Err.find("s.tlk"), std::string::npos);
  }
}

// Entries start at 20 + 40 * count. For the smallest int32 the product is a multiple of 2^32, so
// the low 32 bits leave 20, shown as 0x00000014. Error 215 follows that row directly, before any
// Output row.
TEST_F(Lister, CountsThatOverflowStopWith215) {
  TempDir dir;
  dir.Write("m.tlk", TlkBuilder().Count(std::numeric_limits<int32_t>::min()).Bytes());
  const Kept kept(dir);
  const RunResult r = RunPiped(ROLL, {"m.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 215);
  EXPECT_EQ(kept.Changes({"m.tab"}), "");
  EXPECT_NE(r.Out.find("  Entries Offset: 0x00000014\r\nRuntime error 215 at "), std::string::npos) << r.Out;
}

TEST_F(Lister, SignallingNanLengthIsAnInvalidOperation) {
  TestEntry e;
  // Exponent bits all set, quiet bit clear and a nonzero fraction make a signalling NaN. The bits
  // are copied in with memcpy because a floating-point conversion could turn it into a quiet NaN,
  // which is listed as NAN without an error.
  uint32_t bits = 0x7F800001u;
  std::memcpy(&e.Length, &bits, 4);
  TempDir dir;
  dir.Write("n.tlk", TlkBuilder().Add("a").AddEntry(e).Bytes());
  const Kept kept(dir);
  const RunResult r = RunPiped(ROLL, {"n.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 207);
  EXPECT_EQ(kept.Changes({"n.tab"}), "");
  // The row before the bad entry is complete, and nothing of the failing row is written.
  EXPECT_EQ(dir.Read("n.tab"), "ID\tFlags\tOffset\tSize\tSound\tLength\r\n0\t1\t00000000\t    1\t***\t0.000000\r\n");
}

TEST_F(Lister, OutputThatCannotBeCreatedOrWritten) { ExpectOutputsOfTheTableThatCannotBeMade(ROLL); }

// The first letter decides, in either case, so "no" declines and "yes" accepts. An unknown letter
// or an empty line makes the program read the next line: "x" then "Y" overwrites. The last two
// inputs end without an answer, and the old listing stays.
TEST_F(Lister, OverwriteQuestionOnAPipe) {
  ExpectOverwriteAnswersOnAPipe(ROLL,
                                {{"n\n", false}, {"N\n", false}, {"no\n", false}, {"x\nY\n", true}, {"yes\n", true},
                                 {"\nn\n", false}, {"", false, 12}, {"\n\n", false, 12}},
                                "d.tab", "old listing", EXAMPLE_LISTING,
                                "* * *\r\nWarning!\r\nFile \"d.tab\" already exist. Overwrite it? (y/n)>", "Input:");
}

TEST_F(Lister, EndOfInputDeclinesTheQuestion) {
  const RunResult r = RunDecliningAtEndOfInput(ROLL, "qwelroll", "tab", "old");
  // The whole output is compared: the prompt is followed by a line end and nothing else, so the
  // run stops before the Input row.
  EXPECT_EQ(r.Out, "* * *\r\nWarning!\r\nFile \"x.tab\" already exist. Overwrite it? (y/n)>\r\n");
}

TEST_F(Lister, TranscriptOfAnAnsweredQuestion) {
  const auto rows = RowsOfAnAnsweredQuestion(ROLL, "d.tab", "old");
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[2], "File \"d.tab\" already exist. Overwrite it? (y/n)>x");
  EXPECT_EQ(rows[3], "Y") << "the next line is read without a new prompt";
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "Input: d.tlk");
}

TEST_F(Lister, OutputThatIsTheInputIsRefused) {
  ExpectEachSpellingOfTheInputRefused(ROLL, [](const RunResult& r, const std::string& out) {
    EXPECT_NE(r.Out.find(std::string("Error. Output file \"") + out + "\" is the input file.\r\n"), std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("Overwrite"), std::string::npos) << "no question is asked";
  });
}

TEST_F(Lister, RunsWithClosedStandardStreams) {
  SKIP_UNDER_WINE(WINE_NO_CLOSED_STREAMS);
  ExpectRunWithClosedStreams(ROLL, "d.tab", EXAMPLE_LISTING);
}

TEST_F(Lister, OverwriteQuestionOnATerminal) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  for (const bool yes : {true, false}) {
    TempDir dir;
    WriteTableAndOldOutput(dir, "d.tab", "old");
    const Kept kept(dir);
    // Each pair is the text to wait for and the keys to send then. The real answer waits until "q"
    // and its line end have appeared, so the two answers cannot run together.
    const RunResult r = RunOnPty(ROLL, {"d.tlk"}, dir.Path(), {{"(y/n)>", "q\r"}, {"q\r\n", yes ? "y\r" : "n\r"}});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(kept.Changes(yes ? std::vector<std::string>{"d.tab"} : std::vector<std::string>{}), "");
    EXPECT_FALSE(r.TimedOut);
    const auto rows = RenderScreen(r.Out, true);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[2], "File \"d.tab\" already exist. Overwrite it? (y/n)>q");
    EXPECT_EQ(rows[3], yes ? "y" : "n");
    EXPECT_EQ(dir.Read("d.tab"), yes ? EXAMPLE_LISTING : "old");
    if (yes) {
      EXPECT_EQ(rows[4], "");
      EXPECT_EQ(rows[5], "Input: d.tlk");
      EXPECT_NE(std::find(rows.begin(), rows.end(), "Progress:  100 %"), rows.end()) << ScreenText(r.Out, true);
    }
    EXPECT_EQ(r.EchoctlAfter, r.EchoctlBefore) << "terminal modes restored";
    EXPECT_TRUE(r.IcanonAfter);
    EXPECT_TRUE(r.EchoAfter);
  }
}

// Every corpus table lists the way an independent reading of its bytes says.
TEST_F(Lister, CorpusTablesListFieldByField) {
  RunOnEachCorpusTable(ROLL, "tab", [](const std::string& table, const std::string& listing, const std::string& path) {
    // The entry count is the 32-bit value at byte 12 of the header.
    const int32_t count = TlkBuilder::Get(table, 12);
    std::vector<std::string> lines;
    // Every line must end in CRLF, the last one included; an unterminated tail fails the assertion
    // instead of being dropped.
    for (size_t at = 0; at < listing.size();) {
      const size_t end = listing.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(listing.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(count) + 1) << path;
    for (int32_t i = 0; i < count; ++i) {
      // Entries are 40 bytes each after the 20-byte header, so entry 2 starts at byte 100 and its
      // length field at 136. Within an entry the flags are at 0, the name at 4, the offset at 28,
      // the size at 32 and the length at 36.
      const size_t at = 20 + 40 * static_cast<size_t>(i);
      std::vector<std::string> fields;
      std::string line = lines[static_cast<size_t>(i) + 1];
      // Takes off one field per tab. What remains after the last tab is the sixth field and is
      // added after the loop.
      for (size_t tab; (tab = line.find('\t')) != std::string::npos; line.erase(0, tab + 1))
        fields.push_back(line.substr(0, tab));
      fields.push_back(line);
      ASSERT_EQ(fields.size(), 6u) << path << " entry " << i;
      EXPECT_EQ(fields[0], std::to_string(i));
      EXPECT_EQ(fields[1], std::to_string(TlkBuilder::Get(table, at)));
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(TlkBuilder::Get(table, at + 28)));
      EXPECT_EQ(fields[2], hex);
      const std::string size = std::to_string(TlkBuilder::Get(table, at + 32));
      EXPECT_EQ(fields[3], std::string(size.size() < 5 ? 5 - size.size() : 0, ' ') + size);
      std::string sound = table.substr(at + 4, 16);
      // With no NUL in the 16 bytes, find returns npos and substr keeps the full name.
      sound = sound.substr(0, sound.find('\0'));
      EXPECT_EQ(fields[4], sound.empty() ? "***" : sound) << path << " entry " << i;
      float length;
      std::memcpy(&length, table.data() + at + 36, 4);
      char want[64];
      std::snprintf(want, sizeof want, "%.6f", static_cast<double>(length));  // no ties in these tables
      EXPECT_EQ(fields[5], want) << path << " entry " << i;
    }
  });
}

}  // namespace

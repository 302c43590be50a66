// The programs run from scripts and batch files: -q and -y, the options
// read the same way everywhere, refusals that leave no file, and the end of
// input at a question told apart from success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/fixtures.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

const std::string ROLL = QWELROLL_PATH;
const std::string SPILL = QWELSPILL_PATH;
const std::string BIND = QWELBIND_PATH;
const std::string FUSE = QWELFUSE_PATH;

struct Program {
  const char* Name;
  const std::string* Path;
};
const Program PROGRAMS[] = {{"qwelroll", &ROLL}, {"qwelspill", &SPILL}, {"qwelbind", &BIND}, {"qwelfuse", &FUSE}};

// A script uses all four programs.
class Scripts : public ProgramSuite {
 protected:
  Scripts() : ProgramSuite({ROLL, SPILL, BIND, FUSE}) {}
};

// One table of the folder a script works through: its exact source text,
// bound again, fused over the original and listed, each output named; then
// the plain source text under its default name.
std::vector<std::vector<std::string>> ScriptSteps(const std::string& t) {
  return {{SPILL, "-q", "-y", "--exact", "tables/" + t + ".tlk", "work/" + t + ".txt"},
          {BIND, "-q", "-y", "work/" + t + ".txt", "work/" + t + ".tlk"},
          {FUSE, "-q", "-y", "work/" + t + ".tlk", "tables/" + t + ".tlk", "work/" + t + "_merged.tlk"},
          {ROLL, "-q", "-y", "work/" + t + "_merged.tlk", "work/" + t + ".tab"},
          {SPILL, "tables/" + t + ".tlk", "-yq"}};
}

TEST_F(Scripts, QuietRunsOverAFolderWriteEveryOutputAndPrintNothing) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("tables"));
  std::filesystem::create_directories(dir.File("work"));
  const std::vector<std::string> tables = {"k1cp_append_fr", "k1cp_append_de", "dialog"};
  dir.Write("tables/k1cp_append_fr.tlk", ExampleTable());
  dir.Write("tables/k1cp_append_de.tlk", EveryEntryUsedTable());
  dir.Write("tables/dialog.tlk", MixUpper());
  // The second round finds every output there and overwrites it unasked.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& t : tables) {
      for (const auto& step : ScriptSteps(t)) {
        const RunResult r = RunPiped(step[0], {step.begin() + 1, step.end()}, dir.Path());
        EXPECT_EQ(r.ExitCode, 0) << step.back() << r.Out << r.Err;
        EXPECT_EQ(r.Out, "") << t << ": nothing on standard output";
        EXPECT_EQ(r.Err, "") << t << ": nothing on standard error";
      }
      EXPECT_EQ(dir.Read("work/" + t + ".tlk"), dir.Read("tables/" + t + ".tlk")) << t;
      EXPECT_EQ(dir.Read("work/" + t + "_merged.tlk").substr(0, 8), "TLK V3.0") << t;
      EXPECT_EQ(dir.Read("work/" + t + ".tab").substr(0, 3), "ID\t") << t;
    }
    // Each default name is beside its own input, cut from its own name.
    EXPECT_TRUE(dir.Exists("tables/k1cp_app.txt"));
    EXPECT_TRUE(dir.Exists("tables/dialog.txt"));
  }
  // Two of them share the default name k1cp_app.txt: the second one's run
  // overwrote the first one's, as -y says.
  EXPECT_NE(dir.Read("tables/k1cp_app.txt").find("@sound snd0\n"), std::string::npos);
}

// Every program: one line naming the word, exit code 1, nothing on the
// console and nothing written, wherever the word stands.
TEST_F(Scripts, AnUnknownOptionIsRefusedBeforeAnyFileIsTouched) {
  const std::vector<std::vector<std::string>> cases = {
      {"-x", "in.tlk", "out.tlk"}, {"in.tlk", "--bogus", "out.tlk"}, {"in.tlk", "out.tlk", "-Z"},
      {"--yes=1", "in.tlk"},       {"-qx", "in.tlk"},                {"--exac", "in.tlk"}};
  for (const Program& p : PROGRAMS) {
    for (const auto& args : cases) {
      TempDir dir;
      dir.Write("in.tlk", ExampleTable());
      const Kept kept(dir);
      std::vector<std::string> full = args;
      if (*p.Path == FUSE) full.push_back("in2.tlk");
      const RunResult r = RunPiped(*p.Path, full, dir.Path());
      std::string word;
      for (const auto& a : args)
        if (a[0] == '-') word = a;
      EXPECT_EQ(r.ExitCode, 1) << p.Name << " " << word;
      EXPECT_EQ(r.Out, "") << p.Name << " " << word;
      const std::string want =
          word == "--yes=1" ? std::string(p.Name) + ": the option --yes takes no value: \"--yes=1\"; "
                            : std::string(p.Name) + ": unknown option \"" + word + "\"; ";
      EXPECT_EQ(r.Err, want + p.Name + " --help lists the options\n") << word;
      EXPECT_EQ(kept.Changes(), "") << p.Name << " " << word;
    }
  }
  // qwelfuse's own switch form: any other letter, and one alone.
  for (const char* word : {"-X", "/X", "-", "/"}) {
    TempDir dir;
    dir.Write("a.tlk", MixLower());
    const Kept kept(dir);
    const RunResult r = RunPiped(FUSE, {"a.tlk", word, "a.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << word;
    EXPECT_EQ(r.Err, std::string("qwelfuse: unknown option \"") + word + "\"; qwelfuse --help lists the options\n");
    EXPECT_EQ(kept.Changes(), "") << word;
  }
}

// "--" ends the options, so that a file named like one can be given; a
// word that begins with "./" was never one.
TEST_F(Scripts, TheDoubleDashEndsTheOptions) {
  TempDir dir;
  dir.Write("-x.tlk", ExampleTable());
  const RunResult r = RunPiped(ROLL, {"-q", "--", "-x.tlk", "-y"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(dir.Exists("-y")) << "behind -- a name, the output's";
  const RunResult dotted = RunPiped(ROLL, {"-q", "./-x.tlk"}, dir.Path());
  EXPECT_EQ(dotted.ExitCode, 0) << dotted.Err;
  EXPECT_TRUE(dir.Exists("-x.tab"));
  dir.Write("-R1.tlk", MixLower());
  dir.Write("up.tlk", MixUpper());
  const RunResult named = RunPiped(FUSE, {"-q", "--", "-R1.tlk", "up.tlk", "-out.tlk"}, dir.Path());
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  EXPECT_TRUE(dir.Exists("-out.tlk"));
}

// The question at the end of input: nothing written, exit code 12, in every
// program; -q still asks it, -y never does.
TEST_F(Scripts, TheEndOfInputAtAQuestionIsExitCode12) {
  for (const Program& p : PROGRAMS) {
    for (const bool quiet : {false, true}) {
      TempDir dir;
      dir.Write("in.tlk", MixLower());
      dir.Write("up.tlk", MixUpper());
      dir.Write("in.txt", EXAMPLE_SOURCE);
      dir.Write("out", "keep me");
      std::vector<std::string> args = {*p.Path == BIND ? "in.txt" : "in.tlk"};
      if (*p.Path == FUSE) args.push_back("up.tlk");
      args.push_back("out");
      if (quiet) args.insert(args.begin(), "-q");
      const Kept kept(dir);
      const RunResult r = RunPiped(*p.Path, args, dir.Path());
      EXPECT_EQ(r.ExitCode, 12) << p.Name << (quiet ? " -q" : "");
      EXPECT_EQ(kept.Changes(), "") << p.Name;
      EXPECT_EQ(r.Err, std::string(p.Name) + ": out: no answer; left unchanged\n") << p.Name;
      const std::string question = "File \"out\" already exist. Overwrite it?";
      EXPECT_NE(r.Out.find(question), std::string::npos) << p.Name;
      if (quiet) {
        EXPECT_EQ(r.Out.substr(0, question.size() + (*p.Path == ROLL ? 10 : 0)),
                  (*p.Path == ROLL ? "Warning!\r\n" : "") + question)
            << p.Name << ": the question alone";
      }
      // An answer n is what it always was: exit code 0.
      const RunResult no = RunPiped(*p.Path, args, dir.Path(), "n\n");
      EXPECT_EQ(no.ExitCode, 0) << p.Name;
      EXPECT_EQ(kept.Changes(), "") << p.Name;
      // -y answers yes unasked.
      args.insert(args.begin(), "--yes");
      const RunResult yes = RunPiped(*p.Path, args, dir.Path());
      EXPECT_EQ(yes.ExitCode, 0) << p.Name << yes.Err;
      EXPECT_EQ(yes.Out.find("Overwrite"), std::string::npos) << p.Name;
      EXPECT_NE(dir.Read("out"), "keep me") << p.Name;
      if (quiet) {
        EXPECT_EQ(yes.Out + yes.Err, "") << p.Name;
      }
    }
  }
}

// -q keeps errors: the program's own row and its line on standard error,
// and the run-time error report.
TEST_F(Scripts, QuietRunsShowTheirErrors) {
  TempDir dir;
  dir.Write("bad.tlk", "TLK V1.0" + std::string(12, '\0'));
  dir.Write("short.tlk", "TLK ");
  dir.Write("low.tlk", MixLower());
  dir.Write("up.tlk", MixUpper());
  dir.Write("noat.txt", "hello\n");
  dir.Write("order.txt", "@tlk\n@0\nA\n@end\n@0\nB\n@end\n@1\nC\n@end\n");
  const Kept kept(dir);
  const struct {
    const std::string* exe;
    std::vector<std::string> args;
    int code;
    const char* out;
    const char* err;
  } cases[] = {
      {&ROLL, {"-q", "none.tlk"}, 1, "Error. Unable to open file \"none.tlk\"\r\n", "qwelroll: none.tlk: cannot open"},
      {&ROLL, {"-q", "bad.tlk"}, 1,
       " Error in \"bad.tlk\" file header!\r\n This is not BioWare's TLK 3.0 file or file is corrupted.\r\n",
       "qwelroll: bad.tlk: a talk table of version \"V1.0\"; only version V3.0 can be read\n"},
      {&SPILL, {"-q", "bad.tlk"}, 11, "Error. Only TLK v3.0 (NWN) supported\r\n",
       "qwelspill: bad.tlk: a talk table of version \"V1.0\"; only version V3.0 can be read\n"},
      {&SPILL, {"-q", "short.tlk", "o.txt"}, 100, "Runtime error 100 at ", "qwelspill: "},
      {&BIND, {"-q", "noat.txt", "o.tlk"}, 1, "Error(3): No \"@tlk\" at file header\r\n",
       "qwelbind: noat.txt: not a source text: its first line does not begin with @tlk\n"},
      {&BIND, {"-q", "noat.txt", "noat.txt"}, 1, "Error(2): Wrong name of outfile\r\n",
       "qwelbind: noat.txt: the output would be the source itself; name another output\n"},
      // An error on the progress row: the row alone, without the progress.
      {&BIND, {"-q", "order.txt", "order.tlk"}, 1, "Error! Wrong order of strings.\r\n",
       "qwelbind: order.txt:5: the block @0 follows @0; the index lines of the blocks must increase\n"},
      {&FUSE, {"-q", "up.tlk", "low.tlk", "o.tlk"}, 1, "ERROR: Second file must have more strings then first\r\n",
       "qwelfuse: the upper table has 3 entries"},
      {&FUSE, {"-q", "-R1:x", "up.tlk", "low.tlk", "o.tlk"}, 1, " Bad parameter -R1:x\r\n",
       "qwelfuse: \"-R1:x\" is no range; write -R<from>:<count> with whole numbers, such as -R100:20 or -R$64:$C8\n"},
      {&FUSE, {"-q", "low.tlk", "up.tlk", "low.tlk"}, 1, "Error. Output file \"low.tlk\" is the input file.\r\n",
       "qwelfuse: low.tlk: is an input of this run"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunPiped(*c.exe, c.args, dir.Path());
    EXPECT_EQ(r.ExitCode, c.code) << c.args[1];
    EXPECT_EQ(r.Out.substr(0, std::string(c.out).size()), c.out) << c.args[1];
    EXPECT_EQ(r.Err.substr(0, std::string(c.err).size()), c.err) << c.args[1];
    EXPECT_EQ(r.Out.size(), std::string(c.out).size() + (c.code == 100 ? 12 : 0)) << c.args[1] << ": " << r.Out;
    // A run that fails later keeps what it wrote.
    EXPECT_EQ(kept.Changes({"order.tlk"}), "") << c.args[1] << ": a refused run leaves no file";
  }
}

// A quiet run that names no file shows the usage all the same: a script
// with an empty name sees why nothing was done.
TEST_F(Scripts, QuietRunsWithoutANameShowTheUsage) {
  const struct {
    const std::string* exe;
    const char* usage;
    int code;
  } cases[] = {{&ROLL, "Print: QWELROLL dialog.tlk [output.tab]\r\n", 0},
               {&SPILL, "Usage: QWELSPILL dialog.tlk [outfile]\r\n", 0},
               {&BIND, "Usage: QWELBIND source.txt [result.tlk]\r\n", 0},
               {&FUSE, "Usage:  QWELFUSE [-U|-R<from>:<count>] lowfile upfile [output]\r\n", 1}};
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = RunPiped(*c.exe, {"-q"}, dir.Path());
    EXPECT_EQ(r.ExitCode, c.code) << c.usage;
    EXPECT_NE(r.Out.find(c.usage), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("* * *"), std::string::npos) << "no banner";
    EXPECT_EQ(r.Out.find("Press any key"), std::string::npos) << "no pause";
  }
}

// Ctrl-C at the question of a quiet run: the ^C shows, as the stop's row.
TEST_F(Scripts, CtrlCInAQuietRunShowsItsMark) {
  TempDir dir;
  dir.Write("low.tlk", MixLower());
  dir.Write("up.tlk", MixUpper());
  dir.Write("out.tlk", "keep me");
  const RunResult r = RunPipedAndInterrupt(FUSE, {"-q", "low.tlk", "up.tlk", "out.tlk"}, dir.Path(), {"(Y/N)"});
  EXPECT_EQ(r.ExitCode, 255) << r.Out << r.Err;
  EXPECT_EQ(r.Out, "File \"out.tlk\" already exist. Overwrite it? (Y/N)^C\r\n");
  EXPECT_EQ(dir.Read("out.tlk"), "keep me");
}

// On a terminal a quiet run waits for nothing: not for Enter after
// qwelbind's error, not for a key at qwelfuse's end.
TEST_F(Scripts, QuietRunsOnATerminalWaitForNoKey) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  TempDir dir;
  dir.Write("low.tlk", MixLower());
  dir.Write("up.tlk", MixUpper());
  const RunResult bind = RunOnPty(BIND, {"-q", "none.txt"}, dir.Path(), {}, 10);
  EXPECT_FALSE(bind.TimedOut);
  EXPECT_EQ(bind.ExitCode, 1);
  EXPECT_EQ(RenderScreen(bind.Out, true)[0], "Error(1): Can not open none.txt file");
  const RunResult fuse = RunOnPty(FUSE, {"low.tlk", "-q", "up.tlk", "out.tlk"}, dir.Path(), {}, 10);
  EXPECT_FALSE(fuse.TimedOut);
  EXPECT_EQ(fuse.ExitCode, 0);
  EXPECT_EQ(fuse.Out, "");
  EXPECT_TRUE(dir.Exists("out.tlk"));
  // The question is asked on the terminal all the same.
  const RunResult asked = RunOnPty(ROLL, {"-q", "low.tlk", "out.tlk"}, dir.Path(), {{"(y/n)>", "y\r"}}, 10);
  EXPECT_EQ(asked.ExitCode, 0);
  const auto rows = RenderScreen(asked.Out, true);
  ASSERT_GE(rows.size(), 2u) << asked.Out;
  EXPECT_EQ(rows[0], "Warning!");
  EXPECT_EQ(rows[1], "File \"out.tlk\" already exist. Overwrite it? (y/n)>y");
  EXPECT_EQ(asked.Out.find("Done."), std::string::npos) << "nothing else";
}

// A piped answer that ends in CR LF (a Windows file, a Windows program's
// output) is echoed with one line end, as a typed one.
TEST_F(Scripts, APipedAnswerWithCrLfIsEchoedWithOneLineEnd) {
  TempDir dir;
  dir.Write("d.tlk", ExampleTable());
  dir.Write("d.txt", "old");
  for (const std::string* exe : {&SPILL, &BIND}) {
    dir.Write("d.txt", *exe == BIND ? EXAMPLE_SOURCE : "old");
    dir.Write("d.tlk", *exe == BIND ? "old" : ExampleTable());
    const RunResult r = RunPiped(*exe, {*exe == BIND ? "d.txt" : "d.tlk"}, dir.Path(), "x\r\nn\r\n");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Out.find("(y/n)>x\r\nn\r\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("\r\r"), std::string::npos) << r.Out;
  }
}

}  // namespace

// The runs that qwelroll and qwelspill share, with the checks they share.
#include "support/e2e_table_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fixtures.h"
#include "support/screen.h"

// Call this before taking a Kept of `dir`, or both files would count as new. The old output
// already in place is what makes the run ask before it overwrites.
void WriteTableAndOldOutput(const TempDir& dir, const std::string& output, const std::string& old) {
  dir.Write("d.tlk", ExampleTable());
  dir.Write(output, old);
}

// The program gets no output name, so `output` must be the name it derives from d.tlk by itself.
// The result is returned for checks that only one program needs.
RunResult RunOnTheTable(const std::string& exe, const std::string& output, const std::string& want) {
  TempDir dir;
  dir.Write("d.tlk", ExampleTable());
  const Kept kept(dir);
  const RunResult r = RunPiped(exe, {"d.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(dir.Read(output), want);
  EXPECT_EQ(kept.Changes({output}), "") << "the input is only read";
  // Raw bytes are compared, not the rendered screen. Four backspaces take back " 0 %", but " 33 %"
  // is five wide and needs five, so each figure starts in the same column.
  EXPECT_NE(r.Out.find("Progress:   0 %\b\b\b\b 33 %\b\b\b\b\b 67 %"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.Err, "");
  return r;
}

// The skip and the ASSERT leave only this function, so a caller's later statements still run. A
// wrong exit code ends the loop at that table, while a failed EXPECT lets the next table go on.
void RunOnEachCorpusTable(
    const std::string& exe, const std::string& extension,
    const std::function<void(const std::string& table, const std::string& output, const std::string& name)>& check) {
  const auto tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << NoCorpus();
  const std::string output = "c." + extension;
  for (const auto& path : tables) {
    TempDir dir;
    const std::string table = ReadFileBytes(path);
    dir.Write("c.tlk", table);
    const Kept kept(dir);
    const RunResult r = RunPiped(exe, {"c.tlk"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << path << r.Out << r.Err;
    EXPECT_EQ(kept.Changes({output}), "") << path;
    check(table, dir.Read(output), path.filename().string());
  }
}

void ExpectEachSpellingOfTheInputRefused(const std::string& exe,
                                         const std::function<void(const RunResult& r, const std::string& out)>& check) {
  TempDir dir;
  dir.Write("t.tlk", ExampleTable());
  for (const std::string& out : OtherSpellings(dir, "t.tlk")) {
    // Taken after OtherSpellings, so that the links it makes count as present from the start.
    const Kept kept(dir);
    // The waiting "y" shows that even a yes does not let the input be overwritten.
    const RunResult r = RunPiped(exe, {"t.tlk", out}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, 1) << out;
    check(r, out);
    EXPECT_EQ(kept.Changes(), "") << out;
  }
}

void ExpectOutputsOfTheTableThatCannotBeMade(const std::string& exe) {
  TempDir dir;
  dir.Write("d.tlk", ExampleTable());
  ExpectOutputsThatCannotBeMade(exe, {"d.tlk"}, dir);
}

RunResult RunOnReadOnlyTable(const std::string& exe) {
  TempDir dir;
  dir.Write("ro.tlk", ExampleTable());
  // Mode 0444 still lets everyone read and takes only writing away. Root would pass over it, hence
  // the unprivileged run below.
  chmod(dir.File("ro.tlk").c_str(), 0444);
  const Kept kept(dir);
  const RunResult r = RunPipedUnprivileged(exe, {"ro.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1) << r.Out;
  EXPECT_EQ(kept.Changes(), "");
  EXPECT_NE(r.Err.find(SystemWords("Permission denied")), std::string::npos) << r.Err;
  return r;
}

RunResult RunDecliningAtEndOfInput(const std::string& exe, const std::string& program, const std::string& extension,
                                   const std::string& old) {
  TempDir dir;
  const std::string output = "x." + extension;
  WriteTableAndOldOutput(dir, output, old);
  const Kept kept(dir);
  // The existing output raises the question, and closed input leaves it without an answer.
  const RunResult r = RunWithClosedInput(exe, {"d.tlk", output}, dir.Path());
  EXPECT_EQ(r.ExitCode, 12) << "no answer is no success";
  EXPECT_EQ(kept.Changes(), "");
  EXPECT_EQ(r.Err, program + ": " + output + ": no answer; left unchanged\n");
  return r;
}

void ExpectRunWithClosedStreams(const std::string& exe, const std::string& output, const std::string& want) {
  TempDir dir;
  dir.Write("d.tlk", ExampleTable());
  const Kept kept(dir);
  // With descriptors 0 to 2 closed, the next files opened get those numbers. An output file that
  // landed on 1 would collect the screen text too, which the comparison with `want` would show.
  const RunResult r = RunWithClosedInput(exe, {"d.tlk"}, dir.Path(), true);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(kept.Changes({output}), "");
  EXPECT_EQ(dir.Read(output), want) << "the table never becomes standard output";
}

void ExpectOverwriteAnswersOnAPipe(const std::string& exe, const std::vector<OverwriteAnswer>& answers,
                                   const std::string& output, const std::string& old, const std::string& want,
                                   const std::string& question, const std::string& next_row) {
  for (const auto& c : answers) {
    TempDir dir;
    WriteTableAndOldOutput(dir, output, old);
    const Kept kept(dir);
    const RunResult r = RunPiped(exe, {"d.tlk"}, dir.Path(), c.Answer);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Answer;
    EXPECT_EQ(dir.Read(output), c.Overwritten ? want : old) << c.Answer;
    // A declined run has no exempt names, so even a rewritten output counts as a change. Both
    // branches spell out the vector type because a bare {} cannot stand in a conditional
    // expression.
    EXPECT_EQ(kept.Changes(c.Overwritten ? std::vector<std::string>{output} : std::vector<std::string>{}), "")
        << c.Answer;
    EXPECT_EQ(r.Out.substr(0, question.size()), question);
    if (c.Overwritten) {
      EXPECT_NE(r.Out.find("Done."), std::string::npos);
    } else {
      EXPECT_EQ(r.Out.find(next_row), std::string::npos) << "nothing follows a declined question";
    }
  }
}

std::vector<std::string> RowsOfAnAnsweredQuestion(const std::string& exe, const std::string& output,
                                                  const std::string& old) {
  TempDir dir;
  WriteTableAndOldOutput(dir, output, old);
  const Kept kept(dir);
  // "x" is no valid answer, so the "Y" on the next line is what settles the question. The exit
  // code is left unchecked; the caller judges by the rows.
  const RunResult r = RunPiped(exe, {"d.tlk"}, dir.Path(), "x\nY\n");
  EXPECT_EQ(kept.Changes({output}), "");
  return RenderScreen(r.Out);
}

// Checks that qwelroll and qwelspill share: one talk table in, one file out,
// and the same overwrite question before it is written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/e2e_run.h"

// The input d.tlk (the example table) and an existing output `output`
// holding `old`, in dir.
void WriteTableAndOldOutput(const TempDir& dir, const std::string& output, const std::string& old);

// The run on d.tlk (the example table) on a pipe: exit code 0, `want` in
// `output` and nothing else changed, the progress figure redrawn in place
// with backspaces and never an escape sequence, standard error empty. The
// caller checks the console's rows.
RunResult RunOnTheTable(const std::string& exe, const std::string& output, const std::string& want);

// Runs `exe` on each table of the shared corpus as c.tlk, and skips the
// test when there is none: exit code 0, nothing changed but the output
// c.<extension>; `check` gets the table's bytes, the output's and the
// table's file name.
void RunOnEachCorpusTable(
    const std::string& exe, const std::string& extension,
    const std::function<void(const std::string& table, const std::string& output, const std::string& name)>& check);

// The run on t.tlk (the example table) with each of its other spellings
// (OtherSpellings) as the output, answering y: exit code 1 and nothing
// changed; `check` gets the run and the spelling.
void ExpectEachSpellingOfTheInputRefused(const std::string& exe,
                                         const std::function<void(const RunResult& r, const std::string& out)>& check);

// The outputs that cannot be made (ExpectOutputsThatCannotBeMade) for the
// run on d.tlk.
void ExpectOutputsOfTheTableThatCannotBeMade(const std::string& exe);

// The run on ro.tlk (the example table, mode 0444) as an unprivileged user:
// exit code 1, the refusal in the system's words ("Permission denied") on
// standard error, nothing changed. The caller checks the program's row.
RunResult RunOnReadOnlyTable(const std::string& exe);

// The run with d.tlk and an existing x.<extension> holding `old`, standard
// input closed: the question is declined, exit code 0, nothing changed, and
// "<program>: no answer; 'x.<extension>' left unchanged" is all of
// standard error. The caller checks the console.
RunResult RunDecliningAtEndOfInput(const std::string& exe, const std::string& program, const std::string& extension,
                                   const std::string& old);

// The run with d.tlk, its default output, and standard input, output and
// error all closed: exit code 0 and `want` as the output file.
void ExpectRunWithClosedStreams(const std::string& exe, const std::string& output, const std::string& want);

// One answer line of the overwrite question on a pipe, and whether it is a yes.
struct OverwriteAnswer {
  const char* Answer;
  bool Overwritten;
  int ExitCode = 0;  // 12 where the input ends before an answer
};
// For each answer in turn, d.tlk with an existing `output` holding `old`:
// its exit code; the console begins with `question`; after a yes the output is
// `want` and the run ends "Done.", after a no the output is as it was and
// `next_row` (the first row behind the question) never appears.
void ExpectOverwriteAnswersOnAPipe(const std::string& exe, const std::vector<OverwriteAnswer>& answers,
                                   const std::string& output, const std::string& old, const std::string& want,
                                   const std::string& question, const std::string& next_row);

// The run with d.tlk and an existing `output` holding `old` that answers
// "x", then "Y", on a pipe: only the output changes. Its rows as rendered.
std::vector<std::string> RowsOfAnAnsweredQuestion(const std::string& exe, const std::string& output,
                                                  const std::string& old);

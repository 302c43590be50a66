// Signals and the terminal: every way out of a run leaves the terminal's
// modes and the outputs right, job control works, a file size limit is a
// failed write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/e2e_session.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

// The modes a fresh terminal starts with, as the shell leaves them for a job.
termios FreshModes() {
  int m = -1, s = -1;
  termios t{};
  if (openpty(&m, &s, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(s, &t);
    close(m);
    close(s);
  }
  return t;
}

std::string DescribeStatus(int st) {
  if (st == -1) return "still running (or stopped) at the timeout";
  if (WIFEXITED(st)) return "exit code " + std::to_string(WEXITSTATUS(st));
  if (WIFSIGNALED(st)) return std::string("killed by ") + strsignal(WTERMSIG(st));
  return "status " + std::to_string(st);
}

bool DiedBy(int st, int sig) { return st != -1 && WIFSIGNALED(st) && WTERMSIG(st) == sig; }
bool ExitedWith(int st, int code) { return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == code; }

std::string Rows(const std::string& out) {
  std::string s;
  for (const auto& row : RenderScreen(out, true)) s += row + "\n";
  return s;
}

// One program, its inputs (the files that WriteInputs makes, or larger
// ones under the same names) and what it asks and writes.
struct Program {
  const char* Name;
  std::string Path;
  std::vector<std::string> Inputs;
  std::string Prompt;  // the end of its overwrite question
  bool Pauses;         // waits for a key at its end
  bool TextOutput;     // writes a text (else a table)
  std::vector<std::string> Args(const std::string& output) const {
    std::vector<std::string> args = Inputs;
    args.push_back(output);
    return args;
  }
};

const char SOURCE[] = "@tlk\n@0\nHello\n@end\n@2\n@sound vs_x\nA\nB\n@end\n";

void WriteInputs(const TempDir& dir) {
  dir.Write("low.tlk", TlkBuilder().Add("Hello").Add("", "vs_low").Bytes());
  dir.Write("up.tlk", TlkBuilder().Add("Up zero").Add("Up one").Add("Up two").Bytes());
  dir.Write("in.txt", SOURCE);
  dir.Write("old.out", "old");
}

std::vector<Program> Programs() {
  std::vector<Program> list;
  const std::string line_prompt = "Overwrite it? (y/n)>";
  list.push_back({"qwelroll", QWELROLL_PATH, {"low.tlk"}, line_prompt, false, true});
  list.push_back({"qwelspill", QWELSPILL_PATH, {"low.tlk"}, line_prompt, false, true});
  list.push_back({"qwelbind", QWELBIND_PATH, {"in.txt"}, line_prompt, false, false});
  list.push_back({"qwelfuse", QWELFUSE_PATH, {"low.tlk", "up.tlk"}, "Overwrite it? (Y/N)", true, false});
  return BuiltOnly(list);
}

// SIGTERM, SIGQUIT and a hangup while a program waits for its answer end the
// wait at once: the process dies by the signal, the terminal as it was, the
// output untouched.
TEST(Signals, AtAQuestionTheRunEndsByTheSignalAndTheTerminalIsRestored) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  const termios fresh = FreshModes();
  for (const Program& p : Programs()) {
    for (const int sig : {SIGTERM, SIGQUIT, SIGHUP}) {
      const std::string what = std::string(p.Name) + ", " + strsignal(sig);
      TempDir dir;
      WriteInputs(dir);
      const Kept kept(dir);
      PtySession s(p.Path, p.Args("old.out"), dir.Path());
      ASSERT_TRUE(s.WaitFor(p.Prompt)) << what << "\n" << Rows(s.Output());
      if (sig == SIGHUP) {
        s.HangUp();
      } else {
        s.Signal(sig);
      }
      const int st = s.WaitEnd();
      EXPECT_TRUE(DiedBy(st, sig)) << what << ": " << DescribeStatus(st) << "\n" << s.Err();
      if (sig != SIGHUP) {
        EXPECT_TRUE(SameModes(s.Modes(), fresh)) << what << ": " << DescribeModes(s.Modes());
      }
      EXPECT_EQ(s.Err(), "") << what;
      EXPECT_EQ(kept.Changes(), "") << what;
    }
  }
}

// At the mixer's closing pause the table is complete and closed: a signal
// there still ends the run by the signal, and the table stays whole.
TEST(Signals, AtTheClosingPauseTheTableIsWholeAndTheRunEndsByTheSignal) {
  SKIP_UNLESS_BUILT(QWELFUSE_PATH);
  const termios fresh = FreshModes();
  TempDir dir;
  WriteInputs(dir);
  ASSERT_EQ(RunPiped(QWELFUSE_PATH, {"low.tlk", "up.tlk", "piped.tlk"}, dir.Path()).ExitCode, 0);
  PtySession s(QWELFUSE_PATH, {"low.tlk", "up.tlk", "new.tlk"}, dir.Path());
  ASSERT_TRUE(s.WaitFor("Done. Press any key...")) << Rows(s.Output());
  s.Signal(SIGTERM);
  const int st = s.WaitEnd();
  EXPECT_TRUE(DiedBy(st, SIGTERM)) << DescribeStatus(st);
  EXPECT_TRUE(SameModes(s.Modes(), fresh)) << DescribeModes(s.Modes());
  EXPECT_EQ(dir.Read("new.tlk"), dir.Read("piped.tlk"));
}

// A table of `count` blank entries, mostly a hole: a long run made in no time.
void WriteBlankTable(const std::string& path, int32_t count) {
  std::string header = TlkBuilder().Bytes();
  TlkBuilder::Put(header, 12, count);
  TlkBuilder::Put(header, 16, 20 + 40 * count);
  WriteFileBytes(path, header);
  if (truncate(path.c_str(), 20 + 40 * static_cast<off_t>(count)) != 0) FAIL() << "cannot grow " << path;
}

// In the middle of a run the stop comes at the next console call: the
// entries copied are on disk, whole, and the process dies by the signal.
// After a hangup the console's writes fail; that is no write error.
TEST(Signals, MidRunTheOutputKeepsWholeEntriesAndTheRunEndsByTheSignal) {
  SKIP_UNLESS_BUILT(QWELFUSE_PATH);
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  const termios fresh = FreshModes();
  for (const int sig : {SIGTERM, SIGQUIT, SIGHUP}) {
    const std::string what = strsignal(sig);
    TempDir dir;
    dir.Write("low.tlk", TlkBuilder().Bytes());
    WriteBlankTable(dir.File("up.tlk"), 50000000);
    PtySession s(QWELFUSE_PATH, {"low.tlk", "up.tlk", "out.tlk"}, dir.Path());
    ASSERT_TRUE(s.WaitFor(" Progress:") && s.WaitFor(" %")) << Rows(s.Output());
    if (sig == SIGHUP) {
      s.HangUp();
    } else {
      s.Signal(sig);
    }
    const int st = s.WaitEnd(120);
    EXPECT_TRUE(DiedBy(st, sig)) << what << ": " << DescribeStatus(st) << "\n" << s.Err();
    EXPECT_EQ(s.Err(), "") << what << ": no failed write reported";
    if (sig != SIGHUP) {
      EXPECT_TRUE(SameModes(s.Modes(), fresh)) << what << ": " << DescribeModes(s.Modes());
      EXPECT_EQ(RenderScreen(s.Output(), true).back(), "") << what << ": the progress row ended, no ^C\n"
                                                            << Rows(s.Output());
    }
    // The header and whole blank entries; only its ends are read, the table is large.
    const auto size = static_cast<size_t>(std::filesystem::file_size(dir.File("out.tlk")));
    ASSERT_GT(size, 20u) << what;
    EXPECT_EQ((size - 20) % 40, 0u) << what << ": whole entries";
    std::ifstream in(dir.File("out.tlk"), std::ios::binary);
    std::string head(20, '\0'), tail(40, '\1');
    in.read(head.data(), 20);
    in.seekg(static_cast<std::streamoff>(size - 40));
    in.read(tail.data(), 40);
    EXPECT_EQ(head.substr(0, 8), "TLK V3.0") << what;
    EXPECT_EQ(tail, std::string(40, '\0')) << what << ": the last entry written is blank";
  }
}

// Ctrl-Z at the key question gives the shell its terminal; after "fg" the
// question stands again on a fresh row and one key answers it. The closing
// pause likewise.
TEST(JobControl, AfterCtrlZAndFgOneKeyAnswersTheQuestionAndThePause) {
  SKIP_UNLESS_BUILT(QWELFUSE_PATH);
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  const termios fresh = FreshModes();
  TempDir dir;
  WriteInputs(dir);
  PtySession s(QWELFUSE_PATH, {"low.tlk", "up.tlk", "old.out"}, dir.Path());
  for (const std::string prompt : {"Overwrite it? (Y/N)", "Done. Press any key..."}) {
    ASSERT_TRUE(s.WaitFor(prompt)) << Rows(s.Output());
    s.Type("\x1a");
    ASSERT_TRUE(s.WaitStopped()) << prompt;
    EXPECT_TRUE(SameModes(s.Modes(), fresh)) << prompt << ": while stopped " << DescribeModes(s.Modes());
    s.Foreground();
    ASSERT_TRUE(s.WaitFor(prompt)) << prompt << ": drawn again\n" << Rows(s.Output());
    const termios now = s.Modes();
    EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ECHOCTL)) << prompt << ": " << DescribeModes(now);
    s.Type(prompt[0] == 'O' ? "y" : "k");
  }
  const int st = s.WaitEnd();
  EXPECT_TRUE(ExitedWith(st, 0)) << DescribeStatus(st) << "\n" << Rows(s.Output());
  EXPECT_TRUE(SameModes(s.Modes(), fresh)) << DescribeModes(s.Modes());
  const std::string rows = Rows(s.Output());
  for (const char* prompt : {"File \"old.out\" already exist. Overwrite it? (Y/N)", "Done. Press any key..."}) {
    const size_t first = rows.find(std::string("\n") + prompt + "\n");
    ASSERT_NE(first, std::string::npos) << prompt << " on a row of its own\n" << rows;
    EXPECT_NE(rows.find(std::string("\n") + prompt, first + 1), std::string::npos) << prompt << " again\n" << rows;
  }
  EXPECT_GT(dir.Read("old.out").size(), 20u) << "the table was written";
}

// Continued after Ctrl-Z in the middle of a run, the progress row is drawn
// again on a fresh row and the run goes on there.
TEST(JobControl, AfterCtrlZAndFgTheProgressRowIsDrawnAgain) {
  SKIP_UNLESS_BUILT(QWELFUSE_PATH);
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  TempDir dir;
  dir.Write("low.tlk", TlkBuilder().Bytes());
  WriteBlankTable(dir.File("up.tlk"), 50000000);
  PtySession s(QWELFUSE_PATH, {"low.tlk", "up.tlk", "out.tlk"}, dir.Path());
  ASSERT_TRUE(s.WaitFor(" Progress:") && s.WaitFor(" %"));
  s.Type("\x1a");
  ASSERT_TRUE(s.WaitStopped());
  const size_t stopped_at = s.Output().size();
  s.Foreground();
  ASSERT_TRUE(s.WaitFor(" Progress:")) << Rows(s.Output());
  ASSERT_TRUE(s.WaitFor(" %"));
  s.Type("\x03");
  const int st = s.WaitEnd(120);
  EXPECT_TRUE(ExitedWith(st, 255)) << DescribeStatus(st);
  std::string again = s.Output().substr(stopped_at);
  // A terminal echoes Ctrl-Z and Ctrl-C as the bytes themselves (its ^X echo is off).
  std::erase_if(again, [](char c) { return c == '\x1a' || c == '\x03'; });
  const size_t at = again.find_first_not_of("\r\n");
  EXPECT_TRUE(at != std::string::npos && again.find('\n') < at && again.compare(at, 10, " Progress:") == 0)
      << "a fresh row first: " << ::testing::PrintToString(again.substr(0, 40));
  const auto rows = RenderScreen(s.Output(), true);
  size_t progress_rows = 0;
  for (const auto& row : rows) progress_rows += row.rfind(" Progress:", 0) == 0;
  EXPECT_EQ(progress_rows, 2u) << Rows(s.Output());
}

// A line question after Ctrl-Z and "fg": the prompt again, the line typed
// with echo, as before the stop.
TEST(JobControl, AfterCtrlZAndFgALineAnswersTheQuestion) {
  SKIP_UNLESS_BUILT(QWELROLL_PATH);
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  const termios fresh = FreshModes();
  TempDir dir;
  WriteInputs(dir);
  PtySession s(QWELROLL_PATH, {"low.tlk", "old.out"}, dir.Path());
  ASSERT_TRUE(s.WaitFor("Overwrite it? (y/n)>"));
  s.Type("\x1a");
  ASSERT_TRUE(s.WaitStopped());
  EXPECT_TRUE(SameModes(s.Modes(), fresh)) << DescribeModes(s.Modes());
  s.Foreground();
  ASSERT_TRUE(s.WaitFor("Overwrite it? (y/n)>")) << Rows(s.Output());
  const termios now = s.Modes();
  EXPECT_TRUE((now.c_lflag & ICANON) && (now.c_lflag & ECHO)) << DescribeModes(now);
  s.Type("y\n");
  const int st = s.WaitEnd();
  EXPECT_TRUE(ExitedWith(st, 0)) << DescribeStatus(st) << "\n" << Rows(s.Output());
  EXPECT_TRUE(SameModes(s.Modes(), fresh)) << DescribeModes(s.Modes());
  EXPECT_EQ(dir.Read("old.out").rfind("ID\t", 0), 0u) << "the listing was written";
}

// Started in the background ("prog ... >/dev/null &"), a program runs to its
// end without touching the terminal's modes; the mixer, which waits for a
// key at its end, sets them once it is brought to the foreground.
TEST(Background, AProgramStartedInTheBackgroundRuns) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  const termios fresh = FreshModes();
  for (const Program& c : Programs()) {
    TempDir dir;
    WriteInputs(dir);
    SessionOptions o;
    o.Background = true;
    o.OutToNull = true;
    PtySession s(c.Path, c.Args("new.out"), dir.Path(), o);
    if (c.Pauses) {
      // At its closing pause: the table is done, the terminal untouched.
      for (int k = 0; k < 500 && !(dir.Exists("new.out") && dir.Read("new.out").size() > 20); ++k) usleep(10000);
      EXPECT_FALSE(s.WaitStopped(0.5)) << c.Name << ": stopped in the background";
      EXPECT_TRUE(SameModes(s.Modes(), fresh)) << c.Name << ": " << DescribeModes(s.Modes());
      s.Foreground();
      usleep(200000);
      EXPECT_FALSE(s.Modes().c_lflag & ICANON) << c.Name << ": in the foreground the key mode is set";
      s.Type("k");
    }
    const int st = s.WaitEnd(30);
    EXPECT_TRUE(ExitedWith(st, 0)) << c.Name << ": " << DescribeStatus(st) << "\n" << s.Err();
    EXPECT_TRUE(SameModes(s.Modes(), fresh)) << c.Name << ": " << DescribeModes(s.Modes());
    EXPECT_TRUE(dir.Exists("new.out") && dir.Read("new.out").size() > 3) << c.Name;
  }
}

// With standard output and standard error on one terminal, the reason for a
// run-time error stands on a row of its own below the progress row, and the
// report is the last row.
TEST(StderrOnTheTerminal, TheReasonStandsOnItsOwnRowAboveTheReport) {
  SKIP_UNLESS_BUILT(QWELROLL_PATH);
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  TempDir dir;
  std::string table = TlkBuilder().Add("a").Add("b").Add("c").Bytes();
  table.resize(20 + 40 + 20);  // entry 1 cut in its middle
  dir.Write("cut.tlk", table);
  SessionOptions o;
  o.ErrOnTerminal = true;
  PtySession s(QWELROLL_PATH, {"cut.tlk", "o.tab"}, dir.Path(), o);
  const int st = s.WaitEnd();
  EXPECT_TRUE(ExitedWith(st, 100)) << DescribeStatus(st);
  auto rows = RenderScreen(s.Output(), true);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  ASSERT_GE(rows.size(), 3u) << Rows(s.Output());
  const size_t n = rows.size();
  EXPECT_EQ(rows[n - 3].rfind("Progress:", 0), 0u) << Rows(s.Output());
  EXPECT_EQ(rows[n - 2], "qwelroll: cut.tlk: cannot read entry 1: the file ends before byte 100")
      << Rows(s.Output());
  EXPECT_EQ(rows[n - 1].rfind("Runtime error 100 at ", 0), 0u) << Rows(s.Output());
}

// Under a file size limit ("ulimit -f 10"), the write that passes it fails
// like one on a full disk: 101 with the system's words, the output holding
// what was written, and no death by SIGXFSZ.
TEST(FileSizeLimit, EachProgramStopsWith101AndKeepsWhatWasWritten) {
  SKIP_UNDER_WINE(WINE_NO_FILE_SIZE_LIMIT);
  TempDir dir;
  TlkBuilder lower, upper;
  std::string source = "@tlk\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "Entry number " + std::to_string(i);
    lower.Add(text, i % 3 ? "" : "snd" + std::to_string(i), 0.5f);
    upper.Add(i % 2 ? "" : "Upper " + text);
    source += "@" + std::to_string(i) + "\n" + text + "\n@end\n";
  }
  dir.Write("low.tlk", lower.Bytes());
  dir.Write("up.tlk", upper.Add("One more").Bytes());
  dir.Write("in.txt", source);
  constexpr size_t LIMIT = 10 * 1024;
  for (const Program& c : Programs()) {
    const std::string out = std::string(c.Name) + ".out", full_out = std::string(c.Name) + ".full";
    std::vector<std::string> limited = {"-c", "ulimit -f 10 && exec \"$0\" \"$@\"", c.Path};
    for (const auto& a : c.Args(out)) limited.push_back(a);
    const RunResult whole = RunPiped(c.Path, c.Args(full_out), dir.Path(), "k");
    ASSERT_EQ(whole.ExitCode, 0) << c.Name;
    const RunResult r = RunPiped("/bin/bash", limited, dir.Path(), "k");
    EXPECT_EQ(r.ExitCode, 101) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(std::string(c.Name) + ": " + out + ": cannot write: File too large"), std::string::npos)
        << c.Name << ": " << r.Err;
    EXPECT_NE(r.Out.find("Runtime error 101 at "), std::string::npos) << c.Name;
    const std::string part = dir.Read(out), full = dir.Read(full_out);
    EXPECT_EQ(part.size(), LIMIT) << c.Name << ": written up to the limit";
    ASSERT_GT(full.size(), LIMIT) << c.Name;
    if (c.TextOutput) {
      EXPECT_TRUE(part == full.substr(0, part.size())) << c.Name << ": the start of the whole output";
    } else {
      size_t wrong = 0;
      for (size_t k = 0; k < part.size(); ++k) wrong += part[k] != 0 && part[k] != full[k];
      EXPECT_EQ(wrong, 0u) << c.Name << ": every byte the whole output's or not yet written";
    }
  }
}

}  // namespace

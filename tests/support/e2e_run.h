// Runs a built program in a directory, on a pipe or on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct RunResult {
  int ExitCode = -1;     // the exit code, or 128 + signal when killed
  bool TimedOut = false;
  std::string Out;        // standard output as written (on a pty: as the terminal passed it)
  std::string Err;        // standard error
  bool EchoctlBefore = false;  // pty only: the terminal's flags before and after the run
  bool EchoctlAfter = false;
  bool IcanonAfter = false;
  bool EchoAfter = false;
  std::vector<bool> EchoWhenSeen;  // pty only: the echo flag as each step's text appeared
};

// True when the programs under test are Windows programs, run through Wine.
bool WindowsPrograms();
// What Wine cannot stage, for the skips of tests that need it.
extern const char WINE_NO_TERMINAL[];      // tests on a pseudo-terminal
extern const char WINE_NO_OTHER_USER[];    // tests that drop to another user
extern const char WINE_NO_CLOSED_STREAMS[];  // tests with standard descriptors closed
extern const char WINE_NO_FILE_SIZE_LIMIT[];  // tests under "ulimit -f"
// Skips the test, with the reason, when the programs are Windows programs.
#define SKIP_UNDER_WINE(why) \
  if (WindowsPrograms()) GTEST_SKIP() << "Wine cannot stage " << (why)

// The programs under test by their paths (QWELROLL_PATH and so on); a
// program that this build has left out has the empty path.
// Why a test of the programs at `paths` cannot run here ("" when it can).
std::string MissingPrograms(std::initializer_list<std::string_view> paths);
// Skips the test, with the reason, unless this build has made every one.
#define SKIP_UNLESS_BUILT(...) \
  if (const std::string missing = MissingPrograms({__VA_ARGS__}); !missing.empty()) GTEST_SKIP() << missing
// The suite of a program's tests: each skips, with the reason, where this
// build has left one of its programs out.
class ProgramSuite : public testing::Test {
 protected:
  explicit ProgramSuite(std::initializer_list<std::string_view> paths) : Missing(MissingPrograms(paths)) {}
  void SetUp() override {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
  }

 private:
  std::string Missing;
};
// The entries of `list` whose program (its field Path) this build has made.
template <typename T>
std::vector<T> BuiltOnly(std::vector<T> list) {
  std::erase_if(list, [](const T& t) { return std::string_view(t.Path).empty(); });
  return list;
}
// The system's words at the end of a stderr line: Linux's as given; a
// Windows program has Windows' own words there, so only the text before
// them is compared.
std::string SystemWords(const std::string& linux_words);

// A file that another program holds open without sharing for as long as
// this lives, as the game or an editor may on Windows: a helper .exe run
// through Wine, since a Linux process holding it would block nothing.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // False when the helper could not take the file (the reason in Why).
  bool Held() const { return Pid > 0 && Why.empty(); }
  std::string Why;

 private:
  int Pid = -1;
  int Input = -1;  // the helper's standard input; it lets go when this closes
};

// Standard input is a pipe holding `input` (then closed); stdout and stderr are pipes.
RunResult RunPiped(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input = "", double timeout_s = 60);
// The same as an unprivileged user (uid and gid 65534) when running as root,
// so that file modes count; as the current user otherwise. As root the
// program is started from a copy that the unprivileged user can reach.
RunResult RunPipedUnprivileged(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& input = "", double timeout_s = 60);
// Standard input a pipe that stays empty, stdout and stderr pipes; once
// each of `waits` has appeared in turn, Ctrl-C without a terminal: SIGINT,
// which Wine hands to a Windows program as the console's Ctrl-C event.
RunResult RunPipedAndInterrupt(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                               const std::vector<std::string>& waits, double timeout_s = 60);
// The same with standard input closed; `closed_fds` also closes 1 and 2 when asked.
RunResult RunWithClosedInput(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             bool close_output_too = false, double timeout_s = 60);
// Standard output is a pipe whose reading end is closed before the run (a
// reader that has gone); standard input is empty, stderr a pipe.
RunResult RunIntoClosedPipe(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                            double timeout_s = 60);

// One step of a terminal session: once `wait_for` has appeared in the output
// (after what earlier steps waited for), the keys `send` are typed and
// `then` is done.
struct PtyStep {
  std::string WaitFor;
  std::string Send;
  std::function<void()> Then = nullptr;  // done after the keys, while the program runs on
};
// Standard input and output are a pseudo-terminal (80x25); stderr a pipe.
RunResult RunOnPty(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<PtyStep>& steps = {}, double timeout_s = 60);

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return Root; }
  std::string File(const std::string& name) const { return Root + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string Root;
};

// Every file under a directory as it stood when this was made, so that a
// test can show that a run changed nothing but its outputs: inputs and a
// declined output stay byte for byte as they were, and nothing appears.
class Kept {
 public:
  explicit Kept(const TempDir& dir);
  // "" when so; else one line per file that differs, is gone or is new.
  // `outputs` (names relative to the directory) may be new or changed.
  std::string Changes(const std::vector<std::string>& outputs = {}) const;

 private:
  std::string Root;
  std::vector<std::pair<std::string, std::string>> Snapshot;  // name, contents (a digest when large)
};

// The talk tables (*.tlk) of the shared corpus, sorted; none when it is
// absent, and the test that needs them is skipped.
std::vector<std::filesystem::path> CorpusTables();
extern const char CORPUS_DIR[];
// The reason of a corpus test's skip.
std::string NoCorpus();

// Each output that cannot be made, in turn: in a missing directory (3), a
// directory (dir holds "adir"), /dev/full (101). Each run stops with its
// run-time error, names the output on stderr and changes nothing in dir.
void ExpectOutputsThatCannotBeMade(const std::string& exe, const std::vector<std::string>& args_before_output,
                                   const TempDir& dir);

// Each input that cannot be opened, in turn: a missing file, a directory
// (dir holds "adir"), a file in a missing directory, followed by `output`.
// Each run ends with exit code 1, shows `screen(name)` as all of its
// standard output, names the input on stderr and changes nothing in dir.
void ExpectInputsThatCannotBeOpened(const std::string& exe, const std::string& output, const TempDir& dir,
                                    std::string (*screen)(const std::string& name));

// Names under which the file `name` in dir is found again: itself, "./"
// and the name, a hard link and a symbolic link (made here, "hard.tlk" and
// "soft.tlk"); for Windows programs also the name after .\, the name in
// capitals, and a way through a folder "sub" and back.
std::vector<std::string> OtherSpellings(const TempDir& dir, const std::string& name);

// In a forked child: SIGPIPE back to its default, into `cwd`, then the
// program; exit code 126 when the directory is not there, 127 when the
// program cannot be started.
[[noreturn]] void ExecChild(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool RunningAsRoot();

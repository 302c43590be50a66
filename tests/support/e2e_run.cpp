// Starting a built program on pipes or a pseudo-terminal, and the directories the tests run in.
#include "support/e2e_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A program that stops before it has read its input (a refused output, a
// quick error) closes the pipe the test still writes that input to: the
// write must fail with EPIPE, not end the test process by SIGPIPE. The
// programs themselves start with the default action, as from a shell.
const bool g_broken_pipes_fail_writes = [] {
  // The call runs while static objects are initialised, before any test starts. An ignored signal
  // stays ignored across fork and exec, which is why ExecChild sets SIGPIPE back to its default.
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

// Windows programs run through Wine's launcher, which takes the program
// and its arguments.
#ifdef QWEL_E2E_LAUNCHER
const std::string LAUNCHER = QWEL_E2E_LAUNCHER;
#else
const std::string LAUNCHER;
#endif

// Folds a wait status into one number as a shell does: an exit code stays as it is, death by a
// signal becomes 128 plus its number, so SIGKILL (9) gives 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// False covers end of file, an error and an empty non-blocking descriptor alike. Callers that must
// tell them apart look at the poll result as well.
bool ReadSome(int fd, std::string& into) {
  char buf[65536];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
    return true;
  }
  return false;
}

// Collects the child's output until it has ended and its pipes are drained.
void Collect(pid_t pid, int out_fd, int err_fd, int in_fd, std::string input, double timeout_s, RunResult& r,
             int pty_master = -1, const std::vector<PtyStep>* steps = nullptr) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  size_t step = 0, search_from = 0;
  int status = 0;
  bool exited = false;
  size_t in_at = 0;
  // Each turn moves whatever bytes are ready, takes the steps whose text has appeared, then looks
  // for the child's end and the deadline. The 20 ms limit on poll bounds how late those are
  // noticed while the child is silent.
  for (;;) {
    std::vector<pollfd> fds;
    if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
    if (err_fd >= 0) fds.push_back({err_fd, POLLIN, 0});
    if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
    poll(fds.data(), fds.size(), 20);
    for (const auto& p : fds) {
      if (p.fd == in_fd && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
        // With no input, or none left, n is 0 and the pipe is closed, which gives the child its
        // end of file. A failed write, as after the child closed its end, closes it too.
        const ssize_t n = in_at < input.size() ? write(in_fd, input.data() + in_at, input.size() - in_at) : 0;
        if (n > 0) in_at += static_cast<size_t>(n);
        if (n <= 0 || in_at >= input.size()) {
          close(in_fd);
          in_fd = -1;
        }
      } else if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        std::string& into = p.fd == err_fd ? r.Err : r.Out;
        // A hangup can arrive while bytes are still waiting, so a descriptor is given up only when
        // the read fails and poll reported no data. A pseudo-terminal's master stays open here:
        // the steps still use it, and RunOnPty closes it.
        if (!ReadSome(p.fd, into) && !(p.revents & POLLIN)) {
          if (p.fd == out_fd && pty_master < 0) {
            close(out_fd);
            out_fd = -1;
          } else if (p.fd == err_fd) {
            close(err_fd);
            err_fd = -1;
          }
        }
      }
    }
    if (steps) {
      while (step < steps->size()) {
        const PtyStep& s = (*steps)[step];
        const size_t at = r.Out.find(s.WaitFor, search_from);
        if (at == std::string::npos) break;
        // The next search starts behind this match, so a prompt awaited twice must appear twice.
        // With "abab" and two waits for "ab", the first matches at 0 and the second at 2.
        search_from = at + s.WaitFor.size();
        if (pty_master >= 0) {
          // The echo flag is sampled before the answer is sent, so it shows the mode in which the
          // program waits for that answer, not one it sets afterwards.
          termios now{};
          tcgetattr(pty_master, &now);
          r.EchoWhenSeen.push_back(now.c_lflag & ECHO);
          if (!s.Send.empty() && write(pty_master, s.Send.data(), s.Send.size()) < 0) break;
        } else if (s.Send == "\x03") {
          // On pipes this is the only value of Send that has an effect; other text is not
          // delivered.
          kill(pid, SIGINT);  // Ctrl-C without a terminal
        }
        // The callback runs in the test process, after the answer was sent and before the next
        // step is looked for. Output is not read while it runs.
        if (s.Then) s.Then();
        ++step;
      }
    }
    // Once the child is reaped its pid is no longer ours, so the flag keeps later turns from
    // waiting for it or killing it.
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    if (exited) {
      // Drain what is left, then stop.
      if (pty_master >= 0) {
        // The master is non-blocking, so this loop ends when nothing is left to read. Only the
        // local variable is then cleared; the descriptor belongs to the caller.
        while (ReadSome(pty_master, r.Out)) {
        }
        out_fd = -1;
      }
      if (out_fd < 0 && err_fd < 0) break;
      // The child's end does not empty its pipes. Each further turn reads again, and a pipe is
      // closed once its read brings nothing; the loop ends when both are done.
      if (out_fd >= 0 && !ReadSome(out_fd, r.Out)) {
        close(out_fd);
        out_fd = -1;
      }
      if (err_fd >= 0 && !ReadSome(err_fd, r.Err)) {
        close(err_fd);
        err_fd = -1;
      }
      continue;
    }
    if (Clock::now() > deadline) {
      r.TimedOut = true;
      // SIGKILL cannot be caught, so the wait that follows is short. The exit code then reads 137
      // like any other death by that signal; TimedOut tells the two apart. Output read so far is
      // kept.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = true;
      if (out_fd >= 0 && pty_master < 0) close(out_fd);
      if (err_fd >= 0) close(err_fd);
      break;
    }
  }
  // Still open when the child ended or was killed before it took all of its input.
  if (in_fd >= 0) close(in_fd);
  r.ExitCode = DecodeStatus(status);
}

}  // namespace

bool WindowsPrograms() { return !LAUNCHER.empty(); }
// These texts are the reasons that tests hand to SKIP_UNDER_WINE, so each is worded as the thing a
// test needs, followed by why Wine cannot give it.
const char WINE_NO_TERMINAL[] = "a terminal: Wine's console rewrites the output with escape sequences";
const char WINE_NO_OTHER_USER[] = "another user: a Wine prefix has one owner, and to root modes do not count";
const char WINE_NO_CLOSED_STREAMS[] = "closed standard descriptors: Wine puts its own on them";
const char WINE_NO_FILE_SIZE_LIMIT[] =
    "a file size limit: Windows has none, and under Wine SIGXFSZ ends the process before the write fails";

// Any text contains the empty string, so a search for the result succeeds for Windows programs
// whatever wording their system uses.
std::string SystemWords(const std::string& linux_words) { return WindowsPrograms() ? "" : linux_words; }

// Starts the helper on the path and waits up to 30 seconds for it to print "held". A helper that
// does not get there causes no exception: the reason is left in Why, with what the helper said.
HeldFile::HeldFile(const std::string& path) {
#ifdef QWEL_E2E_HOLD_FILE
  int in[2], out[2];
  // Close-on-exec keeps these ends out of every program started later. A stray copy of the write
  // end would keep the helper's input open after the destructor closed it. The copies made by dup2
  // lack the flag and survive exec.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    ExecChild(QWEL_E2E_HOLD_FILE, {path}, ".");
  }
  close(in[0]);
  // While the parent held this end too, a helper that died early would never show as end of file,
  // and the loop below would run to its deadline.
  close(out[1]);
  Pid = pid;
  Input = in[1];
  std::string said;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  // The text is gathered across reads, since one read may bring only part of the word. The loop
  // also stops when the helper closes its output.
  while (said.find("held") == std::string::npos && Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && !ReadSome(out[0], said)) break;
  }
  close(out[0]);
  if (said.find("held") == std::string::npos) Why = "the helper did not take " + path + ": " + said;
#else
  Why = "no helper to hold " + path + " (the programs are no Windows programs)";
#endif
}

HeldFile::~HeldFile() {
  // End of input is the only signal the helper gets to finish, so the pipe must be closed before
  // the wait; the other way round both sides would wait for each other.
  if (Input >= 0) close(Input);
  if (Pid > 0) waitpid(Pid, nullptr, 0);
}

namespace {
// With `steps`, standard input stays open and empty while they are taken.
RunResult RunPipedImpl(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& input, double timeout_s, bool unprivileged,
                       const std::vector<PtyStep>* steps = nullptr) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    // Groups go first and the user last, because a process that has given up root may no longer
    // change its groups. If a call fails the child leaves with 125 instead of running the program
    // with root's rights. Without root nothing is changed.
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    ExecChild(exe, args, cwd);
  }
  // The parent drops the child's ends, so that its reads see end of file when the child ends and
  // its writes fail when the child stops reading.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Collect may then write only what fits and go back to reading. A blocking write of a large
  // input could hang against a program that is itself blocked on a full output pipe. The child's
  // own end stays blocking.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  RunResult r;
  if (steps) {
    // Passing -1 keeps Collect from closing the input, so a program that reads it waits instead of
    // seeing end of file. The write end is closed only after the run.
    Collect(pid, out[0], err[0], -1, "", timeout_s, r, -1, steps);
    close(in[1]);
  } else {
    Collect(pid, out[0], err[0], in[1], input, timeout_s, r);
  }
  return r;
}
}  // namespace

RunResult RunPiped(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input, double timeout_s) {
  RunResult r = RunPipedImpl(exe, args, cwd, input, timeout_s, false);
  // Seen in CI under Wine, twice in about ten full runs and never since in
  // eight repetitions of every test: a Windows program ended with exit code
  // 1 before it had written a byte. Every program writes its banner first,
  // so such a run has done nothing, and it is made once more (only that
  // run, noted in the log); every other failure stands.
  if (WindowsPrograms() && r.Out.empty() && r.ExitCode == 1 && !r.TimedOut) {
    std::fprintf(stderr, "%s ended with 1 before its first row (stderr: %s); run again\n", exe.c_str(),
                 r.Err.c_str());
    // The second result replaces the first entirely and stands whatever it is; there is no third
    // run.
    r = RunPipedImpl(exe, args, cwd, input, timeout_s, false);
  }
  return r;
}

namespace {

// A copy of a program in a directory of mode 0755 under /tmp, removed at the
// end. The build tree may lie where the unprivileged user cannot enter (a
// clone inside `mktemp -d`, a home directory of mode 0700), and a program
// there cannot be started by that user at all.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::string& exe) {
    char tmpl[] = "/tmp/qwel-exe-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    Folder = tmpl;
    // mkdtemp makes the folder with mode 0700, which would shut out the very user the copy is made
    // for.
    chmod(Folder.c_str(), 0755);
    Copy = Folder + "/" + std::filesystem::path(exe).filename().string();
    std::filesystem::copy_file(exe, Copy);
    chmod(Copy.c_str(), 0755);
  }
  ~ReachableCopy() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  // Two objects with the same folder would both remove it, the first while the second still needed
  // it.
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  const std::string& Path() const { return Copy; }

 private:
  std::string Folder, Copy;
};

}  // namespace

RunResult RunPipedUnprivileged(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& input, double timeout_s) {
  // Without root the caller already is an ordinary user, so neither the copy nor the change of
  // user is needed.
  if (geteuid() != 0) return RunPipedImpl(exe, args, cwd, input, timeout_s, false);
  // The copy must live until the run has ended, since its destructor removes the program's file.
  const ReachableCopy copy(exe);
  return RunPipedImpl(copy.Path(), args, cwd, input, timeout_s, true);
}

namespace {
// Piped collects both streams, Closed starts the program without descriptors 1 and 2, and
// ReaderGone leaves standard output a pipe that nobody reads while standard error is still
// collected.
enum class Output { Piped, Closed, ReaderGone };

// Standard input closed; standard output and error as `how` says.
RunResult RunWithoutInput(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                          Output how, double timeout_s) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  if (how == Output::ReaderGone) {
    // Closed before the fork, so that even the program's first write finds no reader. As ExecChild
    // restores the default SIGPIPE, a program that leaves it so dies by it and reports 128 + 13 =
    // 141. The -1 tells Collect there is nothing to read.
    close(out[0]);
    out[0] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (how == Output::Closed) {
      close(1);
      close(2);
    } else {
      dup2(out[1], 1);
      dup2(err[1], 2);
    }
    // The descriptor is really closed, not empty: a read fails, and the next file the program
    // opens may get number 0.
    close(0);
    ExecChild(exe, args, cwd);
  }
  close(out[1]);
  close(err[1]);
  RunResult r;
  Collect(pid, out[0], err[0], -1, "", timeout_s, r);
  return r;
}
}  // namespace

RunResult RunPipedAndInterrupt(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                               const std::vector<std::string>& waits, double timeout_s) {
  std::vector<PtyStep> steps;
  for (const auto& w : waits) steps.push_back({w, ""});
  // Only the last wait carries the interrupt. For waits "a" and "b", SIGINT is sent once "b" has
  // appeared after "a"; with no waits none is sent.
  if (!steps.empty()) steps.back().Send = "\x03";
  return RunPipedImpl(exe, args, cwd, "", timeout_s, false, &steps);
}

RunResult RunWithClosedInput(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             bool close_output_too, double timeout_s) {
  return RunWithoutInput(exe, args, cwd, close_output_too ? Output::Closed : Output::Piped, timeout_s);
}

RunResult RunIntoClosedPipe(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                            double timeout_s) {
  return RunWithoutInput(exe, args, cwd, Output::ReaderGone, timeout_s);
}

RunResult RunOnPty(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<PtyStep>& steps, double timeout_s) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  int err[2];
  if (pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  termios before{};
  // Read before the fork, so the program cannot have changed the modes yet.
  tcgetattr(slave, &before);
  RunResult r;
  r.EchoctlBefore = before.c_lflag & ECHOCTL;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only the leader of a session without a terminal can take one as its controlling terminal, so
    // setsid must precede TIOCSCTTY. With it, a Ctrl-C byte written to the master can reach the
    // program as SIGINT.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(err[1], 2);
    // openpty sets no close-on-exec flag, so both originals are closed by hand.
    close(master);
    close(slave);
    ExecChild(exe, args, cwd);
  }
  close(err[1]);
  // The parent keeps the slave open, so the master sees no end of file when the program ends.
  // Without this flag the final drain in Collect would block.
  fcntl(master, F_SETFL, O_NONBLOCK);
  Collect(pid, master, err[0], -1, "", timeout_s, r, master, &steps);
  termios after{};
  // The modes can still be read after the program's end because the parent's slave descriptor kept
  // the terminal alive.
  tcgetattr(slave, &after);
  r.EchoctlAfter = after.c_lflag & ECHOCTL;
  r.IcanonAfter = after.c_lflag & ICANON;
  r.EchoAfter = after.c_lflag & ECHO;
  close(master);
  close(slave);
  return r;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/qwel-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  Root = tmpl;
  chmod(Root.c_str(), 0777);  // reachable by the unprivileged user of permission tests
}
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(Root, ec);
}
void TempDir::Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(File(name), bytes); }
std::string TempDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }
bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

namespace {

constexpr int64_t KEPT_WHOLE_MAX = 1 << 20;  // files up to this size are kept whole, for a precise message
constexpr size_t KEPT_BLOCK = 1 << 16;

// Size and a digest of the bytes of a large file. Holes are skipped (their
// bytes are zeros, as are all-zero blocks, which are left out alike), so a
// sparse table of gigabytes is read in no time.
std::string Digest(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "(unreadable)";
  struct stat st {};
  fstat(fd, &st);
  uint64_t h = 1469598103934665603ull;
  std::vector<char> buf(KEPT_BLOCK);
  const auto block = static_cast<off_t>(KEPT_BLOCK);
  off_t next = 0;  // blocks below this one are done
  for (off_t at = 0; at < st.st_size;) {
    // Fails when no data follows, as in a file that ends in a hole, and that ends the scan.
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) break;
    const off_t hole = lseek(fd, data, SEEK_HOLE);
    // Starts are rounded down to a block border, so the digest does not depend on where the file
    // system begins a data range. `next` keeps a block from being counted twice: data at 70000
    // starts block 65536, and a second range at 100000 rounds to the same block but resumes at
    // 131072.
    for (off_t p = std::max(next, data - data % block); p < hole; p += block) {
      next = p + block;
      const ssize_t n = pread(fd, buf.data(), KEPT_BLOCK, p);
      if (n <= 0) break;
      if (std::all_of(buf.begin(), buf.begin() + n, [](char c) { return c == 0; })) continue;
      // The position goes into the digest as well, so equal data moved to another block changes
      // it.
      h = (h ^ static_cast<uint64_t>(p)) * 1099511628211ull;
      // std::hash is only promised to be stable within one process, which is enough here: both
      // digests that get compared are made in the same test run.
      h = (h ^ std::hash<std::string_view>()(std::string_view(buf.data(), static_cast<size_t>(n)))) * 1099511628211ull;
    }
    at = hole;
  }
  close(fd);
  return "(" + std::to_string(st.st_size) + " bytes, digest " + std::to_string(h) + ")";
}

// The bytes of a small file after '=', else a description after '~'.
std::string Contents(const std::filesystem::directory_entry& e) {
  std::error_code ec;
  // Links are tested first because the two checks below follow them and would describe the target
  // instead.
  if (e.is_symlink(ec)) return "~(link to " + std::filesystem::read_symlink(e.path(), ec).string() + ")";
  if (e.is_directory(ec)) return "~(directory)";
  if (!e.is_regular_file(ec)) return "~(special file)";
  // A file of exactly 1048576 bytes is still kept whole. If the size cannot be read, the error
  // value turns into -1 and the file goes on to the read below.
  if (static_cast<int64_t>(e.file_size(ec)) > KEPT_WHOLE_MAX) return "~" + Digest(e.path());
  try {
    return "=" + ReadFileBytes(e.path());
  } catch (const std::exception&) {
    return "~(unreadable)";
  }
}

std::vector<std::pair<std::string, std::string>> Files(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    files.emplace_back(std::filesystem::relative(it->path(), root).string(), Contents(*it));
  }
  // Directory order is unspecified, and Changes walks two of these lists side by side, which works
  // only when both are sorted by name.
  std::sort(files.begin(), files.end());
  return files;
}

// Where two contents part, for the message.
std::string Difference(const std::string& was, const std::string& now) {
  // Either side being a mere description rules out a comparison by bytes, so both are shown as
  // text without their mark.
  if (was[0] == '~' || now[0] == '~') return "was " + was.substr(1) + ", now " + now.substr(1);
  // Index 0 is the mark, so counting starts at 1 and the report takes 1 off again. For "=abc" and
  // "=abd" the walk stops at 3 and reports byte 2, with 3 bytes on each side.
  size_t at = 1;
  while (at < was.size() && at < now.size() && was[at] == now[at]) ++at;
  return "differs from byte " + std::to_string(at - 1) + " (was " + std::to_string(was.size() - 1) + " bytes, now " +
         std::to_string(now.size() - 1) + ")";
}

}  // namespace

// The snapshot is taken here, so the object must be made after the inputs are written and before
// the program runs.
Kept::Kept(const TempDir& dir) : Root(dir.Path()), Snapshot(Files(dir.Path())) {}

// Merges the two sorted lists, the smaller name advancing first. With a, b before and b, c now, it
// reports a as gone, compares b, and reports c as new. Names in `outputs` are passed over in all
// three cases; an empty result means nothing else changed.
std::string Kept::Changes(const std::vector<std::string>& outputs) const {
  const auto now = Files(Root);
  const auto output = [&](const std::string& name) {
    return std::find(outputs.begin(), outputs.end(), name) != outputs.end();
  };
  std::string changes;
  size_t i = 0, j = 0;
  while (i < Snapshot.size() || j < now.size()) {
    if (j == now.size() || (i < Snapshot.size() && Snapshot[i].first < now[j].first)) {
      if (!output(Snapshot[i].first)) changes += Snapshot[i].first + ": gone\n";
      ++i;
    } else if (i == Snapshot.size() || now[j].first < Snapshot[i].first) {
      if (!output(now[j].first)) changes += now[j].first + ": new\n";
      ++j;
    } else {
      if (Snapshot[i].second != now[j].second && !output(now[j].first))
        changes += now[j].first + ": " + Difference(Snapshot[i].second, now[j].second) + "\n";
      ++i;
      ++j;
    }
  }
  return changes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Contents relies on this exception to mark a file as unreadable.
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
bool RunningAsRoot() { return geteuid() == 0; }

const char CORPUS_DIR[] = QWEL_CORPUS_DIR;

std::string NoCorpus() {
  if (CORPUS_DIR[0] == '\0') return "no corpus: the build sets no QWEL_CORPUS_DIR";
  return "no corpus tables (*.tlk) at " + std::string(CORPUS_DIR);
}

// An empty path stands for a program the build left out. An empty result means that all of them
// are there.
std::string MissingPrograms(std::initializer_list<std::string_view> paths) {
  for (const std::string_view path : paths)
    if (path.empty()) return "a program it runs is not part of this build (QWEL_SKIP)";
  return "";
}

std::vector<std::filesystem::path> CorpusTables() {
  std::vector<std::filesystem::path> tables;
  std::error_code ec;
  // A folder that cannot be opened yields an empty list instead of an exception.
  for (const auto& f : std::filesystem::directory_iterator(CORPUS_DIR, ec))
    if (f.path().extension() == ".tlk") tables.push_back(f.path());
  std::sort(tables.begin(), tables.end());
  return tables;
}

void ExpectOutputsThatCannotBeMade(const std::string& exe, const std::vector<std::string>& args_before_output,
                                   const TempDir& dir) {
  // Made before the snapshots below, so the folder itself does not count as a change.
  std::filesystem::create_directories(dir.File("adir"));
  const struct {
    const char* output;
    int code;
  } cases[] = {{"missing/x.out", 3}, {"adir", 5}, {"/dev/full", 101}};
  for (const auto& c : cases) {
    const Kept kept(dir);
    std::vector<std::string> args = args_before_output;
    args.push_back(c.output);
    // The answer is there in case the program asks before it overwrites an output that exists.
    const RunResult r = RunPiped(exe, args, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, c.code) << c.output;
    EXPECT_EQ(kept.Changes(), "") << c.output;
    char want[32];
    // The code is padded to three digits, so 3 is looked for as "Runtime error 003 at ".
    std::snprintf(want, sizeof want, "Runtime error %03d at ", c.code);
    EXPECT_NE(r.Out.find(want), std::string::npos) << c.output << ": " << r.Out;
    EXPECT_NE(r.Err.find(c.output), std::string::npos) << r.Err;
  }
}

void ExpectInputsThatCannotBeOpened(const std::string& exe, const std::string& output, const TempDir& dir,
                                    std::string (*screen)(const std::string& name)) {
  std::filesystem::create_directories(dir.File("adir"));
  for (const char* name : {"missing.tlk", "adir", "no/such/dir.tlk"}) {
    const Kept kept(dir);
    const RunResult r = RunPiped(exe, {name, output}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << name;
    // Standard output must match the expected screen exactly, while standard error only has to
    // contain the name. The unchanged folder below also proves that the output was not created.
    EXPECT_EQ(r.Out, screen(name)) << name;
    EXPECT_NE(r.Err.find(name), std::string::npos) << "stderr names the file: " << r.Err;
    EXPECT_EQ(kept.Changes(), "") << name;
  }
}

std::vector<std::string> OtherSpellings(const TempDir& dir, const std::string& name) {
  // Making the links throws if they exist already, so this can be called once for a folder. The
  // soft link's target is relative and resolves from the folder it lies in.
  std::filesystem::create_hard_link(dir.File(name), dir.File("hard.tlk"));
  std::filesystem::create_symlink(name, dir.File("soft.tlk"));
  std::vector<std::string> names = {name, "./" + name, "hard.tlk", "soft.tlk"};
  if (WindowsPrograms()) {
    // Windows' own spellings: the other slash, another letter case, a way
    // through a folder and back.
    std::filesystem::create_directory(dir.File("sub"));
    std::string upper = name;
    // Through unsigned char, because toupper is undefined for the negative values a plain char may
    // have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.insert(names.end(), {".\\" + name, upper, "sub\\..\\" + name, "sub/../" + name});
  }
  return names;
}

// Runs in the child after fork and does not return. Failures leave through _exit, which neither
// flushes the output buffers copied from the test process nor runs its exit handlers: 126 for the
// folder, 127 for the program.
void ExecChild(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd) {
  signal(SIGPIPE, SIG_DFL);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  // With a launcher the list is launcher, program, arguments, null, and execv starts the launcher.
  // Without one the program itself comes first. The pointers borrow from strings that outlive the
  // call.
  if (!LAUNCHER.empty()) argv.push_back(const_cast<char*>(LAUNCHER.c_str()));
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

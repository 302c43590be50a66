// A shell-like session leader on a pseudo-terminal that runs one program as its job.
#include "support/e2e_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/e2e_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// Volatile because the handler below reads it while the shell's main flow sets it. It stays 0
// until the fork in RunShell has returned.
volatile pid_t g_job = 0;  // in the shell process: its job

// A login shell passes a hangup on to its jobs, and wakes a stopped one.
void ShellOnHangUp(int) {
  // A group of 0 would make kill address the shell's own process group, so nothing is sent before
  // there is a job.
  if (g_job > 0) {
    kill(-g_job, SIGHUP);
    // The hangup stays pending in a stopped job until this lets it run again.
    kill(-g_job, SIGCONT);
  }
}

// Loops because one write may take only part of the bytes. An interrupted call is repeated; any
// other failure ends the loop without telling the caller.
void WriteAll(int fd, const void* p, size_t n) {
  const auto* c = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t k = write(fd, c, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    c += k;
    n -= static_cast<size_t>(k);
  }
}

[[noreturn]] void ExecJob(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                          int slave, int err_fd, const SessionOptions& o) {
  // Done here and again by the shell after fork: whichever process runs first, the group exists
  // before either one uses it.
  setpgid(0, 0);
  // Must come before the signals are reset: the SIGTTOU ignored by the shell is inherited here,
  // and without that a background process changing the foreground group would be stopped. Done
  // before exec, so the program finds itself in the foreground from its first instruction.
  if (!o.Background) tcsetpgrp(slave, getpid());
  dup2(slave, 0);
  if (o.OutToNull) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
  } else {
    dup2(slave, 1);
  }
  dup2(o.ErrOnTerminal ? slave : err_fd, 2);
  // What a shell gives its jobs: the default actions, nothing blocked.
  for (const int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGHUP, SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD})
    signal(sig, SIG_DFL);
  // The signal mask survives exec, as ignored signals do, so both are put right before the program
  // starts.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A job killed by a signal then writes no core file into its directory.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  ExecChild(exe, args, cwd);
}

// The shell: starts the job, gives it the terminal or keeps it, takes the
// terminal back when the job stops, and reports what becomes of it.
[[noreturn]] void RunShell(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                           int slave, int err_fd, int commands, int reports, const SessionOptions& o) {
  // A new session starts without a controlling terminal, which the TIOCSCTTY request needs; the
  // shell becomes its leader and so receives the hangup.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  // While its job holds the foreground the shell is itself a background process; ignoring SIGTTOU
  // lets it take the terminal back.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = ShellOnHangUp;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  const pid_t job = fork();
  if (job == 0) ExecJob(exe, args, cwd, slave, err_fd, o);
  setpgid(job, job);
  if (!o.Background) tcsetpgrp(slave, job);
  g_job = job;
  // The constructor blocks until this tag and the pid have come through the pipe.
  WriteAll(reports, "P", 1);
  WriteAll(reports, &job, sizeof job);
  // Each round waits up to 10 ms for a command, then asks about the job without blocking, so
  // neither a command nor a stop waits long for the other.
  for (;;) {
    pollfd p{commands, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char c = 0;
      if (read(commands, &c, 1) == 1 && c == 'F') {
        // The terminal first, then SIGCONT: a job woken in the background could be stopped again
        // at its first read from the terminal.
        tcsetpgrp(slave, job);
        kill(-job, SIGCONT);
      }
    }
    int st = 0;
    // WUNTRACED makes stops show up as well as the end; WNOHANG keeps the loop free to take
    // commands.
    const pid_t got = waitpid(job, &st, WNOHANG | WUNTRACED);
    if (got != job) continue;
    if (WIFSTOPPED(st)) {
      tcsetpgrp(slave, getpgrp());
      WriteAll(reports, "S", 1);
      continue;
    }
    // The tag and the raw wait status go together: five bytes where int has four.
    char end[1 + sizeof st] = {'X'};
    std::memcpy(end + 1, &st, sizeof st);
    WriteAll(reports, end, sizeof end);  // one write: it arrives whole
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process by fork.
    _exit(0);
  }
}

}  // namespace

// Opens the terminal and pipes, forks the shell and returns once the job's pid is known. The
// parent keeps the slave side open too: Modes and PendingInput ask it, and the terminal lives on
// after the job has ended.
PtySession::PtySession(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                       const SessionOptions& options) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&Master, &Slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  int err[2], to[2], from[2];
  // Close-on-exec keeps these pipe ends out of the program; its standard error is a dup2 copy,
  // which does not inherit the flag.
  if (pipe2(err, O_CLOEXEC) || pipe2(to, O_CLOEXEC) || pipe2(from, O_CLOEXEC)) throw std::runtime_error("pipe");
  Shell = fork();
  if (Shell == 0) {
    close(Master);
    close(err[0]);
    close(to[1]);
    close(from[0]);
    RunShell(exe, args, cwd, Slave, err[1], to[0], from[1], options);
  }
  // With the parent's copies of the shell's ends closed, a shell that dies early gives end of file
  // on FromShell instead of a read that never returns.
  close(err[1]);
  close(to[0]);
  close(from[1]);
  ErrPipe = err[0];
  ToShell = to[1];
  FromShell = from[0];
  char tag = 0;
  pid_t job = -1;
  if (read(FromShell, &tag, 1) != 1 || tag != 'P' || read(FromShell, &job, sizeof job) != sizeof job)
    throw std::runtime_error("the shell did not start its job");
  Job = job;
  // Only now, since the reads of the pid above rely on blocking. From here on Pump may read
  // without hanging.
  fcntl(Master, F_SETFL, O_NONBLOCK);
  fcntl(ErrPipe, F_SETFL, O_NONBLOCK);
  fcntl(FromShell, F_SETFL, O_NONBLOCK);
}

// The job has its own process group, so killing the shell would not reach it. Once Ended is set
// the job has been reaped and its pid may belong to another process, hence the check.
PtySession::~PtySession() {
  if (!Ended && Job > 0) kill(-Job, SIGKILL);
  if (Shell > 0) {
    kill(Shell, SIGKILL);
    waitpid(Shell, nullptr, 0);
  }
  for (const int fd : {Master, Slave, ErrPipe, ToShell, FromShell})
    if (fd >= 0) close(fd);
}

// One poll and at most one read of 64 KiB per descriptor, sorted into the three buffers. All
// waiting methods advance through this; a wait of 0.02 is 20 ms.
void PtySession::Pump(double wait_s) {
  std::vector<pollfd> fds;
  for (const int fd : {Master, ErrPipe, FromShell})
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  poll(fds.data(), fds.size(), static_cast<int>(wait_s * 1000));
  char buf[65536];
  for (const auto& p : fds) {
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = read(p.fd, buf, sizeof buf);
    if (n <= 0) continue;
    if (p.fd == Master) {
      Out.append(buf, static_cast<size_t>(n));
    } else if (p.fd == ErrPipe) {
      ErrText.append(buf, static_cast<size_t>(n));
    } else {
      Reports.append(buf, static_cast<size_t>(n));
    }
  }
  TakeReports();
}

// An 'X' whose status has not fully arrived stays in Reports for the next Pump.
void PtySession::TakeReports() {
  while (!Reports.empty()) {
    if (Reports[0] == 'S') {
      Stopped = true;
      Reports.erase(0, 1);
    } else if (Reports[0] == 'X' && Reports.size() >= 1 + sizeof Status) {
      std::memcpy(&Status, Reports.data() + 1, sizeof Status);
      Reports.erase(0, 1 + sizeof Status);
      Ended = true;
    } else {
      return;
    }
  }
}

// SearchFrom moves past each match, so equal texts are found one after another: in "ab ab" the
// first wait for "ab" leaves it at 2, the second at 5. A timeout leaves it where it was.
bool PtySession::WaitFor(const std::string& text, double timeout_s) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    const size_t at = Out.find(text, SearchFrom);
    if (at != std::string::npos) {
      SearchFrom = at + text.size();
      return true;
    }
    if (Clock::now() > deadline) return false;
    Pump(0.02);
  }
}

void PtySession::Type(const std::string& keys) {
  if (Master >= 0) WriteAll(Master, keys.data(), keys.size());
}

bool PtySession::WaitStopped(double timeout_s) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (!Stopped && !Ended && Clock::now() < deadline) Pump(0.02);
  // The stop is used up here, so one seen during an earlier Pump counts at once and the next wait
  // needs a new report.
  const bool was = Stopped;
  Stopped = false;
  return was;
}

void PtySession::Command(char c) { WriteAll(ToShell, &c, 1); }
void PtySession::Foreground() { Command('F'); }
void PtySession::Signal(int sig) { kill(-Job, sig); }

// Closing the master makes the kernel send SIGHUP to the session leader, whose handler forwards
// it. The -1 makes Pump, Type and the destructor pass over the descriptor.
void PtySession::HangUp() {
  close(Master);
  Master = -1;
}

// The result is the raw wait status, to be taken apart with WIFEXITED and its kin: exit code 3
// arrives as 768 on Linux. The report of the end can overtake the last output, so five short pumps
// follow it.
int PtySession::WaitEnd(double timeout_s) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (!Ended && Clock::now() < deadline) Pump(0.02);
  // What the terminal still holds.
  for (int k = 0; k < 5; ++k) Pump(0.01);
  return Ended ? Status : -1;
}

termios PtySession::Modes() const {
  termios t{};
  tcgetattr(Slave, &t);
  return t;
}

// In canonical mode the terminal counts only finished lines here; keys without a newline do not
// show.
int PtySession::PendingInput() const {
  int n = 0;
  ioctl(Slave, FIONREAD, &n);
  return n;
}

// Compares the input, output and local flags and the two read settings; c_cflag and the other
// control characters may differ unnoticed.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

std::string DescribeModes(const termios& t) {
  std::string s;
  s += t.c_lflag & ECHO ? "echo " : "-echo ";
  s += t.c_lflag & ICANON ? "icanon " : "-icanon ";
  s += t.c_lflag & ECHOCTL ? "echoctl " : "-echoctl ";
  s += t.c_lflag & ISIG ? "isig" : "-isig";
  return s;
}

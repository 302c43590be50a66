// The console's backend on a Linux terminal or pipe: the terminal's modes,
// job control and the stopping signals.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/console.h"
#include "common/console_backend.h"
#include "common/stop.h"

namespace {

// Set by the signal handlers, acted on by the console calls.
volatile sig_atomic_t g_interrupted = 0;   // Ctrl-C
volatile sig_atomic_t g_stop_signal = 0;   // SIGTERM, SIGHUP or SIGQUIT: the run ends by it
volatile sig_atomic_t g_continued = 0;     // SIGCONT since the last look
volatile sig_atomic_t g_stopped = 0;       // stopped by Ctrl-Z: the row is drawn again on continuing
volatile sig_atomic_t g_applied = 0;       // the terminal holds our modes, not the ones found at start

enum class TermMode { Run, Key };

struct ConsoleState {
  bool InTty = false;
  bool OutTty = false;
  bool Gone = false;          // the terminal has hung up: nothing more is written there
  int WriteError = 0;         // errno of the last failed write
  int TermFd = -1;            // the terminal whose modes we change
  bool RunDiffers = false;    // the run mode is not the mode found at start
  TermMode Want = TermMode::Run;
  termios Saved{};    // as found at start
  termios RunMode{};  // Saved, without the echo of control characters
  termios KeyMode{};  // RunMode, without echo and line editing
};
ConsoleState g;

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Only the foreground process group may change the terminal's modes; a
// change from the background would stop the program (SIGTTOU).
bool Foreground() { return g.TermFd >= 0 && tcgetpgrp(g.TermFd) == getpgrp(); }

// The mode the program wants, set where it may be set now; a program in
// the background sets it when it is continued in the foreground.
void Apply() {
  if (!Foreground()) return;
  if (g.Want == TermMode::Key) {
    tcsetattr(g.TermFd, TCSANOW, &g.KeyMode);  // TCSANOW: a key already typed stays pending
  } else if (g.RunDiffers || g_applied) {
    tcsetattr(g.TermFd, TCSANOW, &g.RunMode);
  } else {
    return;
  }
  g_applied = 1;
}

void Want(TermMode mode) {
  if (g.Want == mode) return;  // a key prompt has set it already
  g.Want = mode;
  Apply();
}

// Gives the terminal back its modes; also from the background, where the
// change is allowed once SIGTTOU cannot stop it.
void Restore() {
  if (!g_applied) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(g.TermFd, TCSANOW, &g.Saved);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  g_applied = 0;
}

void OnInterrupt(int) { g_interrupted = 1; }
void OnStopSignal(int sig) { g_stop_signal = sig; }
void OnContinue(int) { g_continued = 1; }

// Ctrl-Z: the shell gets the terminal as it was, then the program stops
// as it would without a handler. Everything here may run in a handler.
void OnTerminalStop(int) {
  const int saved_errno = errno;
  if (g_applied) {
    tcsetattr(g.TermFd, TCSANOW, &g.Saved);
    g_applied = 0;
  }
  g_stopped = 1;
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);  // pending while this handler runs; it stops the process when unblocked
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  // Continued.
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  g_continued = 1;
  errno = saved_errno;
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal ends a blocking read, and the console looks why
  sigaction(sig, &sa, nullptr);
}

// Continued in the foreground: the modes set again, and after Ctrl-Z the
// current row drawn again on a fresh row, the cursor where it was.
void Resume() {
  if (!g_continued) return;
  g_continued = 0;
  if (!Foreground()) return;
  Apply();
  if (!g_stopped) return;
  g_stopped = 0;
  if (g.OutTty) ConsoleRedrawRow();
}

// SIGTERM, SIGHUP, SIGQUIT: the stop of Ctrl-C without its ^C, and the
// process then ends by the signal. After a hangup the terminal is gone.
[[noreturn]] void StopBySignal() {
  const int sig = g_stop_signal;
  if (sig == SIGHUP) g.Gone = true;
  if (ConsoleColumn() > 1) ConsoleEmergencyWrite("\r\n");
  StopProgram(128 + sig);
}

// Both name one terminal when they are one device.
bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return isatty(a) == 1 && isatty(b) == 1 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// A terminal that has hung up ends its reads at once, before the SIGHUP
// that its shell passes on has arrived: the run ends as by that signal,
// not as at the end of typed input.
void CheckHangUp(short revents) {
  if (!(revents & POLLHUP)) return;
  if (!g_stop_signal) g_stop_signal = SIGHUP;
  StopBySignal();
}

// Waits until standard input has a byte, its end or a hangup to report;
// returns the poll's events. The signals that end or change the run are
// blocked from the look at their flags to the wait, which takes them again
// atomically (ppoll): one that arrives just before the wait still ends it,
// instead of being noted while the program sleeps on.
short WaitForInput() {
  sigset_t block, old;
  sigemptyset(&block);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCONT, SIGTSTP}) sigaddset(&block, sig);
  for (;;) {
    pthread_sigmask(SIG_BLOCK, &block, &old);
    if (g_interrupted || g_stop_signal || g_continued) {
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      ConsoleCheckSignals();  // returns only when the run goes on
      continue;
    }
    pollfd p{0, POLLIN, 0};
    const int n = ::ppoll(&p, 1, nullptr, &old);
    const int err = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n > 0) return p.revents;
    if (n < 0 && err != EINTR) return POLLERR;  // the read that follows tells
  }
}

// One byte of standard input; CONSOLE_EOF at its end (or a read error).
// A stopping signal ends a wait at once: the read is not restarted.
int ReadByte() {
  for (;;) {
    WaitForInput();
    unsigned char c;
    const ssize_t n = ::read(0, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) {
      ConsoleCheckSignals();
      continue;
    }
    if (g.InTty) {
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) CheckHangUp(p.revents);
    }
    return CONSOLE_EOF;
  }
}

}  // namespace

ConsoleFacts BackendStart() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free descriptor, which is this one.
      const int got = ::open("/dev/null", O_RDWR);
      if (got != fd && got >= 0) ::close(got);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  // A write past the file size limit fails (EFBIG) and is reported like a full disk.
  signal(SIGXFSZ, SIG_IGN);
  Catch(SIGINT, OnInterrupt);
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT}) Catch(sig, OnStopSignal);
  Catch(SIGCONT, OnContinue);

  ConsoleFacts facts;
  g.InTty = isatty(0) == 1;
  g.OutTty = isatty(1) == 1;
  termios t{};
  if (g.OutTty && tcgetattr(1, &t) == 0) facts.LfReturns = (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (isatty(fd) == 1 && tcgetattr(fd, &g.Saved) == 0) {
      g.TermFd = fd;
      break;
    }
  }
  if (g.TermFd >= 0) {
    g.RunMode = g.Saved;
    // We write ^C ourselves; the terminal's own echo would show it twice.
    if (g.Saved.c_lflag & ECHOCTL) {
      g.RunMode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
      g.RunDiffers = true;
    }
    g.KeyMode = g.RunMode;
    g.KeyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    g.KeyMode.c_cc[VMIN] = 1;
    g.KeyMode.c_cc[VTIME] = 0;
    Catch(SIGTSTP, OnTerminalStop);
    Apply();
  }
  facts.ErrOnScreen = SameTerminal(1, 2);
  std::atexit(Restore);
  return facts;
}

void BackendTerminate(int code) {
  Restore();
  if (const int sig = g_stop_signal) {
    // The default action, so that the parent sees the signal.
    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
  }
  PlatformExit(code);
}

bool BackendInterrupted() {
  Resume();
  if (g_stop_signal) StopBySignal();
  if (!g_interrupted) return false;
  g_interrupted = 0;
  return true;
}

bool BackendWrite(std::string_view bytes) {
  if (g.Gone) return true;
  if (WriteAll(1, bytes)) return true;
  g.WriteError = errno;
  return false;
}

std::string BackendWriteFailure() {
  const int err = g.WriteError;
  // A terminal that has hung up fails the writes, often before its
  // SIGHUP arrives: the run ends by the hangup, not as a failed write.
  if (!g_stop_signal && err == EIO && g.OutTty) g_stop_signal = SIGHUP;
  if (g_stop_signal) StopBySignal();
  return std::strerror(err);
}

bool BackendReadLine(std::string& line, bool& echoed) {
  echoed = g.InTty;  // the terminal shows the line as it is typed
  return ConsoleLineInput::ReadLine(line, ReadByte);
}

std::string BackendLineAsText(const std::string& line) { return line; }

void BackendKeyMode() {
  if (g.InTty) Want(TermMode::Key);
}

int BackendReadKey() {
  if (!g.InTty) return ReadByte();
  Want(TermMode::Key);
  const int c = ReadByte();
  Want(TermMode::Run);
  return c;
}

void BackendWaitKey() {
  if (!g.InTty) return;
  Want(TermMode::Key);
  CheckHangUp(WaitForInput());
  Want(TermMode::Run);
}

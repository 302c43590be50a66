// The console on a Linux terminal or pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/console.h"
#include "common/run_error.h"

namespace {

constexpr size_t LINE_INPUT_MAX = 126;  // characters kept of one typed line

volatile sig_atomic_t g_interrupted = 0;

struct ConsoleState {
  bool in_tty = false;
  bool out_tty_onlcr = false;  // the terminal turns LF into CR LF
  int term_fd = -1;            // the terminal whose modes we change
  bool modes_changed = false;
  bool key_mode = false;  // standard input is without echo and line editing
  termios saved{};     // as found at start
  termios run_mode{};  // saved, without the echo of control characters
  int column = 1;
  std::string row;  // what stands on the current row, column 1 first
  bool last_was_cr = false;
  std::string pending;  // rest of the current line input
  size_t pending_at = 0;
};
ConsoleState g;

void OnInterrupt(int) { g_interrupted = 1; }

// Follows the cursor through the bytes written. On a terminal that maps LF
// to CR LF, a bare LF is followed by spaces that put the cursor back in its
// column (the new row is empty up to there).
std::string Track(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '\r') {
      g.column = 1;
    } else if (c == '\n') {
      const bool bare = !g.last_was_cr;
      g.row.assign(static_cast<size_t>(g.column - 1), ' ');
      if (!bare) {
        g.column = 1;
        g.row.clear();
      } else if (g.out_tty_onlcr) {
        out.append(static_cast<size_t>(g.column - 1), ' ');
      }
    } else if (c == '\b') {
      if (g.column > 1) --g.column;
    } else {
      const auto at = static_cast<size_t>(g.column - 1);
      if (g.row.size() <= at) g.row.resize(at + 1, ' ');
      g.row[at] = c;
      ++g.column;
    }
    g.last_was_cr = (c == '\r');
  }
  return out;
}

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

void CheckInterrupt() {
  if (!g_interrupted) return;
  g_interrupted = 0;
  ConsoleEmergencyWrite("^C\r\n");
  StopProgram(EXIT_INTERRUPTED);
}

void SetKeyMode() {
  if (g.key_mode) return;  // a key prompt has set it already
  termios raw = g.run_mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &raw);  // TCSANOW: a key already typed stays pending
  g.key_mode = true;
}
void SetRunMode() {
  g.key_mode = false;
  if (g.modes_changed) tcsetattr(g.term_fd, TCSANOW, &g.run_mode);
  else if (g.in_tty) tcsetattr(0, TCSANOW, &g.saved);
}

// One byte of standard input; CONSOLE_EOF at its end (or a read error).
// Ctrl-C ends a wait at once: the read is not restarted.
int ReadByte() {
  for (;;) {
    unsigned char c;
    const ssize_t n = ::read(0, &c, 1);
    if (n == 1) return c;
    if (n == 0) return CONSOLE_EOF;
    if (errno != EINTR) return CONSOLE_EOF;
    if (g_interrupted) {
      SetRunMode();
      CheckInterrupt();
    }
  }
}

// Reads one line; false at the end of input before any byte.
bool ReadLine(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    const int c = ReadByte();
    if (c == CONSOLE_EOF) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < LINE_INPUT_MAX) line += static_cast<char>(c);
  }
  if (!any) return false;
  if (g.in_tty) {
    // The terminal echoed the line and its Enter: the cursor is on a new row.
    g.column = 1;
    g.row.clear();
    g.last_was_cr = false;
  } else {
    ConsoleWrite(line);
    ConsoleLineEnd();
  }
  return true;
}

}  // namespace

void ConsoleStart(const char* program) {
  SetProgramName(program);
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free descriptor, which is this one.
      const int got = ::open("/dev/null", O_RDWR);
      if (got != fd && got >= 0) ::close(got);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: Ctrl-C ends a blocking read
  sigaction(SIGINT, &sa, nullptr);

  g.in_tty = isatty(0) == 1;
  termios t{};
  if (isatty(1) == 1 && tcgetattr(1, &t) == 0)
    g.out_tty_onlcr = (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (isatty(fd) == 1 && tcgetattr(fd, &g.saved) == 0) {
      g.term_fd = fd;
      break;
    }
  }
  if (g.term_fd >= 0) {
    g.run_mode = g.saved;
    if (g.saved.c_lflag & ECHOCTL) {
      // We write ^C ourselves; the terminal's own echo would show it twice.
      g.run_mode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
      if (tcsetattr(g.term_fd, TCSANOW, &g.run_mode) == 0) g.modes_changed = true;
    }
    if (!g.modes_changed && g.in_tty) tcgetattr(0, &g.run_mode);
  }
  std::atexit(ConsoleRestore);
}

void ConsoleWrite(std::string_view text) {
  CheckInterrupt();
  const std::string out = Track(text);
  if (!WriteAll(1, out)) {
    const int err = errno;
    RunErrorWhy(RTE_WRITE, std::string("cannot write to standard output: ") + std::strerror(err));
  }
}

void ConsoleLineEnd() { ConsoleWrite("\r\n"); }
void ConsoleBareLineFeed() { ConsoleWrite("\n"); }
int ConsoleColumn() { return g.column; }

void ConsoleMoveToColumn(int column) {
  if (column < 1) column = 1;
  if (column < g.column) {
    ConsoleWrite(std::string(static_cast<size_t>(g.column - column), '\b'));
  } else if (column > g.column) {
    std::string again;
    for (int c = g.column; c < column; ++c) {
      const auto at = static_cast<size_t>(c - 1);
      again += at < g.row.size() ? g.row[at] : ' ';
    }
    ConsoleWrite(again);
  } else {
    CheckInterrupt();
  }
}

int ConsoleReadLineChar() {
  CheckInterrupt();
  if (g.pending_at >= g.pending.size()) {
    std::string line;
    if (!ReadLine(line)) return CONSOLE_EOF;
    g.pending = line + "\r\n";
    g.pending_at = 0;
  }
  return static_cast<unsigned char>(g.pending[g.pending_at++]);
}

bool ConsoleReadLine(std::string& line) {
  CheckInterrupt();
  g.pending.clear();
  g.pending_at = 0;
  return ReadLine(line);
}

void ConsoleWaitLine() {
  std::string line;
  ConsoleReadLine(line);
}

void ConsoleKeyPrompt(std::string_view prompt) {
  CheckInterrupt();
  // The key read or wait that follows keeps this mode and restores the run mode after.
  if (g.in_tty) SetKeyMode();
  ConsoleWrite(prompt);
}

int ConsoleReadKey() {
  CheckInterrupt();
  if (!g.in_tty) return ReadByte();
  SetKeyMode();
  const int c = ReadByte();
  SetRunMode();
  return c;
}

void ConsoleWaitKey() {
  CheckInterrupt();
  if (!g.in_tty) return;
  SetKeyMode();
  for (;;) {
    pollfd p{0, POLLIN, 0};
    const int n = ::poll(&p, 1, -1);
    if (n > 0) break;
    if (n < 0 && errno != EINTR) break;
    if (g_interrupted) {
      SetRunMode();
      CheckInterrupt();
    }
  }
  SetRunMode();
}

void ConsoleRestore() {
  if (g.modes_changed) tcsetattr(g.term_fd, TCSANOW, &g.saved);
  // A failed prompt write stops the program between the key mode and the key.
  if (g.key_mode) tcsetattr(0, TCSANOW, &g.saved);
}

void ConsoleEmergencyWrite(std::string_view text) {
  const std::string out = Track(text);
  WriteAll(1, out);
}

void ConsoleDiagnostic(std::string_view line) { WriteAll(2, line); }

void ConsoleTerminate(int code) {
  ConsoleRestore();
  _exit(code);
}

// The console on a Linux terminal or pipe.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/console.h"
#include "common/stop.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

struct ConsoleState {
  bool InTty = false;
  bool OutTtyOnlcr = false;   // the terminal turns LF into CR LF
  bool ErrOnScreen = false;   // standard error shows on the terminal of standard output
  int TermFd = -1;            // the terminal whose modes we change
  bool ModesChanged = false;
  bool KeyMode = false;  // standard input is without echo and line editing
  termios Saved{};       // as found at start
  termios RunMode{};     // Saved, without the echo of control characters
  ConsoleCursor Cursor;
  ConsoleLineInput Input;
};
ConsoleState g;

void OnInterrupt(int) { g_interrupted = 1; }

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

void Restore() {
  if (g.ModesChanged) tcsetattr(g.TermFd, TCSANOW, &g.Saved);
  // A failed prompt write stops the program between the key mode and the key.
  if (g.KeyMode) tcsetattr(0, TCSANOW, &g.Saved);
}

// A line on standard error that shows on the same screen starts on a row
// of its own; on a pipe standard output keeps its bytes.
void EndRowForDiagnostic() {
  if (g.ErrOnScreen && g.Cursor.Column() > 1) ConsoleEmergencyWrite("\r\n");
}

void Terminate(int code) {
  Restore();
  PlatformExit(code);
}

// Both name one terminal when they are one device.
bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return isatty(a) == 1 && isatty(b) == 1 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void SetKeyMode() {
  if (g.KeyMode) return;  // a key prompt has set it already
  termios raw = g.RunMode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &raw);  // TCSANOW: a key already typed stays pending
  g.KeyMode = true;
}
void SetRunMode() {
  g.KeyMode = false;
  if (g.ModesChanged) tcsetattr(g.TermFd, TCSANOW, &g.RunMode);
  else if (g.InTty) tcsetattr(0, TCSANOW, &g.Saved);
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

// Reads one line, echoed; false at the end of input before any byte.
bool ReadLine(std::string& line) {
  if (!ConsoleLineInput::ReadLine(line, ReadByte)) return false;
  if (g.InTty) {
    // The terminal echoed the line and its Enter: the cursor is on a new row.
    g.Cursor.NewRow();
  } else {
    ConsoleWrite(line);
    ConsoleLineEnd();
  }
  return true;
}

}  // namespace

void ConsoleStart() {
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

  g.InTty = isatty(0) == 1;
  termios t{};
  if (isatty(1) == 1 && tcgetattr(1, &t) == 0)
    g.OutTtyOnlcr = (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (isatty(fd) == 1 && tcgetattr(fd, &g.Saved) == 0) {
      g.TermFd = fd;
      break;
    }
  }
  if (g.TermFd >= 0) {
    g.RunMode = g.Saved;
    if (g.Saved.c_lflag & ECHOCTL) {
      // We write ^C ourselves; the terminal's own echo would show it twice.
      g.RunMode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
      if (tcsetattr(g.TermFd, TCSANOW, &g.RunMode) == 0) g.ModesChanged = true;
    }
    if (!g.ModesChanged && g.InTty) tcgetattr(0, &g.RunMode);
  }
  g.ErrOnScreen = SameTerminal(1, 2);
  StopHooks hooks;
  hooks.EndRow = EndRowForDiagnostic;
  hooks.Terminate = Terminate;
  SetStopHooks(hooks);
  std::atexit(Restore);
}

void ConsoleWrite(std::string_view text) {
  CheckInterrupt();
  const std::string out = g.Cursor.Track(text, g.OutTtyOnlcr);
  if (!WriteAll(1, out)) {
    // No report row: it would go where the write has just failed.
    const int err = errno;
    Diagnose(std::string("cannot write to standard output: ") + std::strerror(err));
    StopProgram(RTE_WRITE);
  }
}

void ConsoleLineEnd() { ConsoleWrite("\r\n"); }
void ConsoleBareLineFeed() { ConsoleWrite("\n"); }
int ConsoleColumn() { return g.Cursor.Column(); }

void ConsoleMoveToColumn(int column) { ConsoleWrite(g.Cursor.MoveText(column)); }

int ConsoleReadLineChar() {
  CheckInterrupt();
  return g.Input.NextChar(ReadLine);
}

bool ConsoleReadLine(std::string& line) {
  CheckInterrupt();
  g.Input.Drop();
  return ReadLine(line);
}

void ConsoleWaitLine() {
  std::string line;
  ConsoleReadLine(line);
}

void ConsoleKeyPrompt(std::string_view prompt) {
  CheckInterrupt();
  // The key read or wait that follows keeps this mode and restores the run mode after.
  if (g.InTty) SetKeyMode();
  ConsoleWrite(prompt);
}

int ConsoleReadKey() {
  CheckInterrupt();
  if (!g.InTty) return ReadByte();
  SetKeyMode();
  const int c = ReadByte();
  SetRunMode();
  return c;
}

void ConsoleWaitKey() {
  CheckInterrupt();
  if (!g.InTty) return;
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

void ConsoleEmergencyWrite(std::string_view text) {
  const std::string out = g.Cursor.Track(text, g.OutTtyOnlcr);
  WriteAll(1, out);
}

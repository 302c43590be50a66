// The console's backend on Windows: a console window or the pipe in its place.
#include "common/wide_text_windows.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "common/console.h"
#include "common/console_backend.h"
#include "common/stop.h"

namespace {
// How long a console close, logoff or shutdown waits for the run to stop:
// Windows ends the process after 5 seconds anyway.
constexpr DWORD CLOSE_WAIT_MS = 4500;

std::atomic<bool> g_interrupted{false};  // Ctrl-C or Ctrl-Break
std::atomic<bool> g_closing{false};      // the console closes, or the session ends
HANDLE g_wake = nullptr;                 // set by the control handler

struct ConsoleState {
  HANDLE In = INVALID_HANDLE_VALUE, Out = INVALID_HANDLE_VALUE, Err = INVALID_HANDLE_VALUE;
  bool InConsole = false, OutConsole = false, ErrConsole = false;
  bool InPipe = false;  // standard input is a pipe (not a file or a device)
  DWORD SavedInMode = 0;
  bool KeyMode = false;  // console input without echo and line editing
  DWORD WriteError = 0;  // of the last failed write
  std::string KeyBytes;  // rest of a key: its UTF-8 bytes, or 0 and a scan code
  size_t KeyAt = 0;
  wchar_t HighSurrogate = 0;
};
ConsoleState g;

// Ctrl-C and Ctrl-Break are noted, as on Linux; a close of the console
// window, a logoff or a shutdown stops the run the same way without the ^C.
// The handler runs in a thread of its own; a read of the main thread that
// waits for input is ended at once.
BOOL WINAPI OnControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_interrupted = true;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_closing = true;
      break;
    default:
      return FALSE;
  }
  SetEvent(g_wake);
  // Returning from these three ends the process; the run stops first.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) Sleep(CLOSE_WAIT_MS);
  return TRUE;
}

void SetKeyMode() {
  if (g.KeyMode || !g.InConsole) return;  // a key prompt has set it already
  // Processed input stays on: Ctrl-C still reaches the handler.
  SetConsoleMode(g.In, g.SavedInMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  g.KeyMode = true;
}
void SetRunMode() {
  if (!g.KeyMode) return;
  SetConsoleMode(g.In, g.SavedInMode);
  g.KeyMode = false;
}

// Waits until the console has input or the control handler has woken us.
void WaitForConsoleInput() {
  const HANDLE both[2] = {g.In, g_wake};
  for (;;) {
    const DWORD got = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (got == WAIT_OBJECT_0) return;
    ConsoleCheckSignals();
    if (got != WAIT_OBJECT_0 + 1) return;
    ResetEvent(g_wake);
  }
}

// A pipe's bytes come through a reader thread of its own: a ReadFile that
// waits for a pipe cannot be ended from the control handler everywhere
// (under Wine not at all), and Ctrl-C must end the wait at once. The
// thread reads one byte when asked; the main thread waits for that byte or
// for the handler, and a stop leaves the thread blocked as the process ends.
struct PipeReader {
  HANDLE Thread = nullptr;
  HANDLE Want = nullptr;  // asks for the next byte
  HANDLE Have = nullptr;  // the byte (or the end) is there
  int Byte = CONSOLE_EOF;
};
PipeReader g_pipe;

DWORD WINAPI ReadPipeBytes(void*) {
  for (;;) {
    WaitForSingleObject(g_pipe.Want, INFINITE);
    unsigned char c = 0;
    DWORD n = 0;
    g_pipe.Byte = ReadFile(g.In, &c, 1, &n, nullptr) && n == 1 ? c : CONSOLE_EOF;
    SetEvent(g_pipe.Have);
  }
}

// One byte of a piped (or redirected) standard input; CONSOLE_EOF at its
// end or a read error. Ctrl-C ends a wait at once.
int ReadByte() {
  ConsoleCheckSignals();
  if (!g.InPipe) {
    unsigned char c = 0;
    DWORD n = 0;
    return ReadFile(g.In, &c, 1, &n, nullptr) && n == 1 ? c : CONSOLE_EOF;
  }
  if (!g_pipe.Thread) {
    g_pipe.Want = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_pipe.Have = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_pipe.Thread = CreateThread(nullptr, 64 << 10, ReadPipeBytes, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  }
  SetEvent(g_pipe.Want);
  const HANDLE both[2] = {g_pipe.Have, g_wake};
  for (;;) {
    const DWORD got = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (got == WAIT_OBJECT_0) return g_pipe.Byte;
    ConsoleCheckSignals();
    if (got != WAIT_OBJECT_0 + 1) return CONSOLE_EOF;
    ResetEvent(g_wake);
  }
}

// A line of the console, read by the console's own line editing (Backspace,
// Esc) with echo; false at the end of input (a line that begins with Ctrl-Z).
bool ReadConsoleLine(std::string& line) {
  std::wstring wide;
  for (;;) {
    WaitForConsoleInput();
    wchar_t buf[256];
    DWORD n = 0;
    if (!ReadConsoleW(g.In, buf, 256, &n, nullptr)) {
      ConsoleCheckSignals();
      return false;
    }
    if (n == 0) {
      // Ctrl-C ends the read before its handler has run.
      WaitForSingleObject(g_wake, 200);
      ConsoleCheckSignals();
      continue;
    }
    wide.append(buf, n);
    if (wide.back() == L'\n') break;
  }
  if (!wide.empty() && wide[0] == 0x1A) return false;
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
  if (wide.size() > CONSOLE_LINE_MAX) wide.resize(CONSOLE_LINE_MAX);
  // As the bytes of the console's input code page, the ones a program on
  // a Linux terminal of that code page reads: an answer reads the same on
  // both, a symbol of the code page (0xB0 to 0xDF in 866) is no letter.
  const UINT code_page = GetConsoleCP();
  line = Narrow(wide, code_page != 0 ? code_page : GetOEMCP());
  return true;
}

bool IsModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
    default:
      return false;
  }
}

// The next key press of the console as its bytes (UTF-8, or 0 and the scan
// code for a key without a character); false for a record that is no key.
bool KeyOf(const INPUT_RECORD& r, std::string& bytes) {
  if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) return false;
  const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
  const wchar_t ch = k.uChar.UnicodeChar;
  if (ch == 0) {
    if (IsModifierKey(k.wVirtualKeyCode)) return false;
    bytes.assign(1, '\0');
    bytes += static_cast<char>(k.wVirtualScanCode & 0xFF);
    return true;
  }
  if (ch >= 0xD800 && ch < 0xDC00) {
    g.HighSurrogate = ch;
    return false;
  }
  std::wstring wide;
  if (ch >= 0xDC00 && ch < 0xE000 && g.HighSurrogate) wide += g.HighSurrogate;
  g.HighSurrogate = 0;
  wide += ch;
  bytes = Narrow(wide);
  return true;
}

void OpenNullIfMissing(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h != nullptr && h != INVALID_HANDLE_VALUE) return;
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
}

void Restore() {
  // A failed prompt write stops the program between the key mode and the key.
  if (g.KeyMode) SetConsoleMode(g.In, g.SavedInMode);
  g.KeyMode = false;
}

}  // namespace

ConsoleFacts BackendStart() {
  // A drive without a disk is an error code, not a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Missing standard handles count as the null device.
  OpenNullIfMissing(STD_INPUT_HANDLE);
  OpenNullIfMissing(STD_OUTPUT_HANDLE);
  OpenNullIfMissing(STD_ERROR_HANDLE);
  g.In = GetStdHandle(STD_INPUT_HANDLE);
  g.Out = GetStdHandle(STD_OUTPUT_HANDLE);
  g.Err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  g.InConsole = GetConsoleMode(g.In, &g.SavedInMode) != 0;
  g.InPipe = !g.InConsole && GetFileType(g.In) == FILE_TYPE_PIPE;
  g.OutConsole = GetConsoleMode(g.Out, &mode) != 0;
  g.ErrConsole = GetConsoleMode(g.Err, &mode) != 0;

  g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
  std::atexit(Restore);
  ConsoleFacts facts;
  facts.LfReturns = g.OutConsole;
  facts.ErrOnScreen = g.OutConsole && g.ErrConsole;
  return facts;
}

void BackendTerminate(int code) {
  Restore();
  PlatformExit(code);
}

// A close of the console or of the session stops the run without the ^C.
bool BackendInterrupted() {
  if (g_closing) StopProgram(EXIT_INTERRUPTED);
  return g_interrupted.exchange(false);
}

bool BackendWrite(std::string_view bytes) {
  if (WriteText(g.Out, g.OutConsole, bytes)) return true;
  // A pipe whose reader has gone (109, 232, 233) and every other failure.
  g.WriteError = GetLastError();
  return false;
}

std::string BackendWriteFailure() { return SystemErrorText(g.WriteError); }

bool BackendReadLine(std::string& line, bool& echoed) {
  echoed = g.InConsole;  // the console's own line editing shows the line
  if (g.InConsole) return ReadConsoleLine(line);
  if (!ConsoleLineInput::ReadLine(line, ReadByte)) return false;
  // A Windows program ends its lines with CR LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string BackendLineAsText(const std::string& line) {
  if (IsUtf8(line)) return line;
  const UINT code_page = GetConsoleCP();
  return Narrow(Widen(line, code_page != 0 ? code_page : GetOEMCP()));
}

void BackendKeyMode() { SetKeyMode(); }

int BackendReadKey() {
  if (g.KeyAt < g.KeyBytes.size()) return static_cast<unsigned char>(g.KeyBytes[g.KeyAt++]);
  if (!g.InConsole) return ReadByte();
  SetKeyMode();
  for (;;) {
    WaitForConsoleInput();
    INPUT_RECORD r{};
    DWORD n = 0;
    if (!ReadConsoleInputW(g.In, &r, 1, &n)) {
      SetRunMode();
      return CONSOLE_EOF;
    }
    if (n == 1 && KeyOf(r, g.KeyBytes)) break;
  }
  SetRunMode();
  g.KeyAt = 1;
  return static_cast<unsigned char>(g.KeyBytes[0]);
}

void BackendWaitKey() {
  if (!g.InConsole) return;
  SetKeyMode();
  for (;;) {
    WaitForConsoleInput();
    INPUT_RECORD r{};
    DWORD n = 0;
    if (!PeekConsoleInputW(g.In, &r, 1, &n)) break;
    if (n == 0) continue;
    std::string bytes;
    const wchar_t high = g.HighSurrogate;
    if (KeyOf(r, bytes)) {
      g.HighSurrogate = high;  // the key stays for the read that follows
      break;
    }
    ReadConsoleInputW(g.In, &r, 1, &n);  // not a key press: dropped
  }
  SetRunMode();
}

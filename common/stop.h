// The bottom of every stop: outputs flushed, the program's name on the
// lines it writes to standard error, and the end of the process.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

// The exit codes of a stop: the run-time error codes, and Ctrl-C's.
enum : int {
  RTE_FILE_NOT_FOUND = 2,
  RTE_PATH_NOT_FOUND = 3,
  RTE_TOO_MANY_FILES = 4,
  RTE_ACCESS_DENIED = 5,
  RTE_READ = 100,
  RTE_WRITE = 101,
  RTE_DIVISION_BY_ZERO = 200,
  RTE_RANGE = 201,
  RTE_NO_MEMORY = 203,
  RTE_FLOAT_OVERFLOW = 205,
  RTE_FLOAT_INVALID = 207,
  RTE_OVERFLOW = 215,
  EXIT_INTERRUPTED = 255,
};

// The program's name, for lines on standard error ("qwel" until set).
void SetProgramName(const char* name);
// Writes "prog: text" and a line end on standard error, after the console
// has ended its current row where both share one screen.
void Diagnose(const std::string& text);
// The two forms of a line on standard error that every program shares:
// "prog: NAME:LINE[:COLUMN]: message" for a place in a source (LINE and
// COLUMN 1-based; a COLUMN of 0 is left out), "prog: NAME: message" for a
// file (an empty NAME shows as "").
void DiagnoseAt(const std::string& name, long long line, long long column, const std::string& message);
void DiagnoseFile(const std::string& name, const std::string& message);
// A word of the input as a message quotes it: in double quotes, cut to
// DIAGNOSE_WORD_MAX bytes (never inside a UTF-8 character) and marked "..."
// when cut, so that a huge word is never echoed whole.
constexpr size_t DIAGNOSE_WORD_MAX = 60;
std::string QuotedWord(std::string_view word);

// An output whose buffered bytes must reach the disk when the run stops.
void RegisterStopFlush(void* self, void (*flush)(void* self));
void UnregisterStopFlush(void* self);

// Ends the run: the registered outputs are written out, then the terminate
// hook ends the process with `code`.
[[noreturn]] void StopProgram(int code);

// A fault that a signal handler can only note (a mapped file cut short
// under the program): the handler sets the flag, and the stop for it runs
// on the normal path at the next check, before anything built from the
// lost bytes is kept. The checks sit in the console calls, the output
// buffers and the file views.
extern volatile std::sig_atomic_t g_fault_noted;
// The stop for a noted fault (a run-time error report).
void SetNotedFaultStop(void (*stop)());
[[noreturn]] void StopForNotedFault();
inline void CheckNotedFault() {
  if (g_fault_noted) StopForNotedFault();
}

// What the console (or the test console in its place) adds to a stop.
struct StopHooks {
  void (*EndRow)() = nullptr;  // ends a console row that a stderr line would be glued onto
  // Restores what the console changed and ends the process; may throw
  // instead (tests), never returns.
  void (*Terminate)(int code) = nullptr;
};
void SetStopHooks(const StopHooks& hooks);

// The platform below: one line on standard error, failures ignored; and
// the end of the process with nothing more run.
void PlatformWriteError(std::string_view text);
[[noreturn]] void PlatformExit(int code);

// The test console: the console backend on a recorded screen and scripted input.
#include "support/fake_console.h"

#include "common/common_routines.h"
#include "common/console.h"
#include "common/console_backend.h"
#include "common/stop.h"

namespace {
struct Fake {
  std::string Out, Err, In;
  size_t InAt = 0;
};
Fake f;

int NextByte() {
  if (f.InAt >= f.In.size()) return CONSOLE_EOF;
  return static_cast<unsigned char>(f.In[f.InAt++]);
}

// Installed before any test runs; a stop then throws instead of ending the process.
const bool g_hooks_set = [] {
  StopHooks hooks;
  hooks.Terminate = BackendTerminate;
  SetStopHooks(hooks);
  return true;
}();
}  // namespace

void FakeConsoleReset() {
  f = Fake{};
  ConsoleStart();  // column 1, no line begun
  InitCommon();    // the common routines' state too, as a new process starts with it
}
const std::string& FakeConsoleOutput() { return f.Out; }
const std::string& FakeConsoleDiagnostics() { return f.Err; }
void FakeConsoleInput(const std::string& bytes) { f.In += bytes; }

// A screen that keeps LF as it is, with no standard error on it.
ConsoleFacts BackendStart() { return {}; }
void BackendTerminate(int code) { throw ProgramStop{code}; }
bool BackendInterrupted() { return false; }
bool BackendWrite(std::string_view bytes) {
  f.Out.append(bytes);
  return true;
}
std::string BackendWriteFailure() { return ""; }
// Scripted input is never a terminal: the console echoes the line itself.
bool BackendReadLine(std::string& line, bool& echoed) {
  echoed = false;
  return ConsoleLineInput::ReadLine(line, NextByte);
}
std::string BackendLineAsText(const std::string& line) { return line; }
void BackendKeyMode() {}
int BackendReadKey() { return NextByte(); }
void BackendWaitKey() {}

void PlatformWriteError(std::string_view text) { f.Err.append(text); }
void PlatformExit(int code) { throw ProgramStop{code}; }

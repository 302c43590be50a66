// The test console: the console's calls on a recorded screen and scripted input.
#include "support/fake_console.h"

#include "common/common_routines.h"
#include "common/console.h"
#include "common/stop.h"

namespace {
struct Fake {
  std::string Out, Err, In;
  size_t InAt = 0;
  ConsoleCursor Cursor;
  ConsoleLineInput Input;
};
Fake f;

int NextByte() {
  if (f.InAt >= f.In.size()) return CONSOLE_EOF;
  return static_cast<unsigned char>(f.In[f.InAt++]);
}
// Scripted input is never a terminal: the console echoes the line itself.
bool ReadLine(std::string& line) {
  if (!ConsoleLineInput::ReadLine(line, NextByte)) return false;
  ConsoleWrite(line);
  ConsoleLineEnd();
  return true;
}

void Terminate(int code) { throw ProgramStop{code}; }

// Installed before any test runs; a stop then throws instead of ending the process.
const bool g_hooks_set = [] {
  StopHooks hooks;
  hooks.Terminate = Terminate;
  SetStopHooks(hooks);
  return true;
}();
}  // namespace

void FakeConsoleReset() {
  f = Fake{};
  InitCommon();  // the common routines' state too, as a new process starts with it
}
const std::string& FakeConsoleOutput() { return f.Out; }
const std::string& FakeConsoleDiagnostics() { return f.Err; }
void FakeConsoleInput(const std::string& bytes) { f.In += bytes; }

void ConsoleStart() {}
void ConsoleWrite(std::string_view text) {
  CheckNotedFault();  // as the terminal's console does before every call
  f.Out += f.Cursor.Track(text, false);
}
void ConsoleKeyPrompt(std::string_view prompt) { ConsoleWrite(prompt); }
int ConsoleColumn() { return f.Cursor.Column(); }
void ConsoleMoveToColumn(int column) { ConsoleWrite(f.Cursor.MoveText(column)); }
int ConsoleReadLineChar() { return f.Input.NextChar(ReadLine); }
bool ConsoleReadLine(std::string& line) {
  f.Input.Drop();
  return ReadLine(line);
}
std::string ConsoleLineAsText(const std::string& line) { return line; }
int ConsoleReadKey() { return NextByte(); }
void ConsoleWaitKey() {}
void ConsoleEmergencyWrite(std::string_view text) { ConsoleWrite(text); }

void PlatformWriteError(std::string_view text) { f.Err.append(text); }
void PlatformExit(int code) { throw ProgramStop{code}; }

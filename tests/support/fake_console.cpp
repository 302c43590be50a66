#include "support/fake_console.h"

#include "common/common_routines.h"
#include "common/console.h"

namespace {
struct Fake {
  std::string out, err, in;
  size_t in_at = 0;
  int column = 1;
  std::string pending;
  size_t pending_at = 0;
};
Fake f;

void Track(std::string_view text) {
  for (const char c : text) {
    if (c == '\r') f.column = 1;
    else if (c == '\b') f.column = f.column > 1 ? f.column - 1 : 1;
    else if (c != '\n') ++f.column;
  }
}
int NextByte() {
  if (f.in_at >= f.in.size()) return CONSOLE_EOF;
  return static_cast<unsigned char>(f.in[f.in_at++]);
}
bool ReadLine(std::string& line) {
  line.clear();
  int c = NextByte();
  if (c == CONSOLE_EOF) return false;
  while (c != CONSOLE_EOF && c != '\n') {
    line += static_cast<char>(c);
    c = NextByte();
  }
  ConsoleWrite(line);
  ConsoleLineEnd();
  return true;
}
}  // namespace

void FakeConsoleReset() {
  f = Fake{};
  InitCommon();  // the common routines' state too, as a new process starts with it
}
const std::string& FakeConsoleOutput() { return f.out; }
const std::string& FakeConsoleDiagnostics() { return f.err; }
void FakeConsoleInput(const std::string& bytes) { f.in += bytes; }

void ConsoleStart(const char*) {}
void ConsoleWrite(std::string_view text) {
  f.out.append(text);
  Track(text);
}
void ConsoleKeyPrompt(std::string_view prompt) { ConsoleWrite(prompt); }
void ConsoleLineEnd() { ConsoleWrite("\r\n"); }
void ConsoleBareLineFeed() { ConsoleWrite("\n"); }
int ConsoleColumn() { return f.column; }
void ConsoleMoveToColumn(int column) {
  std::string move;
  if (column < f.column) move.assign(static_cast<size_t>(f.column - column), '\b');
  else move.assign(static_cast<size_t>(column - f.column), ' ');
  ConsoleWrite(move);
}
int ConsoleReadLineChar() {
  if (f.pending_at >= f.pending.size()) {
    std::string line;
    if (!ReadLine(line)) return CONSOLE_EOF;
    f.pending = line + "\r\n";
    f.pending_at = 0;
  }
  return static_cast<unsigned char>(f.pending[f.pending_at++]);
}
bool ConsoleReadLine(std::string& line) {
  f.pending.clear();
  f.pending_at = 0;
  return ReadLine(line);
}
void ConsoleWaitLine() {
  std::string line;
  ConsoleReadLine(line);
}
int ConsoleReadKey() { return NextByte(); }
void ConsoleWaitKey() {}
void ConsoleRestore() {}
void ConsoleEmergencyWrite(std::string_view text) { ConsoleWrite(text); }
void ConsoleDiagnostic(std::string_view line) { f.err.append(line); }
void ConsoleTerminate(int code) { throw ProgramStop{code}; }

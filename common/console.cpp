// The portable console over its platform's backend: the cursor followed
// through every byte, the line input, the stop hooks and the one write path.
#include "common/console.h"

#include "common/console_backend.h"
#include "common/stop.h"

namespace {

struct ConsoleState {
  ConsoleFacts Facts;
  ConsoleCursor Cursor;
  ConsoleLineInput Input;
};
ConsoleState g;

// A line on standard error that shows on the same screen starts on a row
// of its own; on a pipe standard output keeps its bytes.
void EndRowForDiagnostic() {
  if (g.Facts.ErrOnScreen && g.Cursor.Column() > 1) ConsoleEmergencyWrite("\r\n");
}

// Reads one line, echoed; false at the end of input before any byte.
bool ReadLine(std::string& line) {
  bool echoed = false;
  if (!BackendReadLine(line, echoed)) return false;
  if (echoed) {
    g.Cursor.NewRow();  // the line and its Enter are on the screen: the cursor is on a new row
  } else {
    ConsoleWrite(line);
    ConsoleLineEnd();
  }
  return true;
}

}  // namespace

void ConsoleCheckSignals() {
  CheckNotedFault();
  if (!BackendInterrupted()) return;
  const ConsoleAudible audible;  // the stop's row, shown in a quiet run too
  ConsoleEmergencyWrite("^C\r\n");
  StopProgram(EXIT_INTERRUPTED);
}

void ConsoleTakeSignals() { ConsoleCheckSignals(); }

void ConsoleRedrawRow() {
  const int column = g.Cursor.Column();
  const std::string row = g.Cursor.Row();
  ConsoleEmergencyWrite("\r\n" + row);
  ConsoleEmergencyWrite(g.Cursor.MoveText(column));
}

void ConsoleStart() {
  g = ConsoleState{};
  g.Facts = BackendStart();
  StopHooks hooks;
  hooks.EndRow = EndRowForDiagnostic;
  hooks.Terminate = BackendTerminate;
  SetStopHooks(hooks);
}

// What a quiet run drops leaves the cursor where it was: nothing reached
// the screen.
void ConsoleWrite(std::string_view text) {
  ConsoleCheckSignals();
  if (ConsoleMuted()) return;
  if (BackendWrite(g.Cursor.Track(text, g.Facts.LfReturns))) return;
  // No report row: it would go where the write has just failed.
  Diagnose("cannot write to standard output: " + BackendWriteFailure());
  StopProgram(RTE_WRITE);
}

void ConsoleEmergencyWrite(std::string_view text) {
  if (ConsoleMuted()) return;
  BackendWrite(g.Cursor.Track(text, g.Facts.LfReturns));
}

int ConsoleColumn() { return g.Cursor.Column(); }

void ConsoleMoveToColumn(int column) { ConsoleWrite(g.Cursor.MoveText(column)); }

int ConsoleReadLineChar() {
  ConsoleCheckSignals();
  return g.Input.NextChar(ReadLine);
}

bool ConsoleReadLine(std::string& line) {
  ConsoleCheckSignals();
  g.Input.Drop();
  return ReadLine(line);
}

std::string ConsoleLineAsText(const std::string& line) { return BackendLineAsText(line); }

void ConsoleKeyPrompt(std::string_view prompt) {
  ConsoleCheckSignals();
  // The key read or wait that follows keeps this mode and restores the run mode after.
  BackendKeyMode();
  ConsoleWrite(prompt);
}

int ConsoleReadKey() {
  ConsoleCheckSignals();
  return BackendReadKey();
}

void ConsoleWaitKey() {
  ConsoleCheckSignals();
  BackendWaitKey();
}

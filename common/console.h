// The console: the only way the programs reach the terminal (or the pipe in
// its place). console.cpp over its platform's backend (console_backend.h).
#pragma once

#include <string>
#include <string_view>

#include "common/console_core.h"

// Prepares the process and the console; the first console call. Missing
// standard streams stand on the null device. A write to a gone reader or
// past the file size limit fails instead of ending the process. Ctrl-C and
// the other stopping signals are noted for the next console call, or end a
// wait at once. Installs the console's part of a stop: the row ended before
// a line on standard error, the terminal restored, the process ended as the
// signal that stopped it would.
void ConsoleStart();

// Text at the cursor, visible at once. Bytes are written as given; CR moves
// to column 1, BS one column left, LF (a bare line feed) one row down in the
// same column. A failed write is run-time error 101.
void ConsoleWrite(std::string_view text);
inline void ConsoleLineEnd() { ConsoleWrite("\r\n"); }
// A row: the text and a line end.
inline void ConsoleRow(std::string_view text) {
  ConsoleWrite(text);
  ConsoleLineEnd();
}
inline void ConsoleBareLineFeed() { ConsoleWrite("\n"); }  // one row down, same column
// Takes a noted Ctrl-C or stopping signal now, as every console call does
// first: for a long step that writes nothing.
void ConsoleTakeSignals();
int ConsoleColumn();            // 1-based column of the cursor on the current row
void ConsoleMoveToColumn(int column);  // on the current row, without escape sequences

// The next character of the console line input: a whole line is read (and
// echoed when standard input is not a terminal), then delivered one
// character a call, followed by CR and LF. CONSOLE_EOF at the end of input.
int ConsoleReadLineChar();
// One whole line (echoed as above), without its line end; false at the end
// of input. Drops what is left of the line that ConsoleReadLineChar began.
bool ConsoleReadLine(std::string& line);
// A line of the line input as UTF-8 text: as it is where it is UTF-8
// already (and on Linux), else, on Windows, decoded by the console's input
// code page (a pipe fed by a program of that code page).
std::string ConsoleLineAsText(const std::string& line);
// Reads one line and discards it (a wait for Enter); returns at the end of
// input, and at once in a quiet run.
inline void ConsoleWaitLine() {
  if (ConsoleQuiet()) return;
  std::string line;
  ConsoleReadLine(line);
}
// Writes the prompt of a key question or pause. On a terminal the echo is
// off before its first byte appears, so a key pressed as soon as the prompt
// is seen is never echoed onto the screen.
void ConsoleKeyPrompt(std::string_view prompt);
// One key without echo; CONSOLE_EOF at the end of input.
int ConsoleReadKey();
// Waits until a key press is pending and leaves it there; returns at once
// when standard input is not a terminal.
void ConsoleWaitKey();
// A pause: the prompt, then ConsoleWaitKey; a quiet run neither shows the
// prompt nor waits.
inline void ConsolePause(std::string_view prompt) {
  if (ConsoleQuiet()) return;
  ConsoleKeyPrompt(prompt);
  ConsoleWaitKey();
}

// Writes even after a failure or an interrupt (the run-time error report),
// ignoring failures.
void ConsoleEmergencyWrite(std::string_view text);

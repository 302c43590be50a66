// The platform below the portable console (console.cpp): a terminal or a
// Windows console, or the test console in its place. Each declaration here
// but the last two is implemented by console_posix.cpp, console_windows.cpp
// and the test console.
#pragma once

#include <string>
#include <string_view>

// What the console is like, found once at its start.
struct ConsoleFacts {
  bool LfReturns = false;    // the screen turns a bare LF into CR LF
  bool ErrOnScreen = false;  // standard error shows on the screen of standard output
};

// Prepares the process and the console (standard streams, signals, the
// terminal's modes); returns what it found.
ConsoleFacts BackendStart();
// Restores what BackendStart and the key mode changed, then ends the
// process with `code` (or as the signal that stopped it did). Never returns.
[[noreturn]] void BackendTerminate(int code);

// Acts on what the signals have noted since the last look: a stop other
// than Ctrl-C ends the run here. True when Ctrl-C was pressed.
bool BackendInterrupted();

// Writes all of `bytes` to standard output; false when it failed. Bytes
// for a screen that has gone are dropped as written.
bool BackendWrite(std::string_view bytes);
// The reason of the last failed write in words; may end the run instead
// (a terminal that has hung up ends it as its hangup signal does).
std::string BackendWriteFailure();

// One typed line without its line end, at most CONSOLE_LINE_MAX characters;
// false at the end of input before any byte. `echoed`: the screen has shown
// the line and its Enter already (a terminal), else the console echoes it.
bool BackendReadLine(std::string& line, bool& echoed);
// A line of the line input as UTF-8 text (see ConsoleLineAsText).
std::string BackendLineAsText(const std::string& line);
// Turns the echo off for a key question, before its prompt appears.
void BackendKeyMode();
// One key without echo; CONSOLE_EOF at the end of input.
int BackendReadKey();
// Waits until a key press is pending and leaves it there; returns at once
// when standard input is no terminal.
void BackendWaitKey();

// The portable console's, for the backends (beside console.h): the look
// at the fault flag and the signals that every console call takes first,
// a Ctrl-C stopping the run with ^C; and the current row drawn again on a
// fresh row, the cursor where it was (a program continued after a stop).
void ConsoleCheckSignals();
void ConsoleRedrawRow();

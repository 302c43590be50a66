// What every console shares, the terminal's and the test's: the cursor
// followed through the bytes written, and the console line input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr int CONSOLE_EOF = -1;              // standard input has ended
constexpr size_t CONSOLE_LINE_MAX = 126;     // characters kept of one typed line

// A quiet run (-q) shows only what must be seen: errors, questions with
// their answers, the run-time error report. Everything else the programs
// write to the console is dropped before it reaches the screen, and their
// waits for a key or for Enter are skipped.
void SetConsoleQuiet(bool quiet);
bool ConsoleQuiet();
// While one lives, what is written is shown in a quiet run too.
class ConsoleAudible {
 public:
  ConsoleAudible();
  ~ConsoleAudible();
  ConsoleAudible(const ConsoleAudible&) = delete;
  ConsoleAudible& operator=(const ConsoleAudible&) = delete;
};
// Quiet, and no ConsoleAudible alive: a write now shows nothing.
bool ConsoleMuted();

// The cursor's column and what stands on its row, followed through CR, LF,
// BS and printable bytes; other rows are not remembered.
class ConsoleCursor {
 public:
  // The bytes to write for `text`. Where the terminal turns LF into CR LF
  // (`lf_returns`), a bare LF is followed by spaces that put the cursor
  // back in its column: the new row is empty up to there.
  std::string Track(std::string_view text, bool lf_returns);
  // The bytes that move the cursor to `column` (at least 1) of its row
  // without escape sequences: BS to the left, to the right what stands on
  // the row written again.
  std::string MoveText(int column) const;
  // The cursor stands at the start of a new, empty row (the terminal has
  // echoed a typed line and its Enter).
  void NewRow();
  int Column() const { return At; }
  // What stands on the row, column 1 first.
  const std::string& Row() const { return Text; }

 private:
  int At = 1;
  std::string Text;
  bool AfterCr = false;
};

// The console line input: a typed line, delivered one character a call and
// followed by CR and LF, then the next line.
class ConsoleLineInput {
 public:
  // Reads one line from `next` (a byte, CONSOLE_EOF at the end of input)
  // without its LF and a CR right before it, keeping its first CONSOLE_LINE_MAX characters; false at
  // the end of input before any byte.
  static bool ReadLine(std::string& line, int (*next)());
  // The next character; `read_line` gives the next line (echoed) when the
  // current one is used up. CONSOLE_EOF at the end of input.
  int NextChar(bool (*read_line)(std::string& line));
  // Drops what is left of the current line.
  void Drop();

 private:
  std::string Pending;  // the current line and its CR LF
  size_t At = 0;        // the next character of it
};

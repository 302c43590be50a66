// The cursor tracking and the line input that the terminal's console and the test console share.
#include "common/console_core.h"

namespace {
struct ConsoleVoice {
  bool Quiet = false;
  int Audible = 0;  // ConsoleAudible scopes alive
};
ConsoleVoice g_voice;
}  // namespace

void SetConsoleQuiet(bool quiet) { g_voice.Quiet = quiet; }
bool ConsoleQuiet() { return g_voice.Quiet; }
ConsoleAudible::ConsoleAudible() { ++g_voice.Audible; }
ConsoleAudible::~ConsoleAudible() { --g_voice.Audible; }
bool ConsoleMuted() { return g_voice.Quiet && g_voice.Audible == 0; }

// Track keeps a model of one row, its column and the bytes standing on it, and MoveText reads that
// model to build a move. The model holds only if what is written goes through Track, MoveText's
// own result included, since MoveText changes nothing. One byte counts as one column. The line
// input reaches its source only through the function pointers passed in.
std::string ConsoleCursor::Track(std::string_view text, bool lf_returns) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '\r') {
      At = 1;
    } else if (c == '\n') {
      if (AfterCr) {
        At = 1;
        Text.clear();
      } else {
        Text.assign(static_cast<size_t>(At - 1), ' ');
        if (lf_returns) out.append(static_cast<size_t>(At - 1), ' ');
      }
    } else if (c == '\b') {
      if (At > 1) --At;
    } else {
      const auto at = static_cast<size_t>(At - 1);
      // Past the end the row grows; after CR or BS the byte replaces one and the rest stays.
      if (Text.size() <= at) Text.resize(at + 1, ' ');
      Text[at] = c;
      ++At;
    }
    AfterCr = (c == '\r');
  }
  return out;
}

std::string ConsoleCursor::MoveText(int column) const {
  if (column < 1) column = 1;
  if (column < At) return std::string(static_cast<size_t>(At - column), '\b');
  std::string again;
  for (int c = At; c < column; ++c) {
    const auto at = static_cast<size_t>(c - 1);
    again += at < Text.size() ? Text[at] : ' ';
  }
  return again;
}

void ConsoleCursor::NewRow() {
  At = 1;
  Text.clear();
  AfterCr = false;
}

bool ConsoleLineInput::ReadLine(std::string& line, int (*next)()) {
  line.clear();
  bool any = false;
  for (;;) {
    const int c = next();
    if (c == CONSOLE_EOF) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < CONSOLE_LINE_MAX) line += static_cast<char>(c);
  }
  // A line ended by CR LF (a Windows program's, a pipe from a Windows
  // file) ends at its CR: the CR is no part of the answer, and its echo
  // would end the row twice.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

int ConsoleLineInput::NextChar(bool (*read_line)(std::string&)) {
  if (At >= Pending.size()) {
    std::string line;
    if (!read_line(line)) return CONSOLE_EOF;
    Pending = line + "\r\n";
    At = 0;
  }
  // Unsigned, so that byte 0xFF gives 255 and not CONSOLE_EOF.
  return static_cast<unsigned char>(Pending[At++]);
}

void ConsoleLineInput::Drop() {
  Pending.clear();
  At = 0;
}

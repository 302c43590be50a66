// Console bytes rendered into rows, as a terminal shows them.
#include "support/screen.h"

// Moves a row and column through the bytes, adding rows as line feeds reach them, and trims blanks
// only once all bytes are placed.
std::vector<std::string> RenderScreen(const std::string& raw, bool onlcr) {
  std::vector<std::string> rows(1);
  size_t row = 0, col = 0;
  for (const char c : raw) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      ++row;
      if (onlcr) col = 0;
      if (rows.size() <= row) rows.resize(row + 1);
    } else if (c == '\b') {
      if (col > 0) --col;
    } else {
      std::string& r = rows[row];
      // Cells skipped by the cursor become blanks: without onlcr, "ab\ncd" gives "ab" and "  cd".
      if (r.size() <= col) r.resize(col + 1, ' ');
      r[col++] = c;
    }
  }
  for (auto& r : rows) {
    while (!r.empty() && r.back() == ' ') r.pop_back();
  }
  return rows;
}

std::string ScreenText(const std::string& raw, bool onlcr) {
  std::string s;
  for (const auto& r : RenderScreen(raw, onlcr)) {
    s += r;
    s += '\n';
  }
  return s;
}

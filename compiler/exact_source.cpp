// The lines of an exact source text, its first line and its header lines.
#include "compiler/exact_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/exact_form.h"
#include "common/source_text.h"
#include "common/stop.h"

namespace {

// Bytes looked at for a line at first; doubled while the line goes on.
constexpr size_t EXACT_LINE_LOOK = 1 << 12;
constexpr size_t EXACT_SOURCE_VIEW = 1 << 20;
// The first line is read up to this many bytes.
constexpr size_t EXACT_FIRST_LINE_MAX = 512;
// The backward search for the last index line reads this much at a time.
constexpr size_t EXACT_TAIL_BLOCK = 1 << 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The words of a line, split at blanks.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  for (;;) {
    s = Trim(s);
    if (s.empty()) return words;
    size_t k = 0;
    while (k < s.size() && !IsBlank(s[k])) ++k;
    words.push_back(s.substr(0, k));
    s.remove_prefix(k);
  }
}

void RowError(const std::string& what) { ConsoleRow("Error! " + what + "."); }

}  // namespace

ExactLines::ExactLines(const BinFile& source, int64_t from)
    : View(source, EXACT_SOURCE_VIEW, true, ViewReading::InOrder), SourceSize(FileSize(source)), At(from) {}

void ExactLines::CutShort() { RunErrorWhy(RTE_READ, "the source text was cut short while it was being read"); }

bool ExactLines::Peek(Line& line) {
  if (At >= SourceSize) return false;
  size_t look = EXACT_LINE_LOOK;
  for (;;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(look, SourceSize - At));
    const char* p = Bytes(At, n);
    const void* lf = std::memchr(p, '\n', n);
    if (lf || At + static_cast<int64_t>(n) == SourceSize) {
      size_t len = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
      line.Start = At;
      line.Next = At + static_cast<int64_t>(len) + (lf ? 1 : 0);
      if (lf && len > 0 && p[len - 1] == '\r') --len;
      line.Bytes = std::string_view(p, len);
      return true;
    }
    look *= 2;
  }
}

bool ExactLines::Take(Line& line) {
  if (!Peek(line)) return false;
  At = line.Next;
  return true;
}

int64_t ExactLines::NextMarkLine(int64_t pos, bool& doubled) {
  doubled = false;
  int64_t q = pos;  // the next byte to look at
  while (q < SourceSize) {
    // A piece from q on, with the byte before q for the LF test.
    const int64_t base = q > pos ? q - 1 : q;
    const size_t n = static_cast<size_t>(std::min<int64_t>(EXACT_SOURCE_VIEW / 4, SourceSize - base));
    const char* p = Bytes(base, n);
    size_t k = static_cast<size_t>(q - base);
    q = base + static_cast<int64_t>(n);
    while (k < n) {
      const void* at = std::memchr(p + k, SOURCE_DIRECTIVE, n - k);
      if (!at) break;
      k = static_cast<size_t>(static_cast<const char*>(at) - p);
      const int64_t m = base + static_cast<int64_t>(k);
      if (m == pos || p[k - 1] == '\n') {
        if (m + 1 >= SourceSize) return m;
        if (k + 1 >= n) {
          q = m;  // the byte behind it starts the next piece
          break;
        }
        if (p[k + 1] != SOURCE_DIRECTIVE) return m;
        doubled = true;
        ++k;
      }
      ++k;
    }
  }
  return SourceSize;
}

SourceForm FirstLineForm(const BinFile& source) {
  char buf[EXACT_FIRST_LINE_MAX];
  const size_t got = ReadAt(source, 0, buf, sizeof buf);
  std::string_view line(buf, got);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string_view> words = Words(line);
  if (words.size() < 2 || !SameWord(words[0], SOURCE_FIRST_LINE) || !SameWord(words[1], EXACT_WORD_EXACT))
    return SourceForm::Plain;
  return words.size() == 3 && words[2] == EXACT_VERSION ? SourceForm::Exact : SourceForm::UnknownVersion;
}

void ReportSourceError(const BinFile& source, int64_t pos, const std::string& what) {
  // Lines are counted only now: the run that goes well never counts them.
  int64_t line = 1;
  std::vector<char> buf(EXACT_TAIL_BLOCK);
  for (int64_t at = 0; at < pos;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(EXACT_TAIL_BLOCK, pos - at));
    const size_t got = ReadAt(source, at, buf.data(), n);
    line += std::count(buf.data(), buf.data() + got, '\n');
    if (got < n) break;
    at += static_cast<int64_t>(n);
  }
  DiagnoseAt(source.Name, line, 0, what);
}

void SplitDirective(std::string_view line, std::string_view& word, std::string_view& rest) {
  line.remove_prefix(1);
  size_t k = 0;
  while (k < line.size() && !IsBlank(line[k])) ++k;
  word = line.substr(0, k);
  rest = Trim(line.substr(k));
}

bool SameWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = word[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[k]) return false;
  }
  return true;
}

bool ReadExactIndex(std::string_view word, int32_t& v) {
  return !word.empty() && IsDigit(word[0]) && ReadInt32Word(word, v);
}

namespace {

// The last index line of the source: a line that begins with '@' and a
// digit. Texts and "@data" bytes never begin a line so (their '@' lines
// are doubled). False when there is none behind `from`.
bool LastIndexLine(const BinFile& source, int64_t from, int64_t size, int64_t& at) {
  // The block, the byte before it and the byte behind it.
  std::vector<char> buf(EXACT_TAIL_BLOCK + 2);
  int64_t end = size;
  while (end > from) {
    const int64_t start = std::max(from, end - static_cast<int64_t>(EXACT_TAIL_BLOCK));
    // One byte before the block, for the LF in front of an '@' at its start.
    const int64_t read_from = start > 0 ? start - 1 : 0;
    const size_t n = static_cast<size_t>(end - read_from);
    // One more behind, for the digit behind an '@' at its end.
    const size_t want = std::min<size_t>(n + 1, static_cast<size_t>(size - read_from));
    ReadExactAt(source, read_from, buf.data(), want);
    for (int64_t q = end - 1; q >= start; --q) {
      const size_t k = static_cast<size_t>(q - read_from);
      if (buf[k] != SOURCE_DIRECTIVE || k + 1 >= want || !IsDigit(buf[k + 1])) continue;
      if (q == 0 || buf[k - 1] == '\n') {
        at = q;
        return true;
      }
    }
    end = start;
  }
  return false;
}

}  // namespace

bool ReadExactHeader(const BinFile& source, TlkHeader& h, int64_t& blocks_from) {
  ExactLines lines(source, 0);
  ExactLines::Line line;
  lines.Take(line);  // the first line, already recognised
  bool has_count = false, has_offset = false;
  int32_t language = 0, count = 0, offset = 0;
  const auto fail = [&](const ExactLines::Line& l, const std::string& what) {
    RowError(what);
    ReportSourceError(source, l.Start, what);
    return false;
  };
  for (;;) {
    if (!lines.Peek(line)) break;
    if (line.Bytes.empty() || line.Bytes[0] != SOURCE_DIRECTIVE) {
      lines.Take(line);
      continue;
    }
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    if ((!word.empty() && IsDigit(word[0])) || SameWord(word, EXACT_WORD_DATA)) break;
    int32_t* value = nullptr;
    if (SameWord(word, EXACT_WORD_LANGUAGE)) {
      value = &language;
    } else if (SameWord(word, EXACT_WORD_COUNT)) {
      value = &count;
      has_count = true;
    } else if (SameWord(word, EXACT_WORD_ENTRIES_OFFSET)) {
      value = &offset;
      has_offset = true;
    } else {
      return fail(line, "unknown line " + QuotedWord("@" + std::string(word)) + " before the first block");
    }
    if (!ReadInt32Word(rest, *value))
      return fail(line, "@" + std::string(word) + " needs one whole number, not " + QuotedWord(rest));
    lines.Take(line);
  }
  blocks_from = lines.Pos();
  int64_t at = 0;
  if (LastIndexLine(source, blocks_from, lines.Size(), at)) {
    lines.SetPos(at);
    lines.Peek(line);
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    int32_t last = 0;
    if (!ReadExactIndex(word, last))
      return fail(line, "the index " + QuotedWord(word) + " is not a number of 32 bits");
    // A block appended by hand behind the count grows the table.
    if (!has_count || last >= count) count = AddChecked(last, 1);
  }
  if (!has_offset) offset = AddChecked(TLK_HEADER_SIZE, MulChecked(TLK_ENTRY_SIZE, count));
  h = MakeTlkHeader(language, count, offset);
  return true;
}

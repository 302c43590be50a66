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

// An error row, shown in a quiet run too.
void RowError(const std::string& what) {
  const ConsoleAudible audible;
  ConsoleRow("Error! " + what + ".");
}

}  // namespace

ExactLines::ExactLines(const BinFile& source, int64_t from, int64_t end)
    : Source(source),
      View(source, EXACT_SOURCE_VIEW, true, ViewReading::InOrder),
      SourceSize(end >= 0 ? end : FileSize(source)),
      At(from) {}

void ExactLines::CutShort() const {
  RunErrorInFile(RTE_READ, Source.Name, "the source text was cut short while it was being read");
}

bool ExactLines::Peek(Line& line) {
  if (At >= SourceSize) return false;
  // Most lines end within the first look; a longer one is searched piece by piece.
  int64_t q = At;
  int64_t lf = -1;
  for (size_t look = EXACT_LINE_LOOK; q < SourceSize && lf < 0; look = EXACT_SOURCE_VIEW / 4) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(look, SourceSize - q));
    const char* p = Bytes(q, n);
    if (const void* at = std::memchr(p, '\n', n)) lf = q + (static_cast<const char*>(at) - p);
    q += static_cast<int64_t>(n);
  }
  const int64_t end = lf >= 0 ? lf : SourceSize;
  auto len = static_cast<size_t>(end - At);
  line.Start = At;
  line.Next = lf >= 0 ? lf + 1 : SourceSize;
  line.Long = len > EXACT_LINE_SHOWN;
  if (line.Long) {
    line.Bytes = std::string_view(Bytes(At, EXACT_LINE_SHOWN), EXACT_LINE_SHOWN);
    return true;
  }
  const char* p = Bytes(At, len);
  if (lf >= 0 && len > 0 && p[len - 1] == '\r') --len;
  line.Bytes = std::string_view(p, len);
  return true;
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

SourceForm FirstLineForm(const BinFile& source, int* version) {
  char buf[EXACT_FIRST_LINE_MAX];
  const size_t got = ReadAt(source, 0, buf, sizeof buf);
  std::string_view line(buf, got);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A CR inside the first line: an editor that ends lines with CR alone.
  const size_t cr = line.find('\r');
  const std::vector<std::string_view> words = Words(line.substr(0, cr));
  if (words.size() < 2 || !SameWord(words[0], SOURCE_FIRST_LINE) || !SameWord(words[1], EXACT_WORD_EXACT))
    return SourceForm::Plain;
  if (cr != std::string_view::npos) return SourceForm::LoneCrs;
  int v = 0;
  if (words.size() != 3 || words[2].size() != 1 || words[2][0] < '1' || words[2][0] > '0' + EXACT_VERSION)
    return SourceForm::UnknownVersion;
  v = words[2][0] - '0';
  if (version) *version = v;
  return SourceForm::Exact;
}

int64_t SourceLineOf(const BinFile& source, int64_t pos) {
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
  return line;
}

void ReportSourceError(const BinFile& source, int64_t pos, const std::string& what) {
  DiagnoseAt(source.Name, SourceLineOf(source, pos), 0, what);
}

std::string QuotedDirective(std::string_view word) {
  // Cut before the copy: the quote shows no more than this.
  return QuotedWord("@" + std::string(word.substr(0, 4 * DIAGNOSE_WORD_MAX)));
}

std::string LongLineError(const ExactLines::Line& line) {
  return "the line " + QuotedWord(line.Bytes) + " is too long for a line that begins with @ (" +
         std::to_string(line.Next - line.Start) + " bytes)";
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

// The bytes behind an '@' that the backward search shows its test.
constexpr size_t EXACT_MARK_LOOK = 8;

// The last line from `from` on and before `end` that begins with '@' and
// bytes that `behind` accepts (it sees what follows the '@', up to
// EXACT_MARK_LOOK bytes and fewer at the end of the file); texts and
// "@data" bytes never begin a line with '@' alone (their '@' lines are
// doubled). False when there is none.
template <typename Behind>
bool LastMarkLine(const BinFile& source, int64_t from, int64_t end, int64_t size, Behind behind, int64_t& at) {
  // The block, the byte before it and the bytes behind it.
  std::vector<char> buf(EXACT_TAIL_BLOCK + 1 + EXACT_MARK_LOOK);
  while (end > from) {
    const int64_t start = std::max(from, end - static_cast<int64_t>(EXACT_TAIL_BLOCK));
    // One byte before the block, for the LF in front of an '@' at its start.
    const int64_t read_from = start > 0 ? start - 1 : 0;
    const size_t n = static_cast<size_t>(end - read_from);
    // More behind, for the bytes behind an '@' at its end.
    const size_t want = std::min<size_t>(n + EXACT_MARK_LOOK, static_cast<size_t>(size - read_from));
    ReadExactAt(source, read_from, buf.data(), want);
    for (int64_t q = end - 1; q >= start; --q) {
      const size_t k = static_cast<size_t>(q - read_from);
      if (buf[k] != SOURCE_DIRECTIVE || (q != 0 && buf[k - 1] != '\n')) continue;
      if (behind(std::string_view(buf.data() + k + 1, std::min(want - k - 1, EXACT_MARK_LOOK)))) {
        at = q;
        return true;
      }
    }
    end = start;
  }
  return false;
}

bool IsEndLine(const ExactLines::Line& line) {
  if (line.Long) return false;
  std::string_view word, rest;
  SplitDirective(line.Bytes, word, rest);
  return SameWord(word, EXACT_WORD_EOF) && rest.empty();
}

// The header lines: each at most once.
struct HeaderLine {
  std::string_view Word;
  int32_t Value = 0;
  bool Seen = false;
};

}  // namespace

bool ReadExactHeader(const BinFile& source, TlkHeader& h, int64_t& blocks_from, int64_t& blocks_end) {
  int version = 1;
  FirstLineForm(source, &version);
  ExactLines lines(source, 0);
  ExactLines::Line line;
  lines.Take(line);  // the first line, already recognised
  HeaderLine language{EXACT_WORD_LANGUAGE}, count{EXACT_WORD_COUNT}, offset{EXACT_WORD_ENTRIES_OFFSET};
  HeaderLine* const known[] = {&language, &count, &offset};
  int64_t count_at = 0;
  const auto fail = [&](int64_t at, const std::string& what) {
    RowError(what);
    ReportSourceError(source, at, what);
    return false;
  };
  for (;;) {
    if (!lines.Peek(line)) break;
    if (line.Bytes.empty() || line.Bytes[0] != SOURCE_DIRECTIVE) {
      lines.Take(line);
      continue;
    }
    if (line.Long) return fail(line.Start, LongLineError(line));
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    if ((!word.empty() && IsDigit(word[0])) || SameWord(word, EXACT_WORD_DATA) ||
        (version >= 2 && SameWord(word, EXACT_WORD_EOF)))
      break;
    HeaderLine* value = nullptr;
    for (HeaderLine* k : known)
      if (SameWord(word, k->Word)) value = k;
    const std::string shown = QuotedDirective(word);
    if (!value) return fail(line.Start, "unknown line " + shown + " before the first block");
    if (value->Seen) return fail(line.Start, "@" + std::string(value->Word) + " stands a second time");
    if (!ReadInt32Word(rest, value->Value))
      return fail(line.Start, "@" + std::string(value->Word) + " needs one whole number of 32 bits, not " + QuotedWord(rest));
    value->Seen = true;
    if (value == &count) {
      count_at = line.Start;
      if (count.Value > EXACT_COUNT_MAX)
        return fail(line.Start, "@count " + std::to_string(count.Value) + " is too many: a table holds fewer than " +
                                    std::to_string(int64_t{EXACT_COUNT_MAX} + 1) + " entries");
    }
    lines.Take(line);
  }
  blocks_from = lines.Pos();
  const int64_t size = lines.Size();
  blocks_end = size;
  if (version >= 2) {
    // The end line is the last line that begins with one '@'.
    int64_t last = 0;
    const auto directive = [](std::string_view b) { return b.empty() || b[0] != SOURCE_DIRECTIVE; };
    const bool any = LastMarkLine(source, blocks_from, size, size, directive, last);
    ExactLines at_last(source, last);
    if (!any || !at_last.Peek(line) || !IsEndLine(line)) {
      // A block behind the end line, or no end line: the source was cut.
      int64_t end_line = 0;
      const auto eof = [](std::string_view b) {
        return b.size() >= EXACT_WORD_EOF.size() && SameWord(b.substr(0, EXACT_WORD_EOF.size()), EXACT_WORD_EOF) &&
               (b.size() == EXACT_WORD_EOF.size() || IsBlank(b[3]) || b[3] == '\r' || b[3] == '\n');
      };
      for (int64_t before = size; LastMarkLine(source, blocks_from, before, size, eof, end_line); before = end_line) {
        ExactLines from_end(source, end_line);
        if (!from_end.Take(line) || !IsEndLine(line)) continue;
        while (from_end.Take(line) && !(line.Bytes.size() > 1 && line.Bytes[0] == SOURCE_DIRECTIVE &&
                                        line.Bytes[1] != SOURCE_DIRECTIVE)) {
        }
        std::string_view word, rest;
        SplitDirective(line.Bytes, word, rest);
        return fail(line.Start, QuotedDirective(word) + " stands behind the end line " +
                                    std::string(EXACT_END_LINE) + ": every block goes before it");
      }
      const int64_t cut_at = size > blocks_from ? size - 1 : blocks_from;
      return fail(cut_at, "the source ends before its end line");
    }
    blocks_end = last;
  }
  int64_t at = 0;
  const auto index = [](std::string_view b) { return !b.empty() && IsDigit(b[0]); };
  if (LastMarkLine(source, blocks_from, blocks_end, size, index, at)) {
    lines.SetPos(at);
    lines.Peek(line);
    if (line.Long) return fail(line.Start, LongLineError(line));
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    int32_t last = 0;
    if (!ReadExactIndex(word, last))
      return fail(line.Start, "the index " + QuotedWord(word) + " is not a number of 32 bits");
    if (last >= EXACT_COUNT_MAX)
      return fail(line.Start, "index " + std::to_string(last) + " is too high: a table holds fewer than " +
                                  std::to_string(int64_t{EXACT_COUNT_MAX} + 1) + " entries");
    // A block appended by hand behind the count grows the table.
    if (!count.Seen || last >= count.Value) count.Value = last + 1;
  }
  if (!offset.Seen) {
    // Behind the entry table; a negative count (a table made elsewhere) gives a negative place.
    const int64_t behind = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * count.Value;
    if (behind < INT32_MIN)
      return fail(count_at, "@count " + std::to_string(count.Value) +
                                " leaves no entries offset of 32 bits behind it: give @entriesoffset");
    offset.Value = static_cast<int32_t>(behind);
  }
  h = MakeTlkHeader(language.Value, count.Value, offset.Value);
  return true;
}

// The "@data" places of an exact source, checked in one pass over its '@'
// lines before the output is created; the "@offset" lines on the way give
// the bound of how far the string data can reach.
#include "compiler/exact_limits.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/background.h"
#include "common/console.h"
#include "common/files.h"
#include "common/exact_form.h"
#include "common/source_text.h"
#include "compiler/exact_source.h"

namespace {

constexpr size_t EXACT_DECODE_PIECE = 1 << 18;
constexpr size_t EXACT_SCAN_PIECE = 1 << 18;

// The bytes an escaped form stands for, counted piece by piece; -1 when an
// escape does not decode (the compilation names it).
int64_t DecodedSize(ExactLines& lines, int64_t from, int64_t to) {
  std::vector<char> piece(EXACT_DECODE_PIECE);
  bool line_start = true;
  int64_t size = 0;
  for (int64_t pos = from; pos < to;) {
    const auto m = static_cast<size_t>(std::min<int64_t>(EXACT_DECODE_PIECE, to - pos));
    size_t used = 0, bad = 0;
    const size_t t = DecodeExactPiece(lines.Bytes(pos, m), m, piece.data(), true, pos + static_cast<int64_t>(m) == to,
                                      line_start, used, bad);
    if (t == SIZE_MAX) return -1;
    size += static_cast<int64_t>(t);
    pos += static_cast<int64_t>(used);
  }
  return size;
}

// Whether c, in either case, is the first letter of "@data" or "@offset".
inline bool IsMarkLetter(char c) { return (c | 0x20) == 'd' || (c | 0x20) == 'o'; }

// The first i in [from, to) where p[i] is LF, p[i + 1] '@' and p[i + 2] 'd'
// or 'o' in either case; `to` when there is none. p holds to + 2 bytes.
size_t FindMark(const char* p, size_t from, size_t to) {
  size_t i = from;
#if defined(__SSE2__)
  // Thirty-two places at a time for "@d" and "@o": rare enough that the LF
  // in front is looked at only for a hit.
  const __m128i at = _mm_set1_epi8(SOURCE_DIRECTIVE), d = _mm_set1_epi8('d'), o = _mm_set1_epi8('o'),
                lower = _mm_set1_epi8(0x20);
  const auto pairs = [&](size_t k) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1));
    const __m128i c = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 2)), lower);
    return _mm_and_si128(_mm_cmpeq_epi8(b, at), _mm_or_si128(_mm_cmpeq_epi8(c, d), _mm_cmpeq_epi8(c, o)));
  };
  for (; i + 32 <= to; i += 32) {
    const __m128i x = pairs(i), y = pairs(i + 16);
    if (_mm_movemask_epi8(_mm_or_si128(x, y)) == 0) continue;
    auto mask = static_cast<uint32_t>(_mm_movemask_epi8(x)) | static_cast<uint32_t>(_mm_movemask_epi8(y)) << 16;
    for (; mask != 0; mask &= mask - 1)
      if (const size_t k = i + static_cast<size_t>(__builtin_ctz(mask)); p[k] == '\n') return k;
  }
#endif
  for (; i < to; ++i)
    if (p[i] == '\n' && p[i + 1] == SOURCE_DIRECTIVE && IsMarkLetter(p[i + 2])) return i;
  return to;
}

// The lines that may begin with "@data" or "@offset", found in pieces of
// the source that are read and searched beside the look, a few pieces
// ahead of it: the look itself then costs a step per mark, not per byte.
// Every block has lines that begin with '@'; only those that go on with a
// 'd' or an 'o' are marks. Memory stays at the pieces in flight.
class MarkFinder {
 public:
  // The marks of the lines that begin in [from, size); `from` is behind
  // the first line, so that the byte before it is a line end.
  MarkFinder(const BinFile& source, int64_t from, int64_t size) : Source(source), From(from), Size(size) {
    for (size_t k = 0; k < PIECES_AHEAD; ++k) Submit();
  }

  // The first mark at pos or behind it: its position, or the size; -1 when
  // the source has been cut short meanwhile (the compilation stops on it).
  int64_t Next(int64_t pos) {
    for (;;) {
      Piece& p = Ring[Taken % PIECES_AHEAD];
      if (p.Start >= Size) return Size;
      p.Job.Wait();
      if (p.Cut) return -1;
      while (p.Cursor < p.Marks.size() && p.Start + p.Marks[p.Cursor] < pos) ++p.Cursor;
      if (p.Cursor < p.Marks.size()) return p.Start + p.Marks[p.Cursor];
      ++Taken;
      Submit();
    }
  }

 private:
  static constexpr size_t PIECES_AHEAD = 6;
  struct Piece {
    int64_t Start = 0;  // of the line starts it finds marks at: [Start, Start + EXACT_SCAN_PIECE)
    std::vector<char> Buf = std::vector<char>(EXACT_SCAN_PIECE + 2);
    std::vector<uint32_t> Marks;  // from Start
    size_t Cursor = 0;
    bool Cut = false;
    BackgroundJob Job;  // last: it ends before the buffers go
  };

  // The next piece in line goes to its job: the line end before each line
  // start and the two bytes behind it are read with it.
  void Submit() {
    Piece& p = Ring[Submitted % PIECES_AHEAD];
    p.Start = From + static_cast<int64_t>(Submitted * EXACT_SCAN_PIECE);
    ++Submitted;
    p.Marks.clear();
    p.Cursor = 0;
    p.Cut = false;
    if (p.Start >= Size) return;
    p.Job.Start([this, &p] {
      const int64_t base = p.Start - 1;
      const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(EXACT_SCAN_PIECE) + 2, Size - base));
      size_t got = 0;
      if (ReadAllAt(Source.Handle, base, p.Buf.data(), n, got) || got < n) {
        p.Cut = true;
        return;
      }
      if (n < 3) return;
      for (size_t k = FindMark(p.Buf.data(), 0, n - 2); k < n - 2; k = FindMark(p.Buf.data(), k + 1, n - 2))
        p.Marks.push_back(static_cast<uint32_t>(k));  // the LF at base + k: its line at p.Start + k
    });
  }

  const BinFile& Source;
  int64_t From, Size;
  size_t Submitted = 0, Taken = 0;
  Piece Ring[PIECES_AHEAD];
};

// Whether the line at `mark` begins with '@' and `keyword` as a whole
// word, in any letter case.
bool IsWordLine(ExactLines& lines, int64_t mark, std::string_view keyword) {
  const size_t word = 1 + keyword.size();
  const auto n = static_cast<size_t>(std::min<int64_t>(word + 1, lines.Size() - mark));
  if (n < word) return false;
  const char* p = lines.Bytes(mark, n);
  if (p[0] != SOURCE_DIRECTIVE || !SameWord(std::string_view(p + 1, keyword.size()), keyword)) return false;
  return n == word || p[word] == ' ' || p[word] == '\t' || p[word] == '\r' || p[word] == '\n';
}

// Whether the line at `at` is an end line "@end" alone.
bool IsEndLine(ExactLines& lines, int64_t at) {
  ExactLines::Line line;
  lines.SetPos(at);
  if (!lines.Peek(line) || line.Long) return false;
  std::string_view word, rest;
  SplitDirective(line.Bytes, word, rest);
  return SameWord(word, SOURCE_WORD_END) && rest.empty();
}

// From `pos`, inside a block, the start of the block's end line; -1 when
// an index line, a "@data" line or the end of the blocks comes first (the
// compilation stops at the block then). The block's other lines are passed.
int64_t BlockEndLine(ExactLines& lines, int64_t pos) {
  bool doubled = false;
  for (;;) {
    const int64_t m = lines.NextMarkLine(pos, doubled);
    if (m >= lines.Size()) return -1;
    if (IsEndLine(lines, m)) return m;
    ExactLines::Line line;
    lines.SetPos(m);
    lines.Take(line);
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    if ((!word.empty() && word[0] >= '0' && word[0] <= '9') || SameWord(word, EXACT_WORD_DATA)) return -1;
    pos = line.Next;
  }
}

// An "@offset" line at `mark`: where its text may begin and how far it may
// reach. Its text lies between this line and the block's end line.
void NoteOffsetLine(ExactLines& lines, int64_t mark, const TlkHeader& h, ExactReach& r) {
  ExactLines::Line line;
  lines.SetPos(mark);
  lines.Take(line);
  std::string_view word, rest;
  SplitDirective(line.Bytes, word, rest);
  int32_t offset = 0;
  if (line.Long || !ReadInt32Word(rest, offset)) {
    r.Unknown = true;
    return;
  }
  const int64_t want = int64_t{h.EntriesOffset} + offset;
  r.Floor = std::min(r.Floor, want);
  // A place that ends beyond the limit is not kept: the text goes behind.
  if (want > INT32_MAX) return;
  const int64_t close = BlockEndLine(lines, line.Next);
  if (close < 0) {
    r.Unknown = true;
    return;
  }
  r.Top = std::max(r.Top, std::min<int64_t>(want + (close - line.Next), INT32_MAX));
}

}  // namespace

std::string DataPlaceError(int64_t at, int64_t size, int64_t file_at, int64_t table_end) {
  const bool addressable = TableAddressable(file_at, size);
  if (addressable && file_at >= table_end) return {};
  const std::string where = "@data at " + std::to_string(at) + " to " + std::to_string(at + size);
  return where + (addressable ? " lies on the header or the entry table"
                              : " lies outside the 2 GiB that a table can address");
}

int64_t ExactStringDataBound(const TlkHeader& h, int64_t form_bytes, const ExactReach& r) {
  const int64_t table_end = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(h.StringCount, 0);
  // The texts kept on the table reach behind it, and may go behind the
  // string data once more at the end.
  const auto held = static_cast<int64_t>(EXACT_TABLE_TEXTS_HELD);
  return std::max({table_end + held, int64_t{h.EntriesOffset}, r.Top}) + form_bytes + held;
}

bool ExactLimitsMayStop(const TlkHeader& h, int64_t form_bytes, const ExactReach& r) {
  if (r.Unknown) return true;
  const int64_t eo = h.EntriesOffset;
  const int64_t table_end = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(h.StringCount, 0);
  // "@data" without a place goes where the texts continue, which is never
  // below the lowest place recorded or the first text's.
  if (r.UnplacedData && std::min(eo, r.Floor) < table_end) return true;
  const int64_t reach = ExactStringDataBound(h, form_bytes, r);
  if (reach > INT32_MAX) return true;
  // An offset counted from an entries offset below zero is larger than its place.
  return eo < 0 && reach - eo > INT32_MAX;
}

bool ExactDataPlacesFit(const BinFile& source, const TlkHeader& h, int64_t from, int64_t end, ExactReach* reach) {
  const int64_t table_end = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(h.StringCount, 0);
  ExactLines lines(source, from, end);
  MarkFinder marks(source, from, lines.Size());
  ExactReach seen;
  ExactReach& r = reach ? *reach : seen;
  r = ExactReach{};
  bool doubled = false;
  for (int64_t pos = from;;) {
    const int64_t mark = marks.Next(pos);
    if (mark < 0) r.Unknown = true;
    if (mark < 0 || mark >= lines.Size()) return true;
    pos = mark + 1;
    if (IsWordLine(lines, mark, EXACT_WORD_OFFSET)) {
      NoteOffsetLine(lines, mark, h, r);
      continue;
    }
    if (!IsWordLine(lines, mark, EXACT_WORD_DATA)) continue;
    lines.SetPos(mark);
    ExactLines::Line line;
    lines.Take(line);
    // From here on, a line whose form is wrong stops the compilation, with
    // its own words; the bound ends there.
    if (line.Long) {
      r.Unknown = true;
      return true;
    }
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    int64_t rel = 0;
    // Bytes without a place go behind the last text: the compilation checks them there.
    if (rest.empty()) {
      r.UnplacedData = true;
      continue;
    }
    if (!ReadInt64Word(rest, rel)) {
      r.Unknown = true;
      continue;
    }
    const int64_t body = line.Next;
    const int64_t close = lines.NextMarkLine(body, doubled);
    if (!IsEndLine(lines, close)) {
      r.Unknown = true;
      return true;
    }
    // The line end before the end line is the form's.
    int64_t last = close;
    if (last > body) {
      --last;
      if (last > body && *lines.Bytes(last - 1, 1) == '\r') --last;
    }
    pos = close;
    const int64_t file_at = int64_t{h.EntriesOffset} + rel;
    r.Floor = std::min(r.Floor, file_at);
    if (last == body) continue;
    // Every byte of the form stands for at least one byte: its length
    // bounds theirs, and they are counted only where that is not enough.
    if (DataPlaceError(rel, last - body, file_at, table_end).empty()) {
      r.Top = std::max(r.Top, file_at + (last - body));
      continue;
    }
    const int64_t size = DecodedSize(lines, body, last);
    if (size < 0) {
      r.Unknown = true;
      return true;
    }
    const std::string what = DataPlaceError(rel, size, file_at, table_end);
    if (what.empty()) {
      r.Top = std::max(r.Top, file_at + size);
      continue;
    }
    {
      const ConsoleAudible audible;  // an error row, shown in a quiet run too
      ConsoleRow("Error! " + what + ".");
    }
    ReportSourceError(source, line.Start, what);
    return false;
  }
}

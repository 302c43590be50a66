// The "@data" places of an exact source, checked in one pass over its '@'
// lines before the output is created.
#include "compiler/exact_limits.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/console.h"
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

// The first i in [from, to) where p[i] is LF, p[i + 1] '@' and p[i + 2] 'd'
// in either case; `to` when there is none. p holds to + 2 bytes.
size_t FindDataMark(const char* p, size_t from, size_t to) {
  size_t i = from;
#if defined(__SSE2__)
  // Thirty-two places at a time for "@d": rare enough that the LF in front
  // is looked at only for a hit.
  const __m128i at = _mm_set1_epi8(SOURCE_DIRECTIVE), d = _mm_set1_epi8('d'), lower = _mm_set1_epi8(0x20);
  const auto pairs = [&](size_t k) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 2));
    return _mm_and_si128(_mm_cmpeq_epi8(b, at), _mm_cmpeq_epi8(_mm_or_si128(c, lower), d));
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
    if (p[i] == '\n' && p[i + 1] == SOURCE_DIRECTIVE && (p[i + 2] | 0x20) == 'd') return i;
  return to;
}

// From `pos` (behind the first line) on, the first line that
// may begin with "@data": its position, or `size`. Every block has lines
// that begin with '@'; only those that go on with a 'd' are looked at. The
// bytes are read into `buf` piece by piece: each is looked at once, and a
// mapping would cost more than the copy.
int64_t NextDataLine(const BinFile& source, std::vector<char>& buf, int64_t size, int64_t pos) {
  // Each piece from the byte before pos, for the LF in front of an '@' there.
  for (int64_t base = pos - 1; base + 2 < size;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), size - base));
    if (ReadAt(source, base, buf.data(), n) < n) return size;  // cut short: the compilation stops on it
    const size_t k = FindDataMark(buf.data(), 0, n - 2);
    if (k < n - 2) return base + static_cast<int64_t>(k) + 1;
    base += static_cast<int64_t>(n - 2);
  }
  return size;
}

// Whether the line at `mark` begins with "@data" as a whole word, in any
// letter case.
bool IsDataLine(ExactLines& lines, int64_t mark) {
  const size_t word = 1 + EXACT_WORD_DATA.size();
  const auto n = static_cast<size_t>(std::min<int64_t>(word + 1, lines.Size() - mark));
  if (n < word) return false;
  const char* p = lines.Bytes(mark, n);
  if (p[0] != SOURCE_DIRECTIVE || !SameWord(std::string_view(p + 1, EXACT_WORD_DATA.size()), EXACT_WORD_DATA))
    return false;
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

}  // namespace

std::string DataPlaceError(int64_t at, int64_t size, int64_t file_at, int64_t table_end) {
  const bool addressable = TableAddressable(file_at, size);
  if (addressable && file_at >= table_end) return {};
  const std::string where = "@data at " + std::to_string(at) + " to " + std::to_string(at + size);
  return where + (addressable ? " lies on the header or the entry table"
                              : " lies outside the 2 GiB that a table can address");
}

bool ExactDataPlacesFit(const BinFile& source, const TlkHeader& h, int64_t from, int64_t end) {
  const int64_t table_end = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(h.StringCount, 0);
  ExactLines lines(source, from, end);
  std::vector<char> buf(EXACT_SCAN_PIECE);
  bool doubled = false;
  for (int64_t pos = from;;) {
    const int64_t mark = NextDataLine(source, buf, lines.Size(), pos);
    if (mark >= lines.Size()) return true;
    pos = mark + 1;
    if (!IsDataLine(lines, mark)) continue;
    lines.SetPos(mark);
    ExactLines::Line line;
    lines.Take(line);
    if (line.Long) return true;
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    int64_t rel = 0;
    // Bytes without a place go behind the last text: the compilation checks them there.
    if (rest.empty() || !ReadInt64Word(rest, rel)) continue;
    const int64_t body = line.Next;
    const int64_t close = lines.NextMarkLine(body, doubled);
    // Without its end line the compilation stops there, with its own words.
    if (!IsEndLine(lines, close)) return true;
    // The line end before the end line is the form's.
    int64_t last = close;
    if (last > body) {
      --last;
      if (last > body && *lines.Bytes(last - 1, 1) == '\r') --last;
    }
    pos = close;
    // Every byte of the form stands for at least one byte: its length
    // bounds theirs, and they are counted only where that is not enough.
    const int64_t file_at = int64_t{h.EntriesOffset} + rel;
    if (last == body || DataPlaceError(rel, last - body, file_at, table_end).empty()) continue;
    const int64_t size = DecodedSize(lines, body, last);
    if (size < 0) return true;
    const std::string what = DataPlaceError(rel, size, file_at, table_end);
    if (what.empty()) continue;
    {
      const ConsoleAudible audible;  // an error row, shown in a quiet run too
      ConsoleRow("Error! " + what + ".");
    }
    ReportSourceError(source, line.Start, what);
    return false;
  }
}

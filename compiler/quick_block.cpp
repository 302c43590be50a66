// The one-pass reader of blocks in the converter's layout, for both forms.
#include "compiler/quick_block.h"

#include <cstring>
#include <string_view>

#include "compiler/source_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The exact form reads a "@leng" number with its own reader; the plain
// form's gives the same single where the word begins and ends with a digit
// (a sign only in front) and is not zero, which no "@leng" line says.
bool ExactLengShape(std::string_view w) {
  const auto d = [](char c) { return IsDigit(static_cast<uint8_t>(c)); };
  return w.size() >= 2 && d(w.back()) && (d(w[0]) || (w[0] == '-' && d(w[1])));
}

// ScanDirective that also copies the bytes it passes, [i, result), to dst
// (room for end - i bytes): the search for the end line and the copy of
// the text before it in one pass, 32 bytes a step, where the two apart
// were a memchr and a memcpy call for every block.
size_t ScanDirectiveCopying(const uint8_t* b, size_t i, size_t end, bool zero, uint8_t* dst) {
  // Directive lines start on the '@' itself.
  if (i < end && b[i] == SOURCE_DIRECTIVE && (i == 0 ? zero : b[i - 1] == '\n')) return i;
  const size_t from = i;
#if defined(__SSE2__)
  const __m128i mark = _mm_set1_epi8(SOURCE_DIRECTIVE);
  const size_t steps_end = end > 31 ? end - 31 : 0;  // a step from i reads up to i + 31
  for (; i < steps_end; i += 32) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (i - from)), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (i - from) + 16), v1);
    const __m128i e0 = _mm_cmpeq_epi8(v0, mark), e1 = _mm_cmpeq_epi8(v1, mark);
    if (!_mm_movemask_epi8(_mm_or_si128(e0, e1))) continue;
    // The '@' in these 32 bytes, in order; texts hold few.
    for (auto m = static_cast<unsigned>(_mm_movemask_epi8(e0)) | static_cast<unsigned>(_mm_movemask_epi8(e1)) << 16;
         m != 0; m &= m - 1) {
      const size_t k = i + static_cast<size_t>(__builtin_ctz(m));
      if (k == 0 ? zero : b[k - 1] == '\n') return k;
    }
  }
#endif
  // The rest, short of 32 bytes (or every byte without the vectors).
  const size_t k = ScanDirective(b, i, end, zero);
  std::memcpy(dst + (i - from), b + i, k - i);
  return k;
}

// One reader for both forms: Exact reads the blocks whose lines the exact
// form reads as the plain one does (every directive line ended by LF, one
// blank behind its word, nothing said twice) and takes the text by its rule.
// A template, so that the plain form's reading carries no test of the form.
// With Copy (the plain form only) the text is copied to `copy` on the way.
template <bool Exact, bool Copy = false>
bool ReadQuick(const uint8_t* b, size_t pos, size_t end, bool zero, int32_t after, int32_t count, QuickBlock& q,
               uint8_t* copy = nullptr) {
  // Words are looked at eight bytes at a time, all inside the data.
  const auto room = [end](size_t i) { return i + 8 < end; };
  size_t at;
  if constexpr (Exact) {
    // Between blocks only empty lines.
    at = pos;
    while (at < end && b[at] == '\n') ++at;
    if (at >= end || b[at] != SOURCE_DIRECTIVE || !(at == 0 ? zero : b[at - 1] == '\n')) return false;
  } else {
    at = ScanDirective(b, pos, end, zero);
  }
  int32_t n = 0;
  const size_t digits = room(at + 1) ? ShortIndexAt(b + at + 1, n) : 0;
  if (digits == 0) return false;
  size_t i = at + 1 + digits;
  if (!(Exact ? b[i] == '\n' : ScanIsLineEnd(b[i])) || n <= after || n >= count) return false;
  if constexpr (Exact) ++i;
  // The fields of BlankEntry at first, as the general steps start a block.
  int32_t flags = 0;
  char sound[TLK_RESREF_SIZE] = {};
  float length = 0.0f;
  bool has_sound = false, has_leng = false;
  size_t text, mark;
  for (;;) {
    // The plain form passes over empty lines; in the exact form they are the text's.
    if constexpr (!Exact) {
      while (i < end && ScanIsLineEnd(b[i])) ++i;
    }
    text = i;
    // Each pass copies from the start of `copy`: the last, up to the end
    // line, leaves the text there.
    mark = Copy ? ScanDirectiveCopying(b, text, end, zero, copy) : ScanDirective(b, text, end, zero);
    if (!room(mark + 1)) return false;
    size_t len = 0;
    const Keyword k = KeywordAt(b + mark + 1, len);
    if (k == Keyword::End) {
      if (Exact && b[mark + 1 + len] != '\n') return false;
      break;
    }
    if (k == Keyword::Other || (Exact && mark != text)) return false;
    size_t a = mark + 1 + len;
    if constexpr (Exact) {
      if (b[a] != ' ') return false;
      ++a;
    } else {
      while (a < end && (b[a] == ' ' || b[a] == '\t')) ++a;
    }
    if (a >= end || ScanIsBlank(b[a])) return false;
    const size_t a_end = ScanBlank(b, a, end);
    if (a_end >= end || (Exact && b[a_end] != '\n')) return false;
    const std::string_view arg(reinterpret_cast<const char*>(b + a), a_end - a);
    if (k == Keyword::Sound) {
      if (arg.size() > TLK_RESREF_SIZE || (Exact && has_sound)) return false;
      has_sound = true;
      std::memcpy(sound, arg.data(), arg.size());
      flags |= FLAG_SOUND | FLAG_LENGTH;
    } else if (Exact && (has_leng || !ExactLengShape(arg))) {
      return false;
    } else if (!ReadSoundLength(arg, length)) {
      return false;
    } else if (Exact && length == 0.0f) {
      return false;
    } else {
      has_leng = true;
    }
    // The rest of the line is passed over.
    i = ScanIsLineEnd(b[a_end]) ? a_end : ScanLineEnd(b, a_end, end);
    if constexpr (Exact) ++i;
  }
  // The exact form derives the sound flags from the name's first byte, as
  // for every entry whose block says no flags.
  if constexpr (Exact) flags = sound[0] != '\0' ? FLAG_SOUND | FLAG_LENGTH : 0;
  size_t size = 0;
  if (mark != text) {
    if constexpr (Exact) {
      // Up to the line end (LF or CR LF) before the end line.
      size_t last = mark - 1;
      if (last > text && b[last - 1] == '\r') --last;
      size = last - text;
    } else {
      // Up to the last byte before the line ends that precede the end line
      // (an LF precedes it; the text's first byte is no line end).
      size_t last = mark - 1;
      while (ScanIsLineEnd(b[last])) --last;
      size = last - text + 1;
    }
  }
  q.Index = n;
  q.Flags = flags;
  std::memcpy(q.SoundResRef, sound, TLK_RESREF_SIZE);
  q.SoundLength = length;
  q.IndexMark = at;
  q.TextStart = text;
  q.EndMark = mark;
  q.TextSize = size;
  return true;
}

}  // namespace

bool ReadQuickBlock(const uint8_t* b, size_t pos, size_t end, bool zero_starts_line, SourceRule rule, int32_t after,
                    int32_t count, QuickBlock& q) {
  return rule == SourceRule::Exact ? ReadQuick<true>(b, pos, end, zero_starts_line, after, count, q)
                                   : ReadQuick<false>(b, pos, end, zero_starts_line, after, count, q);
}

bool ReadQuickBlockCopying(const uint8_t* b, size_t pos, size_t end, bool zero_starts_line, int32_t after,
                           int32_t count, QuickBlock& q, uint8_t* copy) {
  return ReadQuick<false, true>(b, pos, end, zero_starts_line, after, count, q, copy);
}

bool ReadQuickBlock(const SourceScanner& s, int32_t after, int32_t count, QuickBlock& q) {
  return ReadQuick<false>(s.PtrAt(0), s.GetPos(), s.GetDataEnd(), s.GetZeroStartsLine(), after, count, q);
}

#include "common/code_page.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "common/word_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct CodePage {
  const char* Name;  // the one spelling: "cp1252", "utf-8"
  int Number;        // 1252; 65001 for UTF-8
  // Each byte's UTF-8, from its lowest byte up, its length in the top byte;
  // a lead byte's row of Double plus 1; 0: not text. nullptr for UTF-8.
  const uint32_t* Utf8;
  // For a lead byte: the UTF-8 of lead and trail, by trail, as in Utf8.
  const uint32_t (*Double)[256];
  // A code point's bytes by its high byte's block and its low byte (0: none);
  // blocks 1 to 8 are those of U+0000 to U+07FF.
  const uint16_t* EncodeIndex;
  const uint16_t* EncodeBlocks;
};

// The generated tables of every code page but UTF-8 (code_page_tables.py).
#include "code_page_tables.inc"

namespace {

const CodePage UTF8_PAGE = {"utf-8", 65001, nullptr, nullptr, nullptr, nullptr};

// Names beside the number forms, each for exactly the table of its page.
const struct {
  const char* Name;
  int Number;
} CODE_PAGE_ALIASES[] = {
    {"utf-8", 65001}, {"utf8", 65001}, {"windows-31j", 932}, {"gbk", 936}, {"uhc", 949},
};

const CodePage* PageByNumber(int number) {
  if (number == UTF8_PAGE.Number) return &UTF8_PAGE;
  for (const CodePage& cp : CODE_PAGE_TABLES)
    if (cp.Number == number) return &cp;
  return nullptr;
}

// The number that a word of digits spells without a leading zero, else -1.
int NumberOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The UTF-8 character at p (left bytes remain), or -1 with length 1.
inline long ReadUtf8(const unsigned char* p, size_t left, size_t& length) {
  const unsigned b = p[0];
  length = 1;
  if (b < 0x80) return static_cast<long>(b);
  if (b < 0xC2) return -1;  // a continuation byte, or an overlong lead
  if (b < 0xE0) {
    if (left < 2 || (p[1] & 0xC0) != 0x80) return -1;
    length = 2;
    return static_cast<long>(((b & 0x1F) << 6) | (p[1] & 0x3F));
  }
  if (b < 0xF0) {
    // E0 needs A0..BF (no overlong form), ED 80..9F (no surrogate).
    const unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    if (left < 3 || p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80) return -1;
    length = 3;
    return static_cast<long>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
  }
  if (b < 0xF5) {
    // F0 needs 90..BF (no overlong form), F4 80..8F (nothing above U+10FFFF).
    const unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    if (left < 4 || p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return -1;
    length = 4;
    return static_cast<long>(((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
  }
  return -1;
}

// Stores the (up to) 3 bytes of a packed UTF-8 character, and one byte
// more behind them, in one go; returns the end of the character.
inline char* PutPacked(char* w, uint32_t u) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(w, &u, 4);
  } else {
    w[0] = static_cast<char>(u);
    w[1] = static_cast<char>(u >> 8);
    w[2] = static_cast<char>(u >> 16);
  }
  return w + (u >> 24);
}

// Both directions work a piece of the input at a time into a buffer on the
// stack, with room for the piece's worst case, and append it: no clearing of
// room that may go unused, however often a caller stops and goes on.
constexpr size_t PIECE = 1024;

// Each byte gives at most 3 bytes of UTF-8 (every code point of a page is
// below U+10000), and a lead with its trail at most 3 as well; one byte
// more for the last store of PutPacked.
size_t DecodePage(const CodePage& cp, std::string_view text, std::string& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // In locals: the stores through char* might otherwise alias the record.
  const uint32_t* const utf8 = cp.Utf8;
  const uint32_t(*const doubles)[256] = cp.Double;
  char buf[3 * PIECE + 1];
  size_t i = 0;
  while (i < n) {
    const size_t end = std::min(n, i + PIECE);
    char* w = buf;
    while (i < end) {
      if (i + 8 <= end) {
        if (AllAscii8(p + i)) {
          std::memcpy(w, p + i, 8);
          i += 8;
          w += 8;
          continue;
        }
        // A single-byte page: eight bytes by the table, up to the first
        // that is not text.
        if (doubles == nullptr) {
          size_t k = 0;
          for (; k < 8; k++) {
            const uint32_t u = utf8[p[i + k]];
            if (u == 0) break;
            w = PutPacked(w, u);
          }
          i += k;
          if (k == 8) continue;
        }
      }
      const uint32_t u = utf8[p[i]];
      if (u >> 24 != 0) {
        w = PutPacked(w, u);
        i += 1;
        continue;
      }
      const uint32_t d = u != 0 && i + 1 < n ? doubles[u - 1][p[i + 1]] : 0;
      if (d == 0) {
        out.append(buf, static_cast<size_t>(w - buf));
        return i;
      }
      w = PutPacked(w, d);
      i += 2;
    }
    out.append(buf, static_cast<size_t>(w - buf));
  }
  return n;
}

// Puts at w the page's bytes for the UTF-8 character at p (left bytes
// remain, at least 1); returns the character's length, or 0 when it is not
// UTF-8 or the page lacks it.
inline size_t EncodeOne(const unsigned char* p, size_t left, const uint16_t* index, const uint16_t* blocks,
                        char*& w) {
  const unsigned b = p[0];
  if (b < 0x80) {
    *w++ = static_cast<char>(b);
    return 1;
  }
  size_t length;
  unsigned v;
  // Two- and three-byte characters directly, the rest by ReadUtf8. An
  // overlong two-byte form gives a code point below 0x80, whose entry
  // is 0: not text; an overlong or surrogate three-byte one is refused
  // here and stopped by ReadUtf8.
  if (left >= 3 && (b & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
    v = blocks[256 + (((b & 0x1F) << 6) | (p[1] & 0x3F))];  // blocks 1 to 8: U+0000 to U+07FF
    length = 2;
  } else if (left >= 3 && (b & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
             (b != 0xE0 || p[1] >= 0xA0) && (b != 0xED || p[1] < 0xA0)) {
    const unsigned c = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    v = blocks[index[c >> 8] * 256u + (c & 0xFF)];
    length = 3;
  } else {
    const long c = ReadUtf8(p, left, length);
    v = c >= 0 && c < 0x10000 ? blocks[index[c >> 8] * 256u + (c & 0xFF)] : 0;
  }
  if (v == 0) return 0;
  if (v > 0xFF) *w++ = static_cast<char>(v >> 8);
  *w++ = static_cast<char>(v);
  return length;
}

// A code point gives at most as many bytes of the page as its UTF-8 has.
size_t EncodePage(const CodePage& cp, std::string_view text, std::string& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // In locals: the stores through char* might otherwise alias the record.
  const uint16_t* const index = cp.EncodeIndex;
  const uint16_t* const blocks = cp.EncodeBlocks;
  // A character that starts before the end of a piece may reach 3 bytes beyond it.
  char buf[PIECE + 3];
  size_t i = 0;
  while (i < n) {
    const size_t end = std::min(n, i + PIECE);
    char* w = buf;
    while (i < end) {
      if (i + 8 <= end && AllAscii8(p + i)) {
        std::memcpy(w, p + i, 8);
        i += 8;
        w += 8;
        continue;
      }
      const size_t length = EncodeOne(p + i, n - i, index, blocks, w);
      if (length == 0) {
        out.append(buf, static_cast<size_t>(w - buf));
        return i;
      }
      i += length;
    }
    out.append(buf, static_cast<size_t>(w - buf));
  }
  return n;
}

#if defined(__SSE2__)

// Encoding into a single-byte page sixteen bytes a step. Talk-table texts
// mix short words of letters with blanks and signs, so a step takes ASCII
// and two-byte characters (the letters of most single-byte pages) at
// once: one look-up each, no branch on a character's kind. The steps do
// not look for what stops the text: a character the page lacks leaves a
// 0 byte in the output, as a NUL does, and a piece whose output holds a 0
// is done again the plain way, which tells them apart and stops where it
// must.
constexpr int BLOCK = 16;

inline unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
inline __m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// The bytes from lo to hi (0x80 to 0xFF both) compare as signed ones.
inline __m128i BytesIn(__m128i v, int lo, int hi) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, Bytes(lo - 1)), _mm_cmplt_epi8(v, Bytes(hi + 1)));
}

bool HasZero(const char* from, const char* to) {
  for (; to - from >= BLOCK; from += BLOCK)
    if (Mask(_mm_cmpeq_epi8(Load(from), _mm_setzero_si128())) != 0) return true;
  return std::memchr(from, 0, static_cast<size_t>(to - from)) != nullptr;
}

// For each single-byte page, its byte for each code point below U+0800,
// ASCII as itself (0: none): one look-up for both kinds. Built on first use.
struct Below800Tables {
  uint8_t Page[std::size(CODE_PAGE_TABLES)][0x800];
  Below800Tables() {
    for (size_t k = 0; k < std::size(CODE_PAGE_TABLES); k++) {
      const CodePage& cp = CODE_PAGE_TABLES[k];
      if (cp.Double != nullptr) continue;
      for (unsigned c = 0; c < 0x800; c++)
        Page[k][c] = static_cast<uint8_t>(c < 0x80 ? c : cp.EncodeBlocks[256 + c]);
    }
  }
};

const uint8_t* Below800Of(const CodePage& cp) {
  static const Below800Tables all;
  return all.Page[&cp - CODE_PAGE_TABLES];
}

// The ASCII and two-byte UTF-8 characters of the block v that lie wholly
// in it, from its start, up to anything else: returns how many bytes they
// take, 0 when not even the first can be taken here; `starts` gets their
// first bytes, bits by position.
inline int SortUtf8(__m128i v, unsigned& starts) {
  const unsigned trails = Mask(_mm_cmplt_epi8(v, Bytes(0xC0)));
  const unsigned lead2 = Mask(BytesIn(v, 0xC2, 0xDF));
  int limit = std::countr_zero((Mask(v) & ~(trails | lead2)) | 1u << BLOCK);
  const unsigned s = ~trails & ((1u << limit) - 1);
  // The character that begins last may reach beyond the limit.
  const int last = 31 - std::countl_zero(s | 1);
  if (last + 1 + static_cast<int>(lead2 >> last & 1) > limit) limit = last;
  const unsigned within = (1u << limit) - 1;
  // Each lead's trail byte within the limit, and no others.
  if (limit == 0 || (trails & within) != (lead2 & within) << 1) return 0;
  starts = s & within;
  return limit;
}

// The code point of the character that would start at each byte of v,
// as ASCII or a two-byte character by its first byte, in 16-bit lanes:
// bytes 0 to 7 in `low`, 8 to 15 in `high`. Every lane is below U+0800.
inline void CodePoints(__m128i v, __m128i& low, __m128i& high) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i after = _mm_srli_si128(v, 1);
  for (int half = 0; half < 2; half++) {
    const __m128i b = half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
    const __m128i b1 = half == 0 ? _mm_unpacklo_epi8(after, zero) : _mm_unpackhi_epi8(after, zero);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, _mm_set1_epi16(0x1F)), 6),
                                     _mm_and_si128(b1, _mm_set1_epi16(0x3F)));
    const __m128i ascii = _mm_cmplt_epi16(b, _mm_set1_epi16(0x80));
    (half == 0 ? low : high) = _mm_or_si128(_mm_and_si128(ascii, b), _mm_andnot_si128(ascii, two));
  }
}

// Encodes the characters of a block that SortUtf8 took, none of three
// bytes, into a single-byte page: 16 look-ups, one per byte, each stored
// and kept only where a character starts.
inline void EncodeBlockOfSingles(__m128i v, unsigned starts, const uint8_t* below_800, char*& w) {
  alignas(16) uint16_t points[BLOCK];
  __m128i low, high;
  CodePoints(v, low, high);
  _mm_store_si128(reinterpret_cast<__m128i*>(points), low);
  _mm_store_si128(reinterpret_cast<__m128i*>(points + 8), high);
  for (unsigned s = starts; s != 0; s &= s - 1) *w++ = static_cast<char>(below_800[points[std::countr_zero(s)]]);
}

// A single-byte page. (A multi-byte page's characters are mostly of three
// bytes, whose table look-up is two deep: the plain way is as fast.)
size_t EncodeSingles(const CodePage& cp, std::string_view text, std::string& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const uint16_t* const index = cp.EncodeIndex;
  const uint16_t* const blocks = cp.EncodeBlocks;
  const uint8_t* const below_800 = Below800Of(cp);
  // A step that starts before the end of a piece may reach 15 bytes beyond
  // it, and its last character 3 bytes more.
  char buf[PIECE + BLOCK + 4];
  size_t i = 0;
  while (i < n) {
    const size_t from = i, end = std::min(n, i + PIECE);
    char* w = buf;
    size_t stop = n;
    while (i < end && stop == n) {
      size_t block_end = i + 1;  // the plain way to here
      if (i + BLOCK <= n) {
        const __m128i v = Load(p + i);
        if (Mask(v) == 0) {
          Store(w, v);
          i += BLOCK;
          w += BLOCK;
          continue;
        }
        unsigned starts;
        const int taken = SortUtf8(v, starts);
        if (taken > 0) {
          EncodeBlockOfSingles(v, starts, below_800, w);
          i += static_cast<size_t>(taken);
          continue;
        }
        // Characters of three bytes, as the pages of scripts beyond U+07FF
        // mostly have: the next 16 bytes the plain way.
        block_end = i + BLOCK;
      }
      while (i < block_end) {
        const size_t length = EncodeOne(p + i, n - i, index, blocks, w);
        if (length == 0) {
          stop = i;
          break;
        }
        i += length;
      }
    }
    if (HasZero(buf, w)) return from + EncodePage(cp, text.substr(from), out);
    out.append(buf, static_cast<size_t>(w - buf));
    if (stop != n) return stop;
  }
  return n;
}

size_t EncodeFast(const CodePage& cp, std::string_view text, std::string& out) {
  return cp.Double == nullptr ? EncodeSingles(cp, text, out) : EncodePage(cp, text, out);
}

#else

size_t EncodeFast(const CodePage& cp, std::string_view text, std::string& out) { return EncodePage(cp, text, out); }

#endif

// UTF-8 both ways: the valid part copied as it is.
size_t CopyUtf8(std::string_view text, std::string& out) {
  const size_t i = Utf8ValidUpTo(text);
  out.append(text.substr(0, i));  // substr: the optimiser sees that i stays within text
  return i;
}

}  // namespace

size_t Utf8ValidUpTo(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && AllAscii8(p + i)) {
      i += 8;
      continue;
    }
    size_t length;
    if (ReadUtf8(p + i, n - i, length) < 0) break;
    i += length;
  }
  return i;
}

const CodePage* FindCodePage(std::string_view name) {
  std::string low(name);
  for (char& c : low)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& a : CODE_PAGE_ALIASES)
    if (low == a.Name) return PageByNumber(a.Number);
  std::string_view digits = low;
  for (std::string_view prefix : {"cp", "windows-"})
    if (digits.substr(0, prefix.size()) == prefix) {
      digits.remove_prefix(prefix.size());
      break;
    }
  const int number = NumberOf(digits);
  return number < 0 ? nullptr : PageByNumber(number);
}

std::string_view CodePageName(const CodePage& cp) { return cp.Name; }

std::string CodePageNames() {
  std::string names = UTF8_PAGE.Name;
  for (const CodePage& cp : CODE_PAGE_TABLES) {
    names += ", ";
    names += cp.Name;
  }
  return names;
}

bool IsUtf8CodePage(const CodePage& cp) { return cp.Utf8 == nullptr; }

size_t DecodeText(const CodePage& cp, std::string_view text, std::string& out) {
  return IsUtf8CodePage(cp) ? CopyUtf8(text, out) : DecodePage(cp, text, out);
}

size_t EncodeText(const CodePage& cp, std::string_view text, std::string& out) {
  return IsUtf8CodePage(cp) ? CopyUtf8(text, out) : EncodeFast(cp, text, out);
}

size_t EncodeTextPlain(const CodePage& cp, std::string_view text, std::string& out) {
  return IsUtf8CodePage(cp) ? CopyUtf8(text, out) : EncodePage(cp, text, out);
}

long Utf8CodePointAt(std::string_view text, size_t at, size_t& length) {
  if (at >= text.size()) {
    length = 1;
    return -1;
  }
  return ReadUtf8(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, length);
}

size_t Utf8Column(std::string_view text, size_t at) {
  at = std::min(at, text.size());
  size_t column = 0;
  for (size_t i = 0; i < at; column++) {
    size_t length;
    Utf8CodePointAt(text, i, length);
    i += length;
  }
  return column;
}

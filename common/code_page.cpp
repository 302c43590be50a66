#include "common/code_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

struct CodePage {
  const char* Name;  // the one spelling: "cp1252", "utf-8"
  int Number;        // 1252; 65001 for UTF-8
  // Each byte's code point, CP_NOT_TEXT or CP_LEAD; nullptr for UTF-8.
  const uint16_t* Single;
  // For a lead byte: its row of Double, the code points by trail byte (0: not text).
  const uint8_t* LeadRow;
  const uint16_t (*Double)[256];
  // A code point's bytes by its high byte's block and its low byte (0: none).
  const uint16_t* EncodeIndex;
  const uint16_t (*EncodeBlocks)[256];
};

// The generated tables of every code page but UTF-8 (code_page_tables.py).
#include "code_page_tables.inc"

namespace {

const CodePage UTF8_PAGE = {"utf-8", 65001, nullptr, nullptr, nullptr, nullptr, nullptr};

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

bool AllAscii8(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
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

// Writes the UTF-8 of a code point below U+10000.
inline char* WriteUtf8(char* w, unsigned c) {
  if (c < 0x80) {
    *w++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *w++ = static_cast<char>(0xC0 | (c >> 6));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *w++ = static_cast<char>(0xE0 | (c >> 12));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return w;
}

// The output grows by a piece of the input at a time, each piece with room
// for its worst case; the piece doubles as it goes, so a caller that calls
// once per byte that is not text clears no more room than it uses.
constexpr size_t PIECE_FIRST = 64;
constexpr size_t PIECE_MAX = 16384;

// Each byte gives at most 3 bytes of UTF-8 (every code point of a page is
// below U+10000); a lead and its trail give at most 3 as well.
size_t DecodePage(const CodePage& cp, std::string_view text, std::string& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0, piece = PIECE_FIRST;
  while (i < n) {
    const size_t end = std::min(n, i + piece);
    piece = std::min(piece * 2, PIECE_MAX);
    const size_t base = out.size();
    out.resize(base + 3 * (end - i));
    char* const start = out.data() + base;
    char* w = start;
    while (i < end) {
      if (i + 8 <= end && AllAscii8(p + i)) {
        std::memcpy(w, p + i, 8);
        i += 8;
        w += 8;
        continue;
      }
      const unsigned c = cp.Single[p[i]];
      if (c < CP_LEAD) {
        w = WriteUtf8(w, c);
        i += 1;
        continue;
      }
      unsigned d = 0;
      if (c == CP_LEAD && i + 1 < n) d = cp.Double[cp.LeadRow[p[i]]][p[i + 1]];
      if (d == 0) {
        out.resize(base + static_cast<size_t>(w - start));
        return i;
      }
      w = WriteUtf8(w, d);
      i += 2;
    }
    out.resize(base + static_cast<size_t>(w - start));
  }
  return n;
}

// A code point gives at most as many bytes of the page as its UTF-8 has.
size_t EncodePage(const CodePage& cp, std::string_view text, std::string& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0, piece = PIECE_FIRST;
  while (i < n) {
    const size_t end = std::min(n, i + piece);
    piece = std::min(piece * 2, PIECE_MAX);
    const size_t base = out.size();
    // A character that starts before the end may reach 3 bytes beyond it.
    out.resize(base + (std::min(n, end + 3) - i));
    char* const start = out.data() + base;
    char* w = start;
    while (i < end) {
      if (i + 8 <= end && AllAscii8(p + i)) {
        std::memcpy(w, p + i, 8);
        i += 8;
        w += 8;
        continue;
      }
      if (p[i] < 0x80) {
        *w++ = static_cast<char>(p[i++]);
        continue;
      }
      size_t length;
      const long c = ReadUtf8(p + i, n - i, length);
      unsigned v = 0;
      if (c >= 0 && c < 0x10000) v = cp.EncodeBlocks[cp.EncodeIndex[c >> 8]][c & 0xFF];
      if (v == 0) {
        out.resize(base + static_cast<size_t>(w - start));
        return i;
      }
      if (v >= 0x100) *w++ = static_cast<char>(v >> 8);
      *w++ = static_cast<char>(v & 0xFF);
      i += length;
    }
    out.resize(base + static_cast<size_t>(w - start));
  }
  return n;
}

// UTF-8 both ways: the valid part copied as it is.
size_t CopyUtf8(std::string_view text, std::string& out) {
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
  out.append(text.data(), i);
  return i;
}

}  // namespace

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

bool IsUtf8CodePage(const CodePage& cp) { return cp.Single == nullptr; }

size_t DecodeText(const CodePage& cp, std::string_view text, std::string& out) {
  return IsUtf8CodePage(cp) ? CopyUtf8(text, out) : DecodePage(cp, text, out);
}

size_t EncodeText(const CodePage& cp, std::string_view text, std::string& out) {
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

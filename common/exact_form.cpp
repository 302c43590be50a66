// The escapes of the exact source text, both ways, and the tests that choose them.
#include "common/exact_form.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "common/source_text.h"

namespace {

// Converts stored texts and sound names to the escaped exact form and back, and tests whether a
// value can do without it. Encoding doubles an '@' that starts a line, and decoding drops one of
// the two; both carry line_start from call to call, so pieces of one text must go through in
// order. DecodeEscape serves the text and sound name decoders alike and accepts more escapes than
// EncodeExactText writes. The tests for sound names and lengths work on raw bits, since a near
// match would lose data.
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One escape at text[i] (a backslash): its byte and the length of the escape; 0 when it does not decode.
size_t DecodeEscape(const char* text, size_t i, size_t n, char& byte) {
  if (i + 1 >= n) return 0;
  switch (text[i + 1]) {
    case '\\':
      byte = '\\';
      return 2;
    case '0':
      byte = '\0';
      return 2;
    case 'r':
      byte = '\r';
      return 2;
    case 'n':
      byte = '\n';
      return 2;
    case 't':
      byte = '\t';
      return 2;
    case 'x': {
      // Both digits must lie inside the text: "\x4" at its very end does not decode, while "\x1F"
      // gives 1 * 16 + 15 = 31.
      if (i + 3 >= n) return 0;
      const int hi = HexValue(text[i + 2]), lo = HexValue(text[i + 3]);
      if (hi < 0 || lo < 0) return 0;
      byte = static_cast<char>(hi * 16 + lo);
      return 4;
    }
    default:
      return 0;
  }
}

}  // namespace

bool TextNeedsEscapes(std::string_view text) {
  if (text.empty()) return false;
  return text.back() == '\r' || std::memchr(text.data(), '\0', text.size()) != nullptr;
}

bool TextHasMarkLine(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* at = std::memchr(p, SOURCE_DIRECTIVE, static_cast<size_t>(end - p));
    if (!at) return false;
    const char* q = static_cast<const char*>(at);
    // The start is tested first, so that q[-1] is not read in front of the text.
    if (q == text.data() || q[-1] == '\n') return true;
    p = q + 1;
  }
  return false;
}

size_t EncodeExactText(char* dst, std::string_view text, bool escaped, bool& line_start, bool last_piece) {
  size_t t = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (line_start && c == SOURCE_DIRECTIVE) dst[t++] = SOURCE_DIRECTIVE;
    // Taken from the stored byte before any escape is written, and after the test above has used
    // the old value.
    line_start = c == '\n';
    if (escaped) {
      if (c == EXACT_ESCAPE) {
        dst[t++] = EXACT_ESCAPE;
        dst[t++] = EXACT_ESCAPE;
        continue;
      }
      if (c == '\0') {
        dst[t++] = EXACT_ESCAPE;
        dst[t++] = '0';
        continue;
      }
      // Only the CR that ends the whole text is escaped; one that merely ends a piece is copied as
      // it is.
      if (c == '\r' && last_piece && i + 1 == n) {
        dst[t++] = EXACT_ESCAPE;
        dst[t++] = 'r';
        continue;
      }
    }
    dst[t++] = c;
  }
  return t;
}

size_t DecodeExactPiece(const char* src, size_t n, char* dst, bool escaped, bool last_piece, bool& line_start,
                        size_t& used, size_t& bad) {
  // Each step reads at least as many bytes as it writes, so t never passes i; decoding in place
  // relies on this.
  size_t t = 0;
  size_t i = 0;
  // The longest step: a doubled @ at a line start, an escape of four bytes.
  const size_t hold = last_piece ? 0 : 4;
  while (i < n) {
    // With n = 10 the loop stops once i reaches 6, and no step from below that can pass the end. A
    // piece of four bytes or fewer that is not the last yields nothing and leaves used at 0.
    if (i + hold >= n && !last_piece) break;
    // Skips the first '@' only; the second is copied below and clears line_start, so "@@@" becomes
    // "@@" and a single '@' stays.
    if (line_start && src[i] == SOURCE_DIRECTIVE && i + 1 < n && src[i + 1] == SOURCE_DIRECTIVE) ++i;
    // Looks at the source byte, so a line feed spelled as the escape \n does not begin a line
    // here.
    line_start = src[i] == '\n';
    if (escaped && src[i] == EXACT_ESCAPE) {
      char byte = 0;
      const size_t len = DecodeEscape(src, i, n, byte);
      if (len == 0) {
        bad = i;
        return SIZE_MAX;
      }
      dst[t++] = byte;
      i += len;
      continue;
    }
    dst[t++] = src[i++];
  }
  used = i;
  return t;
}

size_t DecodeExactText(char* text, size_t n, bool escaped, size_t& bad) {
  bool line_start = true;
  size_t used = 0;
  return DecodeExactPiece(text, n, text, escaped, true, line_start, used, bad);
}

bool SoundNamePlain(const char* resref, size_t& length) {
  // Eight bytes at a time: it runs for every entry. Below the first NUL
  // the byte tests are exact (a borrow only marks bytes above a true mark).
  constexpr uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
  uint64_t words[2];
  std::memcpy(words, resref, TLK_RESREF_SIZE);
  size_t n = TLK_RESREF_SIZE;
  for (size_t k = 0; k < 2; ++k) {
    if (const uint64_t zero = (words[k] - ONES) & ~words[k] & HIGHS) {
      // The lowest mark is the top bit of the first NUL byte, given little-endian words: a NUL at
      // byte 3 sets bit 31, and 31 / 8 = 3.
      n = 8 * k + static_cast<size_t>(__builtin_ctzll(zero)) / 8;
      break;
    }
  }
  length = n;
  for (size_t k = 0; k < TLK_RESREF_SIZE; k += 8) {
    const uint64_t x = words[k / 8];
    // The name's bytes in this word, and the bytes behind it.
    const size_t in = n <= k ? 0 : std::min<size_t>(n - k, 8);
    // A full word is handled apart because shifting 64 bits by 64 is undefined; three name bytes
    // give the mask 0xFFFFFF.
    const uint64_t name = in == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * in)) - 1;
    if ((x & ~name) != 0) return false;
    const uint64_t blank_or_control = (x - ONES * 0x21) & ~x & HIGHS;
    // The XOR turns 0x7F bytes into zero, so the zero-byte test used for the NUL finds them too.
    const uint64_t del = x ^ (ONES * 0x7F);
    const uint64_t is_del = (del - ONES) & ~del & HIGHS;
    if (((blank_or_control | is_del) & name) != 0) return false;
  }
  return true;
}

std::string ResRefText(const TlkEntry& e) {
  size_t n = TLK_RESREF_SIZE;
  while (n > 0 && e.SoundResRef[n - 1] == '\0') --n;
  std::string s;
  for (size_t k = 0; k < n; ++k) {
    // Unsigned, so that bytes from 0x80 up do not compare as below the blank or give a negative
    // index into HEX_DIGITS.
    const auto c = static_cast<unsigned char>(e.SoundResRef[k]);
    if (c == 0) {
      s += "\\0";
    } else if (c == '\\') {
      s += "\\\\";
    } else if (c <= ' ' || c == 0x7F) {
      s += "\\x";
      s += HEX_DIGITS[c >> 4];
      s += HEX_DIGITS[c & 15];
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

bool ReadResRefText(std::string_view text, char (&resref)[TLK_RESREF_SIZE]) {
  // Decoded aside, so resref stays untouched on failure; the zero fill supplies the NULs that
  // ResRefText leaves out.
  char bytes[TLK_RESREF_SIZE] = {};
  size_t t = 0;
  for (size_t i = 0; i < text.size();) {
    if (t == TLK_RESREF_SIZE) return false;
    if (text[i] != EXACT_ESCAPE) {
      bytes[t++] = text[i++];
      continue;
    }
    char byte = 0;
    const size_t len = DecodeEscape(text.data(), i, text.size(), byte);
    if (len == 0) return false;
    bytes[t++] = byte;
    i += len;
  }
  std::memcpy(resref, bytes, TLK_RESREF_SIZE);
  return true;
}

bool LengReadsBack(float x) {
  if (!std::isfinite(x) || (std::signbit(x) && x == 0.0f)) return false;
  const float a = std::fabs(x);
  // From 10^-6 on the 18 decimals hold at least 12 significant digits, more
  // than a single needs: only the small ones are read back to see.
  if (a >= 1e-6f) return true;
  if (a == 0.0f) return false;
  char buf[SOURCE_LENG_MAX];
  const size_t n = LengText(buf, x);
  float back = 0.0f;
  // A tiny value such as 1e-20 has only zeros in 18 decimals, so its bits differ and the answer is
  // false.
  return ReadLengWord(std::string_view(buf, n), back) && FloatBits(back) == FloatBits(x);
}

bool ReadLengWord(std::string_view word, float& x) {
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  if (word.empty()) return false;
  const char* const end = word.data() + word.size();
  float v = 0.0f;
  const auto r = std::from_chars(word.data(), end, v, std::chars_format::general);
  // Trailing characters or a value out of range fail here, before x is changed.
  if (r.ec != std::errc() || r.ptr != end) return false;
  x = v;
  return true;
}

// The tables of TextRecoder, and its two loops.
#include "common/text_recoding.h"

#include <cstring>
#include <string_view>

#include "common/word_scan.h"

namespace {

uint32_t Packed(const std::string& utf8) {
  uint32_t v = 0;
  for (size_t k = 0; k < utf8.size(); ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(utf8[k])) << (8 * k);
  return v | static_cast<uint32_t>(utf8.size()) << 24;
}

// The code point of the UTF-8 in a packed value.
unsigned CodePointOf(uint32_t v) {
  std::string s;
  for (uint32_t k = 0; k < (v >> 24); ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  size_t length = 0;
  return static_cast<unsigned>(Utf8CodePointAt(s, 0, length));
}

// A UTF-8 page is checked, not converted: its valid start is copied as it is.
size_t CopyValidUtf8(const char* src, size_t n, char* dst, size_t& done) {
  done = Utf8ValidUpTo(std::string_view(src, n));
  std::memcpy(dst, src, done);
  return done;
}

}  // namespace

TextRecoder::TextRecoder(const CodePage& cp) : Cp(cp), Utf8(IsUtf8CodePage(cp)) {
  if (Utf8) {
    AllBytes = false;
    return;
  }
  std::string out;
  bool leads = false;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    out.clear();
    if (DecodeText(cp, std::string_view(&c, 1), out) == 1) {
      Single[b] = Packed(out);
    } else {
      AllBytes = false;
      leads = leads || b >= 0x80;
    }
  }
  Back = std::make_unique<uint16_t[]>(0x10000);
  for (int b = 0x80; b < 256; ++b)
    if (Single[b]) Back[CodePointOf(Single[b])] = static_cast<uint16_t>(b);
  Two = std::make_unique<uint16_t[]>(0x10000);
  for (int b = 0x80; b < 256; ++b) {
    const uint32_t v = Single[b];
    if ((v >> 24) == 2) Two[v & 0xFFFF] = static_cast<uint16_t>(0x100 | b);
  }
  if (!leads) return;
  Pairs = std::make_unique<uint32_t[]>(0x10000);
  for (int lead = 0x80; lead < 256; ++lead) {
    if (Single[lead]) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      out.clear();
      if (DecodeText(cp, std::string_view(two, 2), out) != 2) continue;
      const uint32_t v = Packed(out);
      Pairs[lead * 256 + trail] = v;
      Back[CodePointOf(v)] = static_cast<uint16_t>(lead * 256 + trail);
    }
  }
}

size_t TextRecoder::Decode(const char* src, size_t n, char* dst, size_t& done) const {
  if (Utf8) return CopyValidUtf8(src, n, dst, done);
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  // The tables by pointers of their own: the stores through dst may alias
  // any member, so a member would be loaded again for every byte.
  const uint32_t* const single = Single;
  const uint32_t* const pairs = Pairs.get();
  char* w = dst;
  size_t i = 0;
  if (!pairs) {
    // One look-up per byte, eight at a time: in texts of letters outside
    // ASCII few runs of eight are all ASCII, so the test is made once per
    // eight bytes, not once per byte.
    while (i + 8 <= n) {
      if (AllAscii8(src + i)) {
        std::memcpy(w, src + i, 8);
        i += 8;
        w += 8;
        continue;
      }
      size_t k = 0;
      for (; k < 8; ++k) {
        const uint32_t v = single[p[i + k]];
        if (v == 0) break;
        std::memcpy(w, &v, 4);
        w += v >> 24;
      }
      i += k;
      if (k < 8) break;
    }
  }
  while (i < n) {
    if (i + 8 <= n && AllAscii8(src + i)) {
      std::memcpy(w, src + i, 8);
      i += 8;
      w += 8;
      continue;
    }
    uint32_t v = single[p[i]];
    size_t used = 1;
    if (v == 0 && pairs && i + 1 < n) {
      v = pairs[p[i] * 256u + p[i + 1]];
      used = 2;
    }
    if (v == 0) break;
    // Four bytes stored, the length's among them: the next character
    // overwrites what is not its own.
    std::memcpy(w, &v, 4);
    w += v >> 24;
    i += used;
  }
  done = i;
  return static_cast<size_t>(w - dst);
}

size_t TextRecoder::TextUpTo(const char* src, size_t n) const {
  if (Utf8) return Utf8ValidUpTo(std::string_view(src, n));
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && AllAscii8(src + i)) {
      i += 8;
      continue;
    }
    if (Single[p[i]]) {
      ++i;
    } else if (Pairs && i + 1 < n && Pairs[p[i] * 256u + p[i + 1]]) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

size_t TextRecoder::Encode(const char* src, size_t n, char* dst, size_t& done) const {
  if (Utf8) return CopyValidUtf8(src, n, dst, done);
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  const uint16_t* const two = Two.get();  // as in Decode
  const uint16_t* const back = Back.get();
  char* w = dst;
  size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      if (i + 8 <= n && AllAscii8(src + i)) {
        std::memcpy(w, src + i, 8);
        i += 8;
        w += 8;
        continue;
      }
      *w++ = static_cast<char>(b);
      ++i;
      continue;
    }
    // The characters of two bytes that give one, the most common case
    // outside ASCII, by one look-up each; the single ASCII bytes between
    // them (blanks, punctuation) without the test for a run of eight.
    if (i + 1 < n) {
      uint16_t key;
      std::memcpy(&key, p + i, 2);
      if (const unsigned one = two[key]) {
        *w++ = static_cast<char>(one & 0xFF);
        i += 2;
        while (i + 1 < n) {
          std::memcpy(&key, p + i, 2);
          if (const unsigned next = two[key]) {
            *w++ = static_cast<char>(next & 0xFF);
            i += 2;
          } else if (p[i] < 0x80 && p[i + 1] >= 0x80) {
            *w++ = static_cast<char>(p[i]);
            ++i;
          } else {
            break;
          }
        }
        continue;
      }
    }
    // Every character of a code page is below U+10000: two or three bytes.
    unsigned c;
    size_t length;
    if (b >= 0xC2 && b < 0xE0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      c = (b & 0x1F) << 6 | (p[i + 1] & 0x3F);
      length = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      c = (b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
      length = 3;
      if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) break;  // overlong, or a surrogate
    } else {
      break;
    }
    const unsigned x = back[c];
    if (x == 0) break;
    if (x >= 0x100) *w++ = static_cast<char>(x >> 8);
    *w++ = static_cast<char>(x & 0xFF);
    i += length;
  }
  done = i;
  return static_cast<size_t>(w - dst);
}

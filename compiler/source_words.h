// The words of directive lines: keywords, entry indices and sound lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/source_text.h"

enum class Keyword { Other, End, Sound, Leng };

// "end", "sound" or "leng" with the letters in any case, or Other. The word
// lies in the window, which has at least four bytes from its start on.
Keyword KeywordOf(std::string_view w);

// The keyword of the word at p when it is one of the three, ends at a blank
// and is followed by that blank; Other for anything else. Eight bytes from
// p on are read; *len gets the keyword's length. Inline: it runs for every
// directive line that the one-pass reader reads, in both forms.
inline Keyword KeywordAt(const uint8_t* p, size_t& len);

// The plain decimal index at p: 1 to 7 digits and the byte behind them,
// which is not a digit. Returns the count of digits, their value in n; 0
// when p does not start so. Eight bytes from p on are read.
size_t ShortIndexAt(const uint8_t* p, int32_t& n);

// The index of an index line: the whole word is a number as
// ReadSignedNumber reads it.
bool ReadIndexWord(std::string_view word, int32_t& n);

// The "@leng" word as the nearest single: 0.0 when the whole word is not a
// decimal number (sign, digits with a point, exponent); false when its value
// lies beyond the single range.
bool ReadSoundLength(std::string_view word, float& length);

// The first four bytes of a keyword as one little-endian word.
constexpr uint32_t KeywordPacked(std::string_view w) {
  uint32_t u = 0;
  for (size_t k = 0; k < w.size() && k < 4; ++k)
    u |= static_cast<uint32_t>(static_cast<unsigned char>(w[k])) << (8 * k);
  return u;
}

inline Keyword KeywordAt(const uint8_t* p, size_t& len) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  // Lowered as FirstFourLowered does; the byte behind the keyword must be a
  // blank, or the word is longer.
  const uint64_t low = x | 0x2020202020202020u;
  const auto blank_at = [&x](size_t k) {
    const auto c = static_cast<uint8_t>(x >> (8 * k));
    return c <= ' ' && ((1ull << '\t' | 1ull << '\n' | 1ull << '\r' | 1ull << ' ') >> c & 1) != 0;
  };
  if ((low & 0xFFFFFFu) == KeywordPacked(SOURCE_WORD_END) && blank_at(3)) {
    len = 3;
    return Keyword::End;
  }
  if ((low & 0xFFFFFFFFu) == KeywordPacked(SOURCE_WORD_LENG) && blank_at(4)) {
    len = 4;
    return Keyword::Leng;
  }
  if ((low & 0xFFFFFFFFFFu) == (KeywordPacked(SOURCE_WORD_SOUND) | uint64_t{static_cast<uint8_t>(SOURCE_WORD_SOUND[4])} << 32) &&
      blank_at(5)) {
    len = 5;
    return Keyword::Sound;
  }
  return Keyword::Other;
}

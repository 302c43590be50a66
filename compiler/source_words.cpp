// Directive words read: keywords, entry indices, sound lengths.
#include "compiler/source_words.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/common_routines.h"
#include "common/source_text.h"
#include "common/tlk_format.h"
#include "common/word_scan.h"

namespace {

// Directive words compare with A to Z lower-cased and other bytes as they
// are; the keywords are all letters, so OR-ing 0x20 into a byte matches
// exactly their two cases. A word taken from the window ends below its last
// byte, so four bytes from its start are always inside the window.
uint32_t FirstFourLowered(const char* p) {
  uint32_t u;
  std::memcpy(&u, p, 4);
  return u | 0x20202020u;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A "@leng" word: optional sign, digits with an optional point (digits on
// at least one side of it), optional exponent. The value is Significand *
// 10^Exponent, where Significand holds at least the first 18 significant
// digits (the digits cut off only add below them).
struct DecimalWord {
  bool Negative = false;
  uint64_t Significand = 0;
  int Exponent = 0;
};

// The number that eight digit values (0 to 9, one a byte, the first digit in
// the lowest byte) stand for: pairs, then fours, then all eight, each step
// by multiplication.
uint32_t EightDigitValues(uint64_t x) {
  x = x * 10 + (x >> 8);
  x = (((x & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<uint32_t>(x);
}

// The eight bytes at p as a number, when all of them are decimal digits.
// Inlined into the number reader: called apart it costs the compiler about
// two per cent of its instructions.
[[gnu::always_inline]] inline bool EightDigits(const char* p, uint32_t& v) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  constexpr uint64_t HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0u;
  if (((x & HIGH_NIBBLES) | (((x + 0x0606060606060606u) & HIGH_NIBBLES) >> 4)) != 0x3333333333333333u) return false;
  v = EightDigitValues(x - 0x3030303030303030u);
  return true;
}

// Takes the digit run from p on into d and returns its end. Digits go into
// the significand while it has room below 10^19; integer digits beyond
// raise the power of ten, fraction digits taken lower it. Leading zeros
// need no care: the significand stays 0.
const char* AddDigitRun(const char* p, const char* end, bool fraction, DecimalWord& d) {
  constexpr uint64_t ROOM_FOR_EIGHT = 100000000000u;       // 10^11
  constexpr uint64_t ROOM_FOR_ONE = 1000000000000000000u;  // 10^18
  uint32_t v = 0;
  while (end - p >= 8 && d.Significand < ROOM_FOR_EIGHT && EightDigits(p, v)) {
    d.Significand = d.Significand * 100000000u + v;
    if (fraction) d.Exponent -= 8;
    p += 8;
  }
  for (; p < end && IsDigit(*p); ++p) {
    if (d.Significand < ROOM_FOR_ONE) {
      d.Significand = d.Significand * 10 + static_cast<uint64_t>(*p - '0');
      if (fraction) --d.Exponent;
    } else if (!fraction) {
      ++d.Exponent;
    }
  }
  return p;
}

bool ReadDecimalWord(std::string_view w, DecimalWord& d) {
  constexpr int EXPONENT_CAP = 100000;  // far beyond any single; no overflow
  const char* p = w.data();
  const char* const end = p + w.size();
  if (p < end && (*p == '+' || *p == '-')) d.Negative = *p++ == '-';
  const char* const int_begin = p;
  p = AddDigitRun(p, end, false, d);
  bool any = p != int_begin;
  if (p < end && *p == '.') {
    const char* const frac_begin = ++p;
    p = AddDigitRun(p, end, true, d);
    any = any || p != frac_begin;
  }
  if (!any) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = false;
    if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
    const char* const exp_begin = p;
    int x = 0;
    for (; p < end && IsDigit(*p); ++p) x = std::min(x * 10 + (*p - '0'), EXPONENT_CAP);
    if (p == exp_begin) return false;
    d.Exponent += minus ? -x : x;
  }
  return p == end;
}

// The converter's form of a length, one to three digits, a point and 18
// decimals, read without the general loops. The significand gets the first
// 19 digits, the decimals behind them cut off as ReadDecimalWord cuts them.
[[gnu::always_inline]] inline bool ReadConverterLength(std::string_view w, DecimalWord& d) {
  constexpr size_t DECIMALS = 18;
  if (w.size() < DECIMALS + 2 || w.size() > DECIMALS + 4) return false;
  const size_t k = w.size() - DECIMALS - 1;  // digits before the point
  const char* p = w.data();
  if (p[k] != '.') return false;
  uint64_t whole = 0;
  for (size_t j = 0; j < k; ++j) {
    if (!IsDigit(p[j])) return false;
    whole = whole * 10 + static_cast<uint64_t>(p[j] - '0');
  }
  const char* f = p + k + 1;
  uint32_t high = 0, low = 0;
  if (!EightDigits(f, high) || !EightDigits(f + 8, low) || !IsDigit(f[16]) || !IsDigit(f[17])) return false;
  const uint64_t decimals =
      (uint64_t{high} * 100000000u + low) * 100 + static_cast<uint64_t>((f[16] - '0') * 10 + (f[17] - '0'));
  // 19 digits in all: the whole part's digits beyond the first cut as many decimals.
  const int cut = whole == 0 ? 0 : static_cast<int>(k) - 1;
  constexpr uint64_t POW10_18 = 1000000000000000000u;
  const uint64_t scale = cut == 0 ? POW10_18 : cut == 1 ? POW10_18 / 10 : POW10_18 / 100;
  const uint64_t kept = cut == 0 ? decimals : cut == 1 ? decimals / 10 : decimals / 100;
  d.Significand = whole * scale + kept;
  d.Exponent = -static_cast<int>(DECIMALS) + cut;
  return true;
}

// The nearest single to the word's value by double arithmetic, where that
// is sure: the significand and the power of ten are each rounded once
// (powers up to 10^22 are exact) and the significand lacks less than 10^-17
// of the value, so d lies within 2^-51 of it; unless a halfway point between two singles lies that close, the
// single nearest to d is the one nearest to the value. False where it is
// not sure; the caller then reads the word exactly.
[[gnu::always_inline]] inline bool QuickSingle(const DecimalWord& w, float& out) {
  static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int POW10_MAX = 22;
  if (w.Significand == 0) {
    out = w.Negative ? -0.0f : 0.0f;
    return true;
  }
  if (w.Exponent < -POW10_MAX || w.Exponent > POW10_MAX) return false;
  double d = static_cast<double>(w.Significand);
  d = w.Exponent < 0 ? d / POW10[-w.Exponent] : d * POW10[w.Exponent];
  if (!(d >= static_cast<double>(FLT_MIN) && d <= static_cast<double>(FLT_MAX))) return false;
  const float f = static_cast<float>(d);
  const double here = f;
  // f is a positive normal single: its neighbours are one unit of its bits away.
  const double up = FloatFromBits(FloatBits(f) + 1);
  const double down = FloatFromBits(FloatBits(f) - 1);
  const double margin = d * 0x1p-45;
  if (std::fabs(d - (here + up) / 2) <= margin || std::fabs(d - (here + down) / 2) <= margin) return false;
  out = w.Negative ? -f : f;
  return true;
}

}  // namespace

Keyword KeywordOf(std::string_view w) {
  static_assert(SOURCE_WORD_END.size() == 3 && SOURCE_WORD_LENG.size() == 4 && SOURCE_WORD_SOUND.size() == 5);
  switch (w.size()) {
    case 3:
      return (FirstFourLowered(w.data()) & 0xFFFFFFu) == KeywordPacked(SOURCE_WORD_END) ? Keyword::End : Keyword::Other;
    case 4:
      return FirstFourLowered(w.data()) == KeywordPacked(SOURCE_WORD_LENG) ? Keyword::Leng : Keyword::Other;
    case 5:
      return FirstFourLowered(w.data()) == KeywordPacked(SOURCE_WORD_SOUND) &&
                     (static_cast<unsigned char>(w[4]) | 0x20) == static_cast<unsigned char>(SOURCE_WORD_SOUND[4])
                 ? Keyword::Sound
                 : Keyword::Other;
    default:
      return Keyword::Other;
  }
}


size_t ShortIndexAt(const uint8_t* p, int32_t& n) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  // A byte is a digit when, with its top bit clear, it is at least '0' and
  // below '9' + 1; each sum stays inside its byte.
  const uint64_t low7 = x & ~WORD_HIGHS;
  const uint64_t at_least_0 = low7 + WORD_ONES * (0x80 - '0');
  const uint64_t above_9 = low7 + WORD_ONES * (0x80 - '9' - 1);
  const uint64_t digit = at_least_0 & ~above_9 & ~x & WORD_HIGHS;
  const uint64_t other = ~digit & WORD_HIGHS;
  if (other == 0) return 0;  // eight digits or more
  const size_t k = FirstMarkedByte(other);
  if (k == 0) return 0;
  // The k digits moved to the top of the word, zeros below them: the value
  // of all eight as a number is theirs.
  n = static_cast<int32_t>(EightDigitValues((x - WORD_ONES * '0') << (8 * (8 - k))));
  return k;
}

bool ReadIndexWord(std::string_view word, int32_t& n) {
  // Plain decimal words of up to nine digits, the converter's, fit always.
  constexpr size_t PLAIN_DIGITS_MAX = 9;
  if (word.size() <= PLAIN_DIGITS_MAX) {
    int32_t v = 0;
    size_t k = 0;
    for (; k < word.size() && IsDigit(word[k]); ++k) v = v * 10 + (word[k] - '0');
    if (k == word.size() && k > 0) {
      n = v;
      return true;
    }
  }
  return ReadSignedNumber(word, n);
}

bool ReadSoundLength(std::string_view word, float& length) {
  length = 0.0f;
  DecimalWord d;
  if (ReadConverterLength(word, d) && QuickSingle(d, length)) return true;
  d = DecimalWord{};
  if (!ReadDecimalWord(word, d)) return true;
  if (QuickSingle(d, length)) return true;
  // strtof rounds exactly (the C locale's point); it also tells an
  // overflow from a value too small for a normal single.
  const std::string copy(word);
  const float v = std::strtof(copy.c_str(), nullptr);
  if (std::isinf(v)) return false;
  length = v;
  return true;
}

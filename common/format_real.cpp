// FormatReal: the exact decimal text of a single in fixed-point or exponent form.
#include "common/format_real.h"

#include <cstring>

#include "common/tlk_format.h"

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t POW10_18 = 1000000000000000000ull;

struct Pow10Table {
  u128 Powers[39];
  constexpr Pow10Table() : Powers() {
    Powers[0] = 1;
    for (int k = 1; k < 39; ++k) Powers[k] = Powers[k - 1] * 10;
  }
};
constexpr Pow10Table POW10;

u128 Pow10(int k) { return POW10.Powers[k]; }

uint64_t RoundShift128(u128 num, int sh) {
  if (sh == 0) return static_cast<uint64_t>(num);
  const u128 q = num >> sh;
  const u128 r = num & ((u128(1) << sh) - 1);
  const u128 half = u128(1) << (sh - 1);
  return static_cast<uint64_t>(q + ((r > half || (r == half && (q & 1))) ? 1 : 0));
}

// m * 10^s / 2^sh rounded to nearest, ties to even, for numbers beyond 128
// bits (the smallest magnitudes).
uint64_t RoundShiftBig(uint32_t m, int s, int sh) {
  uint32_t limb[12] = {m};  // little-endian base 2^32; 10^62 * 2^24 < 2^231
  int used = 1;
  for (int k = 0; k < s; ++k) {
    uint64_t carry = 0;
    for (int j = 0; j < used; ++j) {
      const uint64_t v = uint64_t(limb[j]) * 10 + carry;
      limb[j] = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    if (carry) limb[used++] = static_cast<uint32_t>(carry);
  }
  auto bit = [&](int i) -> unsigned {
    if (i < 0 || i / 32 >= used) return 0;
    return (limb[i / 32] >> (i % 32)) & 1u;
  };
  uint64_t q = 0;
  for (int i = 63; i >= 0; --i) q = (q << 1) | bit(sh + i);
  const unsigned half = bit(sh - 1);
  bool below = false;  // any set bit under the half bit
  for (int i = 0; i < sh - 1 && !below; ++i) below = bit(i) != 0;
  if (half && (below || (q & 1))) ++q;
  return q;
}

uint64_t RoundDiv(u128 num, u128 den) {
  const u128 q = num / den;
  const u128 r = num % den;
  const u128 twice = r * 2;
  return static_cast<uint64_t>(q + ((twice > den || (twice == den && (q & 1))) ? 1 : 0));
}

// v / 10^k and its remainder, with a constant divisor in each case: a
// division by a variable would cost more than the rest of the formatting.
uint64_t DivPow10(uint64_t v, int k, uint64_t& rem) {
  switch (k) {
#define QWEL_DIV_CASE(n)         \
  case n:                        \
    rem = v % POW10_64[n];       \
    return v / POW10_64[n];
    QWEL_DIV_CASE(0) QWEL_DIV_CASE(1) QWEL_DIV_CASE(2) QWEL_DIV_CASE(3) QWEL_DIV_CASE(4) QWEL_DIV_CASE(5)
    QWEL_DIV_CASE(6) QWEL_DIV_CASE(7) QWEL_DIV_CASE(8) QWEL_DIV_CASE(9) QWEL_DIV_CASE(10) QWEL_DIV_CASE(11)
    QWEL_DIV_CASE(12) QWEL_DIV_CASE(13) QWEL_DIV_CASE(14) QWEL_DIV_CASE(15) QWEL_DIV_CASE(16)
    QWEL_DIV_CASE(17) QWEL_DIV_CASE(18)
#undef QWEL_DIV_CASE
    default:
      rem = v;
      return 0;
  }
}

// Exactly `count` decimal digits of v (leading zeros), into buf.
void WriteDigits(char* buf, uint64_t v, int count) {
  int i = count;
  // Below 2^32 the pairs come by 32-bit arithmetic, which is cheaper.
  while (i >= 2 && v > UINT32_MAX) {
    const auto two = static_cast<size_t>(v % 100) * 2;
    v /= 100;
    buf[--i] = DIGIT_PAIRS[two + 1];
    buf[--i] = DIGIT_PAIRS[two];
  }
  if (i == 1 && v > UINT32_MAX) {
    buf[0] = static_cast<char>('0' + v % 10);
    return;
  }
  auto u = static_cast<uint32_t>(v);
  while (i >= 2) {
    const auto two = static_cast<size_t>(u % 100) * 2;
    u /= 100;
    buf[--i] = DIGIT_PAIRS[two + 1];
    buf[--i] = DIGIT_PAIRS[two];
  }
  if (i == 1) buf[0] = static_cast<char>('0' + u % 10);
}

// The decimal digits of v, no leading zeros; returns how many.
size_t WriteNumber(char* buf, uint64_t v) {
  int count = 1;
  while (count < 19 && v >= POW10_64[count]) ++count;
  if (count == 19 && v >= POW10_64[18]) count = 20;
  WriteDigits(buf, v, count);
  return static_cast<size_t>(count);
}

int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The digits kept at d decimals, q = |x| * 10^d rounded half up, computed
// straight from the binary value. That equals rounding to 18 significant
// digits first and then at the d-th decimal, except when the fraction of
// |x| * 10^d lies just below one half, within half a unit of the digits
// that the 18-digit rounding drops: false there, and for values too large
// for this shortcut, so that the exact path decides.
bool FixedFast(uint32_t bits, int d, uint64_t& q) {
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const uint32_t frac = bits & 0x7FFFFF;
  if (d > 9 || biased == 0xFF) return false;
  const uint32_t m = biased == 0 ? frac : (frac | 0x800000u);
  const int k = biased == 0 ? -149 : biased - 150;
  const int b = k + (31 - __builtin_clz(m));
  const int e_est = FloorDiv(1233 * b, 4096);  // the decimal exponent is e_est or one more
  int g = 15 - e_est - d;  // fewest digits the 18-digit rounding can drop
  if (g < 1) return false;
  if (g > 18) g = 18;  // a wider band than needed: only more cases left to the exact path
  const uint64_t v = uint64_t(m) * POW10_64[d];  // below 2^54
  if (k >= 0) {
    q = v << k;  // an integer below 10^16: nothing to round
    return true;
  }
  const int sh = -k;
  if (sh >= 64) {
    q = 0;  // |x| * 10^d below 2^-10
    return true;
  }
  const uint64_t r = v & ((uint64_t(1) << sh) - 1);
  q = v >> sh;
  const uint64_t half = uint64_t(1) << (sh - 1);
  if (r >= half) {
    ++q;
    return true;
  }
  // Just below one half: r / 2^sh >= 1/2 - 10^-g / 2.
  const u128 lhs = u128(r) * 2 * POW10_64[g];
  const u128 rhs = u128(POW10_64[g] - 1) << sh;
  return lhs < rhs;
}

// Pads the len bytes at buf on the left with spaces to w; returns the new
// length. The text is built in place: a copy from a byte-wise filled stack
// buffer stalls on store forwarding.
size_t Pad(char* buf, size_t len, int w) {
  if (static_cast<int>(len) >= w) return len;
  const size_t pad = static_cast<size_t>(w) - len;
  std::memmove(buf + pad, buf, len);
  std::memset(buf, ' ', pad);
  return len + pad;
}

size_t Word(char* buf, const char* word, int w) {
  const size_t len = std::strlen(word);
  std::memcpy(buf, word, len);
  return Pad(buf, len, w);
}

}  // namespace

RealDigits SignificantDigits(float x) {
  const uint32_t bits = FloatBits(x);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const uint32_t frac = bits & 0x7FFFFF;
  if (biased == 0 && frac == 0) return {0, 0};
  const uint32_t m = biased == 0 ? frac : (frac | 0x800000u);
  const int k = biased == 0 ? -149 : biased - 150;  // |x| = m * 2^k
  const int b = k + (31 - __builtin_clz(m));         // 2^b <= |x| < 2^(b+1)
  int e = FloorDiv(1233 * b, 4096);
  const int s = 17 - e;
  uint64_t n;
  if (s < 0) {
    n = RoundDiv(u128(m) << k, Pow10(-s));  // k >= 33 here, m * 2^k < 2^128
  } else if (k >= 0) {
    n = static_cast<uint64_t>((u128(m) << k) * Pow10(s));
  } else if (s <= 31 && -k < 120) {
    n = RoundShift128(u128(m) * Pow10(s), -k);
  } else {
    n = RoundShiftBig(m, s, -k);
  }
  if (n >= POW10_18) {
    n = RoundDiv(n, 10);
    ++e;
  }
  return {n, e};
}

namespace {

// The exact path of RealText for a finite, non-zero x that the shortcut
// left alone: kept out of line, so that the common path stays small.
[[gnu::noinline]] size_t RealTextExact(char* out, float x, int w, int d, bool negative) {
  const RealDigits rd = SignificantDigits(x);
  int e = rd.Exponent;
  char* text = out;
  size_t t = 0;
  if (e >= 36) {
    char digits[18];
    WriteDigits(digits, rd.Digits, 18);
    text[t++] = negative ? '-' : ' ';
    text[t++] = digits[0];
    text[t++] = '.';
    std::memcpy(text + t, digits + 1, 17);
    t += 17;
    text[t++] = 'E';
    text[t++] = '+';
    WriteDigits(text + t, static_cast<uint64_t>(e), 4);
    t += 4;
    return Pad(out, t, w);
  }
  // The digits kept after rounding at the d-th decimal, as one number q:
  // the text is q * 10^-s (s < 0: q followed by -s zeros). Cutting D to k
  // digits and rounding up when the first digit cut is 5 or more is a
  // division with the remainder compared to half the divisor; a carry out of
  // the first digit simply makes q a power of ten.
  const int k = d + e + 1;  // digits of D before the cut
  uint64_t q;
  int s;
  if (k < 0) {
    q = 0;
    s = d;
  } else if (k < 18) {
    uint64_t rem;
    q = DivPow10(rd.Digits, 18 - k, rem);
    if (rem >= POW10_64[18 - k] / 2) ++q;
    s = d;
  } else {
    q = rd.Digits;
    s = 17 - e;
  }
  if (negative) text[t++] = '-';
  uint64_t decimals = 0;
  if (s < 0) {
    t += WriteNumber(text + t, q);
    std::memset(text + t, '0', static_cast<size_t>(-s));
    t += static_cast<size_t>(-s);
  } else {
    t += WriteNumber(text + t, DivPow10(q, s, decimals));
  }
  if (d > 0) {
    text[t++] = '.';
    const int shown = s > 0 ? s : 0;  // decimals that come from q
    WriteDigits(text + t, decimals, shown);
    t += static_cast<size_t>(shown);
    std::memset(text + t, '0', static_cast<size_t>(d - shown));
    t += static_cast<size_t>(d - shown);
  }
  return Pad(out, t, w);
}

}  // namespace

size_t RealText(char* out, float x, int w, int d, SourceLoc loc) {
  const uint32_t bits = FloatBits(x);
  const bool negative = (bits >> 31) != 0;
  if (((bits >> 23) & 0xFF) == 0xFF) {
    if ((bits & 0x7FFFFF) == 0) {
      return Word(out, negative ? "-INF" : "INF", w);
    }
    if ((bits & 0x400000) == 0) RunError(RTE_FLOAT_INVALID, loc);  // signalling NaN
    return Word(out, "NAN", w);
  }
  if ((bits & 0x7FFFFFFFu) == 0) {
    // Zero, the most common sound length: "0", the decimals, the sign kept.
    char* text = out;
    size_t t = 0;
    if (negative) text[t++] = '-';
    text[t++] = '0';
    if (d > 0) {
      text[t++] = '.';
      for (int k = 0; k < d; ++k) text[t++] = '0';
    }
    return Pad(out, t, w);
  }
  uint64_t fast_q;
  if (FixedFast(bits, d, fast_q)) {
    char* text = out;
    size_t t = 0;
    if (negative) text[t++] = '-';
    uint64_t decimals;
    uint64_t whole;
    if (d == 6) {
      // The listing's form, one line of every table entry: a constant divisor.
      whole = fast_q / 1000000;
      decimals = fast_q % 1000000;
    } else {
      whole = DivPow10(fast_q, d, decimals);
    }
    if (whole < 10) {
      text[t++] = static_cast<char>('0' + whole);
    } else {
      t += WriteNumber(text + t, whole);
    }
    if (d == 6) {
      // Three digit pairs, no loop.
      const auto u = static_cast<uint32_t>(decimals);
      text[t] = '.';
      std::memcpy(text + t + 1, DIGIT_PAIRS + 2 * (u / 10000), 2);
      std::memcpy(text + t + 3, DIGIT_PAIRS + 2 * (u / 100 % 100), 2);
      std::memcpy(text + t + 5, DIGIT_PAIRS + 2 * (u % 100), 2);
      t += 7;
    } else if (d > 0) {
      text[t++] = '.';
      WriteDigits(text + t, decimals, d);
      t += static_cast<size_t>(d);
    }
    return Pad(out, t, w);
  }
  return RealTextExact(out, x, w, d, negative);
}

std::string FormatReal(float x, int w, int d, SourceLoc loc) {
  char buf[REAL_TEXT_MAX];
  return std::string(buf, RealText(buf, x, w, d, loc));
}

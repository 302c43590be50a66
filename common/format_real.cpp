#include "common/format_real.h"

#include <cstring>

#include "common/tlk_format.h"

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t POW10_18 = 1000000000000000000ull;

struct Pow10Table {
  u128 p[39];
  constexpr Pow10Table() : p() {
    p[0] = 1;
    for (int k = 1; k < 39; ++k) p[k] = p[k - 1] * 10;
  }
};
constexpr Pow10Table POW10;

u128 Pow10(int k) { return POW10.p[k]; }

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

int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Copies text into buf behind the spaces that pad it to w; returns the length.
size_t Pad(char* buf, const char* text, size_t len, int w) {
  size_t at = 0;
  while (static_cast<int>(at + len) < w) buf[at++] = ' ';
  std::memcpy(buf + at, text, len);
  return at + len;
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

size_t RealText(char* out, float x, int w, int d, SourceLoc loc) {
  const uint32_t bits = FloatBits(x);
  const bool negative = (bits >> 31) != 0;
  if (((bits >> 23) & 0xFF) == 0xFF) {
    if ((bits & 0x7FFFFF) == 0) {
      return Pad(out, negative ? "-INF" : "INF", negative ? 4 : 3, w);
    }
    if ((bits & 0x400000) == 0) RunError(RTE_FLOAT_INVALID, loc);  // signalling NaN
    return Pad(out, "NAN", 3, w);
  }
  if ((bits & 0x7FFFFFFFu) == 0) {
    // Zero, the most common sound length: "0", the decimals, the sign kept.
    char text[24];
    size_t t = 0;
    if (negative) text[t++] = '-';
    text[t++] = '0';
    if (d > 0) {
      text[t++] = '.';
      for (int k = 0; k < d; ++k) text[t++] = '0';
    }
    return Pad(out, text, t, w);
  }
  const RealDigits rd = SignificantDigits(x);
  char digits[19] = {};
  int len = 0;  // digits of D in use
  int e = rd.e;
  if (rd.n != 0) {
    // Two digits a step: the 18 digits are written for every listed length.
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint64_t n = rd.n;
    for (int i = 16; i >= 0; i -= 2) {
      const auto two = static_cast<size_t>(n % 100) * 2;
      n /= 100;
      digits[i] = pairs[two];
      digits[i + 1] = pairs[two + 1];
    }
    len = 18;
  }
  char text[64];
  size_t t = 0;
  if (e >= 36) {
    text[t++] = negative ? '-' : ' ';
    text[t++] = digits[0];
    text[t++] = '.';
    std::memcpy(text + t, digits + 1, 17);
    t += 17;
    text[t++] = 'E';
    text[t++] = '+';
    const int mag = e;
    text[t++] = static_cast<char>('0' + mag / 1000 % 10);
    text[t++] = static_cast<char>('0' + mag / 100 % 10);
    text[t++] = static_cast<char>('0' + mag / 10 % 10);
    text[t++] = static_cast<char>('0' + mag % 10);
    return Pad(out, text, t, w);
  }
  const int k = d + e + 1;  // digits of D before the cut
  if (len > 0) {
    if (k < 0) {
      len = 0;
    } else if (k < 18) {
      const bool up = digits[k] >= '5';
      len = k;
      if (up) {
        int i = k - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
          ++digits[i];
        } else {
          digits[0] = '1';
          len = 1;
          ++e;
        }
      }
    }
  }
  auto digit = [&](int i) { return i < len ? digits[i] : '0'; };
  if (negative) text[t++] = '-';
  int next = 0;  // next digit of D to write
  if (e < 0) {
    text[t++] = '0';
  } else {
    for (; next <= e; ++next) text[t++] = digit(next);
  }
  if (d > 0) {
    text[t++] = '.';
    int written = 0;
    if (e < -1) {
      for (; written < -e - 1 && written < d; ++written) text[t++] = '0';
    }
    for (; written < d; ++written) text[t++] = digit(next++);
  }
  return Pad(out, text, t, w);
}

void AppendReal(std::string& out, float x, int w, int d, SourceLoc loc) {
  char buf[REAL_TEXT_MAX];
  out.append(buf, RealText(buf, x, w, d, loc));
}

std::string FormatReal(float x, int w, int d, SourceLoc loc) {
  std::string s;
  AppendReal(s, x, w, d, loc);
  return s;
}

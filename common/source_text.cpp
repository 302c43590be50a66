// The source text's fixed lines and block heads, as the converter writes them.
#include "common/source_text.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/common_routines.h"
#include "common/format_real.h"
#include "common/tlk_format.h"

namespace {

__extension__ typedef unsigned __int128 u128;

// Fixed-size copies compile to plain moves; a copy or fill of an odd
// length may become a string instruction that costs more than the digits.
void Copy8(char* to, const char* from) { std::memcpy(to, from, 8); }
void Pair(char* p, uint32_t v) { std::memcpy(p, DIGIT_PAIRS + 2 * v, 2); }

// The nine decimal digits of v < 10^9, leading zeros included.
void NineDigits(char* p, uint32_t v) {
  p[0] = static_cast<char>('0' + v / 100000000u);
  v %= 100000000u;
  const uint32_t hi = v / 10000u, lo = v % 10000u;
  Pair(p + 1, hi / 100u);
  Pair(p + 3, hi % 100u);
  Pair(p + 5, lo / 100u);
  Pair(p + 7, lo % 100u);
}

uint64_t RoundHalfEven(uint64_t q, uint64_t r, uint64_t half) {
  return q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
}

// The 18 significant digits n and exponent e of |x| (as SignificantDigits
// gives them) for a normal x with 2^-3 <= |x| < 2^24: |x| = m / 2^sh with
// sh in 0..26, so m * 10^(17-e) fits 128 bits and one shift rounds it.
bool UsualDigits(uint32_t bits, uint64_t& n, int& e) {
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const int b = biased - 127;
  if (biased == 0 || b < -3 || b > 23) return false;
  const uint64_t m = (bits & 0x7FFFFF) | 0x800000u;
  const int sh = 23 - b;
  e = (1233 * b) >> 12;  // floor(b * log10 2); the exponent is this or one more
  const u128 p = u128(m) * POW10_64[17 - e];
  if (sh == 0) {
    n = static_cast<uint64_t>(p);
  } else {
    const uint64_t low = static_cast<uint64_t>(p) & ((uint64_t(1) << sh) - 1);
    n = RoundHalfEven(static_cast<uint64_t>(p >> sh), low, uint64_t(1) << (sh - 1));
  }
  if (n >= POW10_64[18]) {
    n = RoundHalfEven(n / 10, n % 10, 5);
    ++e;
  }
  return true;
}

}  // namespace

size_t LengText(char* buf, float x, SourceLoc loc) {
  const uint32_t bits = FloatBits(x);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  uint64_t n;
  int e;
  if (!UsualDigits(bits, n, e)) {
    if (biased == 0xFF || (bits & 0x7FFFFFFFu) == 0)
      return RealText(buf, x, SOURCE_LENG_WIDTH, SOURCE_LENG_DECIMALS, loc);
    const RealDigits rd = SignificantDigits(x);
    n = rd.Digits;
    e = rd.Exponent;
  }
  // Below 0.1 the 18 decimals cut D and round it again; from 10^36 on the
  // exponent form is written: both are rare and left to FormatReal.
  if (e < -1 || e >= 36) return RealText(buf, x, SOURCE_LENG_WIDTH, SOURCE_LENG_DECIMALS, loc);
  // Here no digit of D is cut: the text is D with the point behind its
  // (e+1)-th digit, and zeros wherever D has run out. z holds D and enough
  // zeros behind it for every copy below: up to byte 34 for the usual
  // magnitudes, whose whole part has at most eight digits, all of it for
  // the others.
  static const char ZEROS[] = "00000000";
  char z[64];
  NineDigits(z, static_cast<uint32_t>(n / POW10_64[9]));
  NineDigits(z + 9, static_cast<uint32_t>(n % POW10_64[9]));
  Copy8(z + 18, ZEROS);
  Copy8(z + 26, ZEROS);
  size_t t = 0;
  if (bits >> 31) buf[t++] = '-';
  if (e < 0) {
    buf[t++] = '0';
    buf[t++] = '.';
    for (size_t k = 0; k < 24; k += 8) Copy8(buf + t + k, z + k);
    return t + 18;
  }
  const auto point = static_cast<size_t>(e) + 1;  // 1..36 digits before it
  if (point <= 8) {
    Copy8(buf + t, z);
  } else {
    for (size_t k = 34; k < sizeof z; k += 8) Copy8(z + (k + 8 <= sizeof z ? k : sizeof z - 8), ZEROS);
    for (size_t k = 0; k < 40; k += 8) Copy8(buf + t + k, z + k);
  }
  t += point;
  buf[t++] = '.';
  for (size_t k = 0; k < 24; k += 8) Copy8(buf + t + k, z + point + k);
  return t + 18;
}

void AppendSourceStart(std::string& out, const TlkHeader& h) {
  out += SOURCE_FIRST_LINE;
  out += SOURCE_LINE_END;
  out += SOURCE_HEADER_PREFIX;
  out.append(h.FileType, 4);
  out.append(h.FileVersion, 4);
  out += ", lang ";
  AppendInt(out, h.LanguageId);
  out += ", ";
  AppendInt(out, h.StringCount);
  out += " entries, ofs 0x";
  out += HexStr(h.EntriesOffset);
  out += SOURCE_LINE_END;
}

void SoundLengthNotANumber(const std::string& table, const IndexText& index, SourceLoc loc) {
  RunErrorInFile(RTE_FLOAT_INVALID, table,
                 "entry " + std::string(index.Text()) + ": the sound length is not a number", loc);
}

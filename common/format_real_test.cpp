#include "common/format_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/tlk_format.h"
#include "support/fake_console.h"

namespace {

TEST(FormatReal, WritesTheKnownForms) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x;
    int w, d;
    const char* text;
  } cases[] = {
      {12.5f, 3, 0, " 13"},                      // rounded figure, truncated one remembered
      {99.6f, 3, 0, "100"},                      // carry out of every digit
      {100.0f, 3, 0, "100"},
      {0.0f, 3, 0, "  0"},
      {29.0f, 3, 0, " 29"},
      {0.0078125f, 7, 6, "0.007813"},            // a half at the 6th decimal goes up
      {1.5f, 7, 6, "1.500000"},
      {-2.0f, 7, 6, "-2.000000"},
      {0.0f, 7, 6, "0.000000"},
      {-0.0f, 7, 6, "-0.000000"},                // the sign bit is kept
      {-1e-9f, 7, 6, "-0.000000"},               // a negative value that rounds to zero
      {0.0000005f, 7, 6, "0.000000"},            // the float lies just below the half
      {0.00000051f, 7, 6, "0.000001"},
      {0.0000004f, 7, 6, "0.000000"},
      {nan, 7, 6, "    NAN"},
      {-nan, 7, 6, "    NAN"},
      {inf, 7, 6, "    INF"},
      {-inf, 7, 6, "   -INF"},
      {1.5f, 1, 18, "1.500000000000000000"},
      {-2.0f, 1, 18, "-2.000000000000000000"},
      {0.1f, 1, 18, "0.100000001490116119"},
      {4.2f, 1, 18, "4.199999809265136720"},     // digits beyond 18 significant are 0
      {0.05f, 1, 18, "0.050000000745058060"},    // below 0.1: fewer digits fit, last rounded half up
      {inf, 1, 18, "INF"},
      {-inf, 1, 18, "-INF"},
      {1e37f, 1, 18, " 9.99999993381581251E+0036"},  // exponent form from 1e36 on
      {-1e37f, 7, 6, "-9.99999993381581251E+0036"},
      {1e36f, 1, 0, "999999961690316245000000000000000000"},  // just below 1e36: fixed
      {3.4028234663852886e38f, 1, 18, " 3.40282346638528860E+0038"},
      {1e35f, 1, 0, "100000004091847876000000000000000000"},
      {123456.789f, 7, 6, "123456.789063"},  // exactly ...7890625: the half goes up
      {1e-10f, 1, 18, "0.000000000100000001"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatReal(c.x, c.w, c.d), c.text) << "x=" << c.x << " w=" << c.w << " d=" << c.d;
}

TEST(FormatReal, SignallingNanIsAnInvalidOperation) {
  FakeConsoleReset();
  try {
    FormatReal(FloatFromBits(0x7F800001u), 7, 6);
    FAIL() << "no stop";
  } catch (const ProgramStop& s) {
    EXPECT_EQ(s.code, 207);
  }
  EXPECT_NE(FakeConsoleOutput().find("Runtime error 207 at "), std::string::npos);
}

// ---- A slow reference: exact decimal arithmetic on digit strings. ----

using Digits = std::string;  // decimal, most significant first, no leading zeros ("" is 0)

Digits MulSmall(const Digits& a, int m) {
  std::string r;
  int carry = 0;
  for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i) {
    const int v = (a[static_cast<size_t>(i)] - '0') * m + carry;
    r.insert(r.begin(), static_cast<char>('0' + v % 10));
    carry = v / 10;
  }
  while (carry) {
    r.insert(r.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  return r;
}

// Drops the last k digits, rounding to nearest with ties to even.
Digits DropRoundEven(const Digits& a, size_t k) {
  if (k == 0) return a;
  if (k > a.size()) return "";
  Digits keep = a.substr(0, a.size() - k);
  const std::string gone = a.substr(a.size() - k);
  const bool rest = gone.find_first_not_of('0', 1) != std::string::npos;
  const int first = gone[0] - '0';
  const int last = keep.empty() ? 0 : keep.back() - '0';
  if (first > 5 || (first == 5 && (rest || last % 2 == 1))) {
    int i = static_cast<int>(keep.size()) - 1;
    while (i >= 0 && keep[static_cast<size_t>(i)] == '9') keep[static_cast<size_t>(i--)] = '0';
    if (i < 0) keep.insert(keep.begin(), '1');
    else ++keep[static_cast<size_t>(i)];
  }
  return keep;
}

std::string Reference(float x, int w, int d) {
  const uint32_t bits = FloatBits(x);
  const bool neg = bits >> 31;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const uint32_t frac = bits & 0x7FFFFF;
  std::string text;
  if (biased == 0xFF) {
    text = frac ? "NAN" : (neg ? "-INF" : "INF");
  } else {
    Digits D;
    int e = 0;
    if (biased != 0 || frac != 0) {
      const uint32_t m = biased ? (frac | 0x800000u) : frac;
      const int k = biased ? biased - 150 : -149;
      int b = k;
      for (uint32_t t = m; t > 1; t >>= 1) ++b;
      e = static_cast<int>(std::floor(1233.0 * b / 4096.0));
      // |x| = N * 10^-s exactly.
      Digits N = std::to_string(m);
      int s = 0;
      if (k >= 0) {
        for (int i = 0; i < k; ++i) N = MulSmall(N, 2);
      } else {
        for (int i = 0; i < -k; ++i) N = MulSmall(N, 5);
        s = -k;
      }
      const int t = 17 - e - s;  // n = N * 10^t
      Digits n = t >= 0 ? N + std::string(static_cast<size_t>(t), '0') : DropRoundEven(N, static_cast<size_t>(-t));
      if (n.size() >= 19) {
        n = DropRoundEven(n, 1);
        ++e;
      }
      D = std::string(18 - std::min<size_t>(n.size(), 18), '0') + n;
    }
    if (e >= 36) {
      text = std::string(neg ? "-" : " ") + D[0] + "." + D.substr(1, 17) + "E+" +
             std::string(4 - std::to_string(e).size(), '0') + std::to_string(e);
    } else {
      const int k = d + e + 1;
      if (!D.empty()) {
        if (k < 0) {
          D.clear();
        } else if (k < 18) {
          const bool up = D[static_cast<size_t>(k)] >= '5';
          D = D.substr(0, static_cast<size_t>(k));
          if (up) {
            const Digits bumped = DropRoundEven(D + "9", 1);  // adding one, the same carries
            if (bumped.size() > D.size()) {
              D = "1";
              ++e;
            } else {
              D = bumped;
            }
          }
        }
      }
      std::string all;  // integer digits then decimals, as positions of D
      if (neg) text += '-';
      int next = 0;
      const auto dig = [&](int i) { return i < static_cast<int>(D.size()) ? D[static_cast<size_t>(i)] : '0'; };
      if (e < 0) text += '0';
      else
        for (; next <= e; ++next) text += dig(next);
      if (d > 0) {
        text += '.';
        int written = 0;
        for (; e < -1 && written < -e - 1 && written < d; ++written) text += '0';
        for (; written < d; ++written) text += dig(next++);
      }
    }
  }
  if (static_cast<int>(text.size()) < w) text.insert(0, static_cast<size_t>(w) - text.size(), ' ');
  return text;
}

TEST(FormatReal, AgreesWithExactDecimalArithmetic) {
  std::mt19937 rng(20261222);
  std::vector<uint32_t> patterns = {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x3F800000u,
                                    0x3DCCCCCDu, 0x4B800000u, 0x5A0E1BCAu, 0x7BC097CEu, 0x7BC097CDu};
  for (int i = 0; i < 20000; ++i) patterns.push_back(static_cast<uint32_t>(rng()));
  // Values near powers of ten and halves, where the roundings meet.
  for (int p = -45; p <= 38; ++p) {
    const float v = std::pow(10.0f, static_cast<float>(p));
    for (int delta = -3; delta <= 3; ++delta) patterns.push_back(FloatBits(v) + static_cast<uint32_t>(delta));
  }
  for (int i = 0; i < 4000; ++i) patterns.push_back(FloatBits(static_cast<float>(i) / 8.0f + 0.0000005f));
  // Halves at the 6th and 3rd decimal and their neighbours, where the shortcut
  // for short forms hands over to the exact path.
  for (int i = 0; i < 3000; ++i) {
    for (const double unit : {1e-6, 1e-3}) {
      const float v = static_cast<float>((i * 7919 % 100000 + 0.5) * unit);
      for (int delta = -2; delta <= 2; ++delta) patterns.push_back(FloatBits(v) + static_cast<uint32_t>(delta));
    }
  }
  int checked = 0;
  for (const uint32_t bits : patterns) {
    const float x = FloatFromBits(bits);
    if (std::isnan(x)) continue;
    for (const auto& [w, d] : {std::pair{3, 0}, {7, 6}, {1, 18}, {1, 3}}) {
      ASSERT_EQ(FormatReal(x, w, d), Reference(x, w, d)) << std::hex << "bits=0x" << bits << std::dec << " d=" << d;
      ++checked;
    }
  }
  EXPECT_GT(checked, 80000);
}

}  // namespace

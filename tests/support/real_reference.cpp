// The slow reference for real-number texts: exact decimal arithmetic on digit strings.
#include "support/real_reference.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Formats a float through exact decimal strings. The bits are split into mantissa and binary
// exponent, the value is written as an integer N over a power of ten, and N is cut to 18
// significant digits D with decimal exponent e. These are then rounded to d decimals and laid out.
// MulSmall and DropRoundEven do the digit work; floating-point arithmetic serves only for the
// first estimate of e.
uint32_t Bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}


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
  // Dropping more digits than there are leaves less than a tenth of a unit, which rounds to 0.
  if (k > a.size()) return "";
  Digits keep = a.substr(0, a.size() - k);
  const std::string gone = a.substr(a.size() - k);
  const bool rest = gone.find_first_not_of('0', 1) != std::string::npos;
  const int first = gone[0] - '0';
  const int last = keep.empty() ? 0 : keep.back() - '0';
  if (first > 5 || (first == 5 && (rest || last % 2 == 1))) {
    int i = static_cast<int>(keep.size()) - 1;
    while (i >= 0 && keep[static_cast<size_t>(i)] == '9') keep[static_cast<size_t>(i--)] = '0';
    // The carry ran off the front: "996" without its last digit becomes "100", one digit longer
    // than what was kept.
    if (i < 0) keep.insert(keep.begin(), '1');
    else ++keep[static_cast<size_t>(i)];
  }
  return keep;
}

}  // namespace

std::string ReferenceFormatReal(float x, int w, int d) {
  const uint32_t bits = Bits(x);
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
      // 1233/4096 is just under log10(2), so e can come out one too small; the 19-digit case below
      // corrects that.
      e = static_cast<int>(std::floor(1233.0 * b / 4096.0));
      // |x| = N * 10^-s exactly.
      Digits N = std::to_string(m);
      int s = 0;
      if (k >= 0) {
        for (int i = 0; i < k; ++i) N = MulSmall(N, 2);
      } else {
        // Since 1/2 is 5/10, each halving becomes a multiplication by 5 and one more decimal place
        // in s.
        for (int i = 0; i < -k; ++i) N = MulSmall(N, 5);
        s = -k;
      }
      const int t = 17 - e - s;  // n = N * 10^t
      Digits n = t >= 0 ? N + std::string(static_cast<size_t>(t), '0') : DropRoundEven(N, static_cast<size_t>(-t));
      // For 15, b is 3 and e starts at 0, so n has 19 digits; dropping one makes e 1.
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
      // k is how many digits of D survive; at 0 the first digit alone decides, so 0.07 with d = 1
      // gives 0.1.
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
              // 9.96 with d = 1 turns "99" into "100"; "1" with e raised suffices, as dig supplies
              // zeros past the end.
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


// Text of real numbers: fixed point with up to 18 significant digits, or the
// exponent form from 1e36 on; NAN, INF, -INF.
#pragma once

#include <cstdint>
#include <string>

#include "common/run_error.h"

// x in fixed point with d decimals (0..18), padded on the left to w. A
// signalling NaN is an invalid operation: run-time error 207.
std::string FormatReal(float x, int w, int d, SourceLoc loc = SourceLoc::current());
void AppendReal(std::string& out, float x, int w, int d, SourceLoc loc = SourceLoc::current());
// Writes the text into buf (REAL_TEXT_MAX bytes, enough for w up to 32); returns its length.
constexpr size_t REAL_TEXT_MAX = 96;
size_t RealText(char* buf, float x, int w, int d, SourceLoc loc = SourceLoc::current());

// The 18 significant digits of |x| (exact, ties to even) and the decimal
// exponent of the first; digits empty for zero. x must be finite.
struct RealDigits {
  uint64_t n;  // 0 or 10^17 <= n < 10^18
  int e;
};
RealDigits SignificantDigits(float x);

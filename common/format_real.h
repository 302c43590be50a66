// Text of real numbers: fixed point with up to 18 significant digits, or the
// exponent form from 1e36 on; NAN, INF, -INF.
#pragma once

#include <cstdint>
#include <string>

#include "common/run_error.h"

// The powers of ten that fit 64 bits, and the two digits of 0 to 99: the
// pieces of every number text.
inline constexpr uint64_t POW10_64[19] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull};
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// x in fixed point with d decimals (0..18), padded on the left to w. A
// signalling NaN is an invalid operation: run-time error 207.
std::string FormatReal(float x, int w, int d, SourceLoc loc = SourceLoc::current());
// Writes the text into buf (REAL_TEXT_MAX bytes, enough for w up to 32); returns its length.
constexpr size_t REAL_TEXT_MAX = 96;
size_t RealText(char* buf, float x, int w, int d, SourceLoc loc = SourceLoc::current());

// The 18 significant digits of |x| (exact, ties to even) and the decimal
// exponent of the first; digits empty for zero. x must be finite.
struct RealDigits {
  uint64_t Digits;  // 0 or 10^17 <= Digits < 10^18
  int Exponent;
};
RealDigits SignificantDigits(float x);

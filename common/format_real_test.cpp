// Tests of FormatReal against exact references.
#include "common/format_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/tlk_format.h"
#include "support/fake_console.h"
#include "support/real_reference.h"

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
    EXPECT_EQ(s.Code, 207);
  }
  EXPECT_NE(FakeConsoleOutput().find("Runtime error 207 at "), std::string::npos);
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
      ASSERT_EQ(FormatReal(x, w, d), ReferenceFormatReal(x, w, d)) << std::hex << "bits=0x" << bits << std::dec << " d=" << d;
      ++checked;
    }
  }
  EXPECT_GT(checked, 80000);
}

}  // namespace

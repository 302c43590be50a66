// Tests of the directive words: keywords, indices, sound lengths.
#include "compiler/source_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/tlk_format.h"

namespace {

// Checks the three word readers of directive lines: keywords, indices and sound lengths. Tables of
// words with their expected results cover the edge cases, and two tests with generated words
// compare ReadSoundLength with strtof. Singles are compared by their bits, so a wrong sign of zero
// or an error in the last place counts as a failure. The generators start from fixed seeds, so
// each run tries the same words and a failure can be repeated.
TEST(KeywordOf, KnowsTheThreeKeywordsInAnyLetterCase) {
  const struct {
    const char* word;
    Keyword k;
  } cases[] = {{"end", Keyword::End},     {"END", Keyword::End},       {"eNd", Keyword::End},
               {"sound", Keyword::Sound}, {"SOUND", Keyword::Sound},   {"Sound", Keyword::Sound},
               {"leng", Keyword::Leng},   {"LENG", Keyword::Leng},     {"endx", Keyword::Other},
               {"en", Keyword::Other},    {"sounds", Keyword::Other},  {"soun", Keyword::Other},
               {"lengt", Keyword::Other}, {"e\x0E" "d", Keyword::Other}, {"\xC5nd", Keyword::Other},
               {"tlk", Keyword::Other},   {"12", Keyword::Other},      {"", Keyword::Other}};
  for (const auto& c : cases) {
    const std::string w = c.word;  // its NUL gives the four readable bytes
    EXPECT_EQ(KeywordOf(w), c.k) << c.word;
  }
}

// The limits differ by notation: "-2147483648" is taken, but "$80000000" is refused rather than
// wrapped round to the same negative number.
TEST(ReadIndexWord, TakesWholeSigned32BitNumbers) {
  const struct {
    const char* word;
    bool ok;
    int32_t n;
  } cases[] = {{"0", true, 0},           {"12", true, 12},           {"+12", true, 12},
               {"-3", true, -3},         {"$0C", true, 12},          {"$0c", true, 12},
               {"007", true, 7},         {"2147483647", true, INT32_MAX},
               {"-2147483648", true, INT32_MIN},
               {"2147483648", false, 0}, {"$7FFFFFFF", true, INT32_MAX},
               {"$80000000", false, 0},  {"12a", false, 0},        {"0x1", false, 0},
               {"+", false, 0},          {"$", false, 0},          {"tlk", false, 0},
               {"end", false, 0},        {"1.5", false, 0}};
  for (const auto& c : cases) {
    int32_t n = -99;
    EXPECT_EQ(ReadIndexWord(c.word, n), c.ok) << c.word;
    // For a refused word only the return value is checked; what n then holds is left open.
    if (c.ok) {
      EXPECT_EQ(n, c.n) << c.word;
    }
  }
}

// Above 2^24 singles lie 2 apart, so 16777217 is midway between 16777216 and 16777218, and the tie
// goes to the even significand.
TEST(ReadSoundLength, TakesTheNearestSingleOrZero) {
  const struct {
    const char* word;
    float value;
  } cases[] = {
      {"1.500000000000000000", 1.5f},
      {"-2.000000000000000000", -2.0f},
      {"0.100000001490116119", 0.1f},
      {"0.050000000745058060", 0.05f},
      {"31.569999694824218800", 31.57f},
      {"16777217", 16777216.0f},         // halfway: to even
      {"16777219", 16777220.0f},         // halfway: to even, upwards
      {"16777217.000000000000000001", 16777218.0f},  // just above halfway
      {"3.40282346638528860E+0038", 3.40282346638528860e38f},
      {"1e-45", 1e-45f},                 // subnormal
      {"1e-50", 0.0f},
      {"-0", -0.0f},
      {"5", 5.0f},
      {"abc", 0.0f},
      {"1.5.2", 0.0f},
      {"1e", 0.0f},
      {".", 0.0f},
      {"INF", 0.0f},
      {"NAN", 0.0f},
      {"0x10", 0.0f},
  };
  for (const auto& c : cases) {
    // No case expects 99, so a reader that returns true without storing the 0.0 of a non-number is
    // caught.
    float v = 99.0f;
    EXPECT_TRUE(ReadSoundLength(c.word, v)) << c.word;
    EXPECT_EQ(FloatBits(v), FloatBits(c.value)) << c.word << " gave " << v;
  }
  float v = 0.0f;
  // The largest single is about 3.4028e38; too large a value gives false, while one too small,
  // like 1e-50 above, gives true and zero.
  EXPECT_FALSE(ReadSoundLength("3.5e38", v));
  EXPECT_FALSE(ReadSoundLength("-1e39", v));
}

// Every word of up to eight significant digits with a point anywhere: the
// quick conversion must agree with an exact one.
TEST(ReadSoundLength, AgreesWithAnExactReading) {
  uint32_t seed = 7;
  for (int k = 0; k < 200000; ++k) {
    seed = seed * 1664525u + 1013904223u;
    std::string digits = std::to_string(seed % 100000000u);
    // The point may fall before the first digit or behind the last, so forms like ".123" and
    // "123." occur too.
    const size_t point = (seed >> 27) % (digits.size() + 1);
    std::string word = digits.substr(0, point) + "." + digits.substr(point);
    if (k % 3 == 0) word += "e-" + std::to_string((seed >> 5) % 30);
    float v = 0.0f;
    ASSERT_TRUE(ReadSoundLength(word, v));
    ASSERT_EQ(FloatBits(v), FloatBits(std::strtof(word.c_str(), nullptr))) << word;
  }
}

// The converter's form, one to three digits, a point and 18 decimals, has
// a shortcut of its own: random digits, and ties between two singles with
// words just beside them, against an exact reading.
TEST(ReadSoundLength, ConverterFormAgreesWithAnExactReading) {
  // Singles from 512 on are 2^-14 apart, so 512.000030517578125 is an exact tie. The tie above 1,
  // 1 + 2^-24, needs 24 decimals: its 18-decimal forms ending in 775 and 776 lie just below and
  // just above it.
  std::vector<std::string> words = {"512.000030517578125000", "512.000030517578125001", "512.000030517578124999",
                                    "1.000000059604644775", "1.000000059604644776", "1.000000059604644774",
                                    "0.000000000000000001", "000.500000000000000000", "09.999999999999999999",
                                    "999.999999999999999999", "0.000000000000000000", "100.000000000000000000"};
  uint32_t seed = 11;
  for (int k = 0; k < 100000; ++k) {
    std::string w;
    const int whole_digits = 1 + k % 3;
    for (int j = 0; j < whole_digits + 18; ++j) {
      seed = seed * 1664525u + 1013904223u;
      if (j == whole_digits) w += '.';
      // The digit comes from the top bits because the low bits of such a generator repeat after
      // short periods.
      w += static_cast<char>('0' + (seed >> 24) % 10);
    }
    words.push_back(w);
  }
  for (const auto& w : words) {
    float v = -1.0f;
    ASSERT_TRUE(ReadSoundLength(w, v)) << w;
    ASSERT_EQ(FloatBits(v), FloatBits(std::strtof(w.c_str(), nullptr))) << w;
  }
}

}  // namespace

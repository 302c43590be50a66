// Tests of the source text's lines and blocks.
#include "common/source_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/common_routines.h"
#include "common/format_real.h"
#include "support/fake_console.h"

namespace {

TlkEntry Entry(const std::string& sound, float length, int32_t size = 0) {
  TlkEntry e{};
  // The min keeps a long name inside the field; a shorter one is followed by the zeros of e{},
  // which end it.
  std::memcpy(e.SoundResRef, sound.data(), std::min<size_t>(sound.size(), TLK_RESREF_SIZE));
  e.SoundLength = length;
  e.StringSize = size;
  return e;
}

// A block as the converter writes it: the head, the text up to its first
// NUL, the tail.
std::string Block(int32_t i, const TlkEntry& e, const std::string& stored) {
  // EntryHeadText returns a length and writes no closing NUL, so the string is built from pointer
  // and length. A stored text without a NUL is taken whole, because find then gives npos.
  char head[SOURCE_HEAD_MAX];
  std::string out(head, EntryHeadText(head, "t.tlk", IndexText(static_cast<uint32_t>(i)), e));
  out += stored.substr(0, stored.find('\0'));
  out += SOURCE_ENTRY_TAIL;
  return out;
}

std::string Leng(float x) {
  char buf[SOURCE_LENG_MAX];
  return std::string(buf, LengText(buf, x));
}

TEST(AppendSourceStart, WritesTheFirstLineAndTheHeaderSummary) {
  std::string out;
  AppendSourceStart(out, MakeTlkHeader(0, 3, 140));
  // 140 is 0x8C, the 20 bytes of the header plus 3 entries of 40; with no entries the offset is
  // 20, or 0x14.
  EXPECT_EQ(out, "@tlk\n;Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n");
  out.clear();
  AppendSourceStart(out, MakeTlkHeader(0, 0, 20));
  EXPECT_EQ(out, "@tlk\n;Header: TLK V3.0, lang 0, 0 entries, ofs 0x00000014\n");
}

TEST(AppendSourceStart, WritesFieldsWithTheTopBitSetAsNegativeNumbers) {
  std::string out;
  AppendSourceStart(out, MakeTlkHeader(-1, INT32_MIN, -2));
  // Language and count are printed as signed numbers, but the offset as its 32 bits in hex: -2
  // becomes 0xFFFFFFFE.
  EXPECT_EQ(out, "@tlk\n;Header: TLK V3.0, lang -1, -2147483648 entries, ofs 0xFFFFFFFE\n");
}

TEST(EntryHeadText, WritesTheBlocksOfTheExampleTable) {
  EXPECT_EQ(Block(0, Entry("", 0.0f, 5), "Hello"), "\n@0\nHello\n@end\n");
  EXPECT_EQ(Block(2, Entry("vs_x", 1.5f, 3), "A\nB"), "\n@2\n@sound vs_x\n@leng 1.500000000000000000\nA\nB\n@end\n");
}

TEST(EntryHeadText, LaysOutTheEdgeCases) {
  // The tail starts with the text's own line end. That is why a block without text shows an empty
  // line, and why a text that already ends in LF shows one before @end. In the exponent form the
  // second blank after @leng belongs to the number itself.
  const struct {
    const char* what;
    TlkEntry e;
    std::string stored;
    std::string block;
  } cases[] = {
      {"sound without text: an empty text line", Entry("snd", 0.0f), "", "\n@7\n@sound snd\n\n@end\n"},
      {"text ending in LF: an empty line before @end", Entry("", 0.0f, 2), "A\n", "\n@7\nA\n\n@end\n"},
      {"CR LF inside a text stays", Entry("", 0.0f, 4), "A\r\nB", "\n@7\nA\r\nB\n@end\n"},
      {"text cut at its first NUL", Entry("", 0.0f, 7), std::string("ab\0cd\0e", 7), "\n@7\nab\n@end\n"},
      {"text that starts with NUL is empty", Entry("", 0.0f, 2), std::string("\0x", 2), "\n@7\n\n@end\n"},
      {"16-character sound name, nothing behind the field", Entry("abcdefghijklmnop", 0.0f), "",
       "\n@7\n@sound abcdefghijklmnop\n\n@end\n"},
      {"negative length", Entry("s", -2.0f), "", "\n@7\n@sound s\n@leng -2.000000000000000000\n\n@end\n"},
      {"-0.0 counts as zero", Entry("s", -0.0f), "", "\n@7\n@sound s\n\n@end\n"},
      {"length without sound name", Entry("", 0.25f, 1), "x", "\n@7\n@leng 0.250000000000000000\nx\n@end\n"},
      {"infinite length", Entry("s", std::numeric_limits<float>::infinity()), "", "\n@7\n@sound s\n@leng INF\n\n@end\n"},
      {"-INF", Entry("s", -std::numeric_limits<float>::infinity()), "", "\n@7\n@sound s\n@leng -INF\n\n@end\n"},
      {"exponent form", Entry("s", 1e37f), "", "\n@7\n@sound s\n@leng  9.99999993381581251E+0036\n\n@end\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Block(7, c.e, c.stored), c.block) << c.what;
}

TEST(EntryHeadText, WritesTheSoundNameUpToItsFirstNul) {
  for (size_t len = 1; len <= 16; ++len) {
    TlkEntry e = Entry("", 0.0f);
    // Fills what lies behind the NUL with 'z'. EntryHeadText copies all 16 bytes but advances by
    // the name's length only, so a later write must cover the rest and no 'z' may count. At len 16
    // the field holds no NUL at all.
    for (size_t k = 0; k < 16; ++k) e.SoundResRef[k] = static_cast<char>(k < len ? 'a' + k : k == len ? 0 : 'z');
    const std::string name = std::string("abcdefghijklmnop").substr(0, len);
    EXPECT_EQ(Block(1, e, ""), "\n@1\n@sound " + name + "\n\n@end\n") << len;
  }
}

TEST(EntryHeadText, WritesTheIndexInDecimal) {
  // The largest int32_t, whose ten digits make the longest index that Block can pass.
  EXPECT_EQ(Block(2147483647, Entry("s", 0.0f), ""), "\n@2147483647\n@sound s\n\n@end\n");
}

TEST(EntryHeadText, StopsWith207ForASoundLengthThatIsNotANumber) {
  // The sign and the quiet or signalling kind must not matter: each of them compares unequal to
  // zero and then meets the isnan test.
  for (const float nan : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN(),
                          -std::numeric_limits<float>::quiet_NaN()}) {
    FakeConsoleReset();
    char head[SOURCE_HEAD_MAX];
    EXPECT_EQ(StopCode([&] { EntryHeadText(head, "t.tlk", IndexText(5), Entry("s", nan)); }), RTE_FLOAT_INVALID);
    EXPECT_NE(FakeConsoleOutput().find("Runtime error 207 at "), std::string::npos);
    EXPECT_NE(FakeConsoleDiagnostics().find("entry 5"), std::string::npos);
  }
}

TEST(SourceEntryWritten, TakesTextFromStringSizeAndSoundFromTheFirstByte) {
  TlkEntry e = Entry("", 0.0f);
  EXPECT_FALSE(SourceEntryWritten(e));
  e.Flags = FLAG_TEXT | FLAG_SOUND | FLAG_LENGTH;  // flags play no part
  EXPECT_FALSE(SourceEntryWritten(e));
  e.SoundLength = 3.0f;  // a length alone leaves no block
  EXPECT_FALSE(SourceEntryWritten(e));
  e.StringSize = -1;  // any size but 0 is text (and is refused later)
  EXPECT_TRUE(SourceEntryWritten(e));
  // Starts afresh, since the StringSize of -1 set above would keep the answer true whatever the
  // name holds.
  e = Entry("", 0.0f);
  e.SoundResRef[1] = 'x';  // a name behind a NUL is no name
  EXPECT_FALSE(SourceEntryWritten(e));
  e.SoundResRef[0] = 'y';
  EXPECT_TRUE(SourceEntryWritten(e));
}

// For 1.5 UsualDigits gives n = 150000000000000000 and e = 0, so the point goes behind the first
// digit and zeros fill up to 18 decimals. 0.125 and 16777215 lie at the two ends of its range;
// 16777216 is 2^24 and already takes the way through SignificantDigits. 1e20f has e = 20, so 21
// digits stand before the point: the 18 known ones and three zeros.
TEST(LengText, WritesTheExamples) {
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {1.5f, "1.500000000000000000"},
      {-2.0f, "-2.000000000000000000"},
      {0.1f, "0.100000001490116119"},
      {4.2f, "4.199999809265136720"},
      {0.05f, "0.050000000745058060"},  // below 0.1 the last digit kept is rounded
      {1.0f, "1.000000000000000000"},
      {16777215.0f, "16777215.000000000000000000"},
      {16777216.0f, "16777216.000000000000000000"},
      {1e20f, "100000002004087734000.000000000000000000"},  // zeros where the 18 digits end
      {1e-10f, "0.000000000100000001"},
      {1e-20f, "0.000000000000000000"},
      {-1e-20f, "-0.000000000000000000"},
      {0.125f, "0.125000000000000000"},
      {0.09999999f, "0.099999986588954926"},  // exactly 0.0999999865889549255...: cut and rounded up
  };
  for (const auto& c : cases) EXPECT_EQ(Leng(c.x), c.text) << "x=" << c.x;
}

// LengText takes a shorter way for the usual magnitudes; it must agree
// with FormatReal everywhere, across every exponent and rounding case.
TEST(LengText, AgreesWithFormatReal) {
  long checked = 0;
  // The counter has 64 bits because a 32-bit one could never reach 2^32 and the loop would not
  // end. The step is 15 short of 2^16, so the low mantissa bits change from one sample to the next
  // as well as the exponent.
  for (uint64_t u = 0; u < (uint64_t(1) << 32); u += 65521) {
    const float x = FloatFromBits(static_cast<uint32_t>(u));
    // Only a NaN differs from itself. EntryHeadText stops the run for one before it calls
    // LengText.
    if (x != x) continue;
    ASSERT_EQ(Leng(x), FormatReal(x, SOURCE_LENG_WIDTH, SOURCE_LENG_DECIMALS)) << std::hex << "bits " << u;
    ++checked;
  }
  // Every sound length of hundredths up to 1000 seconds, as game tables hold them.
  for (int k = 1; k <= 100000; ++k) {
    const float x = static_cast<float>(k) / 100.0f;
    ASSERT_EQ(Leng(x), FormatReal(x, 1, 18)) << "x=" << k << "/100";
    ++checked;
  }
  // Both sides of each power of two and of ten, where the digit count and
  // the way of computing change.
  for (int b = -30; b <= 40; ++b) {
    // 127 + b is the biased exponent and the mantissa is zero, so bits is exactly 2^b and bits - 1
    // the largest float below it. The range spans both limits of UsualDigits, 2^-3 and 2^24.
    const uint32_t bits = static_cast<uint32_t>(127 + b) << 23;
    for (const uint32_t v : {bits - 1, bits, bits + 1}) {
      const float x = FloatFromBits(v);
      ASSERT_EQ(Leng(x), FormatReal(x, 1, 18)) << std::hex << "bits " << v;
    }
  }
  // Repeated multiplying rounds, so p may miss the nearest float to a power of ten; its two
  // neighbours are tried as well. The bound keeps p finite.
  for (float p = 1e-12f; p < 1e38f; p *= 10.0f) {
    for (const float x : {std::nextafter(p, 0.0f), p, std::nextafter(p, std::numeric_limits<float>::infinity())}) {
      ASSERT_EQ(Leng(x), FormatReal(x, 1, 18)) << "x=" << x;
      ASSERT_EQ(Leng(-x), FormatReal(-x, 1, 18)) << "x=" << -x;
    }
  }
  // Guards against loops that check next to nothing: the stride gives about 65,300 values without
  // the NaNs and the hundredths 100,000.
  EXPECT_GT(checked, 150000);
}

}  // namespace

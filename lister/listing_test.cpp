// The listing line of an entry: every field's forms and widths.
#include "lister/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/common_routines.h"

namespace {

// Compares whole lines from ListingLine with literal text, TABs and CR LF included. Entry fills a
// copy of BlankEntry and Line formats it, keeping exactly the returned number of characters, so a
// wrong length shows as a cut or overlong line. The cases walk through the branches for flags,
// size, sound and length.
TlkEntry Entry(int32_t flags, int32_t offset, int32_t size, const char* sound, float length) {
  InitCommon();
  TlkEntry e = BlankEntry;
  e.Flags = flags;
  e.StringOffset = offset;
  e.StringSize = size;
  // The copy takes no terminating zero: a 16-character name fills the field completely, and a
  // shorter one leaves the bytes of BlankEntry behind it.
  std::memcpy(e.SoundResRef, sound, std::min(std::strlen(sound), size_t{TLK_RESREF_SIZE}));
  e.SoundLength = length;
  return e;
}

std::string Line(const IndexText& index, const TlkEntry& e) {
  char buf[LISTING_LINE_MAX];
  // A byte that is counted in the length but never written shows up as '#' in the comparison.
  std::memset(buf, '#', sizeof buf);
  return std::string(buf, ListingLine(buf, index, e));
}

// Every field's forms: the size right-aligned in five columns through each
// count of digits and beyond, flags and sizes below 0, a 16-byte sound name.
TEST(ListingLine, LaysOutEveryField) {
  const struct {
    TlkEntry e;
    const char* line;
  } cases[] = {
      {Entry(0, 0, 0, "", 0.0f), "0\t0\t00000000\t    0\t***\t0.000000\r\n"},
      {Entry(1, 0x1A2B, 7, "", 0.0f), "0\t1\t00001A2B\t    7\t***\t0.000000\r\n"},
      {Entry(7, 0, 42, "vs_x", 1.5f), "0\t7\t00000000\t   42\tvs_x\t1.500000\r\n"},
      {Entry(6, 0, 100, "abcdefghijklmnop", 0.25f), "0\t6\t00000000\t  100\tabcdefghijklmnop\t0.250000\r\n"},
      {Entry(1, 0, 999, "", 0.0f), "0\t1\t00000000\t  999\t***\t0.000000\r\n"},
      {Entry(1, 0, 1000, "", 0.0f), "0\t1\t00000000\t 1000\t***\t0.000000\r\n"},
      {Entry(1, 0, 65535, "", 0.0f), "0\t1\t00000000\t65535\t***\t0.000000\r\n"},
      {Entry(1, 0, 99999, "", 0.0f), "0\t1\t00000000\t99999\t***\t0.000000\r\n"},
      {Entry(1, 0, 100000, "", 0.0f), "0\t1\t00000000\t100000\t***\t0.000000\r\n"},
      {Entry(10, -1, -1, "", -0.0f), "0\t10\tFFFFFFFF\t   -1\t***\t-0.000000\r\n"},
      {Entry(-2147483647 - 1, 0, -2147483647 - 1, "", 123.456f),
       "0\t-2147483648\t00000000\t-2147483648\t***\t123.456001\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(IndexText(), c.e), c.line);
  // More sizes around the steps of the digit-pair loop. 10001 is written as 01, then 00, then a
  // single 1; 1234 as 34, then 12 without a single digit.
  for (const int32_t size : {1, 9, 10, 11, 99, 101, 1234, 10000, 10001, 54321}) {
    const std::string digits = std::to_string(size);
    EXPECT_EQ(Line(IndexText(), Entry(1, 0, size, "", 0.0f)),
              "0\t1\t00000000\t" + std::string(5 - digits.size(), ' ') + digits + "\t***\t0.000000\r\n")
        << size;
  }
  // The widest index, ten digits, moves every later field to the right.
  EXPECT_EQ(Line(IndexText(2147483647u), Entry(0, 0, 0, "", 0.0f)), "2147483647\t0\t00000000\t    0\t***\t0.000000\r\n");
}

}  // namespace

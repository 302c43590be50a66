// Tests of the counting index text.
#include "common/index_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each text is compared before Next, so 0 itself is covered, and so are both ends of a carry: 1099
// to 1100 stops at a smaller digit, 999 to 1000 grows by one.
TEST(IndexText, CountsUpThroughEveryCarry) {
  IndexText t;
  for (int i = 0; i <= 1000000; ++i) {
    ASSERT_EQ(t.Text(), std::to_string(i));
    ASSERT_EQ(std::string(t.Data(), t.Size()), std::to_string(i));
    t.Next();
  }
}

TEST(IndexText, StartsFromAnyValue) {
  for (const uint32_t v : {0u, 7u, 9u, 99999999u, 123456789u, 2147483646u, 2147483647u}) {
    IndexText t(v);
    EXPECT_EQ(t.Text(), std::to_string(v));
    t.Next();
    EXPECT_EQ(t.Text(), std::to_string(uint64_t{v} + 1));
  }
}

// Past eight digits the text runs into the second word.
TEST(IndexText, CountsIntoTheSecondWord) {
  IndexText t;
  char buf[16];
  for (int i = 0; i <= 100000010; ++i) {
    if (i % 10000000 < 3 || i >= 99999990) {
      // CopyTo fills buf while the arguments are evaluated, before the constructor reads it. From
      // nine digits on it writes all 16 bytes.
      ASSERT_EQ(std::string(buf, t.CopyTo(buf)), std::to_string(i));
      ASSERT_EQ(t.Text(), std::to_string(i));
    }
    t.Next();
  }
}

}  // namespace

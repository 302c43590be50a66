#include "common/index_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IndexText, CountsUpThroughEveryCarry) {
  IndexText t;
  for (int i = 0; i <= 1000000; ++i) {
    ASSERT_EQ(t.Text(), std::to_string(i));
    ASSERT_EQ(std::string(t.Data(), t.Size()), std::to_string(i));
    t.Next();
  }
}

// Past eight digits the text runs into the second word.
TEST(IndexText, CountsIntoTheSecondWord) {
  IndexText t;
  char buf[16];
  for (int i = 0; i <= 100000010; ++i) {
    if (i % 10000000 < 3 || i >= 99999990) {
      ASSERT_EQ(std::string(buf, t.CopyTo(buf)), std::to_string(i));
      ASSERT_EQ(t.Text(), std::to_string(i));
    }
    t.Next();
  }
}

}  // namespace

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

}  // namespace

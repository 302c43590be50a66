#include "lister/listing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IndexText, CountsUpThroughEveryCarry) {
  IndexText t;
  for (int i = 0; i <= 100000; ++i) {
    ASSERT_EQ(std::string(t.Data(), t.Size()), std::to_string(i));
    t.Next();
  }
}

}  // namespace

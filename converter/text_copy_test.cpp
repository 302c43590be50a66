// Copying up to the first NUL at every length and place, and high bytes as text.
#include "converter/text_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CopyUpToNul, CopiesUpToTheFirstNulAtEveryLengthAndPlace) {
  for (size_t n = 0; n <= 70; ++n) {
    std::string src;
    for (size_t i = 0; i < n; ++i) src += static_cast<char>('a' + i % 26);
    for (size_t nul = 0; nul <= n; ++nul) {  // nul == n: no NUL at all
      std::string s = src;
      if (nul < n) s[nul] = '\0';
      if (nul + 2 < n) s[nul + 2] = '\0';  // a later NUL changes nothing
      std::string dst(n + 16, '#');
      const size_t k = CopyUpToNul(dst.data(), s.data(), n);
      ASSERT_EQ(k, nul) << "n=" << n << " nul=" << nul;
      EXPECT_EQ(dst.substr(0, k), s.substr(0, k)) << "n=" << n << " nul=" << nul;
    }
  }
}

TEST(CopyUpToNul, TakesHighBytesAsText) {
  const std::string s = "\xe9\x80\xff\x01 caf\xe9 \xc3\xa9t\xc3\xa9 and more than sixteen";
  std::string dst(s.size() + 16, '#');
  ASSERT_EQ(CopyUpToNul(dst.data(), s.data(), s.size()), s.size());
  EXPECT_EQ(dst.substr(0, s.size()), s);
}

}  // namespace

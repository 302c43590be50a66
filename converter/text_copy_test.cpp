// Copying up to the first NUL at every length and place, high bytes as text, and the look for an '@' on the way.
#include "converter/text_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CopyUpToNul, CopiesUpToTheFirstNulAtEveryLengthAndPlace) {
  // Past two steps of 64 bytes, and every way the rest is taken.
  for (size_t n = 0; n <= 140; ++n) {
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

// Every length through the vector, word and byte steps, with the NUL and
// the mark at every place: the copy, its length and the mark as a plain
// loop finds them.
TEST(CopyUpToNulSeeingMark, AgreesWithAPlainLoop) {
  for (size_t n = 0; n <= 100; ++n) {
    for (size_t nul = 0; nul <= n; ++nul) {
      for (size_t at = 0; at <= n; ++at) {
        std::string src(n, 'x');
        if (nul < n) src[nul] = '\0';
        if (at < n && at != nul) src[at] = '@';
        const size_t want = src.find('\0') == std::string::npos ? n : src.find('\0');
        const bool want_mark = src.substr(0, want).find('@') != std::string::npos;
        std::string dst(n + 16, '-');
        bool mark = false;
        const size_t got = CopyUpToNulSeeingMark(dst.data(), src.data(), n, mark);
        ASSERT_EQ(got, want) << n << " " << nul << " " << at;
        ASSERT_EQ(dst.substr(0, got), src.substr(0, got)) << n << " " << nul << " " << at;
        // With a NUL the text is escaped anyway: a mark behind it may count.
        if (want == n) {
          ASSERT_EQ(mark, want_mark) << n << " " << at;
        }
        if (want_mark) {
          ASSERT_TRUE(mark) << n << " " << nul << " " << at;
        }
      }
    }
  }
}

}  // namespace

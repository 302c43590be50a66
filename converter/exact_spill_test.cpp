#include "converter/exact_spill.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length through the vector, word and byte steps, with the NUL and
// the mark at every place: the copy, its length and the mark as a plain
// loop finds them.
TEST(CopyUpToNulSeeingMark, AgreesWithAPlainLoop) {
  for (size_t n = 0; n <= 70; ++n) {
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

#include "common/buffered_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

TEST(BlockReader, HandsOutWholePiecesAcrossBlocksAndNoneAtTheEnd) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  TempFile t(bytes);
  BinFile f;
  ASSERT_TRUE(OpenReadOnly(f, t.Path()));
  BlockReader r(f, 10, 64);  // pieces of 40 straddle the 64-byte blocks
  int64_t pos = 10;
  while (pos + 40 <= 1000) {
    const uint8_t* p = r.Take(40);
    ASSERT_NE(p, nullptr) << pos;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 40), bytes.substr(static_cast<size_t>(pos), 40)) << pos;
    pos += 40;
  }
  EXPECT_EQ(r.Take(40), nullptr);  // 30 bytes left: not a whole piece
  EXPECT_NE(r.Take(30), nullptr);
  r.Seek(5);
  ASSERT_NE(r.Take(3), nullptr);
  EXPECT_EQ(r.Position(), 8);
  CloseFile(f);
}

TEST(OutBuffer, KeepsOrderAcrossSmallLargeAndMovedWrites) {
  TempFile t("");
  BinFile f;
  ASSERT_TRUE(OpenReadWrite(f, t.Path()));
  {
    OutBuffer out(f, 0, 16);
    out.Append("abc");
    out.Append(std::string(40, 'x'));  // larger than the buffer: written directly, after "abc"
    out.Append("def");
    EXPECT_EQ(out.Position(), 46);
    out.MoveTo(100);
    out.Append("zz");
    out.Flush();
  }
  std::string back(102, '?');
  ASSERT_EQ(ReadAt(f, 0, back.data(), back.size()), 102u);
  EXPECT_EQ(back.substr(0, 46), "abc" + std::string(40, 'x') + "def");
  EXPECT_EQ(back.substr(100), "zz");
  CloseFile(f);
}

}  // namespace

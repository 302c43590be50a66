// Unit tests of the file views: mapped and read windows give the file's bytes.
#include "common/file_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/buffered_io.h"
#include "common/console.h"
#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

std::string Bytes(const uint8_t* p, size_t n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : "<none>"; }

constexpr size_t WINDOW = 64 * 1024;

// Mapped windows, and windows read where mapping is refused.
class FileViewTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (int i = 0; i < 300000; ++i) Data += static_cast<char>((i * 7 + i / 251) % 256);
    File = std::make_unique<TempFile>(Data);
    ASSERT_TRUE(OpenReadOnly(F, File->Path()));
  }
  void TearDown() override { CloseFile(F); }
  std::string At(int64_t pos, size_t n) const { return Data.substr(static_cast<size_t>(pos), n); }

  std::string Data;
  std::unique_ptr<TempFile> File;
  BinFile F;
};

TEST_P(FileViewTest, WalksForwardAcrossWindows) {
  FileView v(F, WINDOW, GetParam());
  for (int64_t pos = 20; pos + 40 <= 300000; pos += 40) ASSERT_EQ(Bytes(v.Bytes(pos, 40), 40), At(pos, 40)) << pos;
}

TEST_P(FileViewTest, ServesRunsInAnyOrderAndOfAnySize) {
  FileView v(F, WINDOW, GetParam());
  const struct {
    int64_t pos;
    size_t n;
  } runs[] = {{100000, 500},  {100500, 30},     {99000, 100},       // behind the window
              {250000, 16},   {100530, 40000},  {299990, 10},       // far ahead, then back
              {0, 1},         {1000, WINDOW},   {5, 299995},        // larger than half a window
              {131072, 65534}, {196600, 20}};
  for (const auto& r : runs) EXPECT_EQ(Bytes(v.Bytes(r.pos, r.n), r.n), At(r.pos, r.n)) << r.pos << " " << r.n;
}

// Read in order, the next window is set up ahead with a small overlap; runs
// that end past it, steps back and a change to jumping about must still
// find their bytes.
TEST_P(FileViewTest, ReadsInOrderAcrossWindowsSetUpAhead) {
  const size_t sizes[] = {40, 7000, 1, 30000, 12, WINDOW / 2, 8191, 8193, 3};
  for (const bool jump_halfway : {false, true}) {
    FileView v(F, WINDOW, GetParam());
    int64_t pos = 0;
    for (size_t k = 0; pos < 300000; ++k) {
      const size_t n = std::min<size_t>(sizes[k % std::size(sizes)], static_cast<size_t>(300000 - pos));
      ASSERT_EQ(Bytes(v.Bytes(pos, n), n), At(pos, n)) << pos << " " << n;
      pos += static_cast<int64_t>(n);
      if (k % 7 == 6) pos -= 100;  // a step back into the window just left
      if (jump_halfway && pos > 150000) v.SetReading(ViewReading::Jumping);
    }
  }
}

TEST_P(FileViewTest, HasNothingPastTheEndOfTheFile) {
  FileView v(F, WINDOW, GetParam());
  EXPECT_EQ(v.Bytes(299999, 2), nullptr);
  EXPECT_EQ(v.Bytes(300000, 1), nullptr);
  EXPECT_EQ(v.Bytes(int64_t(1) << 40, 1), nullptr);
  EXPECT_EQ(v.Bytes(-1, 1), nullptr);
  EXPECT_EQ(Bytes(v.Bytes(299999, 1), 1), At(299999, 1));
  EXPECT_NE(v.Bytes(300000, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(MappedOrRead, FileViewTest, ::testing::Bool());

// A mapped file cut short under the view: the touch of a lost page reads
// zeros instead of ending the process, and the next read through the view
// (or output kept, or console call) stops the run with 100; output bytes
// copied from the lost pages are never kept.
TEST(FileViewCutShort, ReadsZerosThenStopsWith100BeforeTheBytesAreKept) {
  const std::string data(256 * 1024, 'x');
  TempFile t(data), out_file;
  BinFile f, out;
  ASSERT_TRUE(OpenReadOnly(f, t.Path()));
  ASSERT_TRUE(OpenReadWrite(out, out_file.Path()));
  FakeConsoleReset();
  {
    FileView v(f, WINDOW, true, ViewReading::Jumping);
    const uint8_t* p = v.Bytes(0, 30000);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(v.Mapped(p));
    OutBuffer kept(out, 0, 1 << 16);
    kept.Append(p, 10);
    ASSERT_EQ(truncate(t.Path().c_str(), 4096), 0);
    EXPECT_EQ(p[20000], 0) << "a lost page reads as zero";
    EXPECT_EQ(StopCode([&] { kept.Append(p + 16384, 100); }), 100);
  }
  EXPECT_NE(FakeConsoleDiagnostics().find("the input file was cut short while it was being read"), std::string::npos)
      << FakeConsoleDiagnostics();
  EXPECT_EQ(out_file.Read(), std::string(10, 'x')) << "what was appended before the loss, and nothing after";
  FakeConsoleReset();
  EXPECT_EQ(StopCode([] { ConsoleWrite("next"); }), -1) << "the fault is stopped for once";
}

}  // namespace

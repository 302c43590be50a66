// Tests of the write-back buffers and their failures.
#include "common/buffered_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/run_error.h"
#include "support/fake_console.h"
#include "support/test_platform.h"
#include "support/temp_file.h"

namespace {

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

// A piece handed over whole follows what the buffer holds, and the caller
// gets back a buffer it may fill again while the piece is being written.
TEST(OutBuffer, OwnedPiecesKeepTheirPlaceAndComeBackFree) {
  TempFile t("");
  BinFile f;
  ASSERT_TRUE(OpenReadWrite(f, t.Path()));
  std::string want;
  {
    OutBuffer out(f, 0, 16, 8);
    std::string piece;
    for (int k = 0; k < 6; ++k) {
      out.Append("<" + std::to_string(k));
      want += "<" + std::to_string(k);
      piece.assign(40, static_cast<char>('a' + k));
      out.AppendOwned(piece, 30 + k);  // only the first bytes count
      want += std::string(30 + k, static_cast<char>('a' + k));
      piece.assign(40, '#');  // the returned buffer is free: this must not reach the file
    }
    out.Append(">");
    want += ">";
    EXPECT_EQ(out.Position(), static_cast<int64_t>(want.size()));
    out.Flush();
  }
  std::string back(want.size() + 8, '?');
  back.resize(ReadAt(f, 0, back.data(), back.size()));
  EXPECT_EQ(back, want);
  CloseFile(f);
}

// With room behind the capacity a piece is always built in place, and the
// file gets whole capacities only, until the last flush; a stop writes what
// was committed.
TEST(OutBuffer, WithRoomWritesWholeCapacitiesAndKeepsCommittedBytesOnAStop) {
  TempFile t("");
  BinFile f;
  ASSERT_TRUE(OpenReadWrite(f, t.Path()));
  std::string want;
  const int code = StopCode([&] {
    OutBuffer out(f, 0, 16, 8);
    for (size_t k = 0; k < 40; ++k) {
      const size_t n = k % 9;  // 0 to 8 bytes a piece
      char* p = out.Reserve(8);
      for (size_t j = 0; j < n; ++j) p[j] = static_cast<char>('a' + (k + j) % 26);
      want.append(p, n);
      out.Commit(n);
      EXPECT_EQ(FileSize(f) % 16, 0) << k;
      EXPECT_EQ(out.Position(), static_cast<int64_t>(want.size()));
    }
    out.Append(std::string(37, 'L'));  // longer than the room: in pieces
    want += std::string(37, 'L');
    EXPECT_EQ(FileSize(f) % 16, 0);
    RunError(RTE_RANGE);
  });
  EXPECT_EQ(code, RTE_RANGE);
  std::string back(want.size() + 1, '?');
  ASSERT_EQ(ReadAt(f, 0, back.data(), back.size()), want.size());
  EXPECT_EQ(back.substr(0, want.size()), want);
  CloseFile(f);
}

// A full buffer is written in the background; its failure is still the
// run-time error 101, found at the next hand-over or flush, never lost.
TEST(OutBuffer, AFailedBackgroundWriteStopsTheRunWith101) {
  BinFile f;
  ASSERT_TRUE(OpenReadWrite(f, "/dev/full"));
  for (const bool more_after : {false, true}) {
    FakeConsoleReset();
    const int code = StopCode([&] {
      OutBuffer out(f, 0, 16);
      out.Append(std::string(10, 'a'));
      out.Append(std::string(10, 'b'));  // hands the first ten bytes over
      if (more_after) out.Append(std::string(10, 'c'));  // hands over again, after the failure
      out.Flush();
      ADD_FAILURE() << "the failed write went unnoticed";
    });
    EXPECT_EQ(code, RTE_WRITE) << more_after;
    EXPECT_NE(FakeConsoleDiagnostics().find(SystemWords(SystemFault::DiskFull)), std::string::npos)
        << FakeConsoleDiagnostics();
  }
  CloseFile(f);
}

}  // namespace

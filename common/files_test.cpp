// Unit tests of the files: one owner per open file, the wording of a read outside the file.
#include "common/files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/fake_console.h"
#include "support/temp_file.h"
#include "support/test_platform.h"

namespace {

// Checks that an open file keeps a single owner through move construction and move assignment, and
// that reads outside a file stop with the right code and wording. The raw handle is copied to h so
// that it can still be asked about after its records are gone.
TEST(BinFile, MovesItsFileAndClosesItWhenItGoes) {
  const TempFile t("0123456789");
  FileHandle h = FILE_HANDLE_NONE;
  {
    BinFile a;
    ASSERT_TRUE(OpenReadOnly(a, t.Path()));
    h = a.Handle;
    BinFile b(std::move(a));
    EXPECT_FALSE(IsOpen(a));
    EXPECT_EQ(b.Name, t.Path());
    char c[4] = {};
    EXPECT_EQ(ReadAt(b, 2, c, 3), 3u);
    EXPECT_STREQ(c, "234");
    BinFile d;
    d = std::move(b);
    EXPECT_FALSE(IsOpen(b));
    EXPECT_TRUE(HandleOpen(h));
  }
  EXPECT_FALSE(HandleOpen(h)) << "closed quietly by the record that owned it";
}

// The end named is from + n, as 16 + 20 = 36. A negative start names the first and last byte
// instead: -1 + 4 - 1 = 2.
TEST(ReadOutsideFile, SaysWhereTheBytesLie) {
  const struct {
    const char* what;
    int64_t from, n;
    const char* line;
  } cases[] = {
      {"", 16, 20, "x.tlk: cannot read: the file ends before byte 36\n"},
      {"entry 3", 140, 40, "x.tlk: cannot read entry 3: the file ends before byte 180\n"},
      {"the text of entry 0", -1, 4, "x.tlk: cannot read the text of entry 0: its bytes -1 to 2 lie outside the file\n"},
      {"the text of entry 7", -2147483623, 40,
       "x.tlk: cannot read the text of entry 7: its bytes -2147483623 to -2147483584 lie outside the file\n"},
  };
  for (const auto& c : cases) {
    FakeConsoleReset();
    BinFile f;
    // No file is opened; the message needs only the name.
    f.Name = "x.tlk";
    EXPECT_EQ(StopCode([&] { ReadOutsideFile(f, c.what, c.from, c.n); }), 100) << c.line;
    EXPECT_EQ(FakeConsoleDiagnostics(), std::string("qwel: ") + c.line);
  }
}

}  // namespace

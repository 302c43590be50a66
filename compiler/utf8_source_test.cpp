// Tests of the look at a source without a code page that is UTF-8 all the same.
#include "compiler/utf8_source.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_console.h"
#include "support/temp_file.h"

namespace {

// Whether the look names the source as UTF-8.
bool NamedUtf8(const std::string& source) {
  FakeConsoleReset();
  TempFile t(source);
  BinFile f;
  EXPECT_TRUE(OpenReadOnly(f, t.Path()));
  {
    Utf8Look look;
    look.Start(f);
    look.Report();
  }
  CloseFile(f);
  return FakeConsoleDiagnostics().find("the source is UTF-8 but names no encoding") != std::string::npos;
}

// The look reads the source in pieces of 256 KiB: a character that a
// piece's end cuts is UTF-8 all the same, wherever the cut falls in it; a
// byte that is not UTF-8 is seen in any piece; a source of ASCII alone, or
// one that ends inside a character, is not named.
TEST(Utf8Look, NamesASourceWhoseBytesOutsideAsciiAreUtf8WhereverThePiecesEnd) {
  constexpr size_t PIECE = size_t{1} << 18;
  const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const std::string& c : characters) {
    for (size_t before = PIECE - c.size(); before <= PIECE; ++before) {
      const std::string source = "@tlk\n" + std::string(before - 5, 'a') + c + std::string(1000, 'b');
      EXPECT_TRUE(NamedUtf8(source)) << c.size() << " bytes at " << before;
    }
  }
  EXPECT_FALSE(NamedUtf8("@tlk\n" + std::string(3 * PIECE, 'a')));
  EXPECT_FALSE(NamedUtf8("@tlk\n\xC3\xA9" + std::string(2 * PIECE, 'a') + "\xE9" + "z"));
  EXPECT_FALSE(NamedUtf8("@tlk\n\xC3\xA9" + std::string(PIECE, 'a') + "\xE2\x82"));
  EXPECT_TRUE(NamedUtf8("@tlk\n" + std::string(2 * PIECE, 'a') + "\xC3\xA9"));
}

}  // namespace

#include "converter/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Exact(const std::string& page, const std::string& text, bool escaped) {
  const TextRecoder r(*FindCodePage(page));
  DecodedText d;
  DecodeExactText(r, text, d);
  std::string out(4 * text.size() + 4, '\0');
  out.resize(PutExactDecoded(out.data(), d, escaped));
  return out;
}

}  // namespace

// Bytes that are not text become \xHH where they stand; the rest is the
// exact form's text of the UTF-8: '@' lines doubled, backslashes, NULs and
// a last CR escaped, a CR before an escape left as it is.
TEST(PutExactDecoded, EscapesOnlyWhatIsNotTextAndKeepsTheFormsRules) {
  const struct {
    const char* page;
    std::string text, want;
  } cases[] = {
      {"cp1253",
       "a\xAA"
       "b",
       "a\\xAAb"},
      {"cp1253", "\xAA@x\n@y", "\\xAA@x\n@@y"},
      {"cp1253", "\xE1\\\r", "\xCE\xB1\\\\\\r"},
      {"cp1253", "x\r\xAA", "x\r\\xAA"},
      {"cp1253", std::string("\0\xFF", 2), "\\0\\xFF"},
      {"cp932", "\x82\xA0\x81", "\xE3\x81\x82\\x81"},
      {"cp932", "\x81\n@", "\\x81\n@@"},
      {"utf-8", "\xC3\xA9\xC3", "\xC3\xA9\\xC3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exact(c.page, c.text, true), c.want) << c.page << " " << c.text;
}

TEST(DecodePlainText, StopsAtTheFirstByteThatIsNotText) {
  const TextRecoder r(*FindCodePage("cp1253"));
  std::string out;
  size_t bad = 0;
  EXPECT_TRUE(DecodePlainText(r, "\x81\x01\xE1", out, bad));
  EXPECT_EQ(out, "\xC2\x81\x01\xCE\xB1");
  EXPECT_FALSE(DecodePlainText(r, "ab\xD2", out, bad));
  EXPECT_EQ(bad, 2u);
}

TEST(EscapeHighBytes, WritesEveryByteFrom0x80OnAsAnEscape) {
  EXPECT_EQ(EscapeHighBytes("s\\0\x80\xFF"), "s\\0\\x80\\xFF");
}

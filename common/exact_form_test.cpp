/*
 * Checks that texts, sound name fields and floats come back unchanged from the text forms written
 * for them. Encode and Decode wrap the buffer calls in strings, and the case tables then compare
 * the written form and the value read back from it. Other cases feed in malformed forms, which
 * must be refused.
 */
#include "common/exact_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

std::string Encode(const std::string& text, bool escaped) {
  // Escaping or doubling a mark turns one byte into two in these cases, so twice the text's size
  // leaves room: "@end" takes 5 of its 9 bytes. The resize then cuts the buffer to the count
  // returned.
  std::string out(2 * text.size() + 1, '\0');
  bool line_start = true;
  out.resize(EncodeExactText(out.data(), text, escaped, line_start));
  return out;
}

// The form is taken by value because decoding overwrites it in place; the result is its first n
// bytes. The position of a bad escape is passed on only when decoding fails.
std::string Decode(std::string form, bool escaped, size_t* bad_at = nullptr) {
  size_t bad = 0;
  const size_t n = DecodeExactText(form.data(), form.size(), escaped, bad);
  if (n == SIZE_MAX) {
    if (bad_at) *bad_at = bad;
    return "<bad>";
  }
  return form.substr(0, n);
}

TEST(ExactText, WritesAndReadsBackWhatTheLineRuleCannotCarry) {
  const struct {
    std::string text;
    bool escaped;  // as TextNeedsEscapes decides
    std::string form;
  } cases[] = {
      {"Hello", false, "Hello"},
      {"\n\nleading and trailing\r\n", false, "\n\nleading and trailing\r\n"},
      {"lone\rCR inside", false, "lone\rCR inside"},
      {"a\\b", false, "a\\b"},  // backslashes stay as they are in a text without escapes
      {"@end", false, "@@end"},
      {"one\n@two\n@@three", false, "one\n@@two\n@@@three"},
      {"mail@host", false, "mail@host"},
      {std::string("nul\0after", 9), true, "nul\\0after"},
      {"ends in CR\r", true, "ends in CR\\r"},
      {std::string("a\\b\0\r", 5), true, "a\\\\b\\0\\r"},
      {std::string("\r\0", 2), true, "\r\\0"},  // a CR not last stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextNeedsEscapes(c.text), c.escaped) << c.form;
    EXPECT_EQ(Encode(c.text, c.escaped), c.form);
    EXPECT_EQ(Decode(c.form, c.escaped), c.text) << c.form;
  }
}

TEST(ExactText, AMarkLineIsOneThatBeginsWithTheMark) {
  EXPECT_TRUE(TextHasMarkLine("@x"));
  EXPECT_TRUE(TextHasMarkLine("a\n@x"));
  EXPECT_FALSE(TextHasMarkLine("a@x\r@y"));  // a CR alone starts no line
  EXPECT_FALSE(TextHasMarkLine(""));
}

TEST(ExactText, EscapesThatDoNotDecodeAreFound) {
  const struct {
    std::string form;
    size_t at;
  } cases[] = {{"ab\\q", 2}, {"\\", 0}, {"x\\x4", 1}, {"x\\xG0", 1}};
  for (const auto& c : cases) {
    // The start value 99 matches no expected position, so a decoder that leaves the position unset
    // fails the test. The position expected is that of the backslash, 2 in "ab\q".
    size_t at = 99;
    EXPECT_EQ(Decode(c.form, true, &at), "<bad>") << c.form;
    EXPECT_EQ(at, c.at) << c.form;
  }
  EXPECT_EQ(Decode("\\x41\\t\\n", true), "A\t\n");
  EXPECT_EQ(Decode("\\q", false), "\\q");  // only an escaped text decodes escapes
}

TEST(ExactText, PiecesEncodeAsTheWhole) {
  // A data block is written in pieces: the line starts and the last CR
  // carry over from one to the next.
  const std::string whole = "ab\n@c\r";
  // Both calls share this flag: the first piece ends in a line feed, so the @ that opens the
  // second must be treated as a mark at a line start.
  bool line_start = true;
  std::string out(16, '\0');
  size_t n = EncodeExactText(out.data(), "ab\n", true, line_start, false);
  n += EncodeExactText(out.data() + n, "@c\r", true, line_start, true);
  EXPECT_EQ(out.substr(0, n), Encode(whole, true));
}

TlkEntry WithResRef(const std::string& bytes) {
  // Zeroing the entry pads a short name with NULs. The copy takes its length from bytes, so bytes
  // must fit the field.
  TlkEntry e{};
  std::memcpy(e.SoundResRef, bytes.data(), bytes.size());
  return e;
}

TEST(ExactResRef, PlainNamesAndTheRestEscaped) {
  const struct {
    std::string bytes;
    bool plain;
    std::string text;
  } cases[] = {
      {"vs_x", true, "vs_x"},
      {"", true, ""},
      {"nw_sound_16bytes", true, "nw_sound_16bytes"},
      {std::string("vs_x\0junk", 9), false, "vs_x\\0junk"},
      {"two words", false, "two\\x20words"},
      {"\x01\x7f\\", false, "\\x01\\x7F\\\\"},
      {std::string("\0\0x", 3), false, "\\0\\0x"},
  };
  for (const auto& c : cases) {
    const TlkEntry e = WithResRef(c.bytes);
    size_t length = 0;
    EXPECT_EQ(SoundNamePlain(e.SoundResRef, length), c.plain);
    EXPECT_EQ(length, SoundNameLength(e)) << c.text;
    if (!c.plain) {
      EXPECT_EQ(ResRefText(e), c.text);
    }
    char back[TLK_RESREF_SIZE];
    ASSERT_TRUE(ReadResRefText(ResRefText(e), back)) << c.text;
    // The whole field is compared, not just the name, so the junk behind the NUL in "vs_x\0junk"
    // must come back too.
    EXPECT_EQ(std::memcmp(back, e.SoundResRef, TLK_RESREF_SIZE), 0) << c.text;
  }
  char back[TLK_RESREF_SIZE];
  EXPECT_FALSE(ReadResRefText("seventeen_bytes_x", back));
  EXPECT_FALSE(ReadResRefText("bad\\q", back));
}

TEST(ExactLeng, TheDecimalFormOnlyWhereItReadsBackToTheSameBits) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    bool reads_back;
  } cases[] = {
      {1.5f, true},   {-2.0f, true},   {0.1f, true}, {4.2f, true}, {1e-7f, true}, {1e37f, true},
      {-0.0f, false}, {7.123456e-13f, false}, {1e-12f, true}, {std::numeric_limits<float>::min(), false},
      {std::numeric_limits<float>::denorm_min(), false},
      {inf, false},   {-inf, false},   {std::numeric_limits<float>::quiet_NaN(), false},
  };
  // Equal value is not enough: -0.0f equals 0.0f but differs in its sign bit, and its row expects
  // false.
  for (const auto& c : cases) EXPECT_EQ(LengReadsBack(c.x), c.reads_back) << c.x;
  float x = 0.0f;
  EXPECT_TRUE(ReadLengWord("-9.99999968028569247E+0037", x));
  EXPECT_EQ(x, -1e38f);
  EXPECT_FALSE(ReadLengWord("1.5x", x));
  EXPECT_FALSE(ReadLengWord("", x));
}

}  // namespace

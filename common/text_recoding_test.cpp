#include "common/text_recoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/utf8.h"

namespace {

struct Result {
  size_t Done;
  std::string Out;
  bool operator==(const Result&) const = default;
};

Result Fast(const TextRecoder& r, std::string_view s, bool decode) {
  std::string out(TextRecoder::DecodeRoom(s.size()), '\0');
  size_t done = 0;
  const size_t n =
      decode ? r.Decode(s.data(), s.size(), out.data(), done) : r.Encode(s.data(), s.size(), out.data(), done);
  out.resize(n);
  return {done, out};
}

Result Library(const CodePage& cp, std::string_view s, bool decode) {
  std::string out;
  const size_t done = decode ? DecodeText(cp, s, out) : EncodeText(cp, s, out);
  return {done, out};
}

std::string Names() { return CodePageNames(); }

}  // namespace

// Both ways the very bytes that the code page itself gives: every byte and
// every pair of bytes decoded, every character below U+10000 encoded, each
// behind an ASCII letter and before one, so the stops are seen too.
TEST(TextRecoder, GivesWhatTheCodePageGivesForEveryByteSequenceAndCharacter) {
  const std::string names = Names();
  for (size_t at = 0; at < names.size();) {
    const size_t comma = names.find(", ", at);
    const std::string name = names.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? names.size() : comma + 2;
    const CodePage* cp = FindCodePage(name);
    ASSERT_NE(cp, nullptr) << name;
    const TextRecoder r(*cp);
    for (unsigned a = 0; a < 256; ++a) {
      const std::string one = std::string("x") + static_cast<char>(a) + "yz";
      ASSERT_EQ(Fast(r, one, true), Library(*cp, one, true)) << name << " byte " << a;
      ASSERT_EQ(r.TextUpTo(one.data(), one.size()), Library(*cp, one, true).Done) << name << " byte " << a;
      if (a < 0x80 || IsUtf8CodePage(*cp)) continue;
      for (unsigned b = 0; b < 256; ++b) {
        const std::string two = std::string("x") + static_cast<char>(a) + static_cast<char>(b) + "y";
        ASSERT_EQ(Fast(r, two, true), Library(*cp, two, true)) << name << " bytes " << a << " " << b;
        ASSERT_EQ(r.TextUpTo(two.data(), two.size()), Library(*cp, two, true).Done)
            << name << " bytes " << a << " " << b;
      }
    }
    for (unsigned c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const std::string s = "x" + Utf8Of(c) + "yz";
      ASSERT_EQ(Fast(r, s, false), Library(*cp, s, false)) << name << " U+" << std::hex << c;
    }
    // What is not UTF-8 stops the encoding where the code page stops it.
    for (const std::string_view bad :
         {"a\x80", "a\xC3", "a\xE2\x82", "a\xED\xA0\x80", "a\xF0\x9F\x98\x80", "a\xC0\xAF"})
      EXPECT_EQ(Fast(r, bad, false), Library(*cp, bad, false)) << name;
  }
}

#include "common/code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/utf8.h"

namespace {

const CodePage& Page(const char* name) {
  const CodePage* cp = FindCodePage(name);
  if (cp == nullptr) throw std::runtime_error(std::string("no code page ") + name);
  return *cp;
}

std::string Hex(std::string_view bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    s += b;
  }
  return s;
}

struct Decoded {
  size_t Stop;
  std::string Text;
};
Decoded Decode(const CodePage& cp, std::string_view bytes) {
  Decoded d{0, "<"};  // a prefix the call must keep
  d.Stop = DecodeText(cp, bytes, d.Text);
  EXPECT_EQ(d.Text.substr(0, 1), "<");
  d.Text.erase(0, 1);
  return d;
}
Decoded Encode(const CodePage& cp, std::string_view text) {
  Decoded d{0, ">"};
  d.Stop = EncodeText(cp, text, d.Text);
  EXPECT_EQ(d.Text.substr(0, 1), ">");
  d.Text.erase(0, 1);
  return d;
}

TEST(FindCodePage, ReadsEveryFormInAnyCaseAndNamesOneSpelling) {
  const struct {
    const char* name;
    const char* page;  // nullptr: unknown
  } cases[] = {
      {"1252", "cp1252"}, {"cp1252", "cp1252"}, {"CP1252", "cp1252"}, {"windows-1252", "cp1252"},
      {"Windows-1251", "cp1251"}, {"874", "cp874"}, {"WINDOWS-874", "cp874"}, {"1250", "cp1250"},
      {"1253", "cp1253"}, {"1254", "cp1254"}, {"1255", "cp1255"}, {"1256", "cp1256"}, {"1257", "cp1257"},
      {"cp1258", "cp1258"}, {"932", "cp932"}, {"Windows-31J", "cp932"}, {"936", "cp936"}, {"GBK", "cp936"},
      {"949", "cp949"}, {"UHC", "cp949"}, {"cp950", "cp950"}, {"utf-8", "utf-8"}, {"UTF8", "utf-8"},
      {"65001", "utf-8"}, {"cp65001", "utf-8"},
      // Names of other tables that look alike, and near misses.
      {"shift_jis", nullptr}, {"sjis", nullptr}, {"euc-kr", nullptr}, {"big5", nullptr}, {"gb2312", nullptr},
      {"01252", nullptr}, {"1252 ", nullptr}, {"cp", nullptr}, {"windows-", nullptr}, {"", nullptr},
      {"1259", nullptr}, {"cpcp1252", nullptr}, {"windows1252", nullptr}, {"437", nullptr}, {"utf-16", nullptr},
      {"99999999999", nullptr}, {"-1252", nullptr}, {"+1252", nullptr}};
  for (const auto& c : cases) {
    const CodePage* cp = FindCodePage(c.name);
    if (c.page == nullptr) {
      EXPECT_EQ(cp, nullptr) << "name: " << c.name;
    } else {
      ASSERT_NE(cp, nullptr) << "name: " << c.name;
      EXPECT_EQ(CodePageName(*cp), c.page) << "name: " << c.name;
      EXPECT_EQ(FindCodePage(CodePageName(*cp)), cp) << "name: " << c.name;
    }
  }
  EXPECT_TRUE(IsUtf8CodePage(Page("utf8")));
  EXPECT_FALSE(IsUtf8CodePage(Page("1252")));
}

TEST(CodePageNames, ListsEverySupportedPageInItsSpelling) {
  EXPECT_EQ(CodePageNames(),
            "utf-8, cp874, cp932, cp936, cp949, cp950, cp1250, cp1251, cp1252, cp1253, cp1254, cp1255, cp1256, "
            "cp1257, cp1258");
}

// The bytes 0x80 to 0xFF of each single-byte page that are not text, and
// those that the page leaves undefined below 0xA0 (text as C1 code points).
const struct {
  const char* page;
  std::vector<int> c1;
  std::vector<int> holes;
} SINGLE_BYTE_PAGES[] = {
    {"874",
     {0x81, 0x82, 0x83, 0x84, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x99, 0x9A,
      0x9B, 0x9C, 0x9D, 0x9E, 0x9F},
     {0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF}},
    {"1250", {0x81, 0x83, 0x88, 0x90, 0x98}, {}},
    {"1251", {0x98}, {}},
    {"1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}, {}},
    {"1253", {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F}, {0xAA, 0xD2, 0xFF}},
    {"1254", {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}, {}},
    {"1255", {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F},
     {0xCA, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF}},
    {"1256", {}, {}},
    {"1257", {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F}, {0xA1, 0xA5}},
    {"1258", {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E}, {}},
};

TEST(DecodeText, EveryByteOfASingleBytePageRoundTripsOrIsNotTextWhereTheRuleSays) {
  for (const auto& page : SINGLE_BYTE_PAGES) {
    const CodePage& cp = Page(page.page);
    const std::set<int> c1(page.c1.begin(), page.c1.end()), holes(page.holes.begin(), page.holes.end());
    std::set<std::string> seen;
    for (int b = 0; b < 256; b++) {
      const std::string byte(1, static_cast<char>(b));
      const Decoded d = Decode(cp, byte);
      if (holes.count(b) != 0) {
        EXPECT_EQ(d.Stop, 0u) << page.page << " byte " << b;
        EXPECT_EQ(d.Text, "") << page.page << " byte " << b;
        continue;
      }
      ASSERT_EQ(d.Stop, 1u) << page.page << " byte " << b;
      size_t length;
      const long c = Utf8CodePointAt(d.Text, 0, length);
      EXPECT_EQ(length, d.Text.size()) << page.page << " byte " << b << ": one code point";
      if (b < 0x80 || c1.count(b) != 0)
        EXPECT_EQ(c, b) << page.page << " byte " << b;
      else
        EXPECT_GE(c, 0xA0) << page.page << " byte " << b << ": a C1 code point for a defined byte";
      EXPECT_TRUE(seen.insert(d.Text).second) << page.page << " byte " << b << ": decoded twice";
      const Decoded e = Encode(cp, d.Text);
      EXPECT_EQ(e.Stop, d.Text.size()) << page.page << " byte " << b;
      EXPECT_EQ(e.Text, byte) << page.page << " byte " << b;
    }
  }
}

TEST(DecodeText, KnownLettersOfThePages) {
  const struct {
    const char* page;
    const char* bytes;
    unsigned code_point;
  } cases[] = {
      {"1252", "\x80", 0x20AC},   {"1252", "\xE9", 0x00E9},      {"1252", "\x81", 0x0081},
      {"1251", "\xC0", 0x0410},   {"1251", "\xFF", 0x044F},      {"1251", "\x98", 0x0098},
      {"1250", "\xA3", 0x0141},   {"1253", "\xC1", 0x0391},      {"1255", "\xE0", 0x05D0},
      {"1256", "\xC7", 0x0627},   {"874", "\xA1", 0x0E01},       {"1258", "\xEC", 0x0301},
      {"932", "\x82\xA0", 0x3042}, {"932", "\xB1", 0xFF71},      {"932", "\x87\x40", 0x2460},
      {"932", "\x88\x9F", 0x4E9C}, {"932", "\xFA\x40", 0x2170}, {"932", "\xFA\x5C", 0x7E8A}, {"936", "\xB0\xA1", 0x554A},  {"949", "\xB0\xA1", 0xAC00},
      {"949", "\x81\x41", 0xAC02}, {"950", "\xA4\x40", 0x4E00},  {"950", "\xA1\x40", 0x3000},
  };
  for (const auto& c : cases) {
    const CodePage& cp = Page(c.page);
    const std::string bytes = c.bytes;
    const Decoded d = Decode(cp, bytes);
    EXPECT_EQ(d.Stop, bytes.size()) << c.page << " " << Hex(bytes);
    EXPECT_EQ(d.Text, Utf8Of(c.code_point)) << c.page << " " << Hex(bytes);
    const Decoded e = Encode(cp, Utf8Of(c.code_point));
    EXPECT_EQ(e.Stop, Utf8Of(c.code_point).size()) << c.page << " " << Hex(bytes);
    EXPECT_EQ(e.Text, bytes) << c.page << " " << Hex(bytes);
  }
}

// 0xAA in 1253, 0x8790 in 932 (NEC row 13, also in JIS row 2), 0xED40 (an
// NEC-selected IBM extension, also in the IBM rows), 0xF9E9 in 950: each
// decodes somewhere, but its character encodes back to other bytes.
TEST(DecodeText, SequencesThatDoNotComeBackAreNotText) {
  const struct {
    const char* page;
    const char* bytes;
    size_t stop;
    const char* decoded;  // the text before the stop
  } cases[] = {
      {"1253", "ab\xAA", 2, "ab"},
      {"874", "\xDB", 0, ""},
      {"932", "\x87\x90", 0, ""},
      {"932", "x\xED\x40", 1, "x"},
      {"932", "\x82", 0, ""},          // a lead byte at the end
      {"932", "\x82\x20", 0, ""},      // a lead byte before a byte that is no trail
      {"932", "\xA0\x82", 1, "\xEF\xA3\xB0"},
      {"936", "\x80", 0, ""},
      {"936", "\xFF", 0, ""},
      {"949", "\xC9\xA1", 0, ""},      // the user-defined row
      {"950", "\xA2\xCC", 0, ""},
      {"950", "\xF9\xE9", 0, ""},
      {"950", "\xF9\xFE\xF9\xF9", 2, "\xE2\x96\x93"},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(Page(c.page), c.bytes);
    EXPECT_EQ(d.Stop, c.stop) << c.page << " " << Hex(c.bytes);
    EXPECT_EQ(d.Text, c.decoded) << c.page << " " << Hex(c.bytes);
  }
}

// A sequence is text exactly when it comes back: every two-byte sequence of
// each multi-byte page either decodes to one code point that encodes back
// to it, decodes as two single bytes, or stops at its lead byte.
TEST(DecodeText, EveryTwoByteSequenceOfAMultiBytePageRoundTripsOrStopsAtItsLead) {
  const struct {
    const char* page;
    int two_byte_texts;
  } pages[] = {{"932", 9206}, {"936", 21791}, {"949", 17048}, {"950", 13742}};
  for (const auto& page : pages) {
    const CodePage& cp = Page(page.page);
    int two_byte = 0;
    std::set<std::string> seen;
    for (int lead = 0x80; lead < 256; lead++) {
      const bool single = Decode(cp, std::string(1, static_cast<char>(lead))).Stop == 1;
      for (int trail = 0; trail < 256; trail++) {
        const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
        const Decoded d = Decode(cp, bytes);
        if (d.Stop == 0) {
          EXPECT_EQ(d.Text, "") << page.page << " " << Hex(bytes);
          EXPECT_FALSE(single) << page.page << " " << Hex(bytes);
          continue;
        }
        size_t length;
        Utf8CodePointAt(d.Text, 0, length);
        if (single) {
          EXPECT_GE(d.Stop, 1u) << page.page << " " << Hex(bytes);
          continue;
        }
        ASSERT_EQ(d.Stop, 2u) << page.page << " " << Hex(bytes);
        EXPECT_EQ(length, d.Text.size()) << page.page << " " << Hex(bytes) << ": one code point";
        EXPECT_TRUE(seen.insert(d.Text).second) << page.page << " " << Hex(bytes) << ": decoded twice";
        const Decoded e = Encode(cp, d.Text);
        EXPECT_EQ(e.Stop, d.Text.size()) << page.page << " " << Hex(bytes);
        EXPECT_EQ(e.Text, bytes) << page.page << " " << Hex(bytes);
        two_byte++;
      }
    }
    // The full pages, so that a table cut short in the build shows.
    EXPECT_EQ(two_byte, page.two_byte_texts) << page.page;
  }
}

// Decoding keeps what it reads one code point per byte sequence: a base
// letter and a combining mark stay two, never the composed letter.
TEST(DecodeText, NeverComposes) {
  const Decoded d = Decode(Page("1258"), "a\xEC");
  EXPECT_EQ(d.Stop, 2u);
  EXPECT_EQ(d.Text, "a\xCC\x81");
  EXPECT_EQ(Encode(Page("1258"), d.Text).Text, "a\xEC");
  EXPECT_EQ(Encode(Page("1258"), Utf8Of(0xE1)).Text, "\xE1");
}

// The encoder is the exact inverse of the decoder: no best fit, no
// character of another code page, nothing above U+FFFF.
TEST(EncodeText, StopsAtTheFirstCharacterThePageLacks) {
  const struct {
    const char* page;
    std::string text;
    size_t stop;
    const char* encoded;
  } cases[] = {
      {"1252", "ab" + Utf8Of(0x100) + "c", 2, "ab"},  // Ā: no "A"
      {"1252", Utf8Of(0x20AC) + Utf8Of(0x0410), 3, "\x80"},
      {"1251", Utf8Of(0x0410) + Utf8Of(0x20AC) + Utf8Of(0x0100), 5, "\xC0\x88"},
      {"1252", Utf8Of(0x1F600), 0, ""},
      {"1253", Utf8Of(0x2019) + Utf8Of(0x0386) + Utf8Of(0x0100), 5, "\x92\xA2"},
      {"932", Utf8Of(0xFF5E) + Utf8Of(0x301C), 3, "\x81\x60"},  // the wave dash is not the fullwidth tilde's bytes
      {"932", Utf8Of(0x2252), 3, "\x81\xE0"},
      {"932", Utf8Of(0x00A5), 0, ""},
      {"936", Utf8Of(0x20AC), 0, ""},
      {"949", Utf8Of(0x4E00) + Utf8Of(0x3042), 6, "\xEC\xE9\xAA\xA2"},
      {"950", Utf8Of(0x5341), 3, "\xA4\x51"},
      {"utf-8", "ok" + Utf8Of(0x10FFFF), 6, "ok\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    const Decoded e = Encode(Page(c.page), c.text);
    EXPECT_EQ(e.Stop, c.stop) << c.page << " " << Hex(c.text);
    EXPECT_EQ(Hex(e.Text), Hex(c.encoded)) << c.page << " " << Hex(c.text);
  }
}

// Bytes that are not UTF-8 stop the encoder (of every page) and the UTF-8
// page's decoder at their first byte.
TEST(EncodeText, StopsAtBytesThatAreNotUtf8) {
  const struct {
    std::string text;
    size_t stop;
  } cases[] = {
      {"ab\x80", 2},             // a lone continuation byte
      {"\xC0\xAF", 0},           // overlong "/"
      {"\xC1\xBF", 0},           // overlong
      {"\xE0\x80\xAF", 0},       // overlong, three bytes
      {"\xF0\x80\x80\xAF", 0},   // overlong, four bytes
      {"\xED\xA0\x80", 0},       // a high surrogate
      {"\xED\xBF\xBF", 0},       // a low surrogate
      {"x\xC3", 1},              // cut short
      {"x\xE2\x82", 1},          // cut short
      {"\xF0\x9F\x98", 0},       // cut short
      {"\xC3(", 0},              // a lead before ASCII
      {"\xF4\x90\x80\x80", 0},   // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      {"\xE9t\xE9", 0},          // saved back in 1252
      {Utf8Of(0xE9) + Utf8Of(0xD7FF) + Utf8Of(0xE000) + Utf8Of(0xFFFD) + "\x80", 11},
  };
  for (const auto& c : cases) {
    const Decoded u = Decode(Page("utf-8"), c.text);
    EXPECT_EQ(u.Stop, c.stop) << Hex(c.text);
    EXPECT_EQ(u.Text, c.text.substr(0, c.stop)) << Hex(c.text);
    EXPECT_EQ(Encode(Page("utf-8"), c.text).Stop, c.stop) << Hex(c.text);
    // The single-byte pages stop there too, or before at a character they lack.
    EXPECT_LE(Encode(Page("1252"), c.text).Stop, c.stop) << Hex(c.text);
  }
  EXPECT_EQ(Encode(Page("932"), "\xC0\xAF").Stop, 0u);
  EXPECT_EQ(Encode(Page("1252"), Utf8Of(0xE9) + "\xE9").Stop, 2u);
}

// Texts long enough for the ASCII path and for the output's growth in
// pieces: mixed ASCII and letters both ways, and a stop deep inside with
// everything before it kept.
TEST(DecodeText, LongTextsBothWays) {
  const struct {
    const char* page;
    std::string letter;    // one character of the page, as its bytes
    std::string not_text;  // bytes that are not text of it ("": every byte is)
  } pages[] = {{"1251", "\xC6", ""},
               {"932", "\x8A\xBF", "\x82 "},
               {"932", "\xB1", "\x82 "},
               {"1252", "\x81", ""},
               {"utf-8", "\xD0\x96", "\xFF"}};
  for (const auto& page : pages) {
    const CodePage& cp = Page(page.page);
    std::string bytes;
    size_t cut_at = 0;
    for (int i = 0; i < 40000; i++) {
      if (i == 30000) cut_at = bytes.size();
      bytes += i % 7 == 0 ? std::string("abcdefghij") : page.letter;
    }
    const Decoded d = Decode(cp, bytes);
    ASSERT_EQ(d.Stop, bytes.size()) << page.page;
    const Decoded e = Encode(cp, d.Text);
    ASSERT_EQ(e.Stop, d.Text.size()) << page.page;
    EXPECT_TRUE(e.Text == bytes) << page.page;
    if (!page.not_text.empty()) {
      const Decoded c = Decode(cp, bytes.substr(0, cut_at) + page.not_text + bytes.substr(cut_at, 50));
      EXPECT_EQ(c.Stop, cut_at) << page.page;
      EXPECT_TRUE(Encode(cp, c.Text).Text == bytes.substr(0, cut_at)) << page.page;
    }
    const size_t text_cut = Decode(cp, bytes.substr(0, cut_at)).Text.size();
    const Decoded b = Encode(cp, d.Text.substr(0, text_cut) + "\xFF" + d.Text.substr(text_cut, 50));
    EXPECT_EQ(b.Stop, text_cut) << page.page;
    EXPECT_TRUE(b.Text == bytes.substr(0, cut_at)) << page.page;
  }
}

// The encoder's steps of 16 bytes give what one character at a time gives,
// stop and all: on random bytes, and on random texts of each page (its
// characters and ASCII, now and then something that stops them), from
// every offset within a block and cut at every length near a block's.
const char* const EVERY_PAGE[] = {"874",  "932",  "936",  "949",  "950",  "1250", "1251", "1252",
                                  "1253", "1254", "1255", "1256", "1257", "1258", "utf-8"};

void ExpectSameAsPlain(const CodePage& cp, const std::string& text, const char* what) {
  std::string fast = "<", plain = "<";
  const size_t fast_stop = EncodeText(cp, text, fast);
  ASSERT_EQ(fast_stop, EncodeTextPlain(cp, text, plain))
      << CodePageName(cp) << " " << what << " " << Hex(text.substr(0, 200));
  ASSERT_TRUE(fast == plain) << CodePageName(cp) << " " << what << " " << Hex(text.substr(0, 200));
}

void ExpectSameAsPlainEverywhere(const CodePage& cp, const std::string& text, const char* what) {
  for (size_t from = 0; from < 17 && from <= text.size(); from++) ExpectSameAsPlain(cp, text.substr(from), what);
  for (size_t length = 0; length < 50 && length <= text.size(); length++)
    ExpectSameAsPlain(cp, text.substr(0, length), what);
}

TEST(EncodeText, BlockStepsGiveWhatOneCharacterAtATimeGives) {
  // What stops a text: a NUL (text, but not taken by the blocks), bytes that
  // are not UTF-8, overlong forms, surrogates, a character above U+FFFF,
  // and characters that most pages lack.
  const std::vector<std::string> stops = {std::string(1, '\0'), "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xE0\x9F\xBF",
                                          "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xFF", "\xC3", Utf8Of(0x100), Utf8Of(0x3042),
                                          Utf8Of(0x4E00), Utf8Of(0x0E01), Utf8Of(0x2603), Utf8Of(0xFFFD), Utf8Of(0xAC00)};
  std::mt19937 rng(20);
  for (const char* name : EVERY_PAGE) {
    const CodePage& cp = Page(name);
    // The page's characters as UTF-8: every byte, and every lead with every trail, that is text.
    std::vector<std::string> letters;
    for (int b = 0x80; b < 256; b++) {
      std::string u;
      if (DecodeText(cp, std::string(1, static_cast<char>(b)), u) == 1) letters.push_back(u);
      if (IsUtf8CodePage(cp) || !u.empty()) continue;
      for (int t = 0x40; t < 256; t += 1 + static_cast<int>(rng() % 5)) {
        std::string two;
        if (DecodeText(cp, std::string{static_cast<char>(b), static_cast<char>(t)}, two) == 2)
          letters.push_back(two);
      }
    }
    if (IsUtf8CodePage(cp)) letters = {Utf8Of(0xE9), Utf8Of(0x0416), Utf8Of(0x20AC), Utf8Of(0x3042), Utf8Of(0xFFFD), Utf8Of(0x1F600)};
    ASSERT_FALSE(letters.empty()) << name;
    for (int round = 0; round < 12; round++) {
      // Random bytes, of any value.
      std::string bytes;
      const size_t size = 1 + rng() % 3000;
      while (bytes.size() < size) bytes += static_cast<char>(rng());
      ExpectSameAsPlainEverywhere(cp, bytes, "random bytes");
      // A text of the page: letters in words, a stop only now and then (or never).
      const unsigned stop_every = round % 3 == 0 ? 0 : 200 + static_cast<unsigned>(rng() % 2000);
      std::string text;
      while (text.size() < size) {
        const unsigned pick = static_cast<unsigned>(rng() % 100);
        if (stop_every != 0 && rng() % stop_every == 0) {
          text += stops[rng() % stops.size()];
        } else if (stop_every != 0 && rng() % stop_every == 0) {
          // A letter of the page in an overlong three-byte form.
          size_t length;
          const std::string& letter = letters[rng() % letters.size()];
          const long c = Utf8CodePointAt(letter, 0, length);
          if (c < 0x800)
            text += {'\xE0', static_cast<char>(0x80 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (pick < 20) {
          text += " ,.!abcXYZ019"[rng() % 13];
        } else {
          text += letters[rng() % letters.size()];
        }
      }
      ExpectSameAsPlainEverywhere(cp, text, "page text");
      // The same text in the page's bytes: not UTF-8, mostly.
      std::string paged;
      EncodeTextPlain(cp, text, paged);
      ExpectSameAsPlainEverywhere(cp, paged, "paged text");
    }
  }
}

TEST(Utf8CodePointAt, GivesTheCodePointOrMinusOneWithLengthOne) {
  const struct {
    std::string text;
    size_t at;
    long code_point;
    size_t length;
  } cases[] = {
      {"A", 0, 'A', 1},
      {Utf8Of(0xE9), 0, 0xE9, 2},
      {Utf8Of(0x20AC), 0, 0x20AC, 3},
      {Utf8Of(0x1F600), 0, 0x1F600, 4},
      {"x" + Utf8Of(0x10FFFF), 1, 0x10FFFF, 4},
      {Utf8Of(0x20AC), 1, -1, 1},
      {"\xE2\x82", 0, -1, 1},
      {"\xED\xA0\x80", 0, -1, 1},
      {"\xC0\x80", 0, -1, 1},
      {"", 0, -1, 1},
  };
  for (const auto& c : cases) {
    size_t length = 99;
    EXPECT_EQ(Utf8CodePointAt(c.text, c.at, length), c.code_point) << Hex(c.text) << " at " << c.at;
    EXPECT_EQ(length, c.length) << Hex(c.text) << " at " << c.at;
  }
}

TEST(Utf8Column, CountsCodePointsAndInvalidBytesOneEach) {
  const std::string line = "a" + Utf8Of(0xE9) + Utf8Of(0x20AC) + "\xFF" + Utf8Of(0x1F600) + "z";
  const struct {
    size_t at;
    size_t column;
  } cases[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {7, 4}, {11, 5}, {12, 6}, {99, 6}};
  for (const auto& c : cases) EXPECT_EQ(Utf8Column(line, c.at), c.column) << "at " << c.at;
  EXPECT_EQ(Utf8Column("\xE2\x82", 2), 2u);
}

}  // namespace

// Tests of the source scanner's scans and its window.
#include "compiler/source_scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_console.h"

namespace {

// A scanner whose window starts with `text`. With `ended` the source ends
// behind the text; otherwise the rest of the window holds more source (the
// byte `fill`), up to the NUL at 32767.
std::unique_ptr<SourceScanner> Window(const std::string& text, bool ended = true, char fill = 'x') {
  std::unique_ptr<uint8_t[]> buf(new uint8_t[SCANNER_WINDOW_SIZE]);
  std::memset(buf.get(), static_cast<unsigned char>(fill), SCANNER_WINDOW_SIZE);
  std::memcpy(buf.get(), text.data(), text.size());
  auto s = std::make_unique<SourceScanner>();
  s->AttachBuffer(std::move(buf));
  if (ended) s->SetDataEnd(static_cast<uint16_t>(text.size()));
  return s;
}

std::string Word(const SourceScanner& s) {
  std::string_view w;
  return s.TakeWord(w) ? std::string(w) : std::string("<none>");
}

TEST(SourceScanner, AttachSetsSizePositionAndTheClosingNul) {
  SourceScanner s;
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.PtrAt(0), nullptr);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[SCANNER_WINDOW_SIZE]);
  std::memset(buf.get(), 'x', SCANNER_WINDOW_SIZE);
  s.AttachBuffer(std::move(buf));
  EXPECT_EQ(s.GetSize(), 32768);
  EXPECT_EQ(s.GetPos(), 0);
  EXPECT_EQ(s.CharAt(32767), 0);
  EXPECT_NE(s.PtrAt(32766), nullptr);
  EXPECT_EQ(s.PtrAt(32767), nullptr);
}

TEST(SourceScanner, CharAtOutsideTheWindowIsARangeError) {
  auto s = Window("abc");
  EXPECT_EQ(s->CharAt(1), 'b');
  FakeConsoleReset();
  EXPECT_EQ(StopCode([&] { s->CharAt(32768); }), 201);
}

TEST(SourceScanner, FindDirectiveTakesOnlyAnAtThatStartsALine) {
  const struct {
    const char* text;
    uint16_t from;
    bool zero_starts_line;
    int found;  // -1: none
  } cases[] = {
      {"@12\n", 0, true, 0},             // at position 0, found at once
      {"x\n@12\n", 2, true, 2},           // Pos on the '@' itself
      {"x\r@12\r\n", 0, true, -1},        // a CR alone starts no line
      {"mail@host\n@end\n", 0, true, 10},  // the first '@' is inside a line
      {"@a\n@b\n", 1, true, 3},
      {"@a\n@b\n", 0, false, 3},  // position 0 behind a byte that is not LF
  };
  for (const auto& c : cases) {
    auto s = Window(c.text);
    s->SetZeroStartsLine(c.zero_starts_line);
    s->SetPos(c.from);
    const int want = c.found < 0 ? SCANNER_LIMIT : c.found;
    EXPECT_EQ(s->FindDirective(), want) << c.text;
    EXPECT_EQ(s->GetPos(), want) << c.text;
  }
}

TEST(SourceScanner, ScansStopAtTheEndOfTheData) {
  // Behind the data the window holds old bytes; none of them may count.
  auto s = Window("text\n", true, '@');
  EXPECT_EQ(s->FindDirective(), SCANNER_LIMIT);
  s->SetPos(0);
  std::string_view w;
  EXPECT_FALSE(s->TakeDirectiveWord(w));
  EXPECT_EQ(s->GetPos(), 0);
  EXPECT_EQ(s->SkipToNextLine(), 5);
  s->SetPos(0);
  EXPECT_EQ(s->SkipWord(), 5);
}

TEST(SourceScanner, TakeWordSkipsBlanksAndLineEndsButLeavesPos) {
  const struct {
    const char* text;
    const char* word;
  } cases[] = {
      {"@12\r\n", "12"},
      {"@ end\n", "end"},
      {"@\r\nend\r\n", "end"},
      {"@\t sound  vs_1\n", "sound"},
      {"@\n\n", "<none>"},
      {"@end", "end"},  // the end of the source ends the word as a blank would
  };
  for (const auto& c : cases) {
    auto s = Window(c.text);
    s->SetPos(1);
    EXPECT_EQ(Word(*s), c.word) << c.text;
    EXPECT_EQ(s->GetPos(), 1) << c.text;
  }
}

TEST(SourceScanner, AWordThatRunsToTheWindowsEndIsNotTaken) {
  // The word's last byte at 32766 with only the NUL behind it.
  std::string text(SCANNER_LIMIT, ' ');
  text.replace(SCANNER_LIMIT - 4, 4, "@end");
  auto full = Window(text, false);
  full->SetPos(SCANNER_LIMIT - 3);
  EXPECT_EQ(Word(*full), "<none>");
  // One byte earlier as the last of the source: the end of the data is a blank.
  auto ended = Window(text.substr(1), true);
  ended->SetPos(SCANNER_LIMIT - 4);
  EXPECT_EQ(Word(*ended), "end");
  // Blanks up to the window's end give no word either.
  auto blanks = Window(std::string(SCANNER_LIMIT, ' '), false);
  EXPECT_EQ(Word(*blanks), "<none>");
}

TEST(SourceScanner, TakeDirectiveWordMovesPastTheNextAt) {
  auto s = Window("xx@ ab cd\n");
  std::string_view w;
  ASSERT_TRUE(s->TakeDirectiveWord(w));
  EXPECT_EQ(w, "ab");
  EXPECT_EQ(s->GetPos(), 3);
  EXPECT_EQ(s->EndOf(w), 6);
}

TEST(SourceScanner, SkipsAndTheWayBackOverLineEnds) {
  auto s = Window("abc\r\n\r\n\r\nText\r\n\r\n@end\r\n");
  s->SetPos(1);
  EXPECT_EQ(s->SkipToNextLine(), 9);  // the T, past three CR LF pairs
  s->SetPos(17);                      // the '@' behind the text, CR LF, an empty line
  EXPECT_EQ(s->BackToLineEnd(), 12);  // the last t
  auto w = Window("sound \t\r\n name rest");
  EXPECT_EQ(w->SkipWord(), 10);  // past the word and every blank behind it
  EXPECT_EQ(w->SkipWord(), 15);
}

TEST(DeletePrefix, RemovesTheFirstBytesOrEmptiesTheString) {
  const struct {
    uint16_t n;
    const char* rest;
  } cases[] = {{0, "abcdef"}, {2, "cdef"}, {5, "f"}, {6, ""}, {7, ""}};
  for (const auto& c : cases) {
    char s[] = "abcdef";
    DeletePrefix(s, c.n);
    EXPECT_STREQ(s, c.rest) << c.n;
  }
}

}  // namespace

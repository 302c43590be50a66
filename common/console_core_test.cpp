// Unit tests of what both consoles share: the cursor and the line input.
#include "common/console_core.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cursor tests check the bytes returned, the column and the row after short writes. The input
// tests read from g_input through Next and Line in place of standard input. They share g_input and
// g_at, so each sets both before its first read.
TEST(ConsoleCursor, FollowsCrLfBsAndRewritesTheRowToMoveRight) {
  ConsoleCursor c;
  EXPECT_EQ(c.Track("Progress:  12 %", false), "Progress:  12 %");
  EXPECT_EQ(c.Column(), 16);
  c.Track("\b\b\b\b", false);
  EXPECT_EQ(c.Column(), 12);
  EXPECT_EQ(c.MoveText(14), "12") << "what stands there, not spaces";
  EXPECT_EQ(c.MoveText(9), "\b\b\b");
  // "12 %" stands in columns 12 to 15; columns 16 to 19 lie past the row's end and come out as
  // four spaces.
  EXPECT_EQ(c.MoveText(20), "12 %    ");
  c.Track("\r", false);
  EXPECT_EQ(c.Column(), 1);
  EXPECT_EQ(c.Row(), "Progress:  12 %");
  // The CR came in an earlier call and still pairs with this LF.
  c.Track("\n", false);
  EXPECT_EQ(c.Row(), "") << "a line end starts an empty row";
}

TEST(ConsoleCursor, ABareLineFeedKeepsTheColumn) {
  ConsoleCursor c;
  c.Track("abc", true);
  EXPECT_EQ(c.Track("\n", true), "\n   ") << "where the terminal returns the carriage on LF";
  EXPECT_EQ(c.Column(), 4);
  ConsoleCursor d;
  d.Track("abc", false);
  EXPECT_EQ(d.Track("\nx", false), "\nx");
  EXPECT_EQ(d.Column(), 5);
  EXPECT_EQ(d.Row(), "   x");
}

std::string g_input;
size_t g_at = 0;
int Next() { return g_at < g_input.size() ? static_cast<unsigned char>(g_input[g_at++]) : CONSOLE_EOF; }
bool Line(std::string& line) { return ConsoleLineInput::ReadLine(line, Next); }

TEST(ConsoleLineInput, KeepsTheFirst126CharactersAndEndsEachLineWithCrLf) {
  g_input = std::string(200, 'a') + "\nyes\nno";
  g_at = 0;
  std::string line;
  // Takes the long line, so the loop below starts at "yes".
  ASSERT_TRUE(Line(line));
  EXPECT_EQ(line, std::string(126, 'a'));
  ConsoleLineInput in;
  std::string got;
  for (int c; (c = in.NextChar(Line)) != CONSOLE_EOF;) got += static_cast<char>(c);
  EXPECT_EQ(got, "yes\r\nno\r\n") << "the last line needs no line end of its own";
  EXPECT_FALSE(Line(line));
}

TEST(ConsoleLineInput, DropLeavesTheRestOfTheLine) {
  g_input = "yes\nno\n";
  g_at = 0;
  ConsoleLineInput in;
  EXPECT_EQ(in.NextChar(Line), 'y');
  // Discards "es" and its CR LF; g_at already stands at "no".
  in.Drop();
  EXPECT_EQ(in.NextChar(Line), 'n');
}

}  // namespace

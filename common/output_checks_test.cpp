// Tests of the overwrite question's forms and the yes/no key.
#include "common/output_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_console.h"
#include "support/screen.h"
#include "support/temp_file.h"

namespace {

TEST(OverwritePrompt, NamesTheFileAndTheKeys) {
  EXPECT_EQ(OverwritePrompt("a.txt", AnswerBy::Line), "File \"a.txt\" already exist. Overwrite it? (y/n)>");
  EXPECT_EQ(OverwritePrompt("a.tlk", AnswerBy::Key), "File \"a.tlk\" already exist. Overwrite it? (Y/N)");
}

TEST(ReadOverwriteReply, KnowsLatinCodePage866AndUtf8Letters) {
  const struct {
    std::string line;
    OverwriteReply reply;
  } cases[] = {
      {"y", OverwriteReply::Yes},         {"Yes please", OverwriteReply::Yes},
      {"\x8D", OverwriteReply::Yes},      {"\xAD", OverwriteReply::Yes},
      {"\xD0\x9D", OverwriteReply::Yes},  {"\xD0\xBD", OverwriteReply::Yes},  // Н, н
      {"n", OverwriteReply::No},          {"No", OverwriteReply::No},
      {"\x92", OverwriteReply::No},       {"\xE2", OverwriteReply::No},
      {"\xD0\xA2", OverwriteReply::No},   {"\xD1\x82", OverwriteReply::No},  // Т, т
      {"", OverwriteReply::Other},        {" y", OverwriteReply::Other},
      {"x", OverwriteReply::Other},       {"\xD0", OverwriteReply::Other},
      {"\xD0\x9E", OverwriteReply::Other},  // О
      {"\xD1\x8D", OverwriteReply::Other},  // э
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOverwriteReply(c.line), c.reply) << c.line;
}

// A line decoded from the console's code page is UTF-8 text: only its
// letters answer, never a lead byte that happens to be a code page 866
// letter (a box-drawing symbol of 866 decodes to E2 ..).
TEST(ReadOverwriteReplyText, OnlyLettersOfTheText) {
  const struct {
    std::string text;
    OverwriteReply reply;
  } cases[] = {
      {"y", OverwriteReply::Yes},          {"N", OverwriteReply::No},
      {"\xD0\xBD", OverwriteReply::Yes},   {"\xD1\x82", OverwriteReply::No},
      {"\xE2\x96\x91", OverwriteReply::Other},  // U+2591, 0xB0 of code page 866
      {"\xE2\x94\x80", OverwriteReply::Other},  // U+2500, 0xC4
      {"\xE2", OverwriteReply::Other},      {"\x8D", OverwriteReply::Other},
      {"\xAD", OverwriteReply::Other},      {"", OverwriteReply::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOverwriteReplyText(c.text), c.reply) << c.text;
}

// -y answers every question unasked, the end of input ends one as no
// answer, and both show as the programs' exit codes.
TEST(AnswerOverwrite, YesWithoutAskingAndNoAnswerAtTheEndOfInput) {
  FakeConsoleReset();
  FakeConsoleInput("");
  EXPECT_EQ(AnswerOverwrite("o.tab", "Warning!"), Answer::NoAnswer);
  EXPECT_EQ(ScreenText(FakeConsoleOutput()), "Warning!\nFile \"o.tab\" already exist. Overwrite it? (y/n)>\n\n");
  EXPECT_EQ(DeclinedExitCode(Answer::NoAnswer), EXIT_NO_ANSWER);
  EXPECT_EQ(DeclinedExitCode(Answer::No), 0);
  SetOverwriteWithoutAsking(true);
  for (const auto ask : {+[] { return AnswerOverwrite("o.tab", "Warning!"); },
                         +[] { return AnswerOverwriteByLines("o.tlk"); }, +[] { return AnswerOverwriteByKey("o.tlk"); }}) {
    FakeConsoleReset();
    FakeConsoleInput("n\n");
    EXPECT_EQ(ask(), Answer::Yes);
    EXPECT_EQ(FakeConsoleOutput(), "") << "nothing asked";
  }
  SetOverwriteWithoutAsking(false);
}

TEST(AskYesNo, WaitsForYOrNAndEchoesTheCapital) {
  const struct {
    std::string keys;
    Answer answer;
    const char* shown;
  } cases[] = {
      {"y", Answer::Yes, "Go? Y\r\n"},
      {"Y", Answer::Yes, "Go? Y\r\n"},
      {"x\rn", Answer::No, "Go? N\r\n"},
      {std::string("\0Hy", 3), Answer::Yes, "Go? Y\r\n"},  // a cursor key arrives as NUL and its scan code
      {std::string("\0N", 2), Answer::No, "Go? N\r\n"},  // a scan code that is the letter N counts
      {"", Answer::NoAnswer, "Go? N\r\n"},              // end of input shows as N
  };
  for (const auto& c : cases) {
    FakeConsoleReset();
    FakeConsoleInput(c.keys);
    EXPECT_EQ(AskYesNo("Go?"), c.answer) << c.keys;
    EXPECT_EQ(FakeConsoleOutput(), c.shown) << c.keys;
  }
}

}  // namespace

/*
 * Runs lists of words through ReadCommandLine and hands the parsed result to EncodingFromOptions,
 * as a program would. The checks compare the code page found and the number of plain names left
 * over. An unknown encoding must give false and its message on the fake console, which is reset
 * first so that earlier lines don't count.
 */
#include "common/source_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_console.h"

namespace {

// The words read as a program with the option reads them.
bool Read(const std::vector<std::string>& words, CommandLine& args) {
  std::string fault;
  return ReadCommandLine(words, CommandSyntax{{ENCODING_OPTION_SPEC}}, args, fault);
}

}  // namespace

// The option in either form and any position; behind "--" it is a name.
TEST(EncodingFromOptions, TakesTheCodePageInAnySpelling) {
  const struct {
    std::vector<std::string> words;
    std::string page;
    int names;
  } cases[] = {
      {{"--encoding=1251", "a.tlk"}, "cp1251", 1},
      {{"a.tlk", "--encoding", "Windows-1252", "b.txt"}, "cp1252", 2},
      {{"a.tlk", "--encoding=UTF8"}, "utf-8", 1},
      {{"--", "--encoding=1251"}, "", 1},
      {{"a.tlk"}, "", 1},
  };
  for (const auto& c : cases) {
    CommandLine args;
    ASSERT_TRUE(Read(c.words, args)) << c.words[0];
    EncodingChoice choice;
    ASSERT_TRUE(EncodingFromOptions(args, choice)) << c.words[0];
    // An empty page in the table stands for Page being nullptr, the result when the option is
    // absent.
    EXPECT_EQ(choice.Page ? std::string(CodePageName(*choice.Page)) : "", c.page) << c.words[0];
    EXPECT_EQ(args.Count(), c.names) << c.words[0];
  }
}

TEST(EncodingFromOptions, RefusesAnUnknownNameInOneLine) {
  FakeConsoleReset();
  CommandLine args;
  ASSERT_TRUE(Read({"--encoding=koi8-r", "a.tlk"}, args));
  EncodingChoice choice;
  EXPECT_FALSE(EncodingFromOptions(args, choice));
  // rfind with position 0 is a starts-with test, so the rest of the list of known pages is left
  // open.
  EXPECT_EQ(FakeConsoleDiagnostics().rfind("qwel: unknown encoding \"koi8-r\" (known: utf-8, ", 0), 0u)
      << FakeConsoleDiagnostics();
}

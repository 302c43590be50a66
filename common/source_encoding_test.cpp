#include "common/source_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_console.h"

namespace {

std::vector<std::string> Words(const CommandLine& c) {
  std::vector<std::string> w;
  for (int k = 1; k <= c.Count(); ++k) w.push_back(c.Get(k));
  return w;
}

}  // namespace

// The option in either form and any position, the other words in their
// order; behind "--" every word is a name.
TEST(TakeEncodingOption, TakesTheOptionAnywhereBeforeTheEndOfOptions) {
  const struct {
    std::vector<std::string> args, rest;
    std::string page;
  } cases[] = {
      {{"--encoding=1251", "a.tlk"}, {"a.tlk"}, "cp1251"},
      {{"a.tlk", "--encoding", "Windows-1252", "b.txt"}, {"a.tlk", "b.txt"}, "cp1252"},
      {{"--exact", "a.tlk", "--encoding=UTF8"}, {"--exact", "a.tlk"}, "utf-8"},
      {{"--", "--encoding=1251"}, {"--", "--encoding=1251"}, ""},
      {{"--encodings", "x"}, {"--encodings", "x"}, ""},
      {{"a.tlk"}, {"a.tlk"}, ""},
  };
  for (const auto& c : cases) {
    CommandLine rest({});
    EncodingChoice choice;
    ASSERT_TRUE(TakeEncodingOption(CommandLine(c.args), rest, choice)) << c.args[0];
    EXPECT_EQ(Words(rest), c.rest) << c.args[0];
    EXPECT_EQ(choice.Page ? std::string(CodePageName(*choice.Page)) : "", c.page) << c.args[0];
  }
}

TEST(TakeEncodingOption, RefusesAnUnknownOrMissingName) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--encoding=koi8", "a"}, {"a", "--encoding"}}) {
    FakeConsoleReset();
    CommandLine rest({});
    EncodingChoice choice;
    EXPECT_FALSE(TakeEncodingOption(CommandLine(args), rest, choice)) << args[0];
    EXPECT_NE(FakeConsoleDiagnostics().find("known: utf-8, "), std::string::npos) << FakeConsoleDiagnostics();
  }
}

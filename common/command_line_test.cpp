// The reading of a command line by a program's option table.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plugged into a CommandSyntax as its OwnSwitch. Only the character behind the sign is compared,
// and only in upper case, so "-Ux" and "-R1:2" are owned whole while "-X" is not. The size test
// must come before w[1], since a lone "-" has no second character to read.
bool FuseSwitch(std::string_view w) { return IsSwitchWord(w) && w.size() >= 2 && (w[1] == 'U' || w[1] == 'R'); }

// One flag without a letter and one value option with a letter. With a null OwnSwitch no word is
// taken as a switch, so "-x" ends as an unknown option. "NAME" comes back in the expected fault
// "--encoding=NAME".
const CommandSyntax SPILL_LIKE{{{"--exact", 0, OptionTakes::Nothing, "", ""},
                                {"--encoding", 'e', OptionTakes::Value, "NAME", ""}},
                               nullptr};
// No options besides the shared ones, which is why "--exact" is refused under this syntax.
const CommandSyntax FUSE_LIKE{{}, FuseSwitch};

// The reading as one line: names, options (=value) and switches in order.
std::string Read(const std::vector<std::string>& words, const CommandSyntax& syntax) {
  CommandLine c;
  std::string fault;
  // A refusal becomes text as well, so one table can hold both readings and faults; whatever c
  // took in before the fault is dropped.
  if (!ReadCommandLine(words, syntax, c, fault)) return "fault: " + fault;
  std::string s;
  for (int k = 1; k <= c.Count(); ++k) s += "name " + c.Get(k) + "; ";
  // The order is that of this list, not of the command line: "-qy" still gives "--yes=; --quiet=;
  // ". A flag shows an empty value, and an option missing from the list would go unnoticed.
  for (const char* o : {"--exact", "--encoding", "--yes", "--quiet", "--help", "--version"})
    if (c.Has(o)) s += std::string(o) + "=" + c.Value(o) + "; ";
  for (const std::string& w : c.Switches()) s += "switch " + w + "; ";
  return s;
}

TEST(ReadCommandLine, OptionsAnywhereNamesInOrder) {
  const struct {
    std::vector<std::string> words;
    const char* got;
  } cases[] = {
      {{"a.tlk", "--exact", "b.txt"}, "name a.tlk; name b.txt; --exact=; "},
      {{"-y", "a", "-q"}, "name a; --yes=; --quiet=; "},
      {{"-qy", "a"}, "name a; --yes=; --quiet=; "},
      {{"--encoding=1251", "a"}, "name a; --encoding=1251; "},
      {{"--encoding", "cp866", "a"}, "name a; --encoding=cp866; "},
      {{"a", "--encoding", "--exact"}, "name a; --encoding=--exact; "},  // a value is the next word, whatever it is
      {{"-e1251", "a"}, "name a; --encoding=1251; "},
      {{"-e", "1251", "a"}, "name a; --encoding=1251; "},
      {{"--encoding=", "a"}, "name a; --encoding=; "},
      {{"--", "-x", "--exact"}, "name -x; name --exact; "},
      {{"a", "--", "--"}, "name a; name --; "},
      {{"-", "./-x"}, "name -; name ./-x; "},  // "-" alone is a name here
      {{"-h", "a"}, "name a; --help=; "},
      {{"-?"}, "--help=; "},
      {{"--version"}, "--version=; "},
      {{}, ""},
  };
  // The label joins all the words, because one row has none and words[0] would not exist there.
  for (const auto& c : cases) {
    std::string label;
    for (const auto& w : c.words) label += " " + w;
    EXPECT_EQ(Read(c.words, SPILL_LIKE), c.got) << label;
  }
}

// The texts are compared whole, so a change of wording in the reader must be made here too. An
// unknown letter is reported with its whole word ("-qx"), a missing value by the long name even
// after "-e".
TEST(ReadCommandLine, RefusesWhatIsNoOptionOfTheProgram) {
  const struct {
    std::vector<std::string> words;
    const char* fault;
  } cases[] = {
      {{"-x", "a"}, "unknown option \"-x\""},
      {{"a", "--exac"}, "unknown option \"--exac\""},
      {{"-qx"}, "unknown option \"-qx\""},
      {{"-Y"}, "unknown option \"-Y\""},  // letters are exact outside qwelfuse
      {{"--exact=1"}, "the option --exact takes no value: \"--exact=1\""},
      {{"a", "--encoding"}, "the option --encoding needs a value: --encoding=NAME"},
      {{"-e"}, "the option --encoding needs a value: --encoding=NAME"},
      // The first fault ends the reading.
      {{"--bad", "--worse"}, "unknown option \"--bad\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.words, SPILL_LIKE), std::string("fault: ") + c.fault) << c.words[0];
}

// A second '/' makes a word a name ("/tmp/a.tlk"), and so does a preceding "--". A lone "-" is a
// fault here, though a name under SPILL_LIKE.
TEST(ReadCommandLine, QwelfuseSwitchesSlashesAndLettersInEitherCase) {
  const struct {
    std::vector<std::string> words;
    const char* got;
  } cases[] = {
      {{"-R1:2", "a", "b"}, "name a; name b; switch -R1:2; "},
      {{"a", "-U", "b", "-Ux"}, "name a; name b; switch -U; switch -Ux; "},  // two: the program refuses
      {{"/Y", "a", "/q"}, "name a; --yes=; --quiet=; "},
      {{"/?"}, "--help=; "},
      {{"-H"}, "--help=; "},
      {{"/tmp/a.tlk", "b"}, "name /tmp/a.tlk; name b; "},
      {{"--", "-R1:2", "/x"}, "name -R1:2; name /x; "},
      {{"-X"}, "fault: unknown option \"-X\""},
      {{"/X"}, "fault: unknown option \"/X\""},
      {{"-"}, "fault: unknown option \"-\""},
      {{"/"}, "fault: unknown option \"/\""},
      {{"--yes", "--exact"}, "fault: unknown option \"--exact\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.words, FUSE_LIKE), c.got) << c.words[0];
}

// The words as tests and fuzz targets hand them over, every option known.
TEST(CommandLine, FromWordsWithEveryOptionKnown) {
  // No syntax is passed, so "-U" counts as a switch by its form alone, and "--b" is a name only
  // because "--" stands before it.
  const CommandLine c({"-U", "a", "--exact", "--encoding=x", "--", "--b"});
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Get(1), "a");
  EXPECT_EQ(c.Get(2), "--b");
  // One past the count gives the empty string.
  EXPECT_EQ(c.Get(3), "");
  EXPECT_TRUE(c.Has("--exact"));
  EXPECT_EQ(c.Value("--encoding"), "x");
  EXPECT_EQ(c.Switches(), std::vector<std::string>({"-U"}));
}

}  // namespace

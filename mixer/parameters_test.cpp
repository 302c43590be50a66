// The command line of qwelfuse: switches, names and the range's numbers.
#include "mixer/parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the switch test and the reading of the command line on tables of cases, without touching
// a file. Read turns a list of words into a Reading, which puts the fault beside the parameters
// filled so far. One ReadParameters test compares all the parameters of accepted lines, the other
// the fault and the word blamed for it. Each check prints its input, so a failure names the case.
TEST(IsSwitch, DashAlwaysSlashOnlyWithoutAFurtherSlash) {
  const struct {
    const char* p;
    bool is_switch;
  } cases[] = {{"-U", true},      {"/U", true},          {"/r1:2", true},   {"-", true},
               {"/", true},       {"-R/1:2", true},      {"/tmp/a.tlk", false}, {"/R1:2/", false},
               {"//", false},     {"a.tlk", false},      {"", false},       {"U", false},
               // Windows names, with either slash, on a drive or a server.
               {"C:\\x\\y.tlk", false}, {"C:/x/y.tlk", false}, {"\\\\server\\share\\y.tlk", false},
               {"/x\\y.tlk", true}};
  for (const auto& c : cases) EXPECT_EQ(IsSwitch(c.p), c.is_switch) << c.p;
}

// The result of one reading, fault and parameters together. P starts from the defaults of
// MixParameters, so a field the reading does not reach keeps its default.
struct Reading {
  ParameterFault Fault;
  std::string Parameter;
  MixParameters P;
};

// The words are the arguments alone, without a program name in front: two words that are names
// give a count of 2.
Reading Read(const std::vector<std::string>& words) {
  Reading r;
  const ParameterReading got = ReadParameters(CommandLine(words), r.P);
  r.Fault = got.Fault;
  r.Parameter = got.Parameter;
  return r;
}

// Lines that are accepted. Without a switch the mode stays None, because the update default is
// left to the caller; -X, - and / count as a switch met but set no mode either. A $ starts a
// hexadecimal number, so /r$10:-$2 gives 16 and -2. Of five names all are counted and the first
// three are kept.
TEST(ReadParameters, SwitchAnywhereAmongTheNames) {
  const struct {
    std::vector<std::string> words;
    MixMode mode;
    bool switch_met;
    int names;
    const char *lower, *upper, *output;
    int32_t from, count;
  } cases[] = {
      {{}, MixMode::None, false, 0, "", "", "", 0, 0},
      {{"a.tlk", "b.tlk"}, MixMode::None, false, 2, "a.tlk", "b.tlk", "", 0, 0},
      {{"-U", "a", "b"}, MixMode::Update, true, 2, "a", "b", "", 0, 0},
      {{"a", "/u", "b", "c"}, MixMode::Update, true, 3, "a", "b", "c", 0, 0},
      {{"a", "b", "-Uanything"}, MixMode::Update, true, 2, "a", "b", "", 0, 0},
      {{"-R100:200", "a", "b"}, MixMode::Replace, true, 2, "a", "b", "", 100, 200},
      {{"a", "/r$10:-$2", "b"}, MixMode::Replace, true, 2, "a", "b", "", 16, -2},
      {{"a", "b", "c", "-r+1:0"}, MixMode::Replace, true, 3, "a", "b", "c", 1, 0},
      {{"/tmp/low.tlk", "/tmp/up.tlk", "/tmp/out.tlk"}, MixMode::None, false, 3, "/tmp/low.tlk", "/tmp/up.tlk",
       "/tmp/out.tlk", 0, 0},
      {{"-R1:2", "/work/a b.tlk", "/c/d.tlk"}, MixMode::Replace, true, 2, "/work/a b.tlk", "/c/d.tlk", "", 1, 2},
      {{"a", "b", "c", "d", "e"}, MixMode::None, false, 5, "a", "b", "c", 0, 0},
      {{"-X", "a", "b"}, MixMode::None, true, 2, "a", "b", "", 0, 0},
      {{"-", "a", "b"}, MixMode::None, true, 2, "a", "b", "", 0, 0},
      {{"/", "a", "b"}, MixMode::None, true, 2, "a", "b", "", 0, 0},
      {{"-U"}, MixMode::Update, true, 0, "", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& w : c.words) label += " " + w;
    const Reading r = Read(c.words);
    EXPECT_EQ(r.Fault, ParameterFault::None) << label;
    EXPECT_EQ(r.P.Mode, c.mode) << label;
    EXPECT_EQ(r.P.SwitchMet, c.switch_met) << label;
    EXPECT_EQ(r.P.Names, c.names) << label;
    EXPECT_EQ(r.P.LowerName, c.lower) << label;
    EXPECT_EQ(r.P.UpperName, c.upper) << label;
    EXPECT_EQ(r.P.OutputName, c.output) << label;
    EXPECT_EQ(r.P.From, c.from) << label;
    EXPECT_EQ(r.P.Count, c.count) << label;
  }
}

// The word reported is the one at which the reading stopped: for -U followed by -U it is the
// second. -R1:2:3 is split at its first colon, which leaves 2:3 as a count that is no number, and
// 2147483648 is one more than an int32_t holds.
TEST(ReadParameters, StopsAtASecondSwitchOrABadReplaceSwitch) {
  const struct {
    std::vector<std::string> words;
    ParameterFault fault;
    const char* parameter;
  } cases[] = {
      {{"-U", "-U", "a", "b"}, ParameterFault::SecondSwitch, "-U"},
      {{"a", "-R1:2", "b", "/U"}, ParameterFault::SecondSwitch, "/U"},
      {{"-X", "a", "-R1:2"}, ParameterFault::SecondSwitch, "-R1:2"},
      {{"-", "/"}, ParameterFault::SecondSwitch, "/"},
      // A name in the root directory, written without a further '/', is a switch.
      {{"-U", "a", "/b.tlk"}, ParameterFault::SecondSwitch, "/b.tlk"},
      {{"-R", "a", "b"}, ParameterFault::BadParameter, "-R"},
      {{"-R100", "a", "b"}, ParameterFault::BadParameter, "-R100"},
      {{"-R:5", "a", "b"}, ParameterFault::BadParameter, "-R:5"},
      {{"-R5:", "a", "b"}, ParameterFault::BadParameter, "-R5:"},
      {{"-R1:2:3", "a", "b"}, ParameterFault::BadParameter, "-R1:2:3"},
      {{"-R2147483648:1", "a", "b"}, ParameterFault::BadParameter, "-R2147483648:1"},
      {{"-r1:x", "a", "b"}, ParameterFault::BadParameter, "-r1:x"},
      // The first fault ends the reading: what follows is not looked at.
      {{"-Rbad", "-U", "a"}, ParameterFault::BadParameter, "-Rbad"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& w : c.words) label += " " + w;
    const Reading r = Read(c.words);
    EXPECT_EQ(r.Fault, c.fault) << label;
    EXPECT_EQ(r.Parameter, c.parameter) << label;
  }
}

}  // namespace

// --help and --version as the only argument; anything more is an ordinary command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"

namespace {

struct Program {
  const char* Name;
  const char* Path;
  const char* Usage;
};

std::vector<Program> Programs() {
  std::vector<Program> list;
  list.push_back({"qwelroll", QWELROLL_PATH, "Usage: qwelroll dialog.tlk [output.tab]\r\n"});
  list.push_back(
      {"qwelspill", QWELSPILL_PATH, "Usage: qwelspill [--exact] [--encoding=NAME] dialog.tlk [outfile]\r\n"});
  list.push_back({"qwelbind", QWELBIND_PATH, "Usage: qwelbind [--encoding=NAME] source.txt [result.tlk]\r\n"});
  list.push_back({"qwelfuse", QWELFUSE_PATH, "Usage: qwelfuse [-U|-R<from>:<count>] lowfile upfile [output]\r\n"});
  return BuiltOnly(list);
}

TEST(ProgramInfo, HelpAndVersionAnswerAndExitZero) {
  for (const Program& p : Programs()) {
    TempDir dir;
    const RunResult version = RunPiped(p.Path, {"--version"}, dir.Path());
    EXPECT_EQ(version.ExitCode, 0) << p.Name;
    EXPECT_EQ(version.Out, std::string(p.Name) + " " + QWEL_VERSION + "\r\n");
    const RunResult help = RunPiped(p.Path, {"--help"}, dir.Path());
    EXPECT_EQ(help.ExitCode, 0) << p.Name;
    EXPECT_EQ(help.Out.substr(0, std::string(p.Usage).size()), p.Usage) << p.Name;
    EXPECT_NE(help.Out.find("--version  show the version and exit\r\n"), std::string::npos) << p.Name;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << p.Name << ": no file is touched";
  }
}

TEST(ProgramInfo, WithMoreArgumentsTheWordsAreNamesAsBefore) {
  for (const Program& p : Programs()) {
    TempDir dir;
    const RunResult r = RunPiped(p.Path, {"--help", "x.tlk"}, dir.Path());
    EXPECT_NE(r.ExitCode, 0) << p.Name << ": --help is a file name here";
    EXPECT_EQ(r.Out.find("--version  show"), std::string::npos) << p.Name;
  }
}

}  // namespace

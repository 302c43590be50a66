// --help and --version as the only argument; anything more is an ordinary command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"

namespace {

struct Program {
  const char* name;
  const char* path;
  const char* usage;
};

std::vector<Program> Programs() {
  std::vector<Program> list;
#ifdef QWELROLL_PATH
  list.push_back({"qwelroll", QWELROLL_PATH, "Usage: qwelroll dialog.tlk [output.tab]\r\n"});
#endif
#ifdef QWELSPILL_PATH
  list.push_back({"qwelspill", QWELSPILL_PATH, "Usage: qwelspill [--exact] dialog.tlk [outfile]\r\n"});
#endif
#ifdef QWELBIND_PATH
  list.push_back({"qwelbind", QWELBIND_PATH, "Usage: qwelbind source.txt [result.tlk]\r\n"});
#endif
#ifdef QWELFUSE_PATH
  list.push_back({"qwelfuse", QWELFUSE_PATH, "Usage: qwelfuse [-U|-R<from>:<count>] lowfile upfile [output]\r\n"});
#endif
  return list;
}

TEST(ProgramInfo, HelpAndVersionAnswerAndExitZero) {
  for (const Program& p : Programs()) {
    TempDir dir;
    const RunResult version = RunPiped(p.path, {"--version"}, dir.Path());
    EXPECT_EQ(version.exit_code, 0) << p.name;
    EXPECT_EQ(version.out, std::string(p.name) + " " + QWEL_VERSION + "\r\n");
    const RunResult help = RunPiped(p.path, {"--help"}, dir.Path());
    EXPECT_EQ(help.exit_code, 0) << p.name;
    EXPECT_EQ(help.out.substr(0, std::string(p.usage).size()), p.usage) << p.name;
    EXPECT_NE(help.out.find("--version  show the version and exit\r\n"), std::string::npos) << p.name;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << p.name << ": no file is touched";
  }
}

TEST(ProgramInfo, WithMoreArgumentsTheWordsAreNamesAsBefore) {
  for (const Program& p : Programs()) {
    TempDir dir;
    const RunResult r = RunPiped(p.path, {"--help", "x.tlk"}, dir.Path());
    EXPECT_NE(r.exit_code, 0) << p.name << ": --help is a file name here";
    EXPECT_EQ(r.out.find("--version  show"), std::string::npos) << p.name;
  }
}

}  // namespace

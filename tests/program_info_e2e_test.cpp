// --help and --version, and the options that every program reads the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"

namespace {

// Asks the four talk table programs for their help and version and checks that the answers agree
// in form, exit with 0 and create no file. Programs() supplies the name, path and first usage row
// of each program, and every test loops over that list. The last test does not run the programs
// but searches their bytes for the version resource.
struct Program {
  const char* Name;
  const char* Path;
  const char* Usage;
};

std::vector<Program> Programs() {
  std::vector<Program> list;
  list.push_back({"qwelroll", QWELROLL_PATH, "Usage: qwelroll [options] dialog.tlk [output.tab]\r\n"});
  list.push_back({"qwelspill", QWELSPILL_PATH, "Usage: qwelspill [options] dialog.tlk [outfile]\r\n"});
  list.push_back({"qwelbind", QWELBIND_PATH, "Usage: qwelbind [options] source.txt [result.tlk]\r\n"});
  list.push_back(
      {"qwelfuse", QWELFUSE_PATH, "Usage: qwelfuse [options] [-U|-R<from>:<count>] lowfile upfile [output]\r\n"});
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
    // The usage must be the very first row, with no banner above it. If the output is shorter,
    // substr returns what there is and the comparison fails without an exception.
    EXPECT_EQ(help.Out.substr(0, std::string(p.Usage).size()), p.Usage) << p.Name;
    // These rows are searched for anywhere, so a program may list options of its own around them.
    for (const char* row : {"  -y, --yes         overwrite an existing output without asking\r\n",
                            "  -q, --quiet       show only errors and questions: no summary, no progress,\r\n",
                            "  -h, --help        show this help and exit",  // (also /?) on Windows
                            "  --version         show the version and exit\r\n"})
      EXPECT_NE(help.Out.find(row), std::string::npos) << p.Name << ": " << row;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << p.Name << ": no file is touched";
  }
}

TEST(ProgramInfo, HelpAnywhereAndInEveryForm) {
  for (const Program& p : Programs()) {
    TempDir dir;
    const RunResult help = RunPiped(p.Path, {"--help"}, dir.Path());
    // The named files do not exist, so exit code 0 shows that help wins before any name is opened.
    // In "-qh" two short options share one dash, and quiet must not silence the help.
    std::vector<std::vector<std::string>> forms = {{"-h"}, {"x.tlk", "--help"}, {"x.tlk", "y.tlk", "-h"}, {"-qh"}};
    if (WindowsPrograms()) forms.push_back({"x.tlk", "/?"});
    for (const auto& args : forms) {
      const RunResult r = RunPiped(p.Path, args, dir.Path());
      EXPECT_EQ(r.ExitCode, 0) << p.Name << " " << args.back();
      // Each form must give the same bytes as --help, so one form cannot drift from the others.
      EXPECT_EQ(r.Out, help.Out) << p.Name << " " << args.back();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << p.Name << ": no file is touched";
  }
}

// Explorer's properties of a Windows program show its version resource:
// the product, the version and what the program does, in UTF-16.
TEST(ProgramInfo, WindowsProgramsCarryAVersionResource) {
  if (!WindowsPrograms()) GTEST_SKIP() << "a version resource is a Windows program's";
  const auto utf16 = [](const std::string& ascii) {
    std::string wide;
    // The zero is added as a char, because a "\0" literal would count as an empty string and add
    // nothing. Each ASCII letter becomes its code and a zero byte, which is UTF-16 in
    // little-endian order: "qw" turns into four bytes.
    for (const char c : ascii) wide += std::string(1, c) + '\0';
    return wide;
  };
  for (const Program& p : Programs()) {
    const std::string exe = ReadFileBytes(p.Path);
    // Keys and values are searched for separately in the whole program file, so this proves that
    // they are present, not which value belongs to which key.
    for (const std::string& value :
         {std::string("ProductName"), std::string("qwel talk table tools"), std::string("FileDescription"),
          std::string(p.Name) + ": ", std::string("ProductVersion"), std::string(QWEL_VERSION),
          std::string(p.Name) + ".exe"})
      EXPECT_NE(exe.find(utf16(value)), std::string::npos) << p.Name << ": " << value;
  }
}

}  // namespace

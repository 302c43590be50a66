// File names as the user types them, in any script: they open, they show in
// the console rows as typed, and the default output name is cut from them
// without breaking a character. For Windows programs also Windows' own forms
// of a name: the backslash and a name longer than MAX_PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/fixtures.h"

namespace {

const std::string ROLL = QWELROLL_PATH;

// A run of qwelroll on the file `input` (ExampleTable) that writes the file
// `listing`: the same listing as from a plain name, and the names as typed
// in the rows (`shown`: the output's, as the program names it).
void ExpectListedUnder(const std::string& input, const std::vector<std::string>& args, const std::string& shown,
                       const std::string& listing) {
  TempDir dir;
  dir.Write("plain.tlk", ExampleTable());
  ASSERT_EQ(RunPiped(ROLL, {"plain.tlk", "plain.tab"}, dir.Path()).ExitCode, 0);
  const std::filesystem::path at = std::filesystem::u8path(dir.File(input));
  std::filesystem::create_directories(at.parent_path());
  WriteFileBytes(at.string(), ExampleTable());
  const Kept kept(dir);
  const RunResult r = RunPiped(ROLL, args, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << input << "\n" << r.Out << r.Err;
  EXPECT_NE(r.Out.find("Input: " + args[0] + "\r\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Output: " + shown + "\r\n"), std::string::npos) << r.Out;
  EXPECT_EQ(kept.Changes({listing}), "") << input;
  EXPECT_EQ(dir.Read(listing), dir.Read("plain.tab")) << input;
}

class Names : public ProgramSuite {
 protected:
  Names() : ProgramSuite({ROLL}) {}
};

TEST_F(Names, InAnyScriptOpenAndShowAsTyped) {
  const struct {
    const char* input;
    const char* output;  // the default one when empty
    const char* listing;
  } cases[] = {
      {"Café.tlk", "", "Café.tab"},
      {"Дневник.tlk", "", "Дневник.tab"},    // letters are counted, not bytes
      {"диалог.tlk", "", "диалог.tab"},
      {"Дневники-2.tlk", "", "Дневники.tab"},  // eight letters
      {"with blanks.tlk", "", "with bla.tab"},
      {"Дневник.tlk", "Выход с пробелом.tab", "Выход с пробелом.tab"},
      {"日本語の表.tlk", "", "日本語の表.tab"},
      {"对话表格.tlk", "", "对话表格.tab"},
      // Beside the input, under its own name.
      {"Папка.x/dialog.tlk", "", "Папка.x/dialog.tab"},
      {"sub/.x.tlk", "", "sub/.x.tab"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {c.input};
    if (*c.output) args.push_back(c.output);
    ExpectListedUnder(c.input, args, c.listing, c.listing);
  }
}

class WindowsNames : public ProgramSuite {
 protected:
  WindowsNames() : ProgramSuite({ROLL}) {}
};

TEST_F(WindowsNames, BackslashesAndTheDefaultNameBesideTheInput) {
  if (!WindowsPrograms()) GTEST_SKIP() << "a backslash is part of a name on Linux";
  // The default name goes beside the input, cut from the file's own name.
  ExpectListedUnder("sub/dialog.tlk", {"sub\\dialog.tlk"}, "sub\\dialog.tab", "sub/dialog.tab");
  ExpectListedUnder("sub.x/verylongname.tlk", {"sub.x\\verylongname.tlk"}, "sub.x\\verylong.tab",
                    "sub.x/verylong.tab");
  // A character beyond 16 bits counts two in a Windows name (UTF-16).
  ExpectListedUnder("abcdef\xF0\x9F\x98\x80x.tlk", {"abcdef\xF0\x9F\x98\x80x.tlk"}, "abcdef\xF0\x9F\x98\x80.tab",
                    "abcdef\xF0\x9F\x98\x80.tab");
  ExpectListedUnder("sub/dialog.tlk", {"sub\\dialog.tlk", "sub\\out.tab"}, "sub\\out.tab", "sub/out.tab");
  ExpectListedUnder("Папка/dialog.tlk", {"Папка\\dialog.tlk", "Папка\\выход.tab"}, "Папка\\выход.tab",
                    "Папка/выход.tab");
}

TEST_F(WindowsNames, LongerThanMaxPath) {
  if (!WindowsPrograms()) GTEST_SKIP() << "MAX_PATH is a Windows limit";
  std::string folder;
  for (int i = 0; i < 6; ++i) folder += std::string(48, static_cast<char>('a' + i)) + "/";
  std::string windows_folder = folder;
  for (char& c : windows_folder) c = c == '/' ? '\\' : c;
  ASSERT_GT(windows_folder.size(), 260u);
  ExpectListedUnder(folder + "dialog.tlk", {windows_folder + "dialog.tlk", windows_folder + "dialog.tab"},
                    windows_folder + "dialog.tab", folder + "dialog.tab");
}

}  // namespace

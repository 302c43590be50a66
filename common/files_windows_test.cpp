// Unit tests of the Windows files: the system's errors as the run-time
// codes, the programs' own shared opens against another program's lock,
// and one file under Windows' other spellings of its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/wide_text_windows.h"
#include "support/temp_file.h"

namespace {

// The Windows mapping ignores the name and `creating`, so "x" needn't exist. The last three errors
// of the table have no case of their own and check the default, 5.
TEST(WindowsFiles, TheSystemsErrorsAreTheRunTimeCodes) {
  const struct {
    DWORD err;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},       {ERROR_PATH_NOT_FOUND, 3},     {ERROR_INVALID_NAME, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3}, {ERROR_INVALID_DRIVE, 3},      {ERROR_BAD_NETPATH, 3},
      {ERROR_BAD_NET_NAME, 3},         {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 5},    {ERROR_LOCK_VIOLATION, 5},     {ERROR_WRITE_PROTECT, 5},
      {ERROR_FILE_EXISTS, 5},          {ERROR_NOT_READY, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenErrorCode(FileError{c.err}, "x", false), c.code) << c.err;
}

TEST(WindowsFiles, OpenFailuresGiveTheirCodeAndTheSystemsWords) {
  const TempFile t("table");
  // A folder known to exist, so that the three names differ in one thing each: the file is
  // missing, its folder is missing, or the name is itself a folder.
  const std::filesystem::path dir = std::filesystem::path(t.Path()).parent_path();
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {t.Path() + ".missing", 2},
      {(dir / "no such folder" / "x.tlk").string(), 3},
      {dir.string(), 5},  // a folder
  };
  for (const auto& c : cases) {
    // A new record and error for each case, so nothing is left over from the one before.
    BinFile f;
    FileError err;
    EXPECT_FALSE(OpenReadWrite(f, c.name, &err)) << c.name;
    EXPECT_EQ(OpenErrorCode(err, c.name, false), c.code) << c.name;
    EXPECT_FALSE(ErrorText(err).empty());
  }
}

TEST(WindowsFiles, OwnOpensShareButAnotherProgramsLockRefuses) {
  const TempFile t("table");
  BinFile a, b;
  ASSERT_TRUE(OpenReadWrite(a, t.Path()));
  // Windows checks sharing both ways: each open must allow the access that the other one has.
  // SHARE_ALL in both does.
  EXPECT_TRUE(OpenReadWrite(b, t.Path())) << "the mixer opens one table twice";
  // Both must be closed before the lock is taken: it shares nothing, so an open record would make
  // that open fail instead.
  CloseFile(a);
  CloseFile(b);
  // Share mode 0 stands in for the other program: later opens for reading or writing are refused
  // while this handle lives.
  const HANDLE lock = CreateFileW(Widen(t.Path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  FileError err;
  EXPECT_FALSE(OpenReadWrite(a, t.Path(), &err));
  EXPECT_EQ(err.System, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(OpenErrorCode(err, t.Path(), false), 5);
  // The refused open is followed by a look at the attributes, which shows a file and not a folder.
  EXPECT_TRUE(OutputExists(t.Path())) << "held, but there: the open that follows says why";
  EXPECT_TRUE(SameFile(t.Path(), t.Path())) << "its identity needs no access";
  // A raw handle has no record to close it.
  CloseHandle(lock);
}

TEST(WindowsFiles, OneFileUnderOtherSpellings) {
  const TempFile t("table");
  const std::filesystem::path path(t.Path());
  std::string backslashes = t.Path();
  for (char& c : backslashes) c = c == '/' ? '\\' : c;
  std::string upper = t.Path();
  // toupper is defined only for values of unsigned char, so a negative char has to be converted
  // first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A "." step in the path changes its text but not the file it leads to.
  const std::string through = (path.parent_path() / "." / path.filename()).string();
  for (const std::string& other : {backslashes, upper, through}) EXPECT_TRUE(SameFile(t.Path(), other)) << other;
  // The missing name has no identity to compare, so the answer is false and not an error.
  EXPECT_FALSE(SameFile(t.Path(), t.Path() + ".missing"));
}

}  // namespace

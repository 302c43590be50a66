// Faults around all four programs: a full disk, a missing or read-only place
// for a file, a directory where a file should be, Ctrl-C in the middle of a
// long run, and inputs that end early in each of their regions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/fixtures.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

namespace fs = std::filesystem;

// The rows seen, without the empty ones below the last line end.
std::vector<std::string> Rows(const RunResult& r, bool pty = false) {
  std::string out = r.Out;
  // A terminal echoes Ctrl-C as the control byte itself (its ^C echo is off).
  out.erase(std::remove(out.begin(), out.end(), '\x03'), out.end());
  std::vector<std::string> rows = RenderScreen(out, pty);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& row : rows) s += row + "\n";
  return s;
}

bool IsReport(const std::string& row, int code) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
  return std::regex_match(row, std::regex(std::string(head) + "[0-9A-F]{4}:[0-9A-F]{4}\\."));
}

// The run ended with the report of `code` on a row of its own, the last one.
void ExpectReportLast(const RunResult& r, int code, const std::string& what) {
  EXPECT_EQ(r.ExitCode, code) << what << "\n" << Joined(Rows(r)) << r.Err;
  const auto rows = Rows(r);
  ASSERT_FALSE(rows.empty()) << what;
  EXPECT_TRUE(IsReport(rows.back(), code)) << what << ": the last row is\n" << rows.back();
}

// Exit code 0, or the report of `code` as the last row.
void ExpectSuccessOrReportLast(const RunResult& r, int code, const std::string& what) {
  if (code == 0) {
    EXPECT_EQ(r.ExitCode, 0) << what << r.Out;
  } else {
    ExpectReportLast(r, code, what);
  }
}

// A stopped run shows what a good run shows up to the stop: the same rows,
// the last of them perhaps cut short, then the report.
void ExpectRowsOfAGoodRunUpToTheReport(const RunResult& r, std::vector<std::string> good, const std::string& what) {
  auto rows = Rows(r);
  ASSERT_FALSE(rows.empty());
  rows.pop_back();
  ASSERT_LE(rows.size(), good.size()) << what << "\n" << Joined(rows);
  for (size_t k = 0; k < rows.size(); ++k) {
    if (k + 1 < rows.size()) EXPECT_EQ(rows[k], good[k]) << what << ", row " << k;
    else EXPECT_EQ(good[k].compare(0, rows[k].size(), rows[k]), 0) << what << ", row " << k << ": " << rows[k];
  }
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

// What is left of a binary output: every byte is the complete output's or
// a zero (a hole, a part not yet written), and nothing lies behind its end.
void ExpectPartOfTable(const std::string& part, const std::string& full, const std::string& what) {
  EXPECT_LE(part.size(), full.size()) << what;
  for (size_t k = 0; k < part.size() && k < full.size(); ++k) {
    if (part[k] != 0 && part[k] != full[k]) {
      ADD_FAILURE() << what << ": byte " << k << " is neither the complete output's nor zero";
      return;
    }
  }
}

// The first `entries` entries of `full`, with their texts, are in `part`.
void ExpectEntriesWritten(const std::string& part, const std::string& full, int32_t entries, const std::string& what) {
  const size_t head = 20 + 40 * static_cast<size_t>(entries);
  ASSERT_GE(part.size(), head) << what;
  EXPECT_EQ(part.substr(0, head), full.substr(0, head)) << what << ": the header and the first entries";
  const auto offset = static_cast<size_t>(TlkBuilder::Get(full, 16));
  for (int32_t i = 0; i < entries; ++i) {
    const size_t e = 20 + 40 * static_cast<size_t>(i);
    const auto place = static_cast<size_t>(TlkBuilder::Get(full, e + 28));
    const auto size = static_cast<size_t>(TlkBuilder::Get(full, e + 32));
    if (size == 0) continue;
    ASSERT_GE(part.size(), offset + place + size) << what << ": the text of entry " << i;
    EXPECT_EQ(part.substr(offset + place, size), full.substr(offset + place, size)) << what << " entry " << i;
  }
  ExpectPartOfTable(part, full, what);
}

// A tmpfs mounted for one test and unmounted at its end. Mounting needs
// the right to; without it the test that needs one is skipped.
class Mount {
 public:
  Mount(const std::string& at, const std::string& options) : Place(at) {
    fs::create_directories(at);
    Active = ::mount("qwel-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!Active) Reason = std::strerror(errno);
  }
  ~Mount() {
    if (Active) ::umount2(Place.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool Mounted() const { return Active; }
  const std::string& Why() const { return Reason; }
  // Every file on it becomes one that nobody, root included, can open for writing.
  bool MakeReadOnly() {
    if (::mount(nullptr, Place.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0) return true;
    Reason = std::strerror(errno);
    return false;
  }

 private:
  std::string Place;
  bool Active = false;
  std::string Reason;
};

// A table of `count` entries whose bytes are mostly holes: every entry is
// blank but every `every`-th, which is `entry`. Gigabytes made in no time.
void WriteSparseTable(const std::string& path, int32_t count, int32_t every = 0, const std::string& entry = "") {
  std::string header = TlkBuilder().Bytes();
  TlkBuilder::Put(header, 12, count);
  TlkBuilder::Put(header, 16, 20 + 40 * count);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  bool ok = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
            ::ftruncate(fd, 20 + 40 * static_cast<off_t>(count)) == 0;
  for (int64_t i = 0; ok && every > 0 && i < count; i += every)
    ok = ::pwrite(fd, entry.data(), entry.size(), 20 + 40 * i) == static_cast<ssize_t>(entry.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

// One program, with the inputs of a small run that works.
struct Program {
  const char* Name;
  std::string Path;
  std::vector<std::pair<std::string, std::string>> Inputs;  // name, bytes
  std::function<std::vector<std::string>(const std::string& in_dir, const std::string& output)> Args;
  // When the inputs stand on a read-only file system: the exit code and the
  // program's own row (none for a run that succeeds).
  int ReadOnlyInputCode;
  std::string ReadOnlyInputRow;

  void WriteInputs(const TempDir& dir, const std::string& sub = "") const {
    for (const auto& [file, bytes] : Inputs) dir.Write(sub.empty() ? file : sub + "/" + file, bytes);
  }
};

std::string In(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

std::vector<Program> Programs() {
  std::vector<Program> list;
  list.push_back({"qwelroll", QWELROLL_PATH, {{"in.tlk", EveryEntryUsedTable()}},
                  [](const std::string& d, const std::string& o) { return std::vector<std::string>{In(d, "in.tlk"), o}; },
                  1, "Error. Unable to open file \"ro/in.tlk\""});
  list.push_back({"qwelspill", QWELSPILL_PATH, {{"in.tlk", EveryEntryUsedTable()}},
                  [](const std::string& d, const std::string& o) { return std::vector<std::string>{In(d, "in.tlk"), o}; },
                  1, "Error. Can not open input file."});
  // The source is only read: a read-only one compiles.
  list.push_back({"qwelbind", QWELBIND_PATH, {{"in.txt", EXAMPLE_SOURCE}},
                  [](const std::string& d, const std::string& o) { return std::vector<std::string>{In(d, "in.txt"), o}; },
                  0, ""});
  list.push_back({"qwelfuse", QWELFUSE_PATH, {{"low.tlk", MixLower()}, {"up.tlk", MixUpper()}},
                  [](const std::string& d, const std::string& o) {
                    return std::vector<std::string>{In(d, "low.tlk"), In(d, "up.tlk"), o};
                  },
                  1, "ERROR! Can not open the file \"ro/low.tlk\"."});
  return BuiltOnly(list);
}

TEST(Faults, OutputsThatCannotBeWrittenOrCreated) {
  for (const Program& p : Programs()) {
    TempDir dir;
    p.WriteInputs(dir);
    fs::create_directory(dir.File("adir"));
    const RunResult good = RunPiped(p.Path, p.Args("", "good.out"), dir.Path());
    ASSERT_EQ(good.ExitCode, 0) << p.Name << good.Out;
    fs::remove(dir.File("good.out"));
    const struct {
      const char* output;
      int code;
    } cases[] = {{"/dev/full", 101}, {"missing/o.out", 3}, {"adir", 5}};
    for (const auto& c : cases) {
      const std::string what = std::string(p.Name) + " " + c.output;
      const Kept kept(dir);
      const RunResult r = RunPiped(p.Path, p.Args("", c.output), dir.Path(), "y\n");
      ExpectReportLast(r, c.code, what);
      std::string rows = Joined(Rows(good));
      ReplaceAll(rows, "good.out", c.output);
      std::vector<std::string> want;
      for (size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1)
        want.push_back(rows.substr(at, end - at));
      ExpectRowsOfAGoodRunUpToTheReport(r, want, what);
      EXPECT_NE(r.Err.find(c.output), std::string::npos) << what << ": stderr names the file: " << r.Err;
      EXPECT_EQ(kept.Changes(), "") << what;
    }
  }
}

// A console whose reader has gone (a listing piped into a pager that was
// quit): the first console write fails, which is 101, never a silent death
// by SIGPIPE; the failure is told on standard error.
TEST(Faults, ConsoleReaderThatHasGone) {
  for (const Program& p : Programs()) {
    TempDir dir;
    p.WriteInputs(dir);
    const Kept kept(dir);
    const RunResult r = RunIntoClosedPipe(p.Path, p.Args("", "o.out"), dir.Path());
    EXPECT_EQ(r.ExitCode, 101) << p.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find("cannot write to standard output: " + SystemWords("Broken pipe")), std::string::npos) << p.Name << ": " << r.Err;
    EXPECT_EQ(kept.Changes(), "") << p.Name << ": stopped at the banner, before any output";
  }
}

// A bigger run whose output fills a small file system midway: what was
// written stays, and it is the beginning of what a complete run writes.
TEST(Faults, ADiskThatFillsUpMidRun) {
  TlkBuilder b;
  std::string source = "@tlk\n";
  for (int i = 0; i < 3000; ++i) {
    b.Add("Entry number " + std::to_string(i), i % 3 ? "" : "snd" + std::to_string(i), 0.5f);
    source += "@" + std::to_string(i) + "\n" + (i % 3 ? "" : "@sound snd" + std::to_string(i) + "\n") +
              "@leng 0.5\nEntry number " + std::to_string(i) + "\n@end\n";
  }
  const std::string table = b.Bytes();
  for (Program p : Programs()) {
    for (auto& [name, bytes] : p.Inputs) bytes = name == "in.txt" ? source : name == "low.tlk" ? TlkBuilder().Bytes() : table;
    TempDir dir;
    p.WriteInputs(dir);
    const RunResult good = RunPiped(p.Path, p.Args("", "good.out"), dir.Path());
    ASSERT_EQ(good.ExitCode, 0) << p.Name << good.Out;
    const std::string full = dir.Read("good.out");
    ASSERT_GT(full.size(), 64u << 10) << p.Name;
    Mount small(dir.File("small"), "size=16k,mode=0777");
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small file system: " << small.Why();
    const Kept kept(dir);
    const RunResult r = RunPiped(p.Path, p.Args("", "small/o.out"), dir.Path());
    ExpectReportLast(r, 101, p.Name);
    EXPECT_NE(r.Err.find("small/o.out: cannot write: " + SystemWords("No space left on device")), std::string::npos) << p.Name << ": " << r.Err;
    const std::string part = dir.Read("small/o.out");
    EXPECT_GT(part.size(), 0u) << p.Name;
    if (std::string(p.Name) == "qwelroll" || std::string(p.Name) == "qwelspill") {
      EXPECT_TRUE(part == full.substr(0, part.size())) << p.Name << ": the text written is the complete one's beginning";
    } else {
      ExpectPartOfTable(part, full, p.Name);
    }
    EXPECT_EQ(kept.Changes({"small/o.out"}), "") << p.Name;
  }
}

// Files on a read-only file system, which root cannot write either: a table
// opened for reading and writing counts as one that cannot be opened, an
// output there cannot be created (5), and an existing one stays as it was.
TEST(Faults, ReadOnlyFileSystem) {
  for (const Program& p : Programs()) {
    TempDir dir;
    p.WriteInputs(dir);
    Mount ro(dir.File("ro"), "size=1m,mode=0777");
    if (!ro.Mounted()) GTEST_SKIP() << "cannot mount a file system here: " << ro.Why();
    p.WriteInputs(dir, "ro");
    dir.Write("ro/old.out", "old output");
    if (!ro.MakeReadOnly()) GTEST_SKIP() << "cannot make a file system read-only here: " << ro.Why();
    const std::string name = p.Name;
    {
      const Kept kept(dir);
      const RunResult r = RunPiped(p.Path, p.Args("ro", "o.out"), dir.Path(), "y\n");
      EXPECT_EQ(r.ExitCode, p.ReadOnlyInputCode) << name << "\n" << Joined(Rows(r)) << r.Err;
      if (p.ReadOnlyInputCode == 0) {
        EXPECT_EQ(kept.Changes({"o.out"}), "") << name;
        const RunResult again = RunPiped(p.Path, p.Args("", "again.out"), dir.Path());
        EXPECT_EQ(dir.Read("o.out"), dir.Read("again.out")) << name << ": as from a writable place";
      } else {
        EXPECT_EQ(Rows(r).back(), p.ReadOnlyInputRow) << name;
        EXPECT_NE(r.Err.find(": cannot open for reading and writing: " + SystemWords("Read-only file system")), std::string::npos)
            << name << ": " << r.Err;
        EXPECT_EQ(kept.Changes(), "") << name;
      }
    }
    for (const char* output : {"ro/new.out", "ro/old.out"}) {
      const Kept kept(dir);
      const RunResult r = RunPiped(p.Path, p.Args("", output), dir.Path(), "y\n");
      ExpectReportLast(r, 5, name + " " + output);
      EXPECT_NE(r.Err.find(std::string(output) + ": cannot create: " + SystemWords("Read-only file system")),
                std::string::npos)
          << name << ": " << r.Err;
      EXPECT_EQ(kept.Changes(), "") << name << " " << output;
    }
  }
}

// Ctrl-C on a terminal (for Windows programs under Wine: on a pipe) once
// the progress row shows its first figure: the next console call stops the
// run with ^C, exit code 255, the terminal as it was, and the output as far
// as the run had got. Inputs are sparse tables of millions of entries, so
// that the run is long and the files are quick to make.
struct Interrupted {
  RunResult Run;
  std::vector<std::string> Rows;
  int Shown = -1;  // the last figure on the progress row before ^C
};

Interrupted Interrupt(const std::string& exe, const std::vector<std::string>& args, const TempDir& dir,
                      const std::string& progress_label) {
  Interrupted i;
  // Wine's console rewrites a terminal's output; there Ctrl-C comes on a pipe.
  const bool pty = !WindowsPrograms();
  i.Run = pty ? RunOnPty(exe, args, dir.Path(), {{progress_label, ""}, {" %", "\x03"}}, 120)
            : RunPipedAndInterrupt(exe, args, dir.Path(), {progress_label, " %"}, 120);
  i.Rows = Rows(i.Run, pty);
  EXPECT_FALSE(i.Run.TimedOut);
  EXPECT_EQ(i.Run.ExitCode, 255) << Joined(i.Rows);
  if (pty) {
    EXPECT_EQ(i.Run.EchoctlAfter, i.Run.EchoctlBefore) << "terminal modes restored";
    EXPECT_TRUE(i.Run.IcanonAfter);
    EXPECT_TRUE(i.Run.EchoAfter);
  }
  if (i.Rows.empty()) {
    ADD_FAILURE() << "nothing on the screen";
    return i;
  }
  std::smatch m;
  const std::string last = i.Rows.back();
  if (std::regex_search(last, m, std::regex("([0-9 ]{3}) %\\^C$"))) i.Shown = std::stoi(m[1].str());
  EXPECT_GE(i.Shown, 0) << "the progress row ends in the figure and ^C: " << last;
  EXPECT_LT(i.Shown, 99) << "the run was stopped in its middle";
  return i;
}

TEST(FaultsCtrlC, ListerKeepsTheLinesListedWhole) {
  SKIP_UNLESS_BUILT(QWELROLL_PATH);
  constexpr int32_t N = 20000000;
  TempDir dir;
  WriteSparseTable(dir.File("big.tlk"), N);
  const Kept kept(dir);
  const Interrupted i = Interrupt(QWELROLL_PATH, {"big.tlk", "big.tab"}, dir, "Progress:");
  ASSERT_GE(i.Shown, 0);
  // The figure after the one shown is drawn, and the stop noticed, right
  // after the line of the entry that reaches it.
  const int64_t lines = int64_t(N) / 100 * (i.Shown + 1);
  const std::string listing = dir.Read("big.tab");
  std::string want = "ID\tFlags\tOffset\tSize\tSound\tLength\r\n";
  want.reserve(static_cast<size_t>(lines) * 32);
  for (int64_t k = 0; k < lines; ++k) want += std::to_string(k) + "\t0\t00000000\t    0\t***\t0.000000\r\n";
  EXPECT_EQ(listing.size(), want.size()) << "whole lines up to the one of the last entry listed";
  EXPECT_TRUE(listing == want) << "the listing holds the lines of the entries listed";
  EXPECT_EQ(kept.Changes({"big.tab"}), "");
}

// In the plain and the exact form, and with a code page, whose blocks are
// made by jobs beside the walk.
TEST(FaultsCtrlC, ConverterKeepsTheBlocksWrittenWhole) {
  SKIP_UNLESS_BUILT(QWELSPILL_PATH);
  constexpr int32_t N = 50000000, EVERY = 10000;
  const std::string header = ";Header: TLK V3.0, lang 0, 50000000 entries, ofs 0x77359414\n";
  const struct {
    std::vector<std::string> options;
    std::string start;
  } forms[] = {
      {{}, "@tlk\n" + header},
      {{"--encoding=1252"}, "@tlk\n" + header + ";encoding cp1252\n"},
      {{"--exact"}, "@tlk exact 2\n" + header + "@count 50000000\n"},
  };
  for (const auto& form : forms) {
    std::string what = "plain";
    for (const std::string& o : form.options) what += " " + o;
    TempDir dir;
    std::string entry = TlkBuilder().Add("", "snd").Bytes().substr(20, 40);
    WriteSparseTable(dir.File("big.tlk"), N, EVERY, entry);
    const Kept kept(dir);
    std::vector<std::string> args = form.options;
    args.push_back("big.tlk");
    args.push_back("big.txt");
    const Interrupted i = Interrupt(QWELSPILL_PATH, args, dir, "Progress:");
    ASSERT_GE(i.Shown, 0) << what;
    // The figure is drawn before an entry is looked at: the entries below the
    // one that reaches the next figure are written.
    const int64_t done = int64_t(N) / 100 * (i.Shown + 1) - 1;
    std::string want = form.start;
    for (int64_t k = 0; k < done; k += EVERY) want += "\n@" + std::to_string(k) + "\n@sound snd\n\n@end\n";
    EXPECT_EQ(dir.Read("big.txt"), want) << what;
    EXPECT_EQ(kept.Changes({"big.txt"}), "") << what;
  }
}

TEST(FaultsCtrlC, CompilerKeepsTheEntriesWritten) {
  SKIP_UNLESS_BUILT(QWELBIND_PATH);
  constexpr int32_t EVERY = 10000, BLOCKS = 5000;
  TempDir dir;
  std::string source = "@tlk\n";
  for (int32_t k = 0; k < BLOCKS; ++k) source += "@" + std::to_string(k * EVERY) + "\n@end\n";
  dir.Write("big.txt", source);
  const Kept kept(dir);
  const Interrupted i = Interrupt(QWELBIND_PATH, {"big.txt", "big.tlk"}, dir, "String in process:");
  ASSERT_GE(i.Shown, 0);
  const std::string table = dir.Read("big.tlk");
  const int32_t count = (BLOCKS - 1) * EVERY + 1;
  std::string header = TlkBuilder().Bytes();
  TlkBuilder::Put(header, 12, count);
  TlkBuilder::Put(header, 16, 20 + 40 * count);
  EXPECT_EQ(table.substr(0, 20), header);
  ASSERT_GE(table.size(), 20u);
  const size_t entries = (table.size() - 20) / 40;
  EXPECT_EQ(table.size(), 20 + 40 * entries) << "whole entries";
  // The stop is noticed where the row is drawn: right behind a block.
  EXPECT_EQ((entries - 1) % EVERY, 0u) << entries;
  EXPECT_GE(entries, static_cast<size_t>(count) / 100 * static_cast<size_t>(i.Shown));
  EXPECT_EQ(table.find_first_not_of('\0', 20), std::string::npos) << "blank entries only";
  EXPECT_EQ(kept.Changes({"big.tlk"}), "");
}

// An exact source with a far place is compiled beside its output: Ctrl-C
// in the middle leaves no output, and an existing one as it was. Under a
// file size limit, as the table would grow to 2 GiB.
TEST(FaultsCtrlC, CompilerBesideTheOutputLeavesNone) {
  SKIP_UNLESS_BUILT(QWELBIND_PATH);
  SKIP_UNDER_WINE(WINE_NO_FILE_SIZE_LIMIT);
  constexpr int32_t EVERY = 10000, BLOCKS = 5000;
  TempDir dir;
  // The far text ends below 2 GiB, but too close to it for the bound.
  std::string source = "@tlk exact 2\n\n@0\n@offset 147000000\nfar\n@end\n";
  for (int32_t k = 1; k < BLOCKS; ++k) source += "\n@" + std::to_string(k * EVERY) + "\n@end\n";
  dir.Write("big.txt", source + "@eof\n");
  const std::string old = TlkBuilder().Add("old").Bytes();
  dir.Write("old.tlk", old);
  const Kept kept(dir);
  for (const char* out : {"new.tlk", "old.tlk"}) {
    const Interrupted i = Interrupt(
        "/bin/bash", {"-c", "ulimit -f 3145728 && exec \"$0\" \"$@\"", QWELBIND_PATH, "-y", "big.txt", out}, dir,
        "String in process:");
    EXPECT_GE(i.Shown, 0) << out;
  }
  EXPECT_EQ(kept.Changes(), "");
}

TEST(FaultsCtrlC, MixerKeepsTheEntriesCopied) {
  SKIP_UNLESS_BUILT(QWELFUSE_PATH);
  // The copy of blank entries is quick: a long table keeps Ctrl-C inside the run.
  constexpr int32_t N = 50000000;
  TempDir dir;
  dir.Write("low.tlk", TlkBuilder().Bytes());
  WriteSparseTable(dir.File("up.tlk"), N);
  const Kept kept(dir);
  const Interrupted i = Interrupt(QWELFUSE_PATH, {"low.tlk", "up.tlk", "out.tlk"}, dir, " Progress:");
  ASSERT_GE(i.Shown, 0);
  // The figure for an entry is drawn after the entry before it is copied.
  const int64_t copied = int64_t(N) / 100 * (i.Shown + 1) - 1;
  const std::string table = dir.Read("out.tlk");
  std::string header = TlkBuilder().Bytes();
  TlkBuilder::Put(header, 12, N);
  TlkBuilder::Put(header, 16, 20 + 40 * N);
  EXPECT_EQ(table.substr(0, 20), header);
  EXPECT_EQ(static_cast<int64_t>(table.size()), 20 + 40 * copied) << "the entries copied, all of them on disk";
  EXPECT_EQ(table.find_first_not_of('\0', 20), std::string::npos) << "blank entries only";
  EXPECT_EQ(kept.Changes({"out.tlk"}), "");
}

// A table cut short while a program reads it through a mapped view: the
// lost pages end the run with 100, the output kept as far as written, not
// with a crash and not with a result that looks complete.
RunResult ShrinkWhileRunning(const std::string& exe, const std::vector<std::string>& args, const TempDir& dir,
                             const std::string& progress_label, const std::string& input, off_t keep) {
  const std::string path = dir.File(input);
  const RunResult r = RunOnPty(exe, args, dir.Path(),
                               {{progress_label, ""}, {" %", "", [&] {
                                  if (::truncate(path.c_str(), keep) != 0) ADD_FAILURE() << "cannot cut " << path;
                                }}},
                               120);
  const auto rows = Rows(r, true);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.ExitCode, 100) << Joined(rows) << r.Err;
  EXPECT_TRUE(!rows.empty() && rows.back().find("Runtime error 100 at ") != std::string::npos) << Joined(rows);
  // A lost page is caught where it is touched, a window set up after the
  // cut finds the table shorter: either way the reason is on stderr.
  EXPECT_TRUE(r.Err.find("cut short while it was") != std::string::npos ||
              r.Err.find("the file ends before byte") != std::string::npos)
      << r.Err;
  EXPECT_TRUE(r.EchoAfter && r.IcanonAfter);
  return r;
}

TEST(FaultsShrunk, ConverterStopsWith100AndKeepsWholeBlocks) {
  SKIP_UNLESS_BUILT(QWELSPILL_PATH);
  constexpr int32_t N = 50000000, EVERY = 10000;
  TempDir dir;
  WriteSparseTable(dir.File("big.tlk"), N, EVERY, TlkBuilder().Add("", "snd").Bytes().substr(20, 40));
  ShrinkWhileRunning(QWELSPILL_PATH, {"big.tlk", "big.txt"}, dir, "Progress:", "big.tlk", 20 + 40 * 1000);
  const std::string text = dir.Read("big.txt");
  std::string want = "@tlk\n;Header: TLK V3.0, lang 0, 50000000 entries, ofs 0x77359414\n";
  for (int64_t k = 0; want.size() < text.size(); k += EVERY) want += "\n@" + std::to_string(k) + "\n@sound snd\n\n@end\n";
  EXPECT_EQ(text, want) << "whole blocks of the entries read before the cut";
}

TEST(FaultsShrunk, CompilerStopsWith100AndKeepsTheEntriesWritten) {
  SKIP_UNLESS_BUILT(QWELBIND_PATH);
  // Between the two blocks, a long run of NULs (a hole: it takes no disk)
  // that the compilation is still searching when the source is cut.
  constexpr off_t GAP = off_t{600} << 20;
  TempDir dir;
  const std::string path = dir.File("big.txt");
  const std::string first = "@tlk\n\n@0\nA\n@end\n", last = "\n@2\nB\n@end\n";
  dir.Write("big.txt", first);
  ASSERT_EQ(::truncate(path.c_str(), GAP), 0);
  {
    std::ofstream(path, std::ios::binary | std::ios::app) << last;
  }
  ShrinkWhileRunning(QWELBIND_PATH, {"big.txt", "big.tlk"}, dir, "String in process:", "big.txt", 100000);
  const std::string table = dir.Read("big.tlk");
  ASSERT_GE(table.size(), 20u + 40u) << "the header and the entry of the first block";
  std::string header = TlkBuilder().Bytes();
  TlkBuilder::Put(header, 12, 3);
  TlkBuilder::Put(header, 16, 20 + 40 * 3);
  EXPECT_EQ(table.substr(0, 20), header);
  EXPECT_EQ(table.substr(20, 40), TlkBuilder().Add("A").Bytes().substr(20, 40));
}

// Cutting a good input short: where bytes that a program reads are
// missing, run-time error 100; the output holds what was done before; an
// input whose cut part is never read gives the complete result.

// A cut of a table for a program that writes its output piece by piece:
// exit code 0 or 100, and how many pieces are whole when it stops (-1: no
// output is made).
struct TableCut {
  size_t Cut;
  int Code;
  int Pieces;
};

// Runs `exe` on each cut of `table` (as cut.tlk, output cut.<extension>):
// the output is `head` and the first `pieces` of `piece`, with `tail`
// behind a complete run; a stopped run names the table on standard error.
void ExpectCutsKeepWholePieces(const char* exe, const std::string& table, const std::string& extension,
                               const std::string& head, const std::vector<std::string>& piece,
                               const std::string& tail, const std::vector<TableCut>& cuts) {
  const std::string output = "cut." + extension;
  for (const auto& c : cuts) {
    TempDir dir;
    dir.Write("cut.tlk", table.substr(0, c.Cut));
    const Kept kept(dir);
    const RunResult r = RunPiped(exe, {"cut.tlk"}, dir.Path());
    const std::string what = "cut at " + std::to_string(c.Cut);
    ExpectSuccessOrReportLast(r, c.Code, what);
    if (c.Pieces < 0) {
      EXPECT_EQ(kept.Changes(), "") << what;
      continue;
    }
    std::string want = head;
    for (int k = 0; k < c.Pieces; ++k) want += piece[static_cast<size_t>(k)];
    if (c.Code == 0) want += tail;
    EXPECT_EQ(dir.Read(output), want) << what;
    EXPECT_EQ(kept.Changes({output}), "") << what;
    if (c.Code) {
      EXPECT_NE(r.Err.find("cut.tlk"), std::string::npos) << what << ": " << r.Err;
    }
  }
}

TEST(FaultsCutShort, ListerStopsAtTheFirstEntryCut) {
  SKIP_UNLESS_BUILT(QWELROLL_PATH);
  // Header 0..19, entries 20..139, texts 140..147 (never read by the lister).
  ExpectCutsKeepWholePieces(QWELROLL_PATH, EveryEntryUsedTable(), "tab", "ID\tFlags\tOffset\tSize\tSound\tLength\r\n",
                            {"0\t6\t00000000\t    0\tsnd0\t0.000000\r\n", "1\t1\t00000000\t    5\t***\t0.000000\r\n",
                             "2\t7\t00000005\t    3\tvs_x\t1.500000\r\n"},
                            "",
                            {{0, 100, -1}, {19, 100, -1}, {20, 100, 0}, {59, 100, 0}, {60, 100, 1}, {99, 100, 1},
                             {100, 100, 2}, {139, 100, 2}, {140, 0, 3}, {147, 0, 3}});
}

TEST(FaultsCutShort, ConverterStopsAtTheFirstEntryOrTextCut) {
  SKIP_UNLESS_BUILT(QWELSPILL_PATH);
  // Header 0..19, entries 20..139, the text of entry 1 at 140..144, of entry 2 at 145..147.
  ExpectCutsKeepWholePieces(QWELSPILL_PATH, EveryEntryUsedTable(), "txt",
                            "@tlk\n;Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n",
                            {"\n@0\n@sound snd0\n\n@end\n", "\n@1\nHello\n@end\n",
                             "\n@2\n@sound vs_x\n@leng 1.500000000000000000\nA\nB\n@end\n"},
                            ";end of file",
                            {{0, 100, -1}, {19, 100, -1}, {20, 100, 0}, {59, 100, 0}, {60, 100, 1}, {100, 100, 1},
                             {139, 100, 1}, {140, 100, 1}, {144, 100, 1}, {145, 100, 2}, {147, 100, 2}, {148, 0, 3}});
}

TEST(FaultsCutShort, MixerStopsAtTheFirstEntryOrTextItNeeds) {
  SKIP_UNLESS_BUILT(QWELFUSE_PATH);
  // Update takes lower entries 0 and 2 with their texts (140..144, 145..151)
  // and upper entries 1 and 3 with theirs (187..192, 199..208); upper entries
  // 0 and 2 are never read.
  const std::string lower = MixLower(), upper = MixUpper();
  TempDir good_dir;
  good_dir.Write("low.tlk", lower);
  good_dir.Write("up.tlk", upper);
  ASSERT_EQ(RunPiped(QWELFUSE_PATH, {"low.tlk", "up.tlk", "out.tlk"}, good_dir.Path()).ExitCode, 0);
  const std::string full = good_dir.Read("out.tlk");
  const struct {
    bool cut_lower;
    size_t cut;
    int code;
    int copied;  // entries; -1: no output made
  } cases[] = {{true, 0, 100, -1},   {true, 19, 100, -1},  {true, 20, 100, 0},   {true, 59, 100, 0},
               {true, 100, 100, 0},  {true, 144, 100, 0},  {true, 145, 100, 2},  {true, 151, 100, 2},
               {true, 152, 0, 4},    {false, 0, 100, -1},  {false, 19, 100, -1}, {false, 20, 100, 1},
               {false, 100, 100, 1}, {false, 192, 100, 1}, {false, 193, 100, 3}, {false, 208, 100, 3},
               {false, 209, 0, 4}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("low.tlk", c.cut_lower ? lower.substr(0, c.cut) : lower);
    dir.Write("up.tlk", c.cut_lower ? upper : upper.substr(0, c.cut));
    const Kept kept(dir);
    const RunResult r = RunPiped(QWELFUSE_PATH, {"low.tlk", "up.tlk", "out.tlk"}, dir.Path());
    const std::string what = std::string(c.cut_lower ? "lower" : "upper") + " cut at " + std::to_string(c.cut);
    ExpectSuccessOrReportLast(r, c.code, what);
    if (c.copied < 0) {
      EXPECT_EQ(kept.Changes(), "") << what;
      EXPECT_EQ(Rows(r).end()[-2], c.cut_lower ? "Lower File:" : "Upper File:") << what;
      continue;
    }
    if (c.code == 0) {
      EXPECT_EQ(dir.Read("out.tlk"), full) << what;
    } else {
      ExpectEntriesWritten(dir.Read("out.tlk"), full, c.copied, what);
    }
    EXPECT_EQ(kept.Changes({"out.tlk"}), "") << what;
  }
}

// A source is never read short: cut anywhere, it is a shorter source. Cut
// in its first line it lacks "@tlk", before its first string line it has
// none, inside a block that block has no end line; between blocks it is a
// smaller table.
TEST(FaultsCutShort, CompilerTakesACutSourceAsAShorterOne) {
  SKIP_UNLESS_BUILT(QWELBIND_PATH);
  const std::string source = EXAMPLE_SOURCE;
  const auto after = [&](const std::string& piece) { return source.find(piece) + piece.size(); };
  const std::string blank_table = TlkBuilder().AddBlank().Bytes();
  const std::string three = ExampleTable();
  const struct {
    const char* what;
    size_t cut;
    int code;
    const char* row;    // the last row
    std::string table;  // "" for none
  } cases[] = {
      {"inside @tlk", 3, 1, "Error(3): No \"@tlk\" at file header", ""},
      {"behind the first line", after("@tlk\n"), 1, "Error(4): Something wrong... Sorry. :-(", ""},
      {"behind the first '@'", after("\n\n@"), 1, "Error(4): Something wrong... Sorry. :-(", ""},
      {"inside the first text", after("Hel"), 1, " 0:Error! String 0 has no end line.", blank_table},
      {"inside the first end line", after("Hello\n@en"), 1, " 0:Error! String 0 has no end line.", blank_table},
      {"behind the first block", after("@end\n"), 0, "Done.", TlkBuilder().Add("Hello").Bytes()},
      {"inside the sound line", after("@sound vs"), 1, " 1:Error! String 2 has no end line.",
       TlkBuilder().Add("Hello").AddBlank().AddBlank().Bytes()},
      {"behind the last end word", after("B\n@end"), 0, "Done.", three},
      {"whole", source.size(), 0, "Done.", three},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("cut.txt", source.substr(0, c.cut));
    const Kept kept(dir);
    const RunResult r = RunPiped(QWELBIND_PATH, {"cut.txt"}, dir.Path(), "\n");
    EXPECT_EQ(r.ExitCode, c.code) << c.what << "\n" << Joined(Rows(r)) << "\nstderr: " << r.Err;
    const auto rows = Rows(r);
    ASSERT_FALSE(rows.empty()) << c.what;
    EXPECT_EQ(rows.back(), c.row) << c.what << "\n" << Joined(rows);
    if (c.table.empty()) {
      EXPECT_EQ(kept.Changes(), "") << c.what;
    } else {
      EXPECT_EQ(dir.Read("cut.tlk"), c.table) << c.what;
      EXPECT_EQ(kept.Changes({"cut.tlk"}), "") << c.what;
    }
  }
}

// A file that another program holds without sharing (the game, an editor)
// counts as one that cannot be opened, with the system's reason; the
// programs' own opens share, so only such a lock refuses.
TEST(Faults, AnInputHeldWithoutSharing) {
  if (!WindowsPrograms()) GTEST_SKIP() << "on Linux an open file locks out nobody";
  for (const Program& p : Programs()) {
    TempDir dir;
    fs::create_directory(dir.File("ro"));
    p.WriteInputs(dir, "ro");
    const std::string input = "ro/" + p.Inputs[0].first;
    {
      const HeldFile held(dir.File(input));
      ASSERT_TRUE(held.Held()) << held.Why;
      const Kept kept(dir);
      const RunResult r = RunPiped(p.Path, p.Args("ro", "o.out"), dir.Path(), "y\n");
      EXPECT_EQ(r.ExitCode, 1) << p.Name << "\n" << Joined(Rows(r)) << r.Err;
      if (p.ReadOnlyInputCode != 0) {
        EXPECT_EQ(Rows(r).back(), p.ReadOnlyInputRow) << p.Name;
      }
      EXPECT_NE(r.Err.find(input + ": cannot open"), std::string::npos) << p.Name << ": " << r.Err;
      EXPECT_EQ(kept.Changes(), "") << p.Name;
    }
    // A held output is there (the overwrite question is asked) but cannot be
    // created anew: 5, and it stays as it was.
    dir.Write("old.out", "old output");
    const HeldFile held(dir.File("old.out"));
    ASSERT_TRUE(held.Held()) << held.Why;
    const Kept kept(dir);
    const RunResult r = RunPiped(p.Path, p.Args("ro", "old.out"), dir.Path(), "y\n");
    ExpectReportLast(r, 5, p.Name);
    EXPECT_NE(r.Err.find("old.out: cannot create: "), std::string::npos) << p.Name << ": " << r.Err;
    EXPECT_EQ(kept.Changes(), "") << p.Name;
  }
}

}  // namespace

// The exact source text end to end: qwelspill --exact and qwelbind give every table back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

namespace {

// The tool paths come from build definitions, and the surrounding #if drops every test in this
// file when either one is undefined.
const std::string SPILL = QWELSPILL_PATH;
const std::string BIND = QWELBIND_PATH;
const std::string PYTHON = "/usr/bin/python3";
const std::string MESSY = std::string(QWEL_SOURCE_DIR) + "/tests/messy_tlk.py";

// Spills `table` in the exact form and binds it again: the table that comes back.
std::string ThereAndBack(const std::string& table, const std::string& what, std::string* source = nullptr) {
  TempDir dir;
  dir.Write("t.tlk", table);
  const Kept kept(dir);
  const RunResult spill = RunPiped(SPILL, {"--exact", "t.tlk", "t.txt"}, dir.Path());
  EXPECT_EQ(spill.ExitCode, 0) << what << "\n" << spill.Out << spill.Err;
  const RunResult bind = RunPiped(BIND, {"t.txt", "back.tlk"}, dir.Path());
  EXPECT_EQ(bind.ExitCode, 0) << what << "\n" << bind.Out << bind.Err;
  // A table of UTF-8 texts gets the one line that names the option.
  const bool utf8_note = bind.Err.find("the source is UTF-8 but names no encoding") != std::string::npos &&
                         bind.Err.find('\n') + 1 == bind.Err.size();
  EXPECT_TRUE(bind.Err.empty() || utf8_note) << what << "\n" << bind.Err;
  EXPECT_EQ(kept.Changes({"t.txt", "back.tlk"}), "") << what;
  if (source) *source = dir.Read("t.txt");
  return dir.Exists("back.tlk") ? dir.Read("back.tlk") : std::string();
}

// Compares the round trip as one string and reports only the two sizes and the first differing
// offset, so a failure does not print a whole binary table.
void ExpectSameBytes(const std::string& table, const std::string& what, std::string* source = nullptr) {
  const std::string back = ThereAndBack(table, what, source);
  if (back == table) return;
  // The scan stops at the shorter length. If 100 bytes come back as their first 80, no compared
  // byte differs and the reported offset is 80.
  size_t at = 0;
  while (at < std::min(back.size(), table.size()) && back[at] == table[at]) ++at;
  ADD_FAILURE() << what << ": " << table.size() << " bytes came back as " << back.size()
                << ", the first difference at byte " << at;
}

class ExactForm : public ProgramSuite {
 protected:
  ExactForm() : ProgramSuite({SPILL, BIND}) {}
};

TEST_F(ExactForm, CorpusTablesComeBackByteForByte) {
  const auto tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << NoCorpus();
  for (const auto& path : tables) ExpectSameBytes(ReadFileBytes(path), path.filename().string());
}

TEST_F(ExactForm, GeneratedTablesComeBackByteForByte) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
  const std::vector<std::vector<std::string>> runs = {
      {QWEL_GENTLK, "--entries", "3000", "--seed", "4"},
      {QWEL_GENTLK, "--entries", "500", "--seed", "8", "--lang", "2"},
      {std::string(QWEL_SOURCE_DIR) + "/bench/gen_table.py", "--entries", "2000", "--seed", "6"},
  };
  for (auto args : runs) {
    if (!std::filesystem::exists(args[0])) continue;
    TempDir dir;
    args.push_back("g.tlk");
    ASSERT_EQ(RunPiped(PYTHON, args, dir.Path()).ExitCode, 0);
    ExpectSameBytes(dir.Read("g.tlk"), args[0] + " " + args[4]);
  }
}

// Every layout of the messy generator, with several seeds: flags,
// variances, languages, NULs, '@' lines, lone and last CRs, sound names with
// bytes behind their NUL, every kind of sound length, shared, gapped and
// out-of-order texts, bytes between and behind them.
TEST_F(ExactForm, MessyTablesComeBackByteForByte) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
  const char* layouts[] = {"packed", "gapped", "shared", "reversed", "shuffled", "early", "empty"};
  std::string sources;
  for (const char* layout : layouts) {
    for (const char* seed : {"1", "2", "3"}) {
      TempDir dir;
      const std::string entries = std::string(seed) == "3" ? "400" : "60";
      ASSERT_EQ(RunPiped(PYTHON, {MESSY, "--layout", layout, "--seed", seed, "--entries", entries, "m.tlk"},
                         dir.Path()).ExitCode, 0);
      std::string source;
      ExpectSameBytes(dir.Read("m.tlk"), std::string(layout) + " seed " + seed, &source);
      sources += source;
    }
  }
  // The tables need every extra line of the form, and its escapes.
  for (const char* line : {"\n@language ", "\n@count ", "\n@entriesoffset ", "\n@flags ", "\n@volume ",
                           "\n@pitch ", "\n@resref ", "\n@lengbits 7FC", "\n@lengbits 800", "\n@lengbits 7F8",
                           "\n@offset -", "\n@offset ", "\n@escaped\n", "\n@data\n", "\n@data ", "\n@@",
                           "\\0", "\\r\n@end", "\r\n\n@end", "\n\n\n@end"})
    EXPECT_NE(sources.find(line), std::string::npos) << "no messy table needs " << line;
}

// The table that qwelbind makes of the exact source of `table` with its
// first `from` replaced by `to` ("" where a step fails, with the failure).
std::string SpilledEditedBound(const std::string& table, const std::string& from, const std::string& to) {
  TempDir dir;
  dir.Write("t.tlk", table);
  if (RunPiped(SPILL, {"--exact", "t.tlk", "t.txt"}, dir.Path()).ExitCode != 0) {
    ADD_FAILURE() << "the spill failed";
    return "";
  }
  std::string source = dir.Read("t.txt");
  const size_t at = source.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << from << " in\n" << source;
    return "";
  }
  source.replace(at, from.size(), to);
  dir.Write("t.txt", source);
  const RunResult r = RunPiped(BIND, {"t.txt", "new.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  return dir.Read("new.tlk");
}

// The fill constructor of std::string repeats a single character; this repeats a longer piece,
// such as the two-byte line "@\n".
std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  for (size_t k = 0; k < times; ++k) s += piece;
  return s;
}

TEST_F(ExactForm, TablesWithoutTextsOrEntriesOrWithHugeBlocksComeBack) {
  TestEntry length_only;
  length_only.Length = 2.5f;
  TestEntry flags_only;
  flags_only.Flags = 7;
  const std::string tables[] = {
      TlkBuilder().Bytes(),
      TlkBuilder().Language(3).Bytes() + std::string("\0\0pad", 5),
      TlkBuilder().AddBlank().AddBlank().Bytes(),
      TlkBuilder().AddEntry(length_only).AddBlank().AddEntry(flags_only).AddBlank().Bytes(),
      TlkBuilder().Count(-3).EntriesOffset(-1).Bytes(),
      // Blocks far beyond the plain form's window, escapes included.
      TlkBuilder().Add(std::string(65534, '\0')).Add(Repeat("@\n", 65534 / 2)).Bytes(),
      TlkBuilder().Add(std::string(60000, 'x') + "\n@\n").Add("next").Bytes(),
      // Texts of any size the format holds; bodies longer than the part
      // held whole are decoded piece by piece, an escape or a doubled '@'
      // falling on every piece boundary somewhere.
      TlkBuilder().Add(std::string(65535, 'y')).Add(Repeat("@ab\\\n", 30000) + "\r").Bytes(),
      TlkBuilder().Add(Repeat(std::string("\0@\n\\x", 5), 400000) + "\r").Add("tail").Bytes() +
          Repeat(std::string("\n@@\0\\", 5), 500000),
  };
  for (const std::string& t : tables) ExpectSameBytes(t, "table of " + std::to_string(t.size()) + " bytes");
}

// Each extra line as it is written, in a table that needs all of them.
TEST_F(ExactForm, WritesOnlyWhatTheBlocksDoNotImply) {
  TestEntry odd;
  odd.Flags = 1;
  odd.Sound = std::string("vs_x\0b", 6);
  odd.Volume = 3;
  odd.Pitch = -4;
  odd.Text = std::string("@end\n\0", 6);
  odd.Length = -0.0f;
  TestEntry crlf;
  crlf.Flags = 1;
  crlf.Text = "Two\r\nlines ending in CR\r";
  const std::string table = TlkBuilder()
                                .Language(2)
                                .Add("Hello\n")
                                .AddEntry(odd)
                                .AddEntry(crlf)
                                .Add("\n\nLast", "vs_y", 1.5f)
                                .AddBlank()
                                .Bytes() +
                            std::string("\0\0", 2);
  std::string source;
  EXPECT_EQ(ThereAndBack(table, "odd", &source), table);
  EXPECT_EQ(source,
            "@tlk exact 2\n"
            ";Header: TLK V3.0, lang 2, 5 entries, ofs 0x000000DC\n"
            "@language 2\n"
            "@count 5\n"
            "\n@0\nHello\n\n@end\n"
            "\n@1\n@resref vs_x\\0b\n@lengbits 80000000\n@flags 1\n@volume 3\n@pitch -4\n@escaped\n@@end\n\\0\n@end\n"
            "\n@2\n@escaped\nTwo\r\nlines ending in CR\\r\n@end\n"
            "\n@3\n@sound vs_y\n@leng 1.500000000000000000\n\n\nLast\n@end\n"
            "\n@data\n\\0\\0\n@end\n"
            ";end of file\n@eof\n");
}

// What a text says is what it is: an edit changes the entry's text, its
// size and the offsets behind it, and nothing else.
TEST_F(ExactForm, AnEditedTextChangesOnlyItsEntryAndTheOffsetsBehindIt) {
  const auto tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << NoCorpus();
  const std::string table = ReadFileBytes(tables.back());
  TempDir dir;
  dir.Write("t.tlk", table);
  ASSERT_EQ(RunPiped(SPILL, {"--exact", "t.tlk", "t.txt"}, dir.Path()).ExitCode, 0);
  std::string source = dir.Read("t.txt");
  const int32_t count = TlkBuilder::Get(table, 12), eo = TlkBuilder::Get(table, 16);
  auto field = [](const std::string& t, int32_t i, int at) { return TlkBuilder::Get(t, 20 + 40 * size_t(i) + at); };
  // The middle entry with text.
  int32_t k = count / 2;
  while (field(table, k, 32) == 0) ++k;
  const std::string old_text = table.substr(size_t(eo + field(table, k, 28)), size_t(field(table, k, 32)));
  const std::string block = "\n@" + std::to_string(k) + "\n";
  const size_t at = source.find(old_text, source.find(block));
  ASSERT_NE(at, std::string::npos);
  const std::string new_text = "Edited,\r\non two lines.";
  source.replace(at, old_text.size(), new_text);
  dir.Write("t.txt", source);
  const RunResult r = RunPiped(BIND, {"t.txt", "new.tlk"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string back = dir.Read("new.tlk");
  const int32_t delta = int32_t(new_text.size()) - int32_t(old_text.size());
  ASSERT_EQ(back.size(), table.size() + size_t(int64_t(delta)));
  EXPECT_EQ(back.substr(0, 20), table.substr(0, 20));
  for (int32_t i = 0; i < count; ++i) {
    const bool moved = i > k && field(table, i, 32) != 0;
    for (int f = 0; f < 40; f += 4) {
      int32_t want = field(table, i, f);
      if (i == k && f == 32) want = int32_t(new_text.size());
      if (moved && f == 28) want += delta;
      ASSERT_EQ(field(back, i, f), want) << "entry " << i << " field at " << f;
    }
    const std::string text = back.substr(size_t(eo + field(back, i, 28)), size_t(field(back, i, 32)));
    const std::string was = table.substr(size_t(eo + field(table, i, 28)), size_t(field(table, i, 32)));
    ASSERT_EQ(text, i == k ? new_text : was) << "entry " << i;
  }
}

// Edits by hand: a block appended behind the last one grows the table, a
// removed block leaves an all-zero entry, and a text edited where its
// place was shared goes behind the others rather than over the one it
// shared with.
TEST_F(ExactForm, HandEditsGiveWhatTheBlocksSay) {
  TestEntry shared_again;
  shared_again.Flags = 1;
  shared_again.RawPlace = true;  // the bytes of entry 0
  shared_again.Offset = 0;
  shared_again.Size = 4;
  TestEntry moved = shared_again;
  moved.Offset = 4;
  moved.Size = 5;  // its bytes are added behind the table below
  const struct {
    std::string table;
    std::string from, to;
    std::string want;
  } cases[] = {
      {TlkBuilder().Add("Hello").Add("World").Bytes(), ";end of file", ";end of file\n\n@2\nNew\n@end\n",
       TlkBuilder().Add("Hello").Add("World").Add("New").Bytes()},
      {TlkBuilder().Add("A").Add("B").Add("C").Bytes(), "\n@1\nB\n@end\n", "",
       TlkBuilder().Add("A").AddBlank().Add("C").Bytes()},
      {TlkBuilder().Add("Same").AddEntry(shared_again).Bytes(), "@offset 0\nSame", "@offset 0\nOther",
       TlkBuilder().Add("Same").AddEntry(moved).Bytes() + "Other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpilledEditedBound(c.table, c.from, c.to), c.want) << c.to;
  }
}

// Read by the plain rules (its first line made plain), an exact source
// gives the entries that the plain form gives; blocks of entries with
// neither text nor sound name may add empty entries behind them.
TEST_F(ExactForm, ThePlainRulesReadTheSameEntriesFromIt) {
  const auto tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << NoCorpus();
  for (const auto& path : tables) {
    TempDir dir;
    dir.Write("t.tlk", ReadFileBytes(path));
    ASSERT_EQ(RunPiped(SPILL, {"t.tlk", "plain.txt"}, dir.Path()).ExitCode, 0);
    ASSERT_EQ(RunPiped(SPILL, {"--exact", "t.tlk", "exact.txt"}, dir.Path()).ExitCode, 0);
    std::string exact = dir.Read("exact.txt");
    exact.replace(0, exact.find('\n'), "@tlk");
    dir.Write("exact.txt", exact);
    ASSERT_EQ(RunPiped(BIND, {"plain.txt", "plain.tlk"}, dir.Path()).ExitCode, 0);
    ASSERT_EQ(RunPiped(BIND, {"exact.txt", "exact.tlk"}, dir.Path()).ExitCode, 0);
    const std::string plain = dir.Read("plain.tlk"), read = dir.Read("exact.tlk");
    const int32_t count = TlkBuilder::Get(plain, 12), more = TlkBuilder::Get(read, 12);
    ASSERT_GE(more, count) << path.filename();
    const size_t table_end = 20 + 40 * size_t(count), read_end = 20 + 40 * size_t(more);
    EXPECT_TRUE(plain.substr(20, table_end - 20) == read.substr(20, table_end - 20)) << path.filename();
    EXPECT_EQ(read.substr(table_end, read_end - table_end), std::string(read_end - table_end, '\0'));
    EXPECT_TRUE(plain.substr(table_end) == read.substr(read_end)) << path.filename();
  }
}

// What the header, the index lines and the end line promise is checked
// before the output exists: a source beyond the limits, cut short, or with
// a block behind its end line leaves no file (and no disk filled).
TEST_F(ExactForm, SourcesTheTableCannotHoldAreRefusedBeforeTheOutputExists) {
  const struct {
    std::string source;
    std::string err;
  } cases[] = {
      {"@tlk exact 1\n@count 2147483647\n@entriesoffset 60\n",
       "s.txt:2: @count 2147483647 is too many: a table holds fewer than 53687091 entries"},
      {"@tlk exact 1\n@entriesoffset 380\n\n@99999900\n@end\n",
       "s.txt:4: index 99999900 is too high: a table holds fewer than 53687091 entries"},
      {"@tlk exact 2\n@count 3\n@count 4\n@eof\n", "s.txt:3: @count stands a second time"},
      {"@tlk exact 2\n;Header\n\n@0\nHello\n@end\n\n@1\nWor", "s.txt:9: the source ends before its end line"},
      {"@tlk exact 2\n\n@0\nHello\n@end\n;end of file\n@eo", "s.txt:7: the source ends before its end line"},
      {"@tlk exact 2\n\n@0\nA\n@end\n;end of file\n@eof\n\n@1\nB\n@end\n",
       "s.txt:9: \"@1\" stands behind the end line @eof: every block goes before it"},
      {"@tlk exact 2\n\n@0\nA\n@end\n@EOF\n;note\n@data\nx\n@end\n", "s.txt:8: \"@data\" stands behind the end line"},
      {"@tlk exact 2\r\r@0\rHi\r@end\r@eof\r", "s.txt:1: the lines end with CR alone"},
      {"\xEF\xBB\xBF@tlk exact 2\n\n@0\nHi\n@end\n@eof\n", "s.txt:1: the source begins with a UTF-8 byte order mark"},
      {"\xEF\xBB\xBF@tlk\n\n@0\nHi\n@end\n", "s.txt:1: the source begins with a UTF-8 byte order mark"},
      // "@data" bytes the table cannot address, or that would lie on its header or entry table.
      {"@tlk exact 2\n\n@0\nA\n@end\n\n@data -1000\nxx\n@end\n@eof\n",
       "s.txt:7: @data at -1000 to -998 lies outside the 2 GiB that a table can address"},
      {"@tlk exact 2\n\n@0\nA\n@end\n@data -50\nxx\n@end\n@eof\n",
       "s.txt:6: @data at -50 to -48 lies on the header or the entry table"},
      {"@tlk exact 2\n\n@0\nA\n@end\n@data 2147483600\nxx\n@end\n@eof\n",
       "s.txt:6: @data at 2147483600 to 2147483602 lies outside the 2 GiB"},
      {"@tlk exact 2\n@entriesoffset 0\n\n@0\nA\n@end\n@data 20\nx\n@end\n@eof\n",
       "s.txt:7: @data at 20 to 21 lies on the header or the entry table"},
      // The bytes counted as they decode; a version 1 source with CR LF lines.
      {"@tlk exact 1\r\n\r\n@0\r\nA\r\n@end\r\n@DATA\t-1000 \r\n\\x41\\x42\r\n@end\r\n",
       "s.txt:6: @data at -1000 to -998 lies outside"},
      // Behind a text line "@@data" and bytes placed well, the first place that breaks the limit.
      {"@tlk exact 2\n\n@0\n@@data -1000\n@end\n@data 100\nok\n@end\n@data -5000\nyy\n@end\n@eof\n",
       "s.txt:9: @data at -5000 to -4998 lies outside"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("s.txt", c.source);
    const RunResult r = RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << c.source;
    EXPECT_NE(r.Err.find("qwelbind: " + c.err), std::string::npos) << c.source << "\n" << r.Err;
    EXPECT_FALSE(dir.Exists("s.tlk")) << c.source;
  }
  // A "@data" line found wherever it lies in the pieces the source is searched in.
  for (size_t text = 262128; text <= 262140; ++text) {
    TempDir dir;
    dir.Write("s.txt", "@tlk exact 2\n\n@0\n" + std::string(text, 'd') + "\n@end\n@data -1000\nxx\n@end\n@eof\n");
    const RunResult r = RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path());
    EXPECT_NE(r.Err.find("qwelbind: s.txt:6: @data at -1000 to -998 lies outside"), std::string::npos) << text;
    EXPECT_FALSE(dir.Exists("s.tlk")) << text;
  }
  // The plain form keeps its row for a source that does not begin with "@tlk".
  TempDir dir;
  dir.Write("s.txt", "\xEF\xBB\xBF@tlk\n\n@0\nHi\n@end\n");
  EXPECT_NE(RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path()).Out.find("Error(3): No \"@tlk\" at file header"),
            std::string::npos);
}

// qwelbind under a file size limit of 3 GiB, so that a compilation that
// goes wrong fills no disk (no memory limit: a sanitizer's build reserves
// terabytes), its overwrite question answered yes.
RunResult BindLimited(const TempDir& dir, const std::string& source, const std::string& output,
                      const std::string& file_kib = "3145728") {
  return RunPiped("/bin/bash", {"-c", "ulimit -f " + file_kib + " && exec \"$0\" \"$@\"", BIND, source, output},
                  dir.Path(), "y\n");
}

// The last n bytes of a file too large to be read whole, and its size.
std::string FileTail(const std::string& path, size_t n, uintmax_t* size) {
  *size = std::filesystem::file_size(path);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(*size - n));
  std::string tail(n, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(n));
  return tail;
}

// Where texts land is known only by compiling, so a source whose string
// data might end beyond 2 GiB is compiled beside the output: the refusal
// comes from the line as before, and leaves no output, and an existing
// output byte for byte as it was.
TEST_F(ExactForm, ATablePastTheLimitsFoundInTheCompilationLeavesNoOutput) {
  SKIP_UNDER_WINE(WINE_NO_FILE_SIZE_LIMIT);
  const std::string far = "@tlk exact 2\n\n@0\n@offset 2147483000\n" + std::string(500, 'a') + "\n@end\n";
  const struct {
    std::string source;
    std::string err;
  } cases[] = {
      // A text kept far out, and the next pushed behind it.
      {far + "\n@1\n" + std::string(100, 'b') + "\n@end\n@eof\n",
       "s.txt:8: the string data would end at byte 2147483700, beyond the 2 GiB that a table can address"},
      // Its recorded place taken by other bytes, a text goes behind them.
      {far + "\n@1\n@offset 2147483000\n" + std::string(500, 'c') + "\n@end\n@eof\n",
       "s.txt:8: the string data would end at byte 2147484100, beyond the 2 GiB"},
      // Counted from an entries offset below zero, the offset of a text
      // that fits would not.
      {"@tlk exact 2\n@entriesoffset -1000\n\n@0\n@offset 2147483000\n" + std::string(100, 'a') + "\n@end\n\n@1\n" +
           std::string(600, 'b') + "\n@end\n\n@2\nxx\n@end\n@eof\n",
       "s.txt:13: the text cannot be placed: its offset from the entries offset -1000 would not fit 32 bits"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("s.txt", c.source);
    RunResult r = BindLimited(dir, "s.txt", "s.tlk");
    EXPECT_EQ(r.ExitCode, 1) << c.err << "\n" << r.Err;
    EXPECT_NE(r.Err.find("qwelbind: " + c.err), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("Error! "), std::string::npos) << r.Out;
    EXPECT_FALSE(dir.Exists("s.tlk")) << c.err;
    const std::string old = TlkBuilder().Add("old").Bytes();
    dir.Write("old.tlk", old);
    r = BindLimited(dir, "s.txt", "old.tlk");
    EXPECT_EQ(r.ExitCode, 1) << c.err;
    ASSERT_EQ(std::filesystem::file_size(dir.File("old.tlk")), old.size()) << c.err;
    EXPECT_EQ(dir.Read("old.tlk"), old) << c.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "s.txt and old.tlk only";
  }
  // The far "@offset" line found wherever it lies in the pieces the source is searched in.
  for (size_t text = 262126; text <= 262134; ++text) {
    TempDir dir;
    dir.Write("s.txt", "@tlk exact 2\n\n@0\n" + std::string(text, 'd') + "\n@end\n\n@1\n@offset 2147483000\n" +
                           std::string(500, 'a') + "\n@end\n\n@2\n" + std::string(100, 'b') + "\n@end\n@eof\n");
    const RunResult r = BindLimited(dir, "s.txt", "s.tlk");
    EXPECT_NE(r.Err.find("qwelbind: s.txt:12: the string data would end"), std::string::npos) << text << r.Err;
    EXPECT_FALSE(dir.Exists("s.tlk")) << text;
  }
  // A stop during such a compilation (the file size limit here) leaves no output either.
  TempDir dir;
  dir.Write("s.txt", far + "@eof\n");
  const RunResult r = BindLimited(dir, "s.txt", "s.tlk", "1048576");
  EXPECT_EQ(r.ExitCode, 101) << r.Err;
  EXPECT_NE(r.Err.find("qwelbind: s.tlk: cannot write: File too large"), std::string::npos) << r.Err;
  EXPECT_FALSE(dir.Exists("s.tlk"));
}

// "@data" without a place goes behind the last text; where that lies on the
// entry table, the refusal leaves no output too.
TEST_F(ExactForm, DataWithoutAPlaceOnTheEntryTableLeavesNoOutput) {
  TempDir dir;
  dir.Write("s.txt", "@tlk exact 2\n@entriesoffset 0\n\n@0\nA\n@end\n@data\nx\n@end\n@eof\n");
  dir.Write("old.tlk", "old bytes");
  for (const char* out : {"s.tlk", "old.tlk"}) {
    const RunResult r = RunPiped(BIND, {"s.txt", out}, dir.Path(), "y\n");
    EXPECT_EQ(r.ExitCode, 1) << out;
    EXPECT_NE(r.Err.find("qwelbind: s.txt:7: @data at 1 to 2 lies on the header or the entry table"),
              std::string::npos)
        << r.Err;
  }
  EXPECT_FALSE(dir.Exists("s.tlk"));
  EXPECT_EQ(dir.Read("old.tlk"), "old bytes");
}

// A far table that fits is written as before, holes and all; a text whose
// recorded place would end beyond 2 GiB goes behind the string data.
TEST_F(ExactForm, AFarTableThatFitsIsWrittenWhole) {
  SKIP_UNDER_WINE(WINE_NO_FILE_SIZE_LIMIT);
  TempDir dir;
  dir.Write("far.txt", "@tlk exact 2\n\n@0\n@offset 2147483000\n" + std::string(500, 'a') + "\n@end\n@eof\n");
  dir.Write("past.txt", "@tlk exact 2\n\n@0\n@offset 2147483600\n" + std::string(100, 'a') + "\n@end\n@eof\n");
  dir.Write("near.txt", "@tlk exact 2\n\n@0\n" + std::string(100, 'a') + "\n@end\n@eof\n");
  for (const char* name : {"far", "past", "near"}) {
    const RunResult r = BindLimited(dir, std::string(name) + ".txt", std::string(name) + ".tlk");
    EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
  }
  TestEntry e;
  e.Flags = 1;
  e.RawPlace = true;
  e.Offset = 2147483000;
  e.Size = 500;
  const std::string table = TlkBuilder().AddEntry(e).Bytes();
  ASSERT_EQ(table.size(), 60u);
  uintmax_t size = 0;
  EXPECT_EQ(FileTail(dir.File("far.tlk"), 501, &size), '\0' + std::string(500, 'a'));
  EXPECT_EQ(size, 60u + 2147483000 + 500);
  std::ifstream head(dir.File("far.tlk"), std::ios::binary);
  std::string start(60, '\0');
  head.read(start.data(), 60);
  EXPECT_EQ(start, table);
  EXPECT_EQ(dir.Read("past.tlk"), dir.Read("near.tlk"));
}

// A spilled source cut anywhere cannot be bound: the end line is its last line.
TEST_F(ExactForm, ASpilledSourceCutAnywhereIsRefused) {
  TempDir dir;
  dir.Write("t.tlk", TlkBuilder().Add("Hello").Add("World\n", "vs_a", 1.5f).AddBlank().Add("@x").Bytes());
  ASSERT_EQ(RunPiped(SPILL, {"--exact", "t.tlk", "t.txt"}, dir.Path()).ExitCode, 0);
  const std::string source = dir.Read("t.txt");
  ASSERT_EQ(source.substr(source.size() - 18), ";end of file\n@eof\n");
  // Without its last line end it is still whole.
  for (size_t cut = 20; cut < source.size() - 1; ++cut) {
    dir.Write("s.txt", source.substr(0, cut));
    const RunResult r = RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 1) << cut;
    ASSERT_FALSE(dir.Exists("s.tlk")) << cut;
  }
  dir.Write("s.txt", source.substr(0, source.size() - 1));
  EXPECT_EQ(RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(dir.Read("s.tlk"), dir.Read("t.tlk"));
}

// A text goes where its block says only onto bytes that are free or
// already its own; on the header or the entry table only where the table's
// own bytes there are the text. Elsewhere it goes behind the string data.
TEST_F(ExactForm, ATextNeverLandsOnTheHeaderOrTheEntryTable) {
  TestEntry in_header;
  in_header.Flags = 1;
  in_header.RawPlace = true;
  in_header.Offset = 0;  // with EntriesOffset 0: "TLK "
  in_header.Size = 4;
  TestEntry behind = in_header;
  behind.Offset = 100;
  behind.Size = 2;
  behind.Text = "Hi";
  const std::string header_text = TlkBuilder().EntriesOffset(0).AddEntry(in_header).AddEntry(behind).Bytes();
  // Unedited it comes back as it was.
  ExpectSameBytes(header_text, "a text in the header");
  const std::string two = TlkBuilder().Add("Hello").Add("World").Bytes();
  const struct {
    std::string table, from, to;
    int entry;
    int32_t offset;           // the entry's offset in the result
    std::string string_data;  // behind the entry table
  } cases[] = {
      {header_text, "\n@0\nTLK \n", "\n@0\nABCD\n", 0, 102, "HiABCD"},
      {two, "\n@0\nHello\n", "\n@0\n@offset -40\nTyped\n", 0, 0, "TypedWorld"},
      {two, "\n@0\nHello\n", "\n@0\n@offset -100\nTyped\n", 1, 5, "TypedWorld"},
      {two, "\n@1\nWorld\n", "\n@1\n@offset 0\nHelp\n", 1, 5, "HelloHelp"},
      {two, "\n@1\nWorld\n", "\n@1\n@offset 0\nHell\n", 1, 0, "Hello"},
  };
  for (const auto& c : cases) {
    const std::string out = SpilledEditedBound(c.table, c.from, c.to);
    EXPECT_EQ(out.substr(0, 20), c.table.substr(0, 20)) << c.to;
    EXPECT_EQ(out.substr(20 + 40 + 4, 16), c.table.substr(20 + 40 + 4, 16)) << c.to;  // entry 1's sound field
    EXPECT_EQ(TlkBuilder::Get(out, 20 + 40 * c.entry + 28), c.offset) << c.to;
    EXPECT_EQ(out.substr(100), c.string_data) << c.to;
  }
}

TEST_F(ExactForm, TheOptionAnywhereAndAloneItShowsTheUsage) {
  TempDir dir;
  const RunResult alone = RunPiped(SPILL, {"--exact"}, dir.Path());
  const RunResult none = RunPiped(SPILL, {}, dir.Path());
  EXPECT_EQ(alone.ExitCode, 0);
  EXPECT_EQ(alone.Out, none.Out);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  dir.Write("t.tlk", TlkBuilder().Add("Hi").Bytes());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--exact", "t.tlk"}, {"t.tlk", "--exact"}, {"t.tlk", "t.txt", "--exact"}}) {
    std::filesystem::remove(dir.File("t.txt"));
    EXPECT_EQ(RunPiped(SPILL, args, dir.Path()).ExitCode, 0) << args.back();
    EXPECT_EQ(dir.Read("t.txt").substr(0, 13), "@tlk exact 2\n") << args.back();
  }
  EXPECT_FALSE(dir.Exists("--exact")) << "an option is never a file name";
  // Behind "--" it is a name.
  EXPECT_EQ(RunPiped(SPILL, {"t.tlk", "--", "--exact"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(dir.Read("--exact").substr(0, 5), "@tlk\n");
}

TEST_F(ExactForm, TheFirstLineInAnyCaseWithAnyBlanks) {
  const struct {
    const char* first;
    int code;
    const char* table;  // "" when refused
  } cases[] = {
      {"@tlk exact 1\n", 0, "exact"},
      {"@TLK\tExact   1\r\n", 0, "exact"},
      {"@tlk exact 2\n", 0, "exact"},
      {"@tlk exact\n", 1, ""},
      {"@tlk exact 3\n", 1, ""},
      {"@tlk exactly 1\n", 0, "plain"},  // the plain rules ignore the rest of the first line
  };
  for (const auto& c : cases) {
    TempDir dir;
    const bool version2 = std::string(c.first).find(" 2") != std::string::npos;
    dir.Write("s.txt", std::string(c.first) + "@language 4\n\n@0\nHi\n@end\n" + (version2 ? "@eof\n" : ""));
    const RunResult r = RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, c.code) << c.first << r.Out;
    if (std::string(c.table) == "exact") {
      EXPECT_EQ(dir.Read("s.tlk"), TlkBuilder().Language(4).Add("Hi").Bytes()) << c.first;
    } else if (std::string(c.table) == "plain") {
      EXPECT_EQ(dir.Read("s.tlk"), TlkBuilder().Add("Hi").Bytes()) << c.first;
    } else {
      EXPECT_FALSE(dir.Exists("s.tlk")) << c.first;
      EXPECT_NE(r.Err.find("qwelbind: s.txt:1: "), std::string::npos) << r.Err;
    }
  }
}

// A source error: the row behind the index, the line on standard error, the
// output as far as written, exit code 1.
TEST_F(ExactForm, SourceErrorsNameTheirLine) {
  const std::string head = "@tlk exact 1\n;comment\n\n@0\nfirst\n@end\n\n@1\n";
  const struct {
    std::string rest;
    std::string err;
  } cases[] = {
      {"@colour red\ntext\n@end\n", "s.txt:9: unknown line \"@colour\" in a block"},
      {"@flags seven\ntext\n@end\n", "s.txt:9: @flags needs one whole number, not \"seven\""},
      {"@escaped\nbad \\q escape\n@end\n", "s.txt:10: the escape \\q e does not decode"},
      {"text\n@pitch 3\n@end\n", "s.txt:10: \"@pitch\" cannot stand inside a text"},
      {"text\n\n@2\nmore\n@end\n", "s.txt:8: the block has no @end line"},
      {"@lengbits 12345678Z\n@end\n", "s.txt:9: @lengbits needs up to 8 hexadecimal digits"},
      {"@end\n@1\n@end\n", "s.txt:10: index 1 is not above the one before it"},
      {"@flags 1\n@volume 2\n@flags 1\ntext\n@end\n", "s.txt:11: @flags stands a second time in the block"},
      {"@sound vs_a\n@resref vs_b\n@end\n", "s.txt:10: @resref says other bytes than @sound above"},
      {"@lengbits 00000001\n@leng 1.5\n@end\n", "s.txt:10: @leng says another length than @lengbits above"},
      {"@leng nan\n@end\n", "s.txt:9: @leng needs a decimal number, not \"nan\""},
      {"@" + std::string(8 << 20, 'q') + "\n@end\n", "s.txt:9: the line \"@qqqq"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("s.txt", head + c.rest);
    const RunResult r = RunPiped(BIND, {"s.txt", "s.tlk"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << c.rest;
    EXPECT_NE(r.Err.find("qwelbind: " + c.err), std::string::npos) << r.Err;
    const auto rows = RenderScreen(r.Out);
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return row.find(":Error! ") == 2; }),
              rows.end())
        << ScreenText(r.Out);
    // Entry 0 and its text are out.
    const std::string out = dir.Read("s.tlk");
    ASSERT_GE(out.size(), 60u) << c.rest;
    EXPECT_EQ(TlkBuilder::Get(out, 52), 5) << c.rest;
  }
}

TEST_F(ExactForm, ShowsTheRunAsThePlainFormDoes) {
  SKIP_UNDER_WINE(WINE_NO_TERMINAL);
  TempDir dir;
  dir.Write("d.tlk", TlkBuilder().Language(7).Add("Hello").AddBlank().Add("A\nB", "vs_x", 1.5f).Bytes());
  const RunResult spill = RunOnPty(SPILL, {"--exact", "d.tlk"}, dir.Path());
  EXPECT_EQ(spill.ExitCode, 0);
  const RunResult bind = RunPiped(BIND, {"d.txt", "back.tlk"}, dir.Path());
  EXPECT_EQ(bind.ExitCode, 0);
  EXPECT_EQ(ScreenText(bind.Out),
            "QwelBind: TLK compiler, ASCII to TLK utility\nCompiles source text into a TLK V3.0 talk table.\n"
            "Input: d.txt\nOutput: back.tlk\n  -= HEADER =-\n  Format: TLK V3.0\n  Language ID: 7\n"
            "  String Count: 3\n  Entries offset: 0x0000008C\nStarting Compilation.\nString in process:\n"
            " 1:        100 %\nDone.\n\n");
  EXPECT_EQ(dir.Read("back.tlk"), dir.Read("d.tlk"));
  const auto rows = RenderScreen(spill.Out, true);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Done."), rows.end()) << ScreenText(spill.Out, true);
}

}  // namespace

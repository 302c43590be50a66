// qwelspill and qwelbind with --encoding: sources in UTF-8, tables byte for byte as without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_run.h"
#include "support/screen.h"
#include "support/tlk_builder.h"

#if defined(QWELSPILL_PATH) && defined(QWELBIND_PATH)

namespace {

const std::string SPILL = QWELSPILL_PATH;
const std::string BIND = QWELBIND_PATH;
const std::string PYTHON = "/usr/bin/python3";

const std::vector<std::string> EVERY_PAGE = {"utf-8",  "cp874",  "cp1250", "cp1251", "cp1252",
                                             "cp1253", "cp1254", "cp1255", "cp1256", "cp1257",
                                             "cp1258", "cp932",  "cp936",  "cp949",  "cp950"};

// Whether all of s is UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    unsigned c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      c = c << 6 | (d & 0x3F);
    }
    if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += n;
  }
  return true;
}

struct Way {
  int SpillCode = -1;
  std::string Source, Table, SpillErr, BindErr;
};

// Spills t.tlk (with `spill_args` before the names) and binds the source
// without an option.
Way ThereAndBack(const TempDir& dir, const std::vector<std::string>& spill_args, const std::string& tag) {
  Way w;
  std::vector<std::string> args = spill_args;
  args.insert(args.end(), {"t.tlk", tag + ".txt"});
  const RunResult spill = RunPiped(SPILL, args, dir.Path());
  w.SpillCode = spill.ExitCode;
  w.SpillErr = spill.Err;
  if (spill.ExitCode != 0) return w;
  w.Source = dir.Read(tag + ".txt");
  const RunResult bind = RunPiped(BIND, {tag + ".txt", tag + ".tlk"}, dir.Path());
  EXPECT_EQ(bind.ExitCode, 0) << tag << "\n" << bind.Out << bind.Err;
  w.BindErr = bind.Err;
  w.Table = dir.Exists(tag + ".tlk") ? dir.Read(tag + ".tlk") : "";
  return w;
}

// The way through each form with the code page gives the table that the
// way without it gives, from a source that is UTF-8 throughout; the plain
// form may refuse a table whose texts are not all text of the page, then
// naming the entries and writing nothing.
void ExpectSameTablesBothWays(const std::string& table, const std::string& page, const std::string& what) {
  for (const bool exact : {false, true}) {
    TempDir dir;
    dir.Write("t.tlk", table);
    std::vector<std::string> form;
    if (exact) form.push_back("--exact");
    const Way raw = ThereAndBack(dir, form, "raw");
    form.push_back("--encoding=" + page);
    const Kept kept(dir);
    const Way coded = ThereAndBack(dir, form, "coded");
    const std::string where = what + " " + page + (exact ? " exact" : " plain");
    if (raw.SpillCode != 0) {
      // A table that the plain form cannot write stops the same way, or is
      // refused for its bytes first.
      EXPECT_TRUE(coded.SpillCode == raw.SpillCode || coded.SpillCode == 1) << where << ": " << coded.SpillCode;
      continue;
    }
    if (!exact && coded.SpillCode == 1) {
      EXPECT_NE(coded.SpillErr.find(": entry "), std::string::npos) << where << "\n" << coded.SpillErr;
      EXPECT_EQ(kept.Changes(), "") << where << ": nothing is written";
      continue;
    }
    ASSERT_EQ(coded.SpillCode, 0) << where << "\n" << coded.SpillErr;
    EXPECT_EQ(kept.Changes({"coded.txt", "coded.tlk"}), "") << where << ": no work file is left";
    EXPECT_TRUE(IsUtf8(coded.Source)) << where;
    EXPECT_TRUE(coded.Table == raw.Table) << where << ": the tables differ";
    if (exact) {
      EXPECT_TRUE(coded.Table == table) << where << ": not the table spilled";
    }
    EXPECT_EQ(coded.BindErr, "") << where;
  }
}

// Texts of all 256 byte values: in order, backwards, behind an '@' line, as
// pairs with each byte as the lead, with a last CR, and sound names with
// bytes above ASCII.
std::string AllByteValuesTable() {
  std::string all, back, pairs;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  back.assign(all.rbegin(), all.rend());
  for (int a = 0x80; a < 256; ++a)
    for (const int t : {0x40, 0x5C, 0x7E, 0xA1, 0xFE})
      pairs += std::string{static_cast<char>(a), static_cast<char>(t), ' '};
  TlkBuilder t;
  t.Add(all).Add(back).Add("@line\n" + all + "\r").Add(pairs).Add("x", "s\xE9\xFF\x81").Add("y", "v\xC3\xA9");
  t.Add(std::string("caf\xE9\0tail", 9)).AddBlank().Add("\\\x81\\x41");
  return t.Bytes();
}

TEST(Encoding, CorpusTablesComeBackInEveryCodePageAndForm) {
  const auto tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << NoCorpus();
  for (const auto& path : tables)
    for (const std::string page : {"cp1252", "cp1251", "utf-8", "cp932"})
      ExpectSameTablesBothWays(ReadFileBytes(path), page, path.filename().string());
}

TEST(Encoding, TablesOfAllByteValuesComeBackInEveryCodePage) {
  const std::string table = AllByteValuesTable();
  for (const std::string& page : EVERY_PAGE) ExpectSameTablesBothWays(table, page, "all byte values");
}

// The messy tables (bytes between and behind the texts, texts shared, out
// of order, with NULs and '@' lines) in a single- and a multi-byte page.
TEST(Encoding, MessyTablesComeBack) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
  for (const std::string layout : {"gapped", "shuffled", "reversed", "mixed"}) {
    TempDir dir;
    ASSERT_EQ(RunPiped(PYTHON,
                       {std::string(QWEL_SOURCE_DIR) + "/tests/messy_tlk.py", "--layout", layout, "--entries", "800",
                        "--seed", "5", "m.tlk"},
                       dir.Path())
                  .ExitCode,
              0);
    for (const std::string page : {"cp1252", "cp932"}) ExpectSameTablesBothWays(dir.Read("m.tlk"), page, layout);
  }
}

// Every character of each multi-byte page, in its bytes: the plain form
// writes them all, and both forms give the table back.
TEST(Encoding, ValidTextsOfEachMultiByteCodePageComeBack) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
  for (const std::string page : {"932", "936", "949", "950"}) {
    TempDir dir;
    ASSERT_EQ(RunPiped(PYTHON, {std::string(QWEL_SOURCE_DIR) + "/tests/coded_tlk.py", "--codepage", page, "g.tlk"},
                       dir.Path())
                  .ExitCode,
              0);
    const std::string table = dir.Read("g.tlk");
    dir.Write("t.tlk", table);
    EXPECT_EQ(RunPiped(SPILL, {"--encoding=" + page, "t.tlk", "t.txt"}, dir.Path()).ExitCode, 0) << page;
    ExpectSameTablesBothWays(table, page, "valid texts");
  }
}

// Escaped texts whose characters hold a backslash byte (0x83 0x5C in 932),
// many times the size that qwelbind encodes at a time, beside unescaped
// ones: each comes back wherever the pieces of the source end.
TEST(Encoding, EscapedTextsOfMultiByteCharactersComeBackInALongSource) {
  TlkBuilder t;
  std::string so;
  for (int k = 0; k < 7000; ++k) so += "\x83\x5C";
  for (int i = 0; i < 40; ++i)
    t.Add(i % 3 ? "\x81" + so + "\r\n" + so + "\r\n" + std::string("\x83\x5C\0", 3) : so + so.substr(0, 4000));
  ExpectSameTablesBothWays(t.Bytes(), "cp932", "long escaped texts");
}

// Lines far longer than the reads that find where a piece of the source
// ends (texts of up to 32,000 letters, which the plain form binds too),
// and one longer than the piece that qwelbind encodes at a time: the
// pieces end inside it, behind a whole character, and a character that the
// code page lacks there is named at its own column.
TEST(Encoding, LongLinesComeBackAndAreNamedAtTheirColumns) {
  TlkBuilder t;
  for (int i = 0; i < 6; ++i) {
    std::string text;
    for (int k = 0; k < 32000 - i * 997; ++k) text += k % 7 == 6 ? ' ' : static_cast<char>(0xC0 + (k + i) % 64);
    t.Add(text);
  }
  ExpectSameTablesBothWays(t.Bytes(), "cp1251", "long lines");
  std::string line;
  for (int k = 0; k < 150000; ++k) line += "\xD0\xB4";  // U+0434, two bytes each
  TempDir dir;
  dir.Write("t.txt", "@tlk\n;encoding cp1251\n\n@0\n" + line + "\xC4\x80\n@end\n");
  const Kept kept(dir);
  const RunResult r = RunPiped(BIND, {"t.txt", "out.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "qwelbind: t.txt:5:150001: U+0100 \"\xC4\x80\" is not in cp1251 (entry 0)\n");
  EXPECT_EQ(kept.Changes(), "");
}

// A French table in cp1252: the source as a translator sees it.
std::string FrenchTable() {
  return TlkBuilder().Language(1).Add("Caf\xE9 du Port").Add("", "vo_x").Add("\x80 5").Bytes();
}

TEST(Encoding, TheSourceIsUtf8AndRecordsItsCodePage) {
  TempDir dir;
  dir.Write("t.tlk", FrenchTable());
  // Any spelling of the name; the source records its one spelling.
  for (const std::string name : {"1252", "CP1252", "Windows-1252"}) {
    ASSERT_EQ(RunPiped(SPILL, {"--encoding", name, "t.tlk", "p.txt"}, dir.Path(), "y\n").ExitCode, 0) << name;
    EXPECT_EQ(dir.Read("p.txt"),
              "@tlk\n;Header: TLK V3.0, lang 1, 3 entries, ofs 0x0000008C\n;encoding cp1252\n\n@0\nCaf\xC3\xA9 du "
              "Port\n@end\n"
              "\n@1\n@sound vo_x\n\n@end\n\n@2\n\xE2\x82\xAC 5\n@end\n;end of file")
        << name;
  }
  ASSERT_EQ(RunPiped(SPILL, {"--exact", "t.tlk", "e.txt", "--encoding=cp1252"}, dir.Path()).ExitCode, 0);
  const std::string exact = dir.Read("e.txt");
  EXPECT_EQ(exact.substr(0, exact.find("\n@0")),
            "@tlk exact 2\n;Header: TLK V3.0, lang 1, 3 entries, ofs 0x0000008C\n@encoding cp1252\n@language 1\n");
}

// The loop a translator runs: spill, edit one text in UTF-8, bind; the
// table differs in that text alone.
TEST(Encoding, TheEditLoopChangesExactlyTheEditedEntry) {
  const struct {
    std::string Page, Old, New, OldBytes, NewBytes;
  } cases[] = {
      {"1251", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xB0",
       "\xCF\xF0\xE8\xE2\xE5\xF2", "\xCF\xEE\xEA\xE0"},
      {"1252", "Caf\xC3\xA9", "Th\xC3\xA9\xC3\xA2tre", "Caf\xE9", "Th\xE9\xE2tre"},
  };
  for (const auto& c : cases) {
    TlkBuilder before, after;
    before.Language(1).Add("A").Add(c.OldBytes + "!\r\n").Add("", "snd").Add("Z\x81");
    after.Language(1).Add("A").Add(c.NewBytes + "!\r\n").Add("", "snd").Add("Z\x81");
    TempDir dir;
    dir.Write("t.tlk", before.Bytes());
    ASSERT_EQ(RunPiped(SPILL, {"--exact", "--encoding=" + c.Page, "t.tlk", "t.txt"}, dir.Path()).ExitCode, 0);
    std::string source = dir.Read("t.txt");
    const size_t at = source.find(c.Old);
    ASSERT_NE(at, std::string::npos) << c.Page;
    source.replace(at, c.Old.size(), c.New);
    dir.Write("t.txt", source);
    const RunResult bind = RunPiped(BIND, {"t.txt", "new.tlk"}, dir.Path());
    EXPECT_EQ(bind.ExitCode, 0) << bind.Out << bind.Err;
    EXPECT_EQ(bind.Err, "");
    EXPECT_TRUE(dir.Read("new.tlk") == after.Bytes()) << c.Page;
  }
}

// A character that the code page lacks, and bytes that are not UTF-8 (a
// source saved back in the code page), each named at its line and column
// with the entry; nothing is written.
TEST(Encoding, WhatDoesNotEncodeIsNamedByLineAndColumnBeforeAnyOutput) {
  TempDir dir;
  dir.Write("t.tlk", FrenchTable());
  ASSERT_EQ(RunPiped(SPILL, {"--encoding=1252", "t.tlk", "t.txt"}, dir.Path()).ExitCode, 0);
  const std::string good = dir.Read("t.txt");
  std::string lacks = good, saved = good;
  lacks.replace(lacks.find("du Port"), 2, "\xC4\x80u");  // U+0100 at line 6, column 6
  lacks.replace(lacks.find("\xE2\x82\xAC 5"), 4, "\xE2\x82\xAC \xE2\x84\xA2\xF0\x9F\x98\x80");  // fine, then U+1F600
  saved.replace(saved.find("Caf\xC3\xA9"), 5, "Caf\xE9");  // 0xE9 alone at line 6, column 4
  dir.Write("lacks.txt", lacks);
  dir.Write("saved.txt", saved);
  const Kept kept(dir);
  const RunResult r = RunPiped(BIND, {"lacks.txt", "out.tlk"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err,
            "qwelbind: lacks.txt:6:6: U+0100 \"\xC4\x80\" is not in cp1252 (entry 0)\n"
            "qwelbind: lacks.txt:15:4: U+1F600 \"\xF0\x9F\x98\x80\" is not in cp1252 (entry 2)\n");
  EXPECT_NE(ScreenText(r.Out).find("Error! The source holds characters that cp1252 lacks."), std::string::npos)
      << ScreenText(r.Out);
  const RunResult s = RunPiped(BIND, {"saved.txt", "out.tlk"}, dir.Path());
  EXPECT_EQ(s.ExitCode, 1);
  EXPECT_EQ(s.Err, "qwelbind: saved.txt:6:4: byte 0xE9 is not UTF-8 (entry 0)\n");
  EXPECT_NE(ScreenText(s.Out).find("Error! The source is not UTF-8 (saved in cp1252 again?)."), std::string::npos);
  EXPECT_EQ(kept.Changes(), "") << "no output, no work file left";
}

TEST(Encoding, TheCodePageComesFromTheSourceOrTheOption) {
  TempDir dir;
  dir.Write("t.tlk", FrenchTable());
  ASSERT_EQ(RunPiped(SPILL, {"--encoding=1252", "t.tlk", "t.txt"}, dir.Path()).ExitCode, 0);
  ASSERT_EQ(RunPiped(SPILL, {"t.tlk", "raw.txt"}, dir.Path()).ExitCode, 0);
  ASSERT_EQ(RunPiped(BIND, {"raw.txt", "want.tlk"}, dir.Path()).ExitCode, 0);
  const std::string want = dir.Read("want.tlk");
  std::string source = dir.Read("t.txt");
  const std::string line = ";encoding cp1252\n";
  // The line decides without an option; the option where there is no line;
  // both, when they agree; a UTF-8 byte order mark is passed over.
  std::string bare = source;
  bare.erase(bare.find(line), line.size());
  dir.Write("bare.txt", bare);
  dir.Write("bom.txt", "\xEF\xBB\xBF" + source);
  const std::vector<std::vector<std::string>> runs = {{"t.txt", "a.tlk"},
                                                      {"--encoding=1252", "bare.txt", "b.tlk"},
                                                      {"t.txt", "c.tlk", "--encoding", "cp1252"},
                                                      {"bom.txt", "d.tlk"}};
  for (const auto& args : runs) {
    const RunResult r = RunPiped(BIND, args, dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << args[0] << "\n" << r.Out << r.Err;
    EXPECT_EQ(r.Err, "") << args[0];
    EXPECT_TRUE(dir.Read(args[args[0].rfind("--", 0) == 0 ? 2 : 1]) == want) << args[0];
  }
  // Refused before anything is written: an option that disagrees with the
  // line (at the line), an unknown name in the line (at the line) or in
  // the option (one line).
  std::string unknown = source;
  unknown.replace(unknown.find("cp1252"), 6, "cp9999");
  dir.Write("unknown.txt", unknown);
  const Kept kept(dir);
  const RunResult other = RunPiped(BIND, {"--encoding=1251", "t.txt", "x.tlk"}, dir.Path());
  EXPECT_EQ(other.ExitCode, 1);
  EXPECT_EQ(other.Err, "qwelbind: t.txt:3: the source is in cp1252, not in cp1251 as --encoding says\n");
  const RunResult in_line = RunPiped(BIND, {"unknown.txt", "x.tlk"}, dir.Path());
  EXPECT_EQ(in_line.ExitCode, 1);
  EXPECT_EQ(in_line.Err.rfind("qwelbind: unknown.txt:3: unknown encoding \"cp9999\" (known: utf-8, ", 0), 0)
      << in_line.Err;
  for (const auto& exe : {SPILL, BIND}) {
    const RunResult r = RunPiped(exe, {"--encoding=koi8-r", "t.tlk", "x.out"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << exe;
    EXPECT_EQ(
        r.Err.rfind(std::string(exe == SPILL ? "qwelspill" : "qwelbind") + ": unknown encoding \"koi8-r\" (known: ", 0),
        0)
        << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  EXPECT_EQ(kept.Changes(), "");
}

// Without a code page the bytes go in as they are, as before; a source
// whose bytes above ASCII are all UTF-8 gets one line that names the option.
TEST(Encoding, AUtf8SourceWithoutACodePageIsCompiledAsItIsAndNamed) {
  TempDir dir;
  dir.Write("u.txt", "@tlk\n\n@0\nCaf\xC3\xA9\n@end\n");
  dir.Write("b.txt", "@tlk\n\n@0\nCaf\xE9\n@end\n");
  const RunResult u = RunPiped(BIND, {"u.txt", "u.tlk"}, dir.Path());
  EXPECT_EQ(u.ExitCode, 0);
  EXPECT_EQ(u.Err,
            "qwelbind: u.txt: the source is UTF-8 but names no encoding: compiled byte for byte; --encoding=NAME gives "
            "the code page of the table\n");
  EXPECT_TRUE(dir.Read("u.tlk") == TlkBuilder().Add("Caf\xC3\xA9").Bytes());
  const RunResult b = RunPiped(BIND, {"b.txt", "b.tlk"}, dir.Path());
  EXPECT_EQ(b.ExitCode, 0);
  EXPECT_EQ(b.Err, "");
  EXPECT_TRUE(dir.Read("b.tlk") == TlkBuilder().Add("Caf\xE9").Bytes());
}

// The plain form cannot carry bytes that are not text: it names each entry
// and writes nothing; the exact form keeps them as escapes.
TEST(Encoding, BytesThatAreNotTextStopThePlainFormAndAreEscapedInTheExactOne) {
  TempDir dir;
  dir.Write("t.tlk", TlkBuilder().Add("ok").Add("a\xAA\x62").Add("", "s\xFF").Bytes());
  const Kept kept(dir);
  const RunResult r = RunPiped(SPILL, {"--encoding=1253", "t.tlk", "t.txt"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err,
            "qwelspill: t.tlk: entry 1: byte 0xAA at offset 1 of its text is not text of cp1253 (the exact form keeps "
            "it as an escape)\n"
            "qwelspill: t.tlk: entry 2: byte 0xFF at offset 1 of its sound name is not text of cp1253 (the exact form "
            "keeps it as an escape)\n");
  EXPECT_NE(ScreenText(r.Out).find("Error. 2 entries hold bytes that are not text of cp1253; see --exact."),
            std::string::npos)
      << ScreenText(r.Out);
  EXPECT_EQ(kept.Changes(), "");
  ASSERT_EQ(RunPiped(SPILL, {"--exact", "--encoding=1253", "t.tlk", "e.txt"}, dir.Path()).ExitCode, 0);
  const std::string e = dir.Read("e.txt");
  EXPECT_NE(e.find("\n@1\n@escaped\na\\xAAb\n@end\n"), std::string::npos) << e;
  EXPECT_NE(e.find("\n@2\n@resref s\\xFF\n\n@end\n"), std::string::npos) << e;
}

}  // namespace

#endif

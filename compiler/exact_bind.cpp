// The exact compilation: blocks to entries, texts and "@data" bytes at the places they record.
#include "compiler/exact_bind.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_io.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/exact_form.h"
#include "common/source_text.h"
#include "common/stop.h"
#include "compiler/exact_source.h"
#include "compiler/hole_set.h"
#include "compiler/source_scanner.h"
#include "compiler/source_words.h"

namespace {

constexpr size_t EXACT_ENTRY_BUFFER = 1 << 19;
constexpr size_t EXACT_TEXT_BUFFER = 1 << 19;
// The source bytes a block read in one pass may span.
constexpr size_t EXACT_QUICK_LOOK = 1 << 16;

struct ExactCompilation {
  ExactCompilation(BinFile& src, BinFile& out, const TlkHeader& hdr, int64_t from)
      : Source(src),
        Output(out),
        H(hdr),
        Lines(src, from),
        Entries(out, TLK_HEADER_SIZE, EXACT_ENTRY_BUFFER),
        Texts(out, 0, EXACT_TEXT_BUFFER),
        TableEnd(TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(hdr.StringCount, 0)),
        End(TableEnd) {}

  BinFile& Source;
  BinFile& Output;
  const TlkHeader& H;
  ExactLines Lines;
  // Entries go out in index order; texts mostly one behind the other.
  OutBuffer Entries;
  OutBuffer Texts;
  int32_t NextIndex = 0;
  int32_t LastIndex = -1;
  int32_t RowIndex = 0;  // NextIndex when the current block began
  int64_t RedrawAt = 0;  // the first NextIndex at which the percentage changes
  // Where a text goes when its block names no offset, counted from
  // EntriesOffset: behind the last text or "@data" block.
  int64_t Cursor = 0;
  int64_t TableEnd;  // behind the header and the entry table
  // Behind everything placed so far; below it only the holes are free.
  int64_t End;
  // Ranges [start, end) below End that nothing has been placed in, in file
  // order. Texts in file order leave none.
  HoleSet Holes;
  std::string Decoded;  // a text whose form had to be decoded
  std::vector<char> Written;  // bytes read back from the output
};

struct SourceError {
  int64_t Pos = 0;
  std::string What;
};

void DrawRowIndex(const ExactCompilation& c) { DrawCompileRowIndex(c.RowIndex); }

// The index goes on the row only where the percentage is about to change.
void ShowBlockProgress(ExactCompilation& c) {
  if (c.NextIndex < c.RedrawAt) return;
  DrawRowIndex(c);
  ShowProgress(c.NextIndex, c.H.StringCount);
  c.RedrawAt = NextProgressChange(c.NextIndex + 1, c.H.StringCount, LastShownPercentage());
}

void WriteEntry(ExactCompilation& c, const TlkEntry& e) { PutCompiledEntry(c.Entries, e); }

void WriteBlanksUpTo(ExactCompilation& c, int32_t n) {
  for (; c.NextIndex < n; ++c.NextIndex) WriteEntry(c, BlankEntry);
}

void CloseOutput(ExactCompilation& c) {
  c.Texts.Flush();
  c.Entries.Flush();
  CloseFile(c.Output);
}

int Stop(ExactCompilation& c, const SourceError& err, const std::string& row) {
  DrawRowIndex(c);
  ConsoleRow(row);
  ReportSourceError(c.Source, err.Pos, err.What);
  CloseOutput(c);
  CloseFile(c.Source);
  return 1;
}

int StopOnError(ExactCompilation& c, const SourceError& err) { return Stop(c, err, "Error! " + err.What + "."); }

// Behind the buffered bytes the buffer moves on; a place below them (a
// hole, or bytes that already are these) is written on its own, so that
// the buffer goes on where the texts continue. Holes never lie inside the
// buffered run: a hole is made by moving the buffer past it.
void WriteAtPlace(ExactCompilation& c, int64_t at, const char* bytes, size_t n) {
  if (at < c.Texts.Position()) {
    WriteAt(c.Output, at, bytes, n);
    return;
  }
  if (c.Texts.Position() != at) c.Texts.MoveTo(at);
  c.Texts.Append(bytes, n);
}

// Whether the output already holds these bytes at `at` (they were placed by
// an earlier text or "@data" block).
bool SameAsWritten(ExactCompilation& c, int64_t at, const char* bytes, size_t n) {
  c.Texts.Flush();
  c.Written.resize(n);
  if (ReadAt(c.Output, at, c.Written.data(), n) != n) return false;
  return std::memcmp(c.Written.data(), bytes, n) == 0;
}

// Every byte of [at, at + n) below End is free or already holds the byte to be placed.
bool Fits(ExactCompilation& c, int64_t at, const char* bytes, size_t n) {
  const int64_t limit = std::min(at + static_cast<int64_t>(n), c.End);
  HoleSet::Pos p = c.Holes.FirstEndingBehind(at);
  int64_t cur = at;
  while (cur < limit) {
    if (!c.Holes.AtEnd(p) && c.Holes.At(p).Start <= cur) {
      cur = std::min<int64_t>(limit, c.Holes.At(p).End);
      p = c.Holes.Next(p);
      continue;
    }
    const int64_t next = !c.Holes.AtEnd(p) && c.Holes.At(p).Start < limit ? int64_t{c.Holes.At(p).Start} : limit;
    if (!SameAsWritten(c, cur, bytes + (cur - at), static_cast<size_t>(next - cur))) return false;
    cur = next;
  }
  return true;
}

// [from, to) is taken: out of the holes with it.
void Fill(ExactCompilation& c, int64_t from, int64_t to) {
  if (from >= to) return;
  HoleSet::Pos p = c.Holes.FirstEndingBehind(from);
  while (!c.Holes.AtEnd(p) && c.Holes.At(p).Start < to) {
    HoleSet::Hole& h = c.Holes.At(p);
    const int64_t s = h.Start, e = h.End;
    if (s < from && e > to) {
      h.End = static_cast<uint32_t>(from);
      c.Holes.InsertAfter(p, {static_cast<uint32_t>(to), static_cast<uint32_t>(e)});
      return;
    }
    if (s < from) {
      h.End = static_cast<uint32_t>(from);
      p = c.Holes.Next(p);
    } else if (e > to) {
      h.Start = static_cast<uint32_t>(to);
      return;
    } else {
      p = c.Holes.Erase(p);
    }
  }
}

[[noreturn]] void PlaceOverflows(int64_t at) {
  RunErrorWhy(RTE_OVERFLOW, "a text would end at byte " + std::to_string(at) + ", beyond 32 bits");
}

// The file position where n bytes wanted at `want` go: there when the bytes
// there are free or already these, else behind everything placed (-1 for
// "@data" bytes, which then are left out: nothing refers to them).
int64_t Place(ExactCompilation& c, int64_t want, const char* bytes, size_t n, bool is_data) {
  const auto len = static_cast<int64_t>(n);
  if (want >= 0 && want + len > INT32_MAX) PlaceOverflows(want + len);
  if (want >= c.End) {
    if (want > c.End) c.Holes.Append(static_cast<uint32_t>(c.End), static_cast<uint32_t>(want));
    WriteAtPlace(c, want, bytes, n);
    c.End = want + len;
    return want;
  }
  // Inside the header or the entry table (only tables made elsewhere have
  // texts there): as recorded, since the bytes there are the entries' own.
  const bool in_table = want >= 0 && want < c.TableEnd;
  if (in_table || (want >= 0 && Fits(c, want, bytes, n))) {
    Fill(c, std::max(want, c.TableEnd), std::min(want + len, c.End));
    WriteAtPlace(c, want, bytes, n);
    c.End = std::max(c.End, want + len);
    return want;
  }
  if (is_data) return -1;
  const int64_t at = c.End;
  if (at + len > INT32_MAX) PlaceOverflows(at + len);
  WriteAtPlace(c, at, bytes, n);
  c.End = at + len;
  return at;
}

// The body of a block or "@data" block from the line at `from` up to its
// end line: its bytes, decoded where the form needs it. The lines move
// behind the end line.
bool ReadBody(ExactCompilation& c, int64_t from, bool escaped, std::string_view& body, SourceError& err,
              int64_t block_at) {
  bool doubled = false;
  const int64_t mark = c.Lines.NextMarkLine(from, doubled);
  ExactLines::Line end;
  c.Lines.SetPos(mark);
  std::string_view word, rest;
  if (c.Lines.Take(end)) SplitDirective(end.Bytes, word, rest);
  if (mark >= c.Lines.Size() || (!word.empty() && word[0] >= '0' && word[0] <= '9') ||
      SameWord(word, EXACT_WORD_DATA)) {
    err = {block_at, "the block has no @end line"};
    return false;
  }
  if (!SameWord(word, SOURCE_WORD_END) || !rest.empty()) {
    err = {mark,
           QuotedWord("@" + std::string(word)) +
               " cannot stand inside a text (a text line that begins with @ is written @@)"};
    return false;
  }
  // The line end before the end line is the form's, not the text's.
  int64_t last = mark;
  if (last > from) {
    --last;
    if (last > from && *c.Lines.Bytes(last - 1, 1) == '\r') --last;
  }
  const auto n = static_cast<size_t>(last - from);
  const char* bytes = n != 0 ? c.Lines.Bytes(from, n) : "";
  if (!escaped && !doubled) {
    body = std::string_view(bytes, n);
    return true;
  }
  c.Decoded.assign(bytes, n);
  size_t bad = 0;
  const size_t k = DecodeExactText(c.Decoded.data(), n, escaped, bad);
  if (k == SIZE_MAX) {
    err = {from + static_cast<int64_t>(bad), "the escape " + c.Decoded.substr(bad, 4) +
                                                 " does not decode (\\\\ \\0 \\r \\n \\t or \\x and two hex digits)"};
    return false;
  }
  body = std::string_view(c.Decoded.data(), k);
  return true;
}

bool ReadHexBits(std::string_view word, uint32_t& bits) {
  if (word.empty() || word.size() > 8) return false;
  uint32_t v = 0;
  for (const char ch : word) {
    int d;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    else
      return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  bits = v;
  return true;
}

// What the lines of a block between its index line and its text say.
struct BlockLines {
  TlkEntry Entry{};
  bool HasFlags = false;
  bool HasOffset = false;
  bool Escaped = false;
  bool Ended = false;  // the end line came before any text
};

// One directive line of a block; false with `err` for a word that is not
// one or an argument that does not read.
bool ReadBlockLine(const ExactLines::Line& line, BlockLines& b, SourceError& err) {
  std::string_view word, rest;
  SplitDirective(line.Bytes, word, rest);
  TlkEntry& e = b.Entry;
  const auto bad = [&](const char* what) {
    err = {line.Start, "@" + std::string(word) + " " + what + ", not " + QuotedWord(rest)};
    return false;
  };
  if (SameWord(word, SOURCE_WORD_END)) {
    if (!rest.empty()) return bad("stands alone on its line");
    b.Ended = true;
  } else if (SameWord(word, SOURCE_WORD_SOUND)) {
    if (rest.empty() || rest.size() > TLK_RESREF_SIZE || rest.find_first_of(" \t") != std::string_view::npos)
      return bad("needs one name of at most 16 bytes");
    std::memset(e.SoundResRef, 0, TLK_RESREF_SIZE);
    std::memcpy(e.SoundResRef, rest.data(), rest.size());
  } else if (SameWord(word, EXACT_WORD_RESREF)) {
    if (!ReadResRefText(rest, e.SoundResRef)) return bad("needs at most 16 bytes, escaped");
  } else if (SameWord(word, SOURCE_WORD_LENG)) {
    if (!ReadLengWord(rest, e.SoundLength)) return bad("needs a decimal number");
  } else if (SameWord(word, EXACT_WORD_LENGBITS)) {
    uint32_t bits = 0;
    if (!ReadHexBits(rest, bits)) return bad("needs up to 8 hexadecimal digits");
    e.SoundLength = FloatFromBits(bits);
  } else if (SameWord(word, EXACT_WORD_FLAGS)) {
    if (!ReadInt32Word(rest, e.Flags)) return bad("needs one whole number");
    b.HasFlags = true;
  } else if (SameWord(word, EXACT_WORD_VOLUME)) {
    if (!ReadInt32Word(rest, e.VolumeVariance)) return bad("needs one whole number");
  } else if (SameWord(word, EXACT_WORD_PITCH)) {
    if (!ReadInt32Word(rest, e.PitchVariance)) return bad("needs one whole number");
  } else if (SameWord(word, EXACT_WORD_OFFSET)) {
    if (!ReadInt32Word(rest, e.StringOffset)) return bad("needs one whole number");
    b.HasOffset = true;
  } else if (SameWord(word, EXACT_WORD_ESCAPED)) {
    if (!rest.empty()) return bad("stands alone on its line");
    b.Escaped = true;
  } else if ((!word.empty() && word[0] >= '0' && word[0] <= '9') || SameWord(word, EXACT_WORD_DATA)) {
    err = {line.Start, "the block above has no @end line"};
    return false;
  } else {
    err = {line.Start, "unknown line " + QuotedWord("@" + std::string(word)) + " in a block"};
    return false;
  }
  return true;
}

bool IsDirectiveLine(std::string_view s) {
  return !s.empty() && s[0] == SOURCE_DIRECTIVE && (s.size() < 2 || s[1] != SOURCE_DIRECTIVE);
}

int CompileBlock(ExactCompilation& c, const ExactLines::Line& index_line, int32_t n) {
  c.RowIndex = c.NextIndex;
  if (n <= c.LastIndex || n >= c.H.StringCount) {
    const std::string what = "index " + std::to_string(n) + (n <= c.LastIndex ? " is not above the one before it"
                                                                               : " lies beyond the table's count");
    return Stop(c, {index_line.Start, what}, "Error! Wrong order of strings.");
  }
  WriteBlanksUpTo(c, n);
  BlockLines b;
  SetEntry(b.Entry, BlankEntry);
  SourceError err;
  ExactLines::Line line;
  std::string_view text;
  for (;;) {
    if (!c.Lines.Peek(line)) return StopOnError(c, {index_line.Start, "the block has no @end line"});
    if (!IsDirectiveLine(line.Bytes)) {
      if (!ReadBody(c, line.Start, b.Escaped, text, err, index_line.Start)) return StopOnError(c, err);
      break;
    }
    c.Lines.Take(line);
    if (!ReadBlockLine(line, b, err)) return StopOnError(c, err);
    if (b.Ended) break;
  }
  TlkEntry& e = b.Entry;
  if (text.size() > static_cast<size_t>(INT32_MAX)) PlaceOverflows(static_cast<int64_t>(text.size()));
  e.StringSize = static_cast<int32_t>(text.size());
  if (!text.empty()) {
    const int64_t want = int64_t{c.H.EntriesOffset} + (b.HasOffset ? int64_t{e.StringOffset} : c.Cursor);
    const int64_t at = Place(c, want, text.data(), text.size(), false) - c.H.EntriesOffset;
    if (at < INT32_MIN || at > INT32_MAX) PlaceOverflows(at);
    e.StringOffset = static_cast<int32_t>(at);
    c.Cursor = at + e.StringSize;
  } else if (!b.HasOffset) {
    e.StringOffset = 0;
  }
  if (!b.HasFlags) e.Flags = DerivedFlags(e.StringSize, e.SoundResRef);
  WriteEntry(c, e);
  c.LastIndex = n;
  ++c.NextIndex;
  ShowBlockProgress(c);
  return 0;
}

int CompileData(ExactCompilation& c, const ExactLines::Line& data_line, std::string_view rest) {
  int64_t rel = 0;
  const bool placed = !rest.empty();
  // A file position lies within 32 bits, the string data's as well.
  constexpr int64_t PLACE_MAX = int64_t{1} << 33;
  if (placed && (!ReadInt64Word(rest, rel) || rel < -PLACE_MAX || rel > PLACE_MAX))
    return StopOnError(c, {data_line.Start, "@data needs one whole number or none, not " + QuotedWord(rest)});
  std::string_view bytes;
  SourceError err;
  if (!ReadBody(c, data_line.Next, true, bytes, err, data_line.Start)) return StopOnError(c, err);
  const int64_t at = placed ? rel : c.Cursor;
  if (!bytes.empty()) Place(c, int64_t{c.H.EntriesOffset} + at, bytes.data(), bytes.size(), true);
  c.Cursor = at + static_cast<int64_t>(bytes.size());
  return 0;
}

// A block as the plain form writes it ("@sound" and "@leng" lines at most,
// a text without '@' lines, every line ended by LF), read in one pass over
// the source bytes: what the general steps give, at a fraction of their
// cost. Anything else is left to them, from the same place: nothing has
// changed.
bool QuickBlock(ExactCompilation& c) {
  const int64_t from = c.Lines.Pos();
  const auto n = static_cast<size_t>(std::min<int64_t>(EXACT_QUICK_LOOK, c.Lines.Size() - from));
  if (n < 8) return false;
  const char* p = c.Lines.Bytes(from, n);
  size_t i = 0;
  while (i < n && p[i] == '\n') ++i;
  if (i + 2 >= n || p[i] != SOURCE_DIRECTIVE) return false;
  ++i;
  int64_t v = 0;
  const size_t digits_at = i;
  while (i < n && p[i] >= '0' && p[i] <= '9' && i - digits_at < 10) v = v * 10 + (p[i++] - '0');
  if (i == digits_at || i >= n || p[i] != '\n' || v > INT32_MAX) return false;
  const auto index = static_cast<int32_t>(v);
  if (index <= c.LastIndex || index >= c.H.StringCount) return false;
  ++i;
  TlkEntry e;
  SetEntry(e, BlankEntry);
  const auto word_is = [&](size_t at, std::string_view w) {
    return at + w.size() < n && std::memcmp(p + at, w.data(), w.size()) == 0;
  };
  // The directive lines.
  size_t text = i;
  bool ended = false;
  for (;;) {
    if (i + 1 >= n) return false;
    if (p[i] != SOURCE_DIRECTIVE) break;
    const size_t w = i + 1;
    // Directive lines are short: eight bytes a step, no call. A CR is left
    // to the general steps.
    const size_t eol = ScanLineEnd(reinterpret_cast<const uint8_t*>(p), w, n);
    if (eol >= n || p[eol] != '\n') return false;
    if (word_is(w, SOURCE_WORD_END) && w + SOURCE_WORD_END.size() == eol) {
      ended = true;
      text = i;
      i = eol + 1;
      break;
    }
    if (word_is(w, SOURCE_WORD_SOUND) && p[w + SOURCE_WORD_SOUND.size()] == ' ') {
      const size_t a = w + SOURCE_WORD_SOUND.size() + 1;
      const std::string_view name(p + a, eol - a);
      if (name.empty() || name.size() > TLK_RESREF_SIZE) return false;
      for (const char ch : name)
        if (ScanIsBlank(static_cast<uint8_t>(ch))) return false;
      std::memset(e.SoundResRef, 0, TLK_RESREF_SIZE);
      std::memcpy(e.SoundResRef, name.data(), name.size());
    } else if (word_is(w, SOURCE_WORD_LENG) && p[w + SOURCE_WORD_LENG.size()] == ' ') {
      // The plain form's reading of the number, with its shortcut for the
      // usual forms, where it reads what the general steps read: a number
      // that begins and ends with a digit (a sign only in front) and is not
      // zero (which no "@leng" line says).
      size_t a = w + SOURCE_WORD_LENG.size() + 1;
      while (a < eol && p[a] == ' ') ++a;
      const std::string_view word(p + a, eol - a);
      const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
      if (word.size() < 2 || !digit(word.back()) || !(digit(word[0]) || (word[0] == '-' && digit(word[1]))))
        return false;
      if (!ReadSoundLength(word, e.SoundLength) || e.SoundLength == 0.0f) return false;
    } else {
      return false;
    }
    i = eol + 1;
  }
  size_t size = 0;
  if (!ended) {
    // The text, up to the end line: the first '@' behind an LF.
    text = i;
    size_t q = i;
    for (;;) {
      const void* at = q < n ? std::memchr(p + q, SOURCE_DIRECTIVE, n - q) : nullptr;
      if (!at) return false;
      q = static_cast<size_t>(static_cast<const char*>(at) - p);
      if (q == text || p[q - 1] == '\n') break;
      ++q;
    }
    const size_t eol = q + 1 + SOURCE_WORD_END.size();
    if (!word_is(q + 1, SOURCE_WORD_END) || eol >= n || p[eol] != '\n') return false;
    size_t last = q;
    if (last > text) {
      --last;
      if (last > text && p[last - 1] == '\r') --last;
    }
    size = last - text;
    i = eol + 1;
  }
  c.RowIndex = c.NextIndex;
  WriteBlanksUpTo(c, index);
  e.StringSize = static_cast<int32_t>(size);
  if (size != 0) {
    const int64_t want = int64_t{c.H.EntriesOffset} + c.Cursor;
    int64_t at;
    // The usual place: right behind everything, where the texts' buffer is.
    if (want == c.End && c.Texts.Position() == want && want + static_cast<int64_t>(size) <= INT32_MAX) {
      c.Texts.Append(p + text, size);
      c.End += static_cast<int64_t>(size);
      at = want - c.H.EntriesOffset;
    } else {
      at = Place(c, want, p + text, size, false) - c.H.EntriesOffset;
    }
    if (at < INT32_MIN || at > INT32_MAX) PlaceOverflows(at);
    e.StringOffset = static_cast<int32_t>(at);
    c.Cursor = at + e.StringSize;
  }
  e.Flags = DerivedFlags(e.StringSize, e.SoundResRef);
  WriteEntry(c, e);
  c.LastIndex = index;
  ++c.NextIndex;
  c.Lines.SetPos(from + static_cast<int64_t>(i));
  ShowBlockProgress(c);
  return true;
}

}  // namespace

int CompileExactStrings(BinFile& source, BinFile& output, const TlkHeader& h, int64_t blocks_from,
                        const CompileOptions& options) {
  ExactCompilation c(source, output, h, blocks_from);
  if (h.StringCount > 0) c.RedrawAt = NextProgressChange(1, h.StringCount, LastShownPercentage());
  ExactLines::Line line;
  bool any = false;
  for (;;) {
    if (options.QuickBlocks && QuickBlock(c)) {
      any = true;
      continue;
    }
    if (!c.Lines.Take(line)) break;
    // Lines outside blocks that are no directive (comments, the last line) are passed over.
    if (!IsDirectiveLine(line.Bytes)) continue;
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    int32_t n = 0;
    int code = 0;
    if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
      if (!rest.empty() || !ReadExactIndex(word, n)) {
        c.RowIndex = c.NextIndex;
        return StopOnError(c, {line.Start, "an index line holds one decimal index of 32 bits and nothing else"});
      }
      any = true;
      code = CompileBlock(c, line, n);
    } else if (SameWord(word, EXACT_WORD_DATA)) {
      code = CompileData(c, line, rest);
    } else {
      c.RowIndex = c.NextIndex;
      code = StopOnError(c, {line.Start, "unknown line " + QuotedWord("@" + std::string(word)) + " between blocks"});
    }
    if (code != 0) return code;
  }
  WriteBlanksUpTo(c, h.StringCount);
  if (any || h.StringCount > 0) DrawRowIndex(c);
  if (h.StringCount > 0) ShowProgress(c.NextIndex, h.StringCount);
  CloseOutput(c);
  return 0;
}

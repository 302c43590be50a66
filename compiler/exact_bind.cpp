// The exact compilation: blocks to entries, texts and "@data" bytes at the places they record.
#include "compiler/exact_bind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_io.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/stop.h"
#include "common/exact_form.h"
#include "common/source_text.h"
#include "common/stop.h"
#include "compiler/exact_limits.h"
#include "compiler/exact_source.h"
#include "compiler/entry_writer.h"
#include "compiler/hole_set.h"
#include "compiler/quick_block.h"
#include "compiler/source_scanner.h"
#include "compiler/source_words.h"

namespace {

constexpr size_t EXACT_ENTRY_BUFFER = 1 << 19;
constexpr size_t EXACT_TEXT_BUFFER = 1 << 19;
// The source bytes a block read in one pass may span.
constexpr size_t EXACT_QUICK_LOOK = 1 << 16;

struct SourceError {
  int64_t Pos = 0;
  std::string What;
};

// The body of a block or "@data" block: where its form lies in the source,
// and its bytes as the table holds them. A body of up to EXACT_BODY_HELD
// bytes is held whole; a longer one is read, decoded and written piece by
// piece, so that no block of any size is held in memory.
struct Body {
  int64_t From = 0, To = 0;  // the form's bytes in the source
  bool Escaped = false;
  bool Decode = false;  // escaped, or with doubled '@' lines
  int64_t Size = 0;     // of the bytes it stands for
  bool Held = false;
  std::string_view Bytes;  // when held
};

constexpr size_t EXACT_BODY_HELD = 1 << 20;
constexpr size_t EXACT_BODY_PIECE = 1 << 18;

// A text recorded inside the header or the entry table: it stays there only
// when the table's own bytes there are the text's, which is known once every
// entry is out.
struct TableText {
  int32_t Index = 0;
  int64_t At = 0;
  std::string Bytes;
};

struct ExactCompilation {
  ExactCompilation(BinFile& src, BinFile& out, const TlkHeader& hdr, int64_t from, int64_t end)
      : Source(src),
        Output(out),
        H(hdr),
        Lines(src, from, end),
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
  std::string Decoded;  // a held text whose form had to be decoded
  std::vector<char> Piece;  // a piece of a long body, decoded
  std::vector<char> Written;  // bytes read back from the output
  std::vector<TableText> OnTable;
  size_t OnTableHeld = 0;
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

void WriteBlanksUpTo(ExactCompilation& c, int32_t n) { PutBlanksUpTo(c.Entries, c.NextIndex, n); }

void CloseOutput(ExactCompilation& c) { CloseCompiledOutput(c.Entries, c.Texts, c.Output); }

int Stop(ExactCompilation& c, const SourceError& err, const std::string& row) {
  DrawRowIndex(c);
  const ConsoleAudible audible;  // an error row, shown in a quiet run too
  ConsoleRow(row);
  ReportSourceError(c.Source, err.Pos, err.What);
  CloseOutput(c);
  CloseFile(c.Source);
  return 1;
}

int StopOnError(ExactCompilation& c, const SourceError& err) { return Stop(c, err, "Error! " + err.What + "."); }

std::string Shown(std::string_view word) { return QuotedWord(word); }
std::string ShownLine(std::string_view word) { return QuotedDirective(word); }

// The escape at `bad` of a form as a message shows it: its bytes up to a line end.
std::string EscapeError(const char* form, size_t n) {
  std::string_view e(form, std::min<size_t>(n, 4));
  e = e.substr(0, e.find_first_of("\r\n"));
  return "the escape " + std::string(e) + " does not decode (\\\\ \\0 \\r \\n \\t or \\x and two hex digits)";
}

// Calls fn(k, bytes, n) for the body's bytes in order, k counted from its
// first byte, until fn returns false; false then.
template <typename Fn>
bool ForEachPiece(ExactCompilation& c, const Body& b, Fn fn) {
  if (b.Held) return fn(int64_t{0}, b.Bytes.data(), b.Bytes.size());
  bool line_start = true;
  int64_t k = 0;
  for (int64_t pos = b.From; pos < b.To;) {
    const auto m = static_cast<size_t>(std::min<int64_t>(EXACT_BODY_PIECE, b.To - pos));
    const char* src = c.Lines.Bytes(pos, m);
    if (!b.Decode) {
      if (!fn(k, src, m)) return false;
      pos += static_cast<int64_t>(m);
      k += static_cast<int64_t>(m);
      continue;
    }
    c.Piece.resize(EXACT_BODY_PIECE);
    size_t used = 0, bad = 0;
    // Checked by the reading of the body: every escape decodes.
    const size_t t = DecodeExactPiece(src, m, c.Piece.data(), b.Escaped, pos + static_cast<int64_t>(m) == b.To,
                                      line_start, used, bad);
    if (!fn(k, c.Piece.data(), t)) return false;
    pos += static_cast<int64_t>(used);
    k += static_cast<int64_t>(t);
  }
  return true;
}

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

// The body's bytes from its byte `skip` on, at `at` + skip.
void WriteBody(ExactCompilation& c, int64_t at, const Body& b, int64_t skip = 0) {
  ForEachPiece(c, b, [&](int64_t k, const char* p, size_t n) {
    const int64_t e = k + static_cast<int64_t>(n);
    if (e > skip) {
      const int64_t from = std::max(k, skip);
      WriteAtPlace(c, at + from, p + (from - k), static_cast<size_t>(e - from));
    }
    return true;
  });
}

// Whether the output already holds these bytes at `at` (they were placed by
// an earlier text or "@data" block).
bool SameAsWritten(ExactCompilation& c, int64_t at, const char* bytes, size_t n) {
  c.Texts.Flush();
  c.Written.resize(n);
  if (ReadAt(c.Output, at, c.Written.data(), n) != n) return false;
  return std::memcmp(c.Written.data(), bytes, n) == 0;
}

// Every byte of the body placed at `at` that falls into [from, End) is free
// or already holds that byte.
bool Fits(ExactCompilation& c, int64_t at, const Body& b, int64_t from) {
  const int64_t limit = std::min(at + b.Size, c.End);
  if (std::max(at, from) >= limit) return true;
  bool same = true;
  ForEachPiece(c, b, [&](int64_t k, const char* p, size_t n) {
    if (at + k >= limit) return false;
    const int64_t s = std::max(at + k, from);
    const int64_t e = std::min(at + k + static_cast<int64_t>(n), limit);
    HoleSet::Pos h = c.Holes.FirstEndingBehind(s);
    for (int64_t cur = s; cur < e;) {
      if (!c.Holes.AtEnd(h) && c.Holes.At(h).Start <= cur) {
        cur = std::min<int64_t>(e, c.Holes.At(h).End);
        h = c.Holes.Next(h);
        continue;
      }
      const int64_t next = !c.Holes.AtEnd(h) && c.Holes.At(h).Start < e ? int64_t{c.Holes.At(h).Start} : e;
      if (!SameAsWritten(c, cur, p + (cur - at - k), static_cast<size_t>(next - cur))) {
        same = false;
        return false;
      }
      cur = next;
    }
    return true;
  });
  return same;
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

// The body behind everything placed so far; false when the table cannot
// hold it there.
bool PlaceBehind(ExactCompilation& c, const Body& b, int64_t& at, SourceError& err, int64_t line) {
  at = c.End;
  if (!TableAddressable(at, b.Size)) {
    err = {line, "the string data would end at byte " + std::to_string(at + b.Size) +
                     ", beyond the 2 GiB that a table can address"};
    return false;
  }
  WriteBody(c, at, b);
  c.End = at + b.Size;
  return true;
}

// The body at [at, at + n) where that place is free: behind End, a hole,
// or bytes that already are its own.
void PlaceThere(ExactCompilation& c, int64_t at, const Body& b, int64_t from = -1) {
  if (from < 0) from = at;
  if (at >= c.End) {
    if (at > c.End) c.Holes.Append(static_cast<uint32_t>(c.End), static_cast<uint32_t>(at));
    WriteBody(c, at, b);
    c.End = at + b.Size;
    return;
  }
  Fill(c, from, std::min(at + b.Size, c.End));
  WriteBody(c, at, b, from - at);
  c.End = std::max(c.End, at + b.Size);
}

// A text's place in the file: the one recorded (`want`) when the bytes
// there are free or already its own, else behind everything placed. A place
// on the header or the entry table is the table's own bytes: the text stays
// there only when they are the text (checked once the entries are out).
bool PlaceText(ExactCompilation& c, int32_t index, int64_t want, const Body& b, int64_t& at, SourceError& err,
               int64_t line) {
  if (!TableAddressable(want, b.Size)) return PlaceBehind(c, b, at, err, line);
  if (want < c.TableEnd) {
    const int64_t in_table = std::min(want + b.Size, c.TableEnd) - want;
    if (!b.Held || c.OnTableHeld + b.Bytes.size() > EXACT_TABLE_TEXTS_HELD || !Fits(c, want, b, c.TableEnd))
      return PlaceBehind(c, b, at, err, line);
    c.OnTable.push_back({index, want, std::string(b.Bytes)});
    c.OnTableHeld += b.Bytes.size();
    if (b.Size > in_table) PlaceThere(c, want, b, c.TableEnd);
    at = want;
    return true;
  }
  if (want < c.End && !Fits(c, want, b, want)) return PlaceBehind(c, b, at, err, line);
  PlaceThere(c, want, b);
  at = want;
  return true;
}

// The texts placed on the header or the entry table that the table's bytes
// there do not hold go behind the string data, and their entries say so.
bool CheckTableTexts(ExactCompilation& c, SourceError& err) {
  if (c.OnTable.empty()) return true;
  c.Entries.Flush();
  for (const TableText& t : c.OnTable) {
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(t.Bytes.size()), c.TableEnd - t.At));
    if (SameAsWritten(c, t.At, t.Bytes.data(), n)) continue;
    Body b;
    b.Held = true;
    b.Bytes = t.Bytes;
    b.Size = static_cast<int64_t>(t.Bytes.size());
    int64_t at = 0;
    if (!PlaceBehind(c, b, at, err, 0)) return false;
    const int64_t offset = at - c.H.EntriesOffset;
    if (offset > INT32_MAX) {
      err = {0, "the text of entry " + std::to_string(t.Index) + " cannot be placed: its offset from " +
                    std::to_string(c.H.EntriesOffset) + " would not fit 32 bits"};
      return false;
    }
    uint8_t raw[4];
    PutInt32LE(raw, static_cast<int32_t>(offset));
    c.Texts.Flush();
    WriteAt(c.Output, EntryPos(t.Index) + static_cast<int64_t>(ENTRY_OFFSET_AT), raw, sizeof raw);
  }
  return true;
}

bool IsIndexWord(std::string_view word) { return !word.empty() && word[0] >= '0' && word[0] <= '9'; }

// The body of a block or "@data" block from the line at `from` up to its
// end line. A short one is held (decoded where the form needs it); a long
// one is read through once to check its escapes and count its bytes. The
// lines move behind the end line.
bool ReadBody(ExactCompilation& c, int64_t from, bool escaped, Body& body, SourceError& err, int64_t block_at) {
  bool doubled = false;
  const int64_t mark = c.Lines.NextMarkLine(from, doubled);
  ExactLines::Line end;
  c.Lines.SetPos(mark);
  std::string_view word, rest;
  if (c.Lines.Take(end) && !end.Long) SplitDirective(end.Bytes, word, rest);
  if (mark >= c.Lines.Size() || IsIndexWord(word) || SameWord(word, EXACT_WORD_DATA)) {
    err = {block_at, "the block has no @end line"};
    return false;
  }
  if (end.Long) {
    err = {mark, LongLineError(end)};
    return false;
  }
  if (!SameWord(word, SOURCE_WORD_END) || !rest.empty()) {
    err = {mark, ShownLine(word) + " cannot stand inside a text (a text line that begins with @ is written @@)"};
    return false;
  }
  // The line end before the end line is the form's, not the text's.
  int64_t last = mark;
  if (last > from) {
    --last;
    if (last > from && *c.Lines.Bytes(last - 1, 1) == '\r') --last;
  }
  body.From = from;
  body.To = last;
  body.Escaped = escaped;
  body.Decode = escaped || doubled;
  const auto n = static_cast<size_t>(last - from);
  if (n <= EXACT_BODY_HELD) {
    body.Held = true;
    const char* bytes = n != 0 ? c.Lines.Bytes(from, n) : "";
    if (!body.Decode) {
      body.Bytes = std::string_view(bytes, n);
    } else {
      c.Decoded.assign(bytes, n);
      size_t bad = 0;
      const size_t k = DecodeExactText(c.Decoded.data(), n, escaped, bad);
      if (k == SIZE_MAX) {
        err = {from + static_cast<int64_t>(bad), EscapeError(c.Decoded.data() + bad, n - bad)};
        return false;
      }
      body.Bytes = std::string_view(c.Decoded.data(), k);
    }
    body.Size = static_cast<int64_t>(body.Bytes.size());
    return true;
  }
  body.Size = static_cast<int64_t>(n);
  if (!body.Decode) return true;
  // Counted piece by piece: the escapes checked before a byte is written.
  c.Piece.resize(EXACT_BODY_PIECE);
  bool line_start = true;
  int64_t size = 0;
  for (int64_t pos = from; pos < last;) {
    const auto m = static_cast<size_t>(std::min<int64_t>(EXACT_BODY_PIECE, last - pos));
    const char* src = c.Lines.Bytes(pos, m);
    size_t used = 0, bad = 0;
    const size_t t =
        DecodeExactPiece(src, m, c.Piece.data(), escaped, pos + static_cast<int64_t>(m) == last, line_start, used, bad);
    if (t == SIZE_MAX) {
      err = {pos + static_cast<int64_t>(bad), EscapeError(src + bad, m - bad)};
      return false;
    }
    size += static_cast<int64_t>(t);
    pos += static_cast<int64_t>(used);
  }
  body.Size = size;
  c.Lines.SetPos(end.Next);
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

// The lines a block may hold between its index line and its text, each at most once.
enum BlockWord : unsigned {
  WORD_SOUND = 1u << 0,
  WORD_RESREF = 1u << 1,
  WORD_LENG = 1u << 2,
  WORD_LENGBITS = 1u << 3,
  WORD_FLAGS = 1u << 4,
  WORD_VOLUME = 1u << 5,
  WORD_PITCH = 1u << 6,
  WORD_OFFSET = 1u << 7,
  WORD_ESCAPED = 1u << 8,
};

// What the lines of a block between its index line and its text say.
struct BlockLines {
  TlkEntry Entry{};
  unsigned Seen = 0;  // BlockWord bits
  bool Ended = false;  // the end line came before any text
  bool Has(unsigned w) const { return (Seen & w) != 0; }
};

// One directive line of a block; false with `err` for a word that is not
// one, an argument that does not read, or a line that says again, or
// otherwise, what a line above said.
bool ReadBlockLine(const ExactLines::Line& line, BlockLines& b, SourceError& err) {
  std::string_view word, rest;
  SplitDirective(line.Bytes, word, rest);
  TlkEntry& e = b.Entry;
  // A known word is short: it is named as it stands.
  const auto bad = [&](const char* what) {
    err = {line.Start, "@" + std::string(word) + " " + what + ", not " + Shown(rest)};
    return false;
  };
  const auto again = [&](const char* what) {
    err = {line.Start, "@" + std::string(word) + " " + what};
    return false;
  };
  unsigned w = 0;
  if (SameWord(word, SOURCE_WORD_END)) {
    if (!rest.empty()) return bad("stands alone on its line");
    b.Ended = true;
    return true;
  } else if (SameWord(word, SOURCE_WORD_SOUND)) {
    w = WORD_SOUND;
    if (rest.empty() || rest.size() > TLK_RESREF_SIZE || rest.find_first_of(" \t") != std::string_view::npos)
      return bad("needs one name of at most 16 bytes");
    char ref[TLK_RESREF_SIZE] = {};
    std::memcpy(ref, rest.data(), rest.size());
    if (b.Has(WORD_RESREF) && std::memcmp(ref, e.SoundResRef, TLK_RESREF_SIZE) != 0)
      return again("says another sound name than @resref above");
    std::memcpy(e.SoundResRef, ref, TLK_RESREF_SIZE);
  } else if (SameWord(word, EXACT_WORD_RESREF)) {
    w = WORD_RESREF;
    char ref[TLK_RESREF_SIZE] = {};
    if (!ReadResRefText(rest, ref)) return bad("needs at most 16 bytes, escaped");
    if (b.Has(WORD_SOUND) && std::memcmp(ref, e.SoundResRef, TLK_RESREF_SIZE) != 0)
      return again("says other bytes than @sound above");
    std::memcpy(e.SoundResRef, ref, TLK_RESREF_SIZE);
  } else if (SameWord(word, SOURCE_WORD_LENG)) {
    w = WORD_LENG;
    float x = 0.0f;
    // NaN and the infinities have "@lengbits".
    if (!ReadLengWord(rest, x) || !std::isfinite(x)) return bad("needs a decimal number");
    if (b.Has(WORD_LENGBITS) && FloatBits(x) != FloatBits(e.SoundLength))
      return again("says another length than @lengbits above");
    e.SoundLength = x;
  } else if (SameWord(word, EXACT_WORD_LENGBITS)) {
    w = WORD_LENGBITS;
    uint32_t bits = 0;
    if (!ReadHexBits(rest, bits)) return bad("needs up to 8 hexadecimal digits");
    if (b.Has(WORD_LENG) && bits != FloatBits(e.SoundLength)) return again("says another length than @leng above");
    e.SoundLength = FloatFromBits(bits);
  } else if (SameWord(word, EXACT_WORD_FLAGS)) {
    w = WORD_FLAGS;
    if (!ReadInt32Word(rest, e.Flags)) return bad("needs one whole number");
  } else if (SameWord(word, EXACT_WORD_VOLUME)) {
    w = WORD_VOLUME;
    if (!ReadInt32Word(rest, e.VolumeVariance)) return bad("needs one whole number");
  } else if (SameWord(word, EXACT_WORD_PITCH)) {
    w = WORD_PITCH;
    if (!ReadInt32Word(rest, e.PitchVariance)) return bad("needs one whole number");
  } else if (SameWord(word, EXACT_WORD_OFFSET)) {
    w = WORD_OFFSET;
    if (!ReadInt32Word(rest, e.StringOffset)) return bad("needs one whole number");
  } else if (SameWord(word, EXACT_WORD_ESCAPED)) {
    w = WORD_ESCAPED;
    if (!rest.empty()) return bad("stands alone on its line");
  } else if (IsIndexWord(word) || SameWord(word, EXACT_WORD_DATA)) {
    err = {line.Start, "the block above has no @end line"};
    return false;
  } else {
    err = {line.Start, "unknown line " + ShownLine(word) + " in a block"};
    return false;
  }
  if (b.Has(w)) return again("stands a second time in the block");
  b.Seen |= w;
  return true;
}

bool IsDirectiveLine(std::string_view s) {
  return !s.empty() && s[0] == SOURCE_DIRECTIVE && (s.size() < 2 || s[1] != SOURCE_DIRECTIVE);
}

// The entry of a block with a text: the text placed, its offset recorded.
bool PlaceEntryText(ExactCompilation& c, int32_t n, TlkEntry& e, bool has_offset, const Body& text,
                    SourceError& err, int64_t line) {
  const int64_t want = int64_t{c.H.EntriesOffset} + (has_offset ? int64_t{e.StringOffset} : c.Cursor);
  int64_t at = 0;
  if (!PlaceText(c, n, want, text, at, err, line)) return false;
  const int64_t offset = at - c.H.EntriesOffset;
  if (offset < INT32_MIN || offset > INT32_MAX) {
    err = {line, "the text cannot be placed: its offset from the entries offset " + std::to_string(c.H.EntriesOffset) +
                     " would not fit 32 bits"};
    return false;
  }
  e.StringOffset = static_cast<int32_t>(offset);
  e.StringSize = static_cast<int32_t>(text.Size);
  c.Cursor = offset + text.Size;
  return true;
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
  Body text;
  for (;;) {
    if (!c.Lines.Peek(line)) return StopOnError(c, {index_line.Start, "the block has no @end line"});
    if (!IsDirectiveLine(line.Bytes)) {
      if (!ReadBody(c, line.Start, b.Has(WORD_ESCAPED), text, err, index_line.Start)) return StopOnError(c, err);
      break;
    }
    c.Lines.Take(line);
    if (line.Long) return StopOnError(c, {line.Start, LongLineError(line)});
    if (!ReadBlockLine(line, b, err)) return StopOnError(c, err);
    if (b.Ended) break;
  }
  TlkEntry& e = b.Entry;
  e.StringSize = 0;
  if (text.Size != 0) {
    if (!PlaceEntryText(c, n, e, b.Has(WORD_OFFSET), text, err, index_line.Start)) return StopOnError(c, err);
  } else if (!b.Has(WORD_OFFSET)) {
    e.StringOffset = 0;
  }
  if (!b.Has(WORD_FLAGS)) e.Flags = DerivedFlags(e.StringSize, e.SoundResRef);
  WriteEntry(c, e);
  c.LastIndex = n;
  ++c.NextIndex;
  ShowBlockProgress(c);
  return 0;
}

int CompileData(ExactCompilation& c, const ExactLines::Line& data_line, std::string_view rest) {
  int64_t rel = 0;
  const bool placed = !rest.empty();
  if (placed && !ReadInt64Word(rest, rel))
    return StopOnError(c, {data_line.Start, "@data needs one whole number or none, not " + Shown(rest)});
  Body bytes;
  SourceError err;
  if (!ReadBody(c, data_line.Next, true, bytes, err, data_line.Start)) return StopOnError(c, err);
  const int64_t at = placed ? rel : c.Cursor;
  const int64_t file_at = int64_t{c.H.EntriesOffset} + at;
  if (bytes.Size != 0) {
    if (std::string what = DataPlaceError(at, bytes.Size, file_at, c.TableEnd); !what.empty())
      return StopOnError(c, {data_line.Start, std::move(what)});
    // Bytes that nothing refers to: where other bytes are already placed they are left out.
    if (file_at >= c.End || Fits(c, file_at, bytes, file_at)) PlaceThere(c, file_at, bytes);
  }
  c.Cursor = at + bytes.Size;
  return 0;
}

// A block as the plain form writes it, read in one pass over the source
// bytes by the reader the plain form uses, with the exact form's rules:
// what the general steps give, at a fraction of their cost. Anything else
// (and a text that does not go right behind everything placed) is left to
// them, from the same place: nothing has changed.
bool CompileQuickBlock(ExactCompilation& c) {
  const int64_t from = c.Lines.Pos();
  const auto n = static_cast<size_t>(std::min<int64_t>(EXACT_QUICK_LOOK, c.Lines.Size() - from));
  if (n < 8) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(c.Lines.Bytes(from, n));
  ::QuickBlock q;
  if (!ReadQuickBlock(p, 0, n, true, SourceRule::Exact, c.LastIndex, c.H.StringCount, q)) return false;
  // The usual place: right behind everything, where the texts' buffer is.
  const int64_t want = int64_t{c.H.EntriesOffset} + c.Cursor;
  const auto size = static_cast<int64_t>(q.TextSize);
  if (size != 0 && !(want == c.End && c.Texts.Position() == want && want + size <= INT32_MAX)) return false;
  c.RowIndex = c.NextIndex;
  WriteBlanksUpTo(c, q.Index);
  int32_t offset = 0;
  if (size != 0) {
    c.Texts.Append(p + q.TextStart, q.TextSize);
    c.End += size;
    offset = static_cast<int32_t>(c.Cursor);
    c.Cursor += size;
  }
  PutQuickEntry(c.Entries, q, offset, static_cast<int32_t>(size));
  c.LastIndex = q.Index;
  ++c.NextIndex;
  c.Lines.SetPos(from + static_cast<int64_t>(q.EndMark + 1 + SOURCE_WORD_END.size() + 1));
  ShowBlockProgress(c);
  return true;
}

}  // namespace

int CompileExactStrings(BinFile& source, BinFile& output, const TlkHeader& h, int64_t blocks_from,
                        int64_t blocks_end, const CompileOptions& options) {
  ExactCompilation c(source, output, h, blocks_from, blocks_end);
  if (h.StringCount > 0) c.RedrawAt = NextProgressChange(1, h.StringCount, LastShownPercentage());
  ExactLines::Line line;
  bool any = false;
  for (;;) {
    if (options.QuickBlocks && CompileQuickBlock(c)) {
      any = true;
      continue;
    }
    if (!c.Lines.Take(line)) break;
    // Lines outside blocks that are no directive (comments, the last line) are passed over.
    if (!IsDirectiveLine(line.Bytes)) continue;
    if (line.Long) {
      c.RowIndex = c.NextIndex;
      return StopOnError(c, {line.Start, LongLineError(line)});
    }
    std::string_view word, rest;
    SplitDirective(line.Bytes, word, rest);
    int32_t n = 0;
    int code = 0;
    if (IsIndexWord(word)) {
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
      code = StopOnError(c, {line.Start, "unknown line " + ShownLine(word) + " between blocks"});
    }
    if (code != 0) return code;
  }
  WriteBlanksUpTo(c, h.StringCount);
  SourceError err;
  if (!CheckTableTexts(c, err)) return StopOnError(c, err);
  if (any || h.StringCount > 0) DrawRowIndex(c);
  if (h.StringCount > 0) ShowProgress(c.NextIndex, h.StringCount);
  FlushCompiledOutput(c.Entries, c.Texts);
  return 0;
}

#include "compiler/string_compilation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/run_error.h"
#include "compiler/source_words.h"

namespace {

constexpr size_t COMPILE_ENTRY_BUFFER = 1 << 19;
constexpr size_t COMPILE_TEXT_BUFFER = 1 << 19;
constexpr int COMPILE_INDEX_COLUMN = 2;

struct Compilation {
  Compilation(BinFile& src, BinFile& out, const TlkHeader& hdr)
      : source(src),
        output(out),
        h(hdr),
        entries(out, TLK_HEADER_SIZE, COMPILE_ENTRY_BUFFER),
        texts(out, hdr.EntriesOffset, COMPILE_TEXT_BUFFER) {}

  BinFile& source;
  BinFile& output;
  const TlkHeader& h;
  SourceWindow window;
  // Entries are written in index order and texts in block order, so each
  // goes out through its own buffer at an advancing position.
  OutBuffer entries;  // at EntryPos(NextIndex)
  OutBuffer texts;    // at EntriesOffset + TextOffset
  TlkEntry entry{};   // the entry under construction
  int32_t NextIndex = 0;
  int32_t LastIndex = -1;
  int32_t TextOffset = 0;
  uint16_t BlockStart = 0;
  uint16_t TextStart = 0;
  uint16_t BodyEnd = 0;
  int32_t row_index = 0;       // NextIndex when the current block's search began
  int32_t redraw_at = 0;       // the first NextIndex at which the percentage changes
  std::string_view word, arg;  // in the window
};

enum class Search { Found, NoMoreBlocks, TooLong };
enum class Body { Complete, NoEndLine, TooLong, LongSoundName };

// The truncated percentage that ShowProgress(i, last) forms.
double TruncatedPercent(int32_t i, int32_t last) {
  const double a = static_cast<double>(i) + 1.0;
  const double b = static_cast<double>(last) + 1.0;
  return std::trunc(static_cast<double>(static_cast<float>(a / b * 100.0)));
}

// The lowest i from `from` on at which ShowProgress(i, last) redraws: its
// truncated percentage differs from the one shown. The figure never falls
// as i grows, so a binary search finds the first one above it. INT32_MAX
// when none up to last will.
int32_t NextRedraw(int32_t from, int32_t last) {
  const auto shown = static_cast<double>(LastShownPercentage());
  if (from > last) return INT32_MAX;
  if (TruncatedPercent(from, last) != shown) return from;
  if (TruncatedPercent(last, last) <= shown) return INT32_MAX;
  int32_t lo = from, hi = last;  // t(lo) is the one shown, t(hi) above it
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (TruncatedPercent(mid, last) > shown)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

// The index on the progress row. Drawn for every block it would cost more
// than the compilation; drawn only before the percentage changes, before a
// message on the row and after the last block, the row ends the same.
void DrawRowIndex(const Compilation& c) {
  ConsoleMoveToColumn(COMPILE_INDEX_COLUMN);
  std::string s;
  AppendInt(s, c.row_index);
  s += ':';
  ConsoleWrite(s);
}

void WriteEntry(Compilation& c, const TlkEntry& e) {
  // Field by field: the entry has just been written so, and loads of the
  // same widths take the values straight from those stores, where wide
  // loads across several of them would wait for all to reach the cache.
  EncodeEntryByFields(e, reinterpret_cast<uint8_t*>(c.entries.Reserve(TLK_ENTRY_SIZE)));
  c.entries.Commit(TLK_ENTRY_SIZE);
}

// BlankEntry for every index from NextIndex up to n - 1.
void WriteBlanksUpTo(Compilation& c, int32_t n) {
  for (; c.NextIndex < n; ++c.NextIndex) WriteEntry(c, BlankEntry);
}

void CloseOutput(Compilation& c) {
  c.entries.Flush();
  c.texts.Flush();
  CloseFile(c.output);
}

// An error in the source: the message on the progress row behind the index,
// the output closed as far as written.
int StopOnRow(Compilation& c, const std::string& message) {
  DrawRowIndex(c);
  ConsoleRow(message);
  CloseOutput(c);
  CloseFile(c.source);
  return 1;
}

std::string StringError(int32_t n, const char* what) {
  std::string s = "Error! String ";
  AppendInt(s, n);
  return s + what;
}

// ShowProgress draws nothing for the blocks before redraw_at, so it is
// called from there on only: the index goes on the row just before it.
void ShowBlockProgress(Compilation& c) {
  if (c.NextIndex < c.redraw_at) return;
  DrawRowIndex(c);
  ShowProgress(c.NextIndex, c.h.StringCount);
  c.redraw_at = NextRedraw(c.NextIndex + 1, c.h.StringCount);
}

// The next index line. Lines with other words are passed over; without a
// complete word the window slides to the directive (or past everything).
Search FindIndexLine(Compilation& c, int32_t& n) {
  SourceScanner& s = c.window.scanner;
  for (;;) {
    c.BlockStart = s.FindDirective();
    if (!s.TakeDirectiveWord(c.word)) {
      if (c.window.SourceEnded) return Search::NoMoreBlocks;
      // An '@' at position 0 whose word still runs to the window's end.
      if (c.BlockStart == 0) return Search::TooLong;
      SlideWindow(c.window, c.BlockStart);
      continue;
    }
    if (ReadIndexWord(c.word, n)) {
      // As in the block body: the next-line search may start behind the word.
      if (s.StartsAtPos(c.word)) s.SetPos(s.EndOf(c.word));
      return Search::Found;
    }
  }
}

// From the index line to the end line. A block that does not fit into the
// rest of the window is read again from its index line at position 0.
//
// Each pass starts its next-line search where the last word taken ends
// rather than on it: the word holds no line end, so the search lands on the
// same byte. The same holds for the keyword before an argument when the
// keyword follows its '@' directly.
Body ReadBlockBody(Compilation& c, int32_t n) {
  SourceScanner& s = c.window.scanner;
  for (;;) {
    c.TextStart = s.SkipToNextLine();
    c.BodyEnd = s.FindDirective();
    if (!s.TakeDirectiveWord(c.word)) {
      if (c.window.SourceEnded) return Body::NoEndLine;
      if (c.BlockStart == 0) return Body::TooLong;
      SlideWindow(c.window, c.BlockStart);
      c.BlockStart = 0;
      continue;
    }
    const bool next_to_mark = s.StartsAtPos(c.word);
    const Keyword k = KeywordOf(c.word);
    if (k == Keyword::End) return Body::Complete;
    if (next_to_mark) s.SetPos(s.EndOf(c.word));
    if (k == Keyword::Other) continue;
    s.SkipWord();
    if (!s.TakeWord(c.arg)) continue;
    s.SetPos(s.EndOf(c.arg));
    if (k == Keyword::Sound) {
      // The field has 16 bytes and the entry's other fields follow it.
      if (c.arg.size() > TLK_RESREF_SIZE) return Body::LongSoundName;
      std::memcpy(c.entry.SoundResRef, c.arg.data(), c.arg.size());
      c.entry.Flags |= FLAG_SOUND | FLAG_LENGTH;
    } else if (!ReadSoundLength(c.arg, c.entry.SoundLength)) {
      std::string why = "the sound length of string ";
      AppendInt(why, n);
      RunErrorWhy(RTE_FLOAT_OVERFLOW, why + " lies beyond the range of a single");
    }
  }
}

// The text runs from TextStart to the last byte before the line ends that
// precede the end line; it goes out straight from the window.
void WriteText(Compilation& c) {
  if (c.BodyEnd == c.TextStart) return;
  SourceScanner& s = c.window.scanner;
  s.SetPos(c.BodyEnd);
  const uint16_t last = s.BackToLineEnd();
  const int32_t size = last - c.TextStart + 1;
  const int32_t at = AddChecked(c.h.EntriesOffset, c.TextOffset);
  const int32_t after = AddChecked(at, size);
  c.texts.Append(s.PtrAt(c.TextStart), static_cast<size_t>(size));
  c.entry.StringOffset = c.TextOffset;
  c.entry.StringSize = size;
  c.entry.Flags |= FLAG_TEXT;
  c.TextOffset = after - c.h.EntriesOffset;
}

// The block's entry and text are out: on to the next block.
void EndBlock(Compilation& c, int32_t n) {
  // The end line is passed over as the next search would pass it.
  c.window.scanner.SetPos(static_cast<uint16_t>(c.BodyEnd + 1));
  c.LastIndex = n;
  ++c.NextIndex;
  ShowBlockProgress(c);
}

// The block is read; its entry and its text go out.
void FinishBlock(Compilation& c, int32_t n) {
  WriteText(c);
  WriteEntry(c, c.entry);
  EndBlock(c, n);
}

// A block laid out as the converter writes it, read in one pass: the index
// right behind its '@' and ended by a line end, "@sound" and "@leng" lines
// with their argument on the same line, a text without directive lines, the
// end line; every word ends inside the window. Such a block gives what the
// general steps give, at a fraction of their cost. Anything else (another
// layout, a block that needs a message or a slide of the window) is left to
// the general steps, which start from the same place: nothing has changed.
bool QuickBlock(Compilation& c) {
  SourceScanner& s = c.window.scanner;
  const uint8_t* b = s.PtrAt(0);
  const size_t end = s.GetDataEnd();
  const bool zero = s.GetZeroStartsLine();
  // Words are looked at eight bytes at a time, all inside the data.
  const auto room = [end](size_t i) { return i + 8 < end; };
  const size_t at = ScanDirective(b, s.GetPos(), end, zero);
  int32_t n = 0;
  const size_t digits = room(at + 1) ? ShortIndexAt(b + at + 1, n) : 0;
  if (digits == 0) return false;
  size_t i = at + 1 + digits;
  if (!ScanIsLineEnd(b[i]) || n <= c.LastIndex || n >= c.h.StringCount) return false;
  // The fields of the entry, BlankEntry's at first. They go into the output
  // buffer only once the whole block has been read: the general steps start
  // from the same place when it is not in this layout.
  int32_t flags = 0;
  char sound[TLK_RESREF_SIZE] = {};
  float length = 0.0f;
  size_t text, mark;
  for (;;) {
    while (i < end && ScanIsLineEnd(b[i])) ++i;
    text = i;
    mark = ScanDirective(b, text, end, zero);
    if (!room(mark + 1)) return false;
    size_t len = 0;
    const Keyword k = KeywordAt(b + mark + 1, len);
    if (k == Keyword::End) break;
    if (k == Keyword::Other) return false;
    size_t a = mark + 1 + len;
    while (a < end && (b[a] == ' ' || b[a] == '\t')) ++a;
    if (a >= end || ScanIsBlank(b[a])) return false;
    const size_t a_end = ScanBlank(b, a, end);
    if (a_end >= end) return false;
    const std::string_view arg(reinterpret_cast<const char*>(b + a), a_end - a);
    if (k == Keyword::Sound) {
      if (arg.size() > TLK_RESREF_SIZE) return false;
      std::memcpy(sound, arg.data(), arg.size());
      flags |= FLAG_SOUND | FLAG_LENGTH;
    } else if (!ReadSoundLength(arg, length)) {
      return false;
    }
    // The rest of the line is passed over.
    i = ScanIsLineEnd(b[a_end]) ? a_end : ScanLineEnd(b, a_end, end);
  }
  WriteBlanksUpTo(c, n);
  // The text: from its first line to the last byte before the line ends
  // that precede the end line (an LF precedes it; the text's first byte is
  // no line end).
  int32_t offset = 0, size = 0;
  if (mark != text) {
    size_t last = mark - 1;
    while (ScanIsLineEnd(b[last])) --last;
    size = static_cast<int32_t>(last - text + 1);
    c.TextOffset = AddChecked(AddChecked(c.h.EntriesOffset, c.TextOffset), size) - c.h.EntriesOffset;
    c.texts.Append(b + text, static_cast<size_t>(size));
    offset = c.TextOffset - size;
    flags |= FLAG_TEXT;
  }
  auto* p = reinterpret_cast<uint8_t*>(c.entries.Reserve(TLK_ENTRY_SIZE));
  PutInt32LE(p, flags);
  std::memcpy(p + 4, sound, TLK_RESREF_SIZE);
  PutInt32LE(p + 20, 0);  // VolumeVariance
  PutInt32LE(p + 24, 0);  // PitchVariance
  PutInt32LE(p + 28, offset);
  PutInt32LE(p + 32, size);
  PutInt32LE(p + 36, static_cast<int32_t>(FloatBits(length)));
  c.entries.Commit(TLK_ENTRY_SIZE);
  c.BlockStart = static_cast<uint16_t>(at);
  c.TextStart = static_cast<uint16_t>(text);
  c.BodyEnd = static_cast<uint16_t>(mark);
  EndBlock(c, n);
  return true;
}

bool g_quick_blocks = true;

int CompileBlock(Compilation& c) {
  if (g_quick_blocks && QuickBlock(c)) return 0;
  SetEntry(c.entry, BlankEntry);
  int32_t n = 0;
  switch (FindIndexLine(c, n)) {
    case Search::Found:
      break;
    case Search::NoMoreBlocks:
      // The count came from a line that is not an index line (a text line,
      // one behind a lone CR): the rest of the table is empty.
      WriteBlanksUpTo(c, c.h.StringCount);
      ShowBlockProgress(c);
      return 0;
    case Search::TooLong:
      return StopOnRow(c, StringError(c.NextIndex, " is too long."));
  }
  if (n <= c.LastIndex || n >= c.h.StringCount) return StopOnRow(c, "Error! Wrong order of strings.");
  WriteBlanksUpTo(c, n);
  switch (ReadBlockBody(c, n)) {
    case Body::Complete:
      break;
    case Body::NoEndLine:
      // Every entry of the table is written all the same.
      WriteBlanksUpTo(c, c.h.StringCount);
      return StopOnRow(c, StringError(n, " has no end line."));
    case Body::TooLong:
      return StopOnRow(c, StringError(n, " is too long."));
    case Body::LongSoundName:
      return StopOnRow(c, StringError(n, ": sound name longer than 16 bytes."));
  }
  FinishBlock(c, n);
  return 0;
}

bool g_source_views = true;

// The source bytes of a whole window, position L included (scans may look
// at it), when they lie in a mapping of the source; nullptr otherwise.
const uint8_t* MappedWindowAt(SourceWindow& w, int64_t pos) {
  if (!w.view || pos + SCANNER_WINDOW_SIZE > w.source_size) return nullptr;
  const uint8_t* p = w.view->Bytes(pos, SCANNER_WINDOW_SIZE);
  return p && w.view->Mapped(p) ? p : nullptr;
}

// Fills the buffer with up to L source bytes from `from` on and shows it.
void ReadWindow(SourceWindow& w, int64_t from, size_t have) {
  SourceScanner& s = w.scanner;
  s.ShowBuffer();
  if (!w.SourceEnded && have < SCANNER_LIMIT) {
    const size_t want = SCANNER_LIMIT - have;
    const size_t got = ReadAt(*w.source, from, s.BufferData() + have, want);
    w.next_read = from + static_cast<int64_t>(got);
    have += got;
    // A short read ends the source: without this, a block with no end line
    // would slide the window forever. Short of the size the source had when
    // the window was opened, the file has been cut under the program: the
    // blocks lost must not pass for a table with fewer blocks.
    if (got < want) {
      if (w.next_read < w.source_size)
        ReadOutsideFile(*w.source, "", w.next_read, w.source_size - w.next_read);
      w.SourceEnded = true;
    }
  }
  s.SetDataEnd(static_cast<uint16_t>(have));
  s.SetPos(0);
}

}  // namespace

void OpenWindow(SourceWindow& w, const BinFile& source, int64_t from) {
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[SCANNER_WINDOW_SIZE]);
  if (!buf) RunError(RTE_NO_MEMORY);
  w.scanner.AttachBuffer(std::move(buf));
  w.source = &source;
  w.start = from;
  w.source_size = FileSize(source);
  if (g_source_views && w.source_size >= from + SCANNER_WINDOW_SIZE)
    w.view = std::make_unique<FileView>(source, COMPILE_SOURCE_VIEW, true, ViewReading::InOrder);
  if (const uint8_t* p = MappedWindowAt(w, from)) {
    w.scanner.ShowBytes(p);
    w.scanner.SetDataEnd(SCANNER_LIMIT);
    w.next_read = from + SCANNER_LIMIT;
    return;
  }
  w.view.reset();
  ReadWindow(w, from, 0);
}

void SlideWindow(SourceWindow& w, uint16_t keep) {
  SourceScanner& s = w.scanner;
  const uint8_t* b = s.PtrAt(0);
  const uint16_t end = s.GetDataEnd();
  const uint16_t k = std::min(keep, end);
  // Only an LF before it makes position 0 a line start: an '@' in the
  // middle of a line must not become a directive because a slide fell there.
  if (k > 0) s.SetZeroStartsLine(b[k - 1] == '\n');
  w.start += k;
  if (!s.ShowsBuffer()) {
    if (const uint8_t* p = MappedWindowAt(w, w.start)) {
      s.ShowBytes(p);
      s.SetDataEnd(SCANNER_LIMIT);
      w.next_read = w.start + SCANNER_LIMIT;
      s.SetPos(0);
      return;
    }
    // Near the end of the source (or where the system gives no mapping) the
    // buffer takes over. It is filled from the source, not from the bytes
    // shown so far: moving the view may have given those back.
    w.view.reset();
    ReadWindow(w, w.start, 0);
    return;
  }
  uint8_t* buf = s.BufferData();
  std::memmove(buf, buf + k, end - k);
  ReadWindow(w, w.next_read, end - k);
}

int CompileStrings(BinFile& source, BinFile& output, const TlkHeader& h) {
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(h, raw);
  WriteAt(output, 0, raw, sizeof raw);
  Compilation c(source, output, h);
  OpenWindow(c.window, source, COMPILE_SOURCE_START);
  c.redraw_at = NextRedraw(1, h.StringCount);
  bool any = false;
  while (c.NextIndex < h.StringCount) {
    any = true;
    c.row_index = c.NextIndex;
    const int code = CompileBlock(c);
    if (code != 0) return code;
  }
  if (any) DrawRowIndex(c);
  CloseOutput(c);
  return 0;
}

void UseQuickBlocks(bool on) { g_quick_blocks = on; }

void UseSourceViews(bool on) { g_source_views = on; }

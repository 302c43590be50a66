// The string compilation: blocks found in the sliding window, their entries and texts written.
#include "compiler/string_compilation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/run_error.h"
#include "compiler/entry_writer.h"
#include "compiler/exact_source.h"
#include "compiler/quick_block.h"
#include "compiler/source_words.h"

namespace {

constexpr size_t COMPILE_ENTRY_BUFFER = 1 << 19;
constexpr size_t COMPILE_TEXT_BUFFER = 1 << 19;
constexpr int COMPILE_INDEX_COLUMN = 2;

struct Compilation {
  Compilation(BinFile& source, BinFile& output, const TlkHeader& h, const CompileOptions& options)
      : Options(options),
        Source(source),
        Output(output),
        Header(h),
        Entries(output, TLK_HEADER_SIZE, COMPILE_ENTRY_BUFFER),
        Texts(output, h.EntriesOffset, COMPILE_TEXT_BUFFER) {}

  const CompileOptions& Options;
  BinFile& Source;
  BinFile& Output;
  const TlkHeader& Header;
  SourceWindow Window;
  // Entries are written in index order and texts in block order, so each
  // goes out through its own buffer at an advancing position.
  OutBuffer Entries;  // at EntryPos(NextIndex)
  OutBuffer Texts;    // at EntriesOffset + TextOffset
  TlkEntry Entry{};   // the entry under construction
  int32_t NextIndex = 0;
  int32_t LastIndex = -1;
  int32_t TextOffset = 0;
  uint16_t BlockStart = 0;
  uint16_t TextStart = 0;
  uint16_t BodyEnd = 0;
  int32_t RowIndex = 0;        // NextIndex when the current block's search began
  int64_t RedrawAt = 0;        // the first NextIndex at which the percentage changes
  std::string_view Word, Arg;  // in the window
};

enum class Search { Found, NoMoreBlocks, TooLong };
enum class Body { Complete, NoEndLine, TooLong, LongSoundName };

// The first index from `from` on at which ShowProgress(i, StringCount)
// would draw: before it, the figure stays the one shown.
int64_t NextRedraw(int32_t from, int32_t count) { return NextProgressChange(from, count, LastShownPercentage()); }

// The index on the progress row. Drawn for every block it would cost more
// than the compilation; drawn only before the percentage changes, before a
// message on the row and after the last block, the row ends the same.
void DrawRowIndex(const Compilation& c) { DrawCompileRowIndex(c.RowIndex); }

void WriteEntry(Compilation& c, const TlkEntry& e) { PutCompiledEntry(c.Entries, e); }

void WriteBlanksUpTo(Compilation& c, int32_t n) { PutBlanksUpTo(c.Entries, c.NextIndex, n); }

void CloseOutput(Compilation& c) { CloseCompiledOutput(c.Entries, c.Texts, c.Output); }

// An error in the source: the message on the progress row behind the index,
// the output closed as far as written; `why` says on standard error, at the
// line of the block, what the row means and what to do.
int StopOnRow(Compilation& c, const std::string& message, const std::string& why) {
  DrawRowIndex(c);
  const ConsoleAudible audible;  // an error row, shown in a quiet run too
  ConsoleRow(message);
  // Named at the block's line, where an editor can jump.
  ReportSourceError(c.Source, c.Window.Start + c.BlockStart, why);
  CloseOutput(c);
  CloseFile(c.Source);
  return 1;
}

std::string TooLongWhy(int32_t n) {
  return "the block @" + FormatInt(n) + " does not fit in " + FormatInt(SCANNER_LIMIT) +
         " bytes; shorten its text, or spill the table in the exact form, whose blocks have no such bound";
}

std::string StringError(int32_t n, const char* what) {
  std::string s = "Error! String ";
  AppendInt(s, n);
  return s + what;
}

// ShowProgress draws nothing for the blocks before RedrawAt, so it is
// called from there on only: the index goes on the row just before it.
void ShowBlockProgress(Compilation& c) {
  if (c.NextIndex < c.RedrawAt) return;
  DrawRowIndex(c);
  ShowProgress(c.NextIndex, c.Header.StringCount);
  c.RedrawAt = NextRedraw(c.NextIndex + 1, c.Header.StringCount);
}

// The next index line. Lines with other words are passed over; without a
// complete word the window slides to the directive (or past everything).
Search FindIndexLine(Compilation& c, int32_t& n) {
  SourceScanner& s = c.Window.Scanner;
  for (;;) {
    c.BlockStart = s.FindDirective();
    if (!s.TakeDirectiveWord(c.Word)) {
      if (c.Window.SourceEnded) return Search::NoMoreBlocks;
      // An '@' at position 0 whose word still runs to the window's end.
      if (c.BlockStart == 0) return Search::TooLong;
      SlideWindow(c.Window, c.BlockStart);
      continue;
    }
    if (ReadIndexWord(c.Word, n)) {
      // As in the block body: the next-line search may start behind the word.
      if (s.StartsAtPos(c.Word)) s.SetPos(s.EndOf(c.Word));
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
  SourceScanner& s = c.Window.Scanner;
  for (;;) {
    c.TextStart = s.SkipToNextLine();
    c.BodyEnd = s.FindDirective();
    if (!s.TakeDirectiveWord(c.Word)) {
      if (c.Window.SourceEnded) return Body::NoEndLine;
      if (c.BlockStart == 0) return Body::TooLong;
      SlideWindow(c.Window, c.BlockStart);
      c.BlockStart = 0;
      continue;
    }
    const bool next_to_mark = s.StartsAtPos(c.Word);
    const Keyword k = KeywordOf(c.Word);
    if (k == Keyword::End) return Body::Complete;
    if (next_to_mark) s.SetPos(s.EndOf(c.Word));
    if (k == Keyword::Other) continue;
    s.SkipWord();
    if (!s.TakeWord(c.Arg)) continue;
    s.SetPos(s.EndOf(c.Arg));
    if (k == Keyword::Sound) {
      // The field has 16 bytes and the entry's other fields follow it.
      if (c.Arg.size() > TLK_RESREF_SIZE) return Body::LongSoundName;
      std::memcpy(c.Entry.SoundResRef, c.Arg.data(), c.Arg.size());
      c.Entry.Flags |= FLAG_SOUND | FLAG_LENGTH;
    } else if (!ReadSoundLength(c.Arg, c.Entry.SoundLength)) {
      std::string why = "string ";
      AppendInt(why, n);
      RunErrorInFile(RTE_FLOAT_OVERFLOW, c.Source.Name, why + ": the sound length lies beyond the range of a single");
    }
  }
}

// The place of the next `size` bytes of string data, taken: their offset
// from EntriesOffset; 215 where they would end beyond 32 bits. Inlined, as
// are its callers: a call per block costs the one-pass reader a measurable
// part of its time.
[[gnu::always_inline]] inline int32_t TakeTextPlace(Compilation& c, int32_t size) {
  const int32_t at = AddChecked(c.Header.EntriesOffset, c.TextOffset);
  const int32_t after = AddChecked(at, size);
  const int32_t offset = c.TextOffset;
  c.TextOffset = after - c.Header.EntriesOffset;
  return offset;
}

// Appends `size` bytes of text to the string data, straight from the
// window; returns their offset from EntriesOffset.
[[gnu::always_inline]] inline int32_t PlaceText(Compilation& c, const uint8_t* text, int32_t size) {
  const int32_t offset = TakeTextPlace(c, size);
  c.Texts.Append(text, static_cast<size_t>(size));
  return offset;
}

// PlaceText for `size` bytes already copied into the texts' buffer behind
// what it holds, after the caller's check for lost pages.
[[gnu::always_inline]] inline int32_t KeepCopiedText(Compilation& c, int32_t size) {
  const int32_t offset = TakeTextPlace(c, size);
  c.Texts.CommitAfterCheck(static_cast<size_t>(size));
  return offset;
}

// The text runs from TextStart to the last byte before the line ends that
// precede the end line.
void WriteText(Compilation& c) {
  if (c.BodyEnd == c.TextStart) return;
  SourceScanner& s = c.Window.Scanner;
  s.SetPos(c.BodyEnd);
  const uint16_t last = s.BackToLineEnd();
  const int32_t size = last - c.TextStart + 1;
  c.Entry.StringOffset = PlaceText(c, s.PtrAt(c.TextStart), size);
  c.Entry.StringSize = size;
  c.Entry.Flags |= FLAG_TEXT;
}

// The block's entry and text are out: on to the next block.
void EndBlock(Compilation& c, int32_t n) {
  // The end line is passed over as the next search would pass it.
  c.Window.Scanner.SetPos(static_cast<uint16_t>(c.BodyEnd + 1));
  c.LastIndex = n;
  ++c.NextIndex;
  ShowBlockProgress(c);
}

// The block is read; its entry and its text go out.
void FinishBlock(Compilation& c, int32_t n) {
  WriteText(c);
  WriteEntry(c, c.Entry);
  EndBlock(c, n);
}

// A block in the converter's layout, read in one pass at a fraction of the
// general steps' cost; false, with nothing changed, for any other block.
// This and CompileBlock are inlined into the loop over the blocks: left to
// itself the compiler calls them, and the calls and the state they move
// through memory cost a tenth of the whole compilation.
[[gnu::always_inline]] inline bool CompileQuickBlock(Compilation& c) {
  const SourceScanner& s = c.Window.Scanner;
  const size_t pos = s.GetPos(), end = s.GetDataEnd();
  // The text is copied into the texts' buffer as the block is read, and
  // kept there only once the block is in the layout.
  auto* const room = reinterpret_cast<uint8_t*>(c.Texts.Reserve(pos < end ? end - pos : 0));
  QuickBlock q;
  if (!ReadQuickBlockCopying(s.PtrAt(0), pos, end, s.GetZeroStartsLine(), c.LastIndex, c.Header.StringCount, q, room))
    return false;
  WriteBlanksUpTo(c, q.Index);
  const auto size = static_cast<int32_t>(q.TextSize);
  // The text and the entry are built from the window's bytes: one check
  // for pages lost under the reading before both are kept.
  CheckNotedFault();
  const int32_t offset = size != 0 ? KeepCopiedText(c, size) : 0;
  EncodeQuickEntry(q, offset, size, reinterpret_cast<uint8_t*>(c.Entries.Reserve(TLK_ENTRY_SIZE)));
  c.Entries.CommitAfterCheck(TLK_ENTRY_SIZE);
  c.BlockStart = static_cast<uint16_t>(q.IndexMark);
  c.TextStart = static_cast<uint16_t>(q.TextStart);
  c.BodyEnd = static_cast<uint16_t>(q.EndMark);
  EndBlock(c, q.Index);
  return true;
}

[[gnu::always_inline]] inline int CompileBlock(Compilation& c) {
  if (c.Options.QuickBlocks && CompileQuickBlock(c)) return 0;
  SetEntry(c.Entry, BlankEntry);
  int32_t n = 0;
  switch (FindIndexLine(c, n)) {
    case Search::Found:
      break;
    case Search::NoMoreBlocks:
      // The count came from a line that is not an index line (a text line,
      // one behind a lone CR): the rest of the table is empty.
      WriteBlanksUpTo(c, c.Header.StringCount);
      ShowBlockProgress(c);
      return 0;
    case Search::TooLong:
      return StopOnRow(c, StringError(c.NextIndex, " is too long."), TooLongWhy(c.NextIndex));
  }
  if (n <= c.LastIndex || n >= c.Header.StringCount)
    return StopOnRow(c, "Error! Wrong order of strings.",
                     n <= c.LastIndex ? "the block @" + FormatInt(n) + " follows @" + FormatInt(c.LastIndex) +
                                            "; the index lines of the blocks must increase"
                                      : "the block @" + FormatInt(n) + " is higher than the last block's index, @" +
                                            FormatInt(c.Header.StringCount - 1) +
                                            ", which sets the table's size; the index lines of the blocks must increase");
  WriteBlanksUpTo(c, n);
  switch (ReadBlockBody(c, n)) {
    case Body::Complete:
      break;
    case Body::NoEndLine:
      // Every entry of the table is written all the same.
      WriteBlanksUpTo(c, c.Header.StringCount);
      return StopOnRow(c, StringError(n, " has no end line."),
                       "the block @" + FormatInt(n) + " has no @end line; every entry is written, this one empty");
    case Body::TooLong:
      return StopOnRow(c, StringError(n, " is too long."), TooLongWhy(n));
    case Body::LongSoundName:
      return StopOnRow(c, StringError(n, ": sound name longer than 16 bytes."),
                       "the sound name of the block @" + FormatInt(n) + " has more than 16 bytes");
  }
  FinishBlock(c, n);
  return 0;
}

// The source bytes of a whole window, position L included (scans may look
// at it), when they lie in a mapping of the source; nullptr otherwise.
const uint8_t* MappedWindowAt(SourceWindow& w, int64_t pos) {
  if (!w.View || pos + SCANNER_WINDOW_SIZE > w.SourceSize) return nullptr;
  const uint8_t* p = w.View->Bytes(pos, SCANNER_WINDOW_SIZE);
  return p && w.View->Mapped(p) ? p : nullptr;
}

// Fills the buffer with up to L source bytes from `from` on and shows it.
void ReadWindow(SourceWindow& w, int64_t from, size_t have) {
  SourceScanner& s = w.Scanner;
  s.ShowBuffer();
  if (!w.SourceEnded && have < SCANNER_LIMIT) {
    const size_t want = SCANNER_LIMIT - have;
    const size_t got = ReadAt(*w.Source, from, s.BufferData() + have, want);
    w.NextRead = from + static_cast<int64_t>(got);
    have += got;
    // A short read ends the source: without this, a block with no end line
    // would slide the window forever. Short of the size the source had when
    // the window was opened, the file has been cut under the program: the
    // blocks lost must not pass for a table with fewer blocks.
    if (got < want) {
      if (w.NextRead < w.SourceSize)
        ReadOutsideFile(*w.Source, "", w.NextRead, w.SourceSize - w.NextRead);
      w.SourceEnded = true;
    }
  }
  s.SetDataEnd(static_cast<uint16_t>(have));
  s.SetPos(0);
}

}  // namespace

void OpenWindow(SourceWindow& w, const BinFile& source, int64_t from, bool views) {
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[SCANNER_WINDOW_SIZE]);
  if (!buf) RunError(RTE_NO_MEMORY);
  w.Scanner.AttachBuffer(std::move(buf));
  w.Source = &source;
  w.Start = from;
  w.SourceSize = FileSize(source);
  if (views && w.SourceSize >= from + SCANNER_WINDOW_SIZE)
    w.View = std::make_unique<FileView>(source, COMPILE_SOURCE_VIEW, true, ViewReading::InOrder);
  if (const uint8_t* p = MappedWindowAt(w, from)) {
    w.Scanner.ShowBytes(p);
    w.Scanner.SetDataEnd(SCANNER_LIMIT);
    w.NextRead = from + SCANNER_LIMIT;
    return;
  }
  w.View.reset();
  ReadWindow(w, from, 0);
}

void SlideWindow(SourceWindow& w, uint16_t keep) {
  SourceScanner& s = w.Scanner;
  const uint8_t* b = s.PtrAt(0);
  const uint16_t end = s.GetDataEnd();
  const uint16_t k = std::min(keep, end);
  // Only an LF before it makes position 0 a line start: an '@' in the
  // middle of a line must not become a directive because a slide fell there.
  if (k > 0) s.SetZeroStartsLine(b[k - 1] == '\n');
  w.Start += k;
  if (!s.ShowsBuffer()) {
    if (const uint8_t* p = MappedWindowAt(w, w.Start)) {
      s.ShowBytes(p);
      s.SetDataEnd(SCANNER_LIMIT);
      w.NextRead = w.Start + SCANNER_LIMIT;
      s.SetPos(0);
      return;
    }
    // Near the end of the source (or where the system gives no mapping) the
    // buffer takes over. It is filled from the source, not from the bytes
    // shown so far: moving the view may have given those back.
    w.View.reset();
    ReadWindow(w, w.Start, 0);
    return;
  }
  uint8_t* buf = s.BufferData();
  std::memmove(buf, buf + k, end - k);
  ReadWindow(w, w.NextRead, end - k);
}

int CompileStrings(BinFile& source, BinFile& output, const TlkHeader& h, const CompileOptions& options) {
  Compilation c(source, output, h, options);
  OpenWindow(c.Window, source, COMPILE_SOURCE_START, options.SourceViews);
  c.RedrawAt = NextRedraw(1, h.StringCount);
  bool any = false;
  while (c.NextIndex < h.StringCount) {
    any = true;
    c.RowIndex = c.NextIndex;
    const int code = CompileBlock(c);
    if (code != 0) return code;
  }
  if (any) DrawRowIndex(c);
  CloseOutput(c);
  return 0;
}

void DrawCompileRowIndex(int32_t index) {
  ConsoleMoveToColumn(COMPILE_INDEX_COLUMN);
  std::string s;
  AppendInt(s, index);
  s += ':';
  ConsoleWrite(s);
}

void PutCompiledEntry(OutBuffer& entries, const TlkEntry& e) {
  // Field by field: the entry has just been written so, and loads of the
  // same widths take the values straight from those stores, where wide
  // loads across several of them would wait for all to reach the cache.
  EncodeEntryByFields(e, reinterpret_cast<uint8_t*>(entries.Reserve(TLK_ENTRY_SIZE)));
  entries.Commit(TLK_ENTRY_SIZE);
}

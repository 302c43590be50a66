// The walk over a talk table that writes its exact source text, the bytes between its texts included.
#include "converter/exact_spill.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/exact_form.h"
#include "common/file_view.h"
#include "common/index_text.h"
#include "common/source_text.h"
#include "common/table_input.h"
#include "converter/text_copy.h"
#include "converter/text_reader.h"

namespace {

// The bytes of one "@data" block taken from the file at a time.
constexpr size_t EXACT_DATA_PIECE = 1 << 15;
// The most one entry's block can take: its lines before the text (index,
// sound or resref, length, flags, variances, offset, escaped), the text
// with every byte escaped, and the tail.
constexpr size_t EXACT_HEAD_MAX = 512;
constexpr size_t EXACT_BLOCK_MAX = EXACT_HEAD_MAX + 2 * size_t(SPILL_TEXT_SIZE_MAX) + 16 + SOURCE_ENTRY_TAIL.size();

// What a first walk over the entries finds: what the header lines must
// say, and whether the texts lie in file order (then the bytes that no
// text covers are found as they are met, without memory of their own).
struct Layout {
  int32_t LastWritten = -1;  // the last entry that is not all zero
  bool InOrder = true;
  // When not in order: every text's place [start, end) in the file, sorted.
  std::vector<std::pair<uint32_t, uint32_t>> Texts;
};

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (p[k] != 0) return false;
  return true;
}

// The first walk reads what the second will; where the second would stop
// on a bad entry or text, this one just ends, so that the stop comes in
// the second walk's order.
Layout FindLayout(const BinFile& input, const TlkHeader& h, int64_t file_size, size_t window) {
  Layout l;
  FileView entries(input, window);
  int64_t last_start = -1;
  int64_t texts = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      if (l.InOrder) break;
      l.Texts.reserve(static_cast<size_t>(texts));
    }
    for (int32_t i = 0; i < h.StringCount; ++i) {
      const int64_t at = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * i;
      const uint8_t* p = at + TLK_ENTRY_SIZE <= file_size ? entries.Bytes(at, TLK_ENTRY_SIZE) : nullptr;
      if (!p) break;
      if (pass == 0 && !AllZero(p, TLK_ENTRY_SIZE)) l.LastWritten = i;
      const int32_t size = GetInt32LE(p + 32);
      if (size == 0) continue;
      const int64_t start = int64_t{h.EntriesOffset} + GetInt32LE(p + 28);
      if (size < 0 || size > SPILL_TEXT_SIZE_MAX || start < 0 || start > INT32_MAX || start + size > file_size)
        break;
      if (pass == 0) {
        ++texts;
        if (start < last_start) l.InOrder = false;
        last_start = start;
      } else {
        l.Texts.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(start + size));
      }
    }
  }
  std::sort(l.Texts.begin(), l.Texts.end());
  return l;
}

struct ExactWriter {
  ExactWriter(const BinFile& in, const TlkHeader& hdr, const BinFile& output, size_t window)
      : Input(in), H(hdr), Out(output, 0, SPILL_WRITE_BUFFER, EXACT_BLOCK_MAX), Data(in, window, true, ViewReading::Jumping) {}

  const BinFile& Input;
  const TlkHeader& H;
  OutBuffer Out;
  FileView Data;  // the bytes of "@data" blocks
  // Where the next text goes when no "@offset" says otherwise, counted from
  // EntriesOffset: behind the last text or "@data" block.
  int64_t Cursor = 0;
  // In file order: everything below this is covered by the header, the
  // entry table, a text or a "@data" block already written.
  int64_t CoveredTo = 0;
};

size_t PutWord(char* p, std::string_view word) {
  p[0] = SOURCE_DIRECTIVE;
  std::memcpy(p + 1, word.data(), word.size());
  return word.size() + 1;
}

// "@word value" and its line end.
size_t PutNumberLine(char* p, std::string_view word, int64_t value) {
  size_t n = PutWord(p, word);
  p[n++] = ' ';
  n += IntText(p + n, value);
  p[n++] = SOURCE_LINE_END;
  return n;
}

void AppendLine(std::string& out, std::string_view word, int64_t value) {
  char buf[64];
  out.append(buf, PutNumberLine(buf, word, value));
}

// A "@data" block for the file bytes [from, to): placed at the cursor
// unless its line says where.
void WriteData(ExactWriter& w, int64_t from, int64_t to) {
  const int64_t at = from - w.H.EntriesOffset;
  char* p = w.Out.Reserve(EXACT_HEAD_MAX);
  size_t n = 0;
  p[n++] = SOURCE_LINE_END;
  if (at == w.Cursor) {
    n += PutWord(p + n, EXACT_WORD_DATA);
    p[n++] = SOURCE_LINE_END;
  } else {
    n += PutNumberLine(p + n, EXACT_WORD_DATA, at);
  }
  w.Out.Commit(n);
  bool line_start = true;
  for (int64_t pos = from; pos < to;) {
    const size_t piece = static_cast<size_t>(std::min<int64_t>(to - pos, EXACT_DATA_PIECE));
    const uint8_t* bytes = w.Data.Bytes(pos, piece);
    if (!bytes) RunErrorWhy(RTE_READ, "cannot read " + Quoted(w.Input.Name) + ": the file has been cut short");
    pos += static_cast<int64_t>(piece);
    char* q = w.Out.Reserve(2 * EXACT_DATA_PIECE);
    w.Out.Commit(EncodeExactText(q, std::string_view(reinterpret_cast<const char*>(bytes), piece), true, line_start,
                                 pos == to));
  }
  w.Out.Append(SOURCE_ENTRY_TAIL);
  w.Cursor = to - w.H.EntriesOffset;
}

// The header lines: each value the blocks do not imply.
void WriteStart(ExactWriter& w, const Layout& l) {
  std::string start;
  AppendSourceStart(start, w.H);
  // The plain first line is replaced; the summary line stays as it is.
  std::string s(EXACT_FIRST_LINE);
  s += SOURCE_LINE_END;
  s.append(start, SOURCE_FIRST_LINE.size() + 1);
  if (w.H.LanguageId != 0) AppendLine(s, EXACT_WORD_LANGUAGE, w.H.LanguageId);
  if (w.H.StringCount != l.LastWritten + 1) AppendLine(s, EXACT_WORD_COUNT, w.H.StringCount);
  if (w.H.EntriesOffset != TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * w.H.StringCount)
    AppendLine(s, EXACT_WORD_ENTRIES_OFFSET, w.H.EntriesOffset);
  w.Out.Append(s);
}

// The lines of an entry's block before its text; `escaped` when the text
// needs the backslash escapes.
size_t ExactHead(char* p, ExactWriter& w, const IndexText& index, const TlkEntry& e, bool escaped) {
  size_t n = 0;
  p[n++] = SOURCE_LINE_END;
  p[n++] = SOURCE_DIRECTIVE;
  n += index.CopyTo(p + n);
  p[n++] = SOURCE_LINE_END;
  if (SoundNamePlain(e)) {
    if (HasSound(e)) {
      n += PutWord(p + n, SOURCE_WORD_SOUND);
      p[n++] = ' ';
      const size_t len = SoundNameLength(e);
      std::memcpy(p + n, e.SoundResRef, len);
      n += len;
      p[n++] = SOURCE_LINE_END;
    }
  } else {
    n += PutWord(p + n, EXACT_WORD_RESREF);
    p[n++] = ' ';
    const std::string ref = ResRefText(e);
    std::memcpy(p + n, ref.data(), ref.size());
    n += ref.size();
    p[n++] = SOURCE_LINE_END;
  }
  const uint32_t bits = FloatBits(e.SoundLength);
  if (bits != 0) {
    if (LengReadsBack(e.SoundLength)) {
      n += PutWord(p + n, SOURCE_WORD_LENG);
      p[n++] = ' ';
      n += LengText(p + n, e.SoundLength);
    } else {
      n += PutWord(p + n, EXACT_WORD_LENGBITS);
      p[n++] = ' ';
      HexText(p + n, static_cast<int32_t>(bits));
      n += 8;
    }
    p[n++] = SOURCE_LINE_END;
  }
  if (e.Flags != DerivedFlags(e.StringSize, e.SoundResRef)) n += PutNumberLine(p + n, EXACT_WORD_FLAGS, e.Flags);
  if (e.VolumeVariance != 0) n += PutNumberLine(p + n, EXACT_WORD_VOLUME, e.VolumeVariance);
  if (e.PitchVariance != 0) n += PutNumberLine(p + n, EXACT_WORD_PITCH, e.PitchVariance);
  // Without text the compiler writes offset 0; with text, the cursor.
  const int64_t derived = e.StringSize != 0 ? w.Cursor : 0;
  if (e.StringOffset != derived) n += PutNumberLine(p + n, EXACT_WORD_OFFSET, e.StringOffset);
  if (escaped) {
    n += PutWord(p + n, EXACT_WORD_ESCAPED);
    p[n++] = SOURCE_LINE_END;
  }
  return n;
}

// The bytes that no text covers from CoveredTo up to `to`, when there are any.
void DataUpTo(ExactWriter& w, int64_t to) {
  if (to > w.CoveredTo) WriteData(w, w.CoveredTo, to);
  w.CoveredTo = std::max(w.CoveredTo, to);
}

// When the texts are not in file order, the bytes that none covers are
// known only once all texts are: their blocks follow the last entry's.
void DataBetween(ExactWriter& w, const Layout& l, int64_t file_size) {
  for (const auto& [start, end] : l.Texts) {
    DataUpTo(w, start);
    w.CoveredTo = std::max<int64_t>(w.CoveredTo, end);
  }
  DataUpTo(w, file_size);
}

}  // namespace

void WriteExactSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window) {
  const int64_t file_size = FileSize(input);
  const Layout l = FindLayout(input, h, file_size, window);
  ExactWriter w(input, h, output, window);
  WriteStart(w, l);
  w.CoveredTo = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(h.StringCount, 0);
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  if (!l.InOrder) texts.SetReading(ViewReading::Jumping);
  TlkEntry e;
  IndexText index;
  for (int32_t i = 0; i <= last; ++i, index.Next()) {
    ShowProgress(i, last);
    const uint8_t* raw = EntryAt(entries, input, i);
    DecodeEntry(raw, e);
    // Only a text's own place is checked: without text the offset is just
    // a number, written as it is.
    const std::string_view stored = e.StringSize != 0 ? texts.Text(i, e) : std::string_view();
    if (i > l.LastWritten || AllZero(raw, TLK_ENTRY_SIZE)) continue;
    if (e.StringSize != 0 && l.InOrder) {
      const int64_t start = int64_t{h.EntriesOffset} + e.StringOffset;
      DataUpTo(w, start);
      w.CoveredTo = std::max(w.CoveredTo, start + e.StringSize);
    }
    char* const p = w.Out.Reserve(EXACT_BLOCK_MAX);
    // The plain form's text when it carries the bytes as they are: the
    // copy finds a NUL on the way.
    size_t n = ExactHead(p, w, index, e, false);
    const size_t head = n;
    const size_t kept = CopyUpToNul(p + n, stored.data(), stored.size());
    if (kept != stored.size() || (kept != 0 && stored.back() == '\r') || TextHasMarkLine(stored)) {
      const bool escaped = TextNeedsEscapes(stored);
      n = ExactHead(p, w, index, e, escaped);
      bool line_start = true;
      n += EncodeExactText(p + n, stored, escaped, line_start);
    } else {
      n = head + kept;
    }
    std::memcpy(p + n, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
    w.Out.Commit(n + SOURCE_ENTRY_TAIL.size());
    if (e.StringSize != 0) w.Cursor = int64_t{e.StringOffset} + e.StringSize;
  }
  if (l.InOrder)
    DataUpTo(w, file_size);
  else
    DataBetween(w, l, file_size);
  w.Out.Append(SOURCE_LAST_LINE);
  w.Out.Flush();
}

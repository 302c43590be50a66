// The walk over a talk table that writes its exact source text, the bytes between its texts included.
#include "converter/exact_spill.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/exact_form.h"
#include "common/file_view.h"
#include "common/index_text.h"
#include "common/source_encoding.h"
#include "common/source_text.h"
#include "common/table_input.h"
#include "converter/batch_ring.h"
#include "converter/text_copy.h"
#include "converter/text_decoding.h"
#include "converter/text_reader.h"

namespace {

// The bytes of one "@data" block taken from the file at a time.
constexpr size_t EXACT_DATA_PIECE = 1 << 15;
// The most one entry's block can take: its lines before the text (index,
// sound or resref, length, flags, variances, offset, escaped), the text
// with every byte escaped, and the tail.
constexpr size_t EXACT_HEAD_MAX = 512;
constexpr size_t EXACT_BLOCK_MAX = EXACT_HEAD_MAX + 2 * size_t(SPILL_TEXT_SIZE_MAX) + 16 + SOURCE_ENTRY_TAIL.size();

}  // namespace

namespace {

bool AllZero(const uint8_t* p) {
  uint64_t any = 0;
  for (size_t k = 0; k < TLK_ENTRY_SIZE; k += 8) {
    uint64_t x;
    std::memcpy(&x, p + k, 8);
    any |= x;
  }
  return any == 0;
}

// The texts' places in the file, [start, end), of the entries from `from`
// on: in index order, or (sorted) when they are not. A walk ahead of the
// one that writes: where that one would stop on a bad entry or text, this
// one just ends, so that the stop comes in the writing walk's order.
struct TextPlaces {
  bool InOrder = true;
  std::vector<std::pair<uint32_t, uint32_t>> Sorted;  // when not in order
};

TextPlaces FindTextPlaces(const BinFile& input, const TlkHeader& h, int64_t file_size, int32_t from, size_t window) {
  TextPlaces t;
  FileView entries(input, window);
  int64_t last_start = -1;
  int64_t texts = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      if (t.InOrder) break;
      t.Sorted.reserve(static_cast<size_t>(texts));
    }
    for (int32_t i = from; i < h.StringCount; ++i) {
      const int64_t at = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * i;
      const uint8_t* p = at + TLK_ENTRY_SIZE <= file_size ? entries.Bytes(at, TLK_ENTRY_SIZE) : nullptr;
      if (!p) break;
      const int32_t size = GetInt32LE(p + 32);
      if (size == 0) continue;
      const int64_t start = int64_t{h.EntriesOffset} + GetInt32LE(p + 28);
      if (size < 0 || start < 0 || start > INT32_MAX || start + size > file_size)
        break;
      if (pass == 0) {
        ++texts;
        if (start < last_start) t.InOrder = false;
        last_start = start;
      } else {
        t.Sorted.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(start + size));
      }
    }
  }
  std::sort(t.Sorted.begin(), t.Sorted.end());
  return t;
}

// The last entry that is not all zero, -1 when there is none; found from
// the end, where it usually is. Entries beyond the file are passed over:
// the writing walk stops on them.
int32_t LastWrittenEntry(const BinFile& input, const TlkHeader& h, int64_t file_size) {
  constexpr int32_t PER_READ = 1024;
  std::vector<uint8_t> buf(size_t{PER_READ} * TLK_ENTRY_SIZE);
  const int64_t in_file = std::max<int64_t>(0, (file_size - TLK_HEADER_SIZE) / TLK_ENTRY_SIZE);
  for (int64_t end = std::min<int64_t>(h.StringCount, in_file); end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - PER_READ);
    const auto n = static_cast<size_t>(end - start) * TLK_ENTRY_SIZE;
    ReadExactAt(input, TLK_HEADER_SIZE + start * TLK_ENTRY_SIZE, buf.data(), n);
    for (int64_t i = end - 1; i >= start; --i)
      if (!AllZero(buf.data() + (i - start) * TLK_ENTRY_SIZE)) return static_cast<int32_t>(i);
    end = start;
  }
  return -1;
}

struct ExactWriter {
  ExactWriter(const BinFile& in, const TlkHeader& hdr, const BinFile& output, size_t window, const CodePage* cp)
      : Input(in),
        H(hdr),
        Page(cp),
        Recoder(cp ? std::make_unique<TextRecoder>(*cp) : nullptr),
        Out(output, 0, SPILL_WRITE_BUFFER, EXACT_BLOCK_MAX),
        Data(in, window, true, ViewReading::Jumping) {}

  const BinFile& Input;
  const TlkHeader& H;
  const CodePage* Page;  // the texts' code page, or none: bytes as they are
  std::unique_ptr<TextRecoder> Recoder;  // with a code page
  std::string NameUtf8;
  BatchRing* Ring = nullptr;  // with a code page: the blocks being decoded beside the walk
  OutBuffer Out;
  FileView Data;  // the bytes of "@data" blocks
  // Where the next text goes when no "@offset" says otherwise, counted from
  // EntriesOffset: behind the last text or "@data" block.
  int64_t Cursor = 0;
  // Everything below this is covered by the header, the entry table, a
  // text or a "@data" block already written.
  int64_t CoveredTo = 0;
  // Until a text leaves a gap behind CoveredTo, the entries' order does not
  // matter: what they cover is [0, CoveredTo) either way. At the first gap
  // the walk looks ahead once: with the texts in file order each gap is
  // final when met; otherwise the gaps are known only at the end.
  enum class Gaps { NoneYet, AsMet, AtEnd } Mode = Gaps::NoneYet;
  TextPlaces Ahead;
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
  // The blocks before it go out first.
  if (w.Ring) w.Ring->Finish();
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
    if (!bytes) RunErrorInFile(RTE_READ, w.Input.Name, "cannot read: the file has been cut short");
    pos += static_cast<int64_t>(piece);
    char* q = w.Out.Reserve(2 * EXACT_DATA_PIECE);
    const size_t m = EncodeExactText(q, std::string_view(reinterpret_cast<const char*>(bytes), piece), true,
                                     line_start, pos == to);
    if (!w.Page) {
      w.Out.Commit(m);
      continue;
    }
    // No text: every byte from 0x80 on is an escape, so that the source is UTF-8.
    const std::string ascii = EscapeHighBytes(std::string_view(q, m));
    w.Out.Append(ascii);
  }
  w.Out.Append(SOURCE_ENTRY_TAIL);
  w.Cursor = to - w.H.EntriesOffset;
}

// The header lines: each value the blocks do not imply.
void WriteStart(ExactWriter& w, int32_t last_written) {
  std::string start;
  AppendSourceStart(start, w.H);
  // The plain first line is replaced; the summary line stays as it is.
  std::string s(EXACT_FIRST_LINE);
  s += SOURCE_LINE_END;
  s.append(start, SOURCE_FIRST_LINE.size() + 1);
  if (w.Page) {
    s += SOURCE_DIRECTIVE;
    s += EXACT_WORD_ENCODING;
    s += ' ';
    s += CodePageName(*w.Page);
    s += SOURCE_LINE_END;
  }
  if (w.H.LanguageId != 0) AppendLine(s, EXACT_WORD_LANGUAGE, w.H.LanguageId);
  if (w.H.StringCount != last_written + 1) AppendLine(s, EXACT_WORD_COUNT, w.H.StringCount);
  if (w.H.EntriesOffset != TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * w.H.StringCount)
    AppendLine(s, EXACT_WORD_ENTRIES_OFFSET, w.H.EntriesOffset);
  w.Out.Append(s);
}

// The lines of an entry's block before its text; `escaped` when the text
// needs the backslash escapes. The sound name's bytes are read from the
// entry's bytes in the file (raw), not from the record just copied from
// them: wide loads across the copy's stores would wait for all of them.
size_t ExactHead(char* p, ExactWriter& w, const IndexText& index, const TlkEntry& e, const uint8_t* raw,
                 bool escaped) {
  const char* resref = reinterpret_cast<const char*>(raw + 4);
  size_t n = 0;
  p[n++] = SOURCE_LINE_END;
  p[n++] = SOURCE_DIRECTIVE;
  n += index.CopyTo(p + n);
  p[n++] = SOURCE_LINE_END;
  size_t len = 0;
  bool plain = SoundNamePlain(resref, len);
  // A sound name in the code page is written in UTF-8; one that is not
  // text of it is written by its bytes, as "@resref".
  bool decoded = false;
  if (plain && w.Page && !AllAscii(resref, len)) {
    size_t bad = 0;
    decoded = DecodePlainText(*w.Recoder, std::string_view(resref, len), w.NameUtf8, bad);
    plain = decoded;
  }
  if (decoded) {
    n += PutWord(p + n, SOURCE_WORD_SOUND);
    p[n++] = ' ';
    std::memcpy(p + n, w.NameUtf8.data(), w.NameUtf8.size());
    n += w.NameUtf8.size();
    p[n++] = SOURCE_LINE_END;
  } else if (plain) {
    if (len != 0) {
      n += PutWord(p + n, SOURCE_WORD_SOUND);
      p[n++] = ' ';
      // The whole field is copied; the name is the part before its first NUL.
      std::memcpy(p + n, resref, TLK_RESREF_SIZE);
      n += len;
      p[n++] = SOURCE_LINE_END;
    }
  } else {
    n += PutWord(p + n, EXACT_WORD_RESREF);
    p[n++] = ' ';
    const std::string ref = w.Page ? EscapeHighBytes(ResRefText(e)) : ResRefText(e);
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
  if (e.Flags != DerivedFlags(e.StringSize, resref)) n += PutNumberLine(p + n, EXACT_WORD_FLAGS, e.Flags);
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

// Whether the n bytes at pos hold a NUL, or end with a CR: the escapes of
// "@escaped" then carry them.
bool LongTextNeedsEscapes(ExactWriter& w, int64_t pos, int64_t n) {
  for (int64_t k = 0; k < n;) {
    const size_t piece = static_cast<size_t>(std::min<int64_t>(n - k, EXACT_DATA_PIECE));
    const uint8_t* bytes = w.Data.Bytes(pos + k, piece);
    if (!bytes) RunErrorInFile(RTE_READ, w.Input.Name, "cannot read: the file has been cut short");
    if (std::memchr(bytes, 0, piece)) return true;
    k += static_cast<int64_t>(piece);
    if (k == n && bytes[piece - 1] == '\r') return true;
  }
  return false;
}

// A text too long for one block's room, written in pieces behind its head.
void WriteLongText(ExactWriter& w, const IndexText& index, const TlkEntry& e, const uint8_t* raw, int64_t pos) {
  // The blocks before it go out first. With a code page such a text is
  // kept as a "@data" block is: escaped, every byte from 0x80 on as \xHH.
  if (w.Ring) w.Ring->Finish();
  const int64_t n = e.StringSize;
  const bool escaped = w.Page || LongTextNeedsEscapes(w, pos, n);
  char* head = w.Out.Reserve(EXACT_HEAD_MAX);
  w.Out.Commit(ExactHead(head, w, index, e, raw, escaped));
  bool line_start = true;
  for (int64_t k = 0; k < n;) {
    const size_t piece = static_cast<size_t>(std::min<int64_t>(n - k, EXACT_DATA_PIECE));
    const uint8_t* bytes = w.Data.Bytes(pos + k, piece);
    if (!bytes) RunErrorInFile(RTE_READ, w.Input.Name, "cannot read: the file has been cut short");
    k += static_cast<int64_t>(piece);
    char* q = w.Out.Reserve(2 * EXACT_DATA_PIECE);
    const size_t m =
        EncodeExactText(q, std::string_view(reinterpret_cast<const char*>(bytes), piece), escaped, line_start, k == n);
    if (w.Page)
      w.Out.Append(EscapeHighBytes(std::string_view(q, m)));
    else
      w.Out.Commit(m);
  }
  w.Out.Append(SOURCE_ENTRY_TAIL);
}

// The bytes that no text covers from CoveredTo up to `to`, when there are any.
[[gnu::always_inline]] inline void DataUpTo(ExactWriter& w, int64_t to) {
  if (to > w.CoveredTo) WriteData(w, w.CoveredTo, to);
  w.CoveredTo = std::max(w.CoveredTo, to);
}

// When the texts are not in file order, the bytes that none covers are
// known only once all texts are: their blocks follow the last entry's.
void DataBetween(ExactWriter& w, int64_t file_size) {
  for (const auto& [start, end] : w.Ahead.Sorted) {
    DataUpTo(w, start);
    w.CoveredTo = std::max<int64_t>(w.CoveredTo, end);
  }
  DataUpTo(w, file_size);
}

// The blocks of a batch (each its head without "@escaped" and its stored
// text) as the exact form writes them with their texts decoded: a text is
// escaped where it holds bytes that are not text of the code page, a NUL
// or a last CR.
void DecodeExactBatch(const TextRecoder& r, Batch& b) {
  static constexpr std::string_view ESCAPED_LINE = "@escaped\n";
  size_t room = 0;
  for (const Batch::Part& part : b.Parts)
    room += part.Head + ESCAPED_LINE.size() + DECODED_EXACT_PER_BYTE * part.Text + 16 + SOURCE_ENTRY_TAIL.size();
  if (b.Out.size() < room) b.Out.resize(room);
  char* w = b.Out.data();
  b.ForEachPart([&](size_t, const Batch::Part&, std::string_view head, std::string_view text, std::string_view) {
    std::memcpy(w, head.data(), head.size());
    w += head.size();
    const bool as_is = std::memchr(text.data(), 0, text.size()) == nullptr &&
                       (text.empty() || text.back() != '\r') && !TextHasMarkLine(text);
    size_t done = 0;
    const size_t length = as_is ? r.Decode(text.data(), text.size(), w, done) : 0;
    if (as_is && done == text.size()) {
      w += length;
    } else {
      bool escaped = TextNeedsEscapes(text);
      const bool high = !AllAscii(text.data(), text.size());
      if (high) {
        DecodeExactText(r, text, b.Decoded);
        escaped = escaped || !b.Decoded.Kept.empty();
      }
      if (escaped) {
        std::memcpy(w, ESCAPED_LINE.data(), ESCAPED_LINE.size());
        w += ESCAPED_LINE.size();
      }
      bool line_start = true;
      w += high ? PutExactDecoded(w, b.Decoded, escaped) : EncodeExactText(w, text, escaped, line_start);
    }
    std::memcpy(w, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
    w += SOURCE_ENTRY_TAIL.size();
  });
  b.OutLength = static_cast<size_t>(w - b.Out.data());
}

}  // namespace

void WriteExactSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window,
                          const CodePage* cp) {
  const int64_t file_size = FileSize(input);
  const int32_t last_written = LastWrittenEntry(input, h, file_size);
  ExactWriter w(input, h, output, window, cp);
  WriteStart(w, last_written);
  // With a code page the texts are decoded beside the walk, a batch of
  // blocks at a time.
  std::unique_ptr<BatchRing> ring;
  if (cp) {
    ring = std::make_unique<BatchRing>(input, [&w](Batch& b) { DecodeExactBatch(*w.Recoder, b); },
                                       [&w](Batch& b) { w.Out.AppendOwned(b.Out, b.OutLength); });
    w.Ring = ring.get();
  }
  w.CoveredTo = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * std::max(h.StringCount, 0);
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  // An entry table cut short stops the walk once the blocks before it are
  // all written.
  const int32_t whole = LastEntryInFile(file_size, last);
  ForEachEntry(entries, input, whole, [&](int32_t i, const IndexText& index, const uint8_t* raw) {
    ShowProgress(i, last);
    TlkEntry e;
    DecodeEntry(raw, e);
    // Only a text's own place is checked: without text the offset is just
    // a number, written as it is.
    // A text beyond one block's room is read in pieces when it is written.
    const bool long_text = e.StringSize > SPILL_TEXT_SIZE_MAX;
    // A text that stops the run stops it behind every block before it: the
    // batches still being decoded are written first.
    if (int32_t at = 0; ring && e.StringSize != 0 && !TextReader::TextFits(h.EntriesOffset, e, file_size, at, INT32_MAX))
      ring->Finish();
    const int32_t long_at = long_text ? texts.PlaceOf(i, e, file_size) : 0;
    // With a code page a batch's job reads the text, where it can.
    const bool to_ring = cp && e.StringSize != 0 && !long_text;
    const int32_t text_at = to_ring ? texts.TextPlace(i, e, file_size) : 0;
    // Without a code page pages lost under the read stop the run at the
    // block's Commit, before the block is kept.
    std::string_view stored;
    if (e.StringSize != 0 && !long_text && !to_ring) stored = cp ? texts.Text(i, e) : texts.TextCheckedLater(i, e);
    if (e.StringSize != 0 && w.Mode != ExactWriter::Gaps::AtEnd) {
      const int64_t start = int64_t{h.EntriesOffset} + e.StringOffset;
      if (start > w.CoveredTo && w.Mode == ExactWriter::Gaps::NoneYet) {
        w.Ahead = FindTextPlaces(input, h, file_size, i, window);
        w.Mode = w.Ahead.InOrder ? ExactWriter::Gaps::AsMet : ExactWriter::Gaps::AtEnd;
        if (!w.Ahead.InOrder) texts.SetReading(ViewReading::Jumping);
      }
      if (w.Mode != ExactWriter::Gaps::AtEnd) {
        DataUpTo(w, start);
        w.CoveredTo = std::max(w.CoveredTo, start + e.StringSize);
      }
    }
    if (i > last_written || AllZero(raw)) return;
    if (long_text) {
      WriteLongText(w, index, e, raw, long_at);
      w.Cursor = int64_t{e.StringOffset} + e.StringSize;
      return;
    }
    if (cp) {
      char head[EXACT_HEAD_MAX];
      const size_t n = ExactHead(head, w, index, e, raw, false);
      Batch& b = ring->Current();
      b.Raw.append(head, n);
      const auto size = static_cast<uint32_t>(e.StringSize);
      if (to_ring && ring->ReadsText(text_at, size)) {
        ring->Add({i, static_cast<uint32_t>(n), size, 0, text_at});
      } else {
        if (to_ring) stored = texts.Text(i, e);
        b.Raw.append(stored);
        ring->Add({i, static_cast<uint32_t>(n), static_cast<uint32_t>(stored.size()), 0});
      }
      if (e.StringSize != 0) w.Cursor = int64_t{e.StringOffset} + e.StringSize;
      return;
    }
    char* const p = w.Out.Reserve(EXACT_BLOCK_MAX);
    // The plain form's text when it carries the bytes as they are: the
    // copy finds a NUL and an '@' on the way.
    size_t n = ExactHead(p, w, index, e, raw, false);
    const size_t head = n;
    bool mark = false;
    const size_t kept = CopyUpToNulSeeingMark(p + n, stored.data(), stored.size(), mark);
    const bool as_is =
        kept == stored.size() && (kept == 0 || stored.back() != '\r') && !(mark && TextHasMarkLine(stored));
    if (!as_is) {
      const bool escaped = TextNeedsEscapes(stored);
      n = ExactHead(p, w, index, e, raw, escaped);
      bool line_start = true;
      n += EncodeExactText(p + n, stored, escaped, line_start);
    } else {
      n = head + kept;
    }
    std::memcpy(p + n, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
    w.Out.Commit(n + SOURCE_ENTRY_TAIL.size());
    if (e.StringSize != 0) w.Cursor = int64_t{e.StringOffset} + e.StringSize;
  });
  if (ring) ring->Finish();
  if (whole < last) EntryAt(entries, input, whole + 1);
  DataBetween(w, file_size);
  // The end line last: a source cut short anywhere lacks it.
  w.Out.Append(SOURCE_LAST_LINE);
  w.Out.Append("\n");
  w.Out.Append(EXACT_END_LINE);
  w.Out.Append("\n");
  w.Out.Flush();
}

// The walk over a table's entries that writes its source text block by block.
#include "converter/spill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "common/background.h"
#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/file_view.h"
#include "common/index_text.h"
#include "common/source_encoding.h"
#include "common/source_text.h"
#include "common/stop.h"
#include "common/table_input.h"
#include "converter/batch_ring.h"
#include "converter/text_copy.h"
#include "converter/text_decoding.h"
#include "converter/text_reader.h"

namespace {

// The bytes of the entry's sound name, as the head writes them.
std::string_view SoundName(const TlkEntry& e) { return {e.SoundResRef, SoundNameLength(e)}; }

// The head with its sound name in UTF-8: the name is the rest of the line
// behind "@sound " in the head just written.
size_t DecodeSoundInHead(char* p, size_t n, const TlkEntry& e, const TextRecoder& r, std::string& utf8) {
  const std::string_view name = SoundName(e);
  size_t bad = 0;
  if (!HasSound(e) || AllAscii(name.data(), name.size()) || !DecodePlainText(r, name, utf8, bad)) return n;
  const std::string_view head(p, n);
  const size_t at = head.find(std::string(1, SOURCE_DIRECTIVE) + std::string(SOURCE_WORD_SOUND) + ' ');
  const size_t from = at + SOURCE_WORD_SOUND.size() + 2;
  std::memmove(p + from + utf8.size(), p + from + name.size(), n - from - name.size());
  std::memcpy(p + from, utf8.data(), utf8.size());
  return n - name.size() + utf8.size();
}

// The stored text up to its first NUL.
std::string_view UpToNul(std::string_view stored) {
  if (stored.empty()) return stored;  // no bytes, perhaps no address
  const void* nul = std::memchr(stored.data(), 0, stored.size());
  return stored.substr(0, nul ? static_cast<size_t>(static_cast<const char*>(nul) - stored.data()) : stored.size());
}

// The blocks of a batch with their texts decoded.
void DecodeBatch(const TextRecoder& r, Batch& b) {
  size_t room = 0;
  for (const Batch::Part& part : b.Parts)
    room += part.Head + TextRecoder::DecodeRoom(part.Text) + SOURCE_ENTRY_TAIL.size();
  if (b.Out.size() < room) b.Out.resize(room);
  char* w = b.Out.data();
  b.ForEachPart([&](size_t, const Batch::Part&, std::string_view head, std::string_view text, std::string_view) {
    std::memcpy(w, head.data(), head.size());
    w += head.size();
    // Checked before the output was made: every text decodes.
    size_t length = 0, bad = 0;
    DecodePlainText(r, UpToNul(text), w, length, bad);
    w += length;
    std::memcpy(w, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
    w += SOURCE_ENTRY_TAIL.size();
  });
  b.OutLength = static_cast<size_t>(w - b.Out.data());
}

// The texts and sound names of a batch that are not all text.
void CheckBatch(const TextRecoder& r, Batch& b) {
  b.Faults.clear();
  b.ForEachPart([&](size_t k, const Batch::Part&, std::string_view, std::string_view text, std::string_view name) {
    text = UpToNul(text);
    const size_t in_text = r.TextUpTo(text.data(), text.size());
    if (in_text < text.size()) {
      b.Faults.push_back({k, false, in_text, static_cast<unsigned char>(text[in_text])});
      return;
    }
    const size_t in_name = r.TextUpTo(name.data(), name.size());
    if (in_name < name.size()) b.Faults.push_back({k, true, in_name, static_cast<unsigned char>(name[in_name])});
  });
}

// What the job of a range of entries gathers: their heads (for the
// source) or their sound names (for the check), and each text's place.
struct RangeGathering {
  const BinFile& Input;
  int32_t EntriesOffset;
  int64_t FileSize;
  const TextRecoder& Recoder;
  bool Heads;
};

// The blocks of the entries b.First to b.Last, read from the table by the
// batch's job. The gathering ends before an entry at which the walk would
// stop (b.StopAt); the walk then makes that entry itself (StopAsTheWalk),
// so that the run stops just as it would without the job.
void GatherRange(const RangeGathering& g, Batch& b) {
  b.Raw.clear();
  b.Parts.clear();
  b.StopAt = -1;
  const auto n = static_cast<size_t>(int64_t{b.Last} - b.First + 1);
  const size_t whole = ReadEntryRange(g.Input, b.First, b.Last, b.Entries);
  if (whole < n) b.StopAt = b.First + static_cast<int32_t>(whole);
  IndexText index(static_cast<uint32_t>(b.First));
  char head[2 * SOURCE_HEAD_MAX];
  std::string name_utf8;
  for (size_t k = 0; k < whole; ++k, index.Next()) {
    const int32_t i = b.First + static_cast<int32_t>(k);
    TlkEntry e;
    DecodeEntry(b.Entries.data() + k * TLK_ENTRY_SIZE, e);
    if (!SourceEntryWritten(e)) continue;
    int32_t pos = 0;
    // The check before the output stops where the walk would, for the
    // sound length as well.
    if (std::isnan(e.SoundLength) || !TextReader::TextFits(g.EntriesOffset, e, g.FileSize, pos)) {
      b.StopAt = i;
      return;
    }
    size_t length = 0;
    if (g.Heads) {
      length = DecodeSoundInHead(head, EntryHeadText(head, g.Input.Name, index, e), e, g.Recoder, name_utf8);
      b.Raw.append(head, length);
    }
    const std::string_view name = g.Heads ? std::string_view() : SoundName(e);
    b.Raw.append(name);
    b.Parts.push_back({i, static_cast<uint32_t>(length), static_cast<uint32_t>(e.StringSize),
                       static_cast<uint32_t>(name.size()), e.StringSize != 0 ? pos : -1});
  }
}

// Entry i as the walk without jobs makes it, up to its stop.
[[noreturn]] void StopAsTheWalk(FileView& entries, TextReader& texts, const BinFile& input, int32_t i) {
  TlkEntry e;
  DecodeEntry(EntryAt(entries, input, i), e);
  char head[2 * SOURCE_HEAD_MAX];
  EntryHeadText(head, input.Name, IndexText(static_cast<uint32_t>(i)), e);
  texts.Text(i, e);
  StopForChangedEntry(input, i);
}

// The walk of a job per range of entries: the ranges end where the texts
// reach a batch's bytes, so that a job's memory stays at the batch's, and
// a range starts at each entry where the progress figure is drawn, so that
// the blocks before that entry are written when its figure is drawn (by
// the batches' taker, ShowRangeProgress) and a Ctrl-C noticed there, as in
// the walk without jobs. Returns the first entry that is not in the file,
// once every job before it is taken (an entry before it stops the run
// first), or -1 when all are.
int32_t WalkInRanges(FileView& entries, const BinFile& input, int32_t last, BatchRing& ring) {
  const int32_t whole = LastEntryInFile(FileSize(input), last);
  int32_t first = 0;
  size_t bytes = 0;
  int64_t drawn_at = 0;
  ForEachEntry(entries, input, whole, [&](int32_t i, const IndexText&, const uint8_t* raw) {
    if (i == drawn_at) {
      if (i > first) {
        ring.AddRange(first, i - 1);
        first = i;
        bytes = 0;
      }
      drawn_at = NextProgressDrawing(i, last);
    }
    int32_t size;
    std::memcpy(&size, raw + ENTRY_SIZE_AT, sizeof size);
    bytes += TLK_ENTRY_SIZE + static_cast<size_t>(std::clamp<int32_t>(size, 0, SPILL_TEXT_SIZE_MAX));
    if (bytes < BATCH_BYTES) return;
    ring.AddRange(first, i);
    first = i + 1;
    bytes = 0;
  });
  if (first <= whole) ring.AddRange(first, whole);
  ring.Finish();
  return whole < last ? whole + 1 : -1;
}

// The figures of a batch's range up to the entry at which the walk without
// jobs stops, drawn before the batch's blocks are written: only its first
// entry's can be drawn.
void ShowRangeProgress(const Batch& b, int32_t last) {
  const int32_t to = b.StopAt >= 0 ? b.StopAt : b.Last;
  for (int32_t i = b.First; i <= to; ++i) ShowProgress(i, last);
}

}  // namespace

void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window,
                     const CodePage* cp) {
  // The most one block can take: its head, its text with the slack of the
  // text copy, and its tail.
  constexpr size_t BLOCK_MAX = SOURCE_HEAD_MAX + SPILL_TEXT_SIZE_MAX + 16 + SOURCE_ENTRY_TAIL.size();
  OutBuffer out(output, 0, SPILL_WRITE_BUFFER, BLOCK_MAX);
  std::string start;
  AppendSourceStart(start, h);
  if (cp) {
    start += SOURCE_ENCODING_PREFIX;
    start += CodePageName(*cp);
    start += SOURCE_LINE_END;
  }
  out.Append(start);
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  if (cp) {
    // The blocks are gathered and decoded beside the walk, a range of
    // entries at a time.
    const TextRecoder recoder(*cp);
    const RangeGathering gathering{input, h.EntriesOffset, FileSize(input), recoder, true};
    BatchRing ring(
        input, [&recoder](Batch& b) { DecodeBatch(recoder, b); },
        [&](Batch& b) {
          ShowRangeProgress(b, last);
          out.AppendOwned(b.Out, b.OutLength);
          if (b.StopAt >= 0 && b.Readable == b.Parts.size()) StopAsTheWalk(entries, texts, input, b.StopAt);
        },
        [&gathering](Batch& b) { GatherRange(gathering, b); });
    if (const int32_t cut = WalkInRanges(entries, input, last, ring); cut >= 0) StopAsTheWalk(entries, texts, input, cut);
  } else {
    // Each block is built in place and committed whole: a run that stops
    // leaves only complete blocks behind.
    ForEachEntry(entries, input, last, [&](int32_t i, const IndexText& index, const uint8_t* raw) {
      ShowProgress(i, last);
      TlkEntry e;
      DecodeEntry(raw, e);
      if (!SourceEntryWritten(e)) return;
      // The head first: a sound length that is not a number stops the run
      // before the text is looked at.
      char* const p = out.Reserve(BLOCK_MAX);
      size_t n = EntryHeadText(p, input.Name, index, e);
      // Pages lost under a read stop the run at the Commit below, before
      // the block is kept.
      const std::string_view stored = texts.TextCheckedLater(i, e);
      n += CopyUpToNul(p + n, stored.data(), stored.size());
      std::memcpy(p + n, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
      out.Commit(n + SOURCE_ENTRY_TAIL.size());
    });
  }
  out.Append(SOURCE_LAST_LINE);
  out.Flush();
}

int64_t CheckPlainTexts(const BinFile& input, const TlkHeader& h, const CodePage& cp, size_t window) {
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  const TextRecoder recoder(cp);
  int64_t bad_entries = 0;
  const std::string page(CodePageName(cp));
  const auto report = [&](Batch& b) {
    for (const Batch::Fault& f : b.Faults) {
      if (++bad_entries > SPILL_BAD_ENTRIES_LISTED) continue;
      const Batch::Part& part = b.Parts[f.Part];
      DiagnoseFile(input.Name, "entry " + FormatInt(part.Index) + ": byte 0x" + HexStr(f.Byte).substr(6) +
                                   " at offset " + FormatInt(static_cast<int64_t>(f.At)) + " of " +
                                   (f.InName ? "its sound name" : "its text") + " is not text of " + page +
                                   " (the exact form keeps it as an escape)");
    }
  };
  const RangeGathering gathering{input, h.EntriesOffset, FileSize(input), recoder, false};
  BatchRing ring(
      input, [&recoder](Batch& b) { CheckBatch(recoder, b); },
      [&](Batch& b) {
        report(b);
        if (b.StopAt >= 0 && b.Readable == b.Parts.size()) StopAsTheWalk(entries, texts, input, b.StopAt);
      },
      [&gathering](Batch& b) { GatherRange(gathering, b); });
  if (const int32_t cut = WalkInRanges(entries, input, last, ring); cut >= 0) StopAsTheWalk(entries, texts, input, cut);
  if (bad_entries > SPILL_BAD_ENTRIES_LISTED)
    DiagnoseFile(input.Name, FormatInt(bad_entries - SPILL_BAD_ENTRIES_LISTED) + " more entries like these");
  return bad_entries;
}

// Runs of entries and their texts copied into a table being built, through views and write buffers.
#include "common/entry_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/file_view.h"
#include "common/table_input.h"

namespace {

constexpr size_t COPY_ENTRY_WINDOW = 1 << 20;    // a source's entry table held at once
constexpr int64_t COPY_ENTRY_BATCH = 1024;       // source entries taken from that window at once
constexpr size_t COPY_TEXT_WINDOW = 1 << 20;     // a source's string data held at once
constexpr size_t COPY_WRITE_BUFFER = 512 << 10;   // per destination region
constexpr int32_t COPY_SEARCH_BLOCK = 4096;      // destination entries read at once when searching
constexpr int32_t COPY_MAX_TEXT = 65535;         // a text fits one 16-bit buffer

}  // namespace

struct EntryCopyState {
  TlkHeader Header{};
  // As a source: views of its entry table and of its string data.
  std::unique_ptr<FileView> Entries;
  std::unique_ptr<FileView> Texts;
  // Texts taken in file order, or only here and there (those that the
  // preferred table lacks): the latter must not set up whole windows.
  ViewReading TextReading = ViewReading::InOrder;
  // As a destination: the entry table and the string data are written
  // through buffers of their own, each at an advancing position.
  std::unique_ptr<OutBuffer> EntryOut;
  std::unique_ptr<OutBuffer> TextOut;
  // Entries below NextIndex are what this run wrote; when EndsKnown,
  // TextEnd is where the nearest text below NextIndex ends (what a search
  // down the entry table would find), relative to EntriesOffset.
  int32_t NextIndex = -1;
  bool EndsKnown = false;
  int32_t TextEnd = 0;

  void Flush() {
    if (EntryOut) EntryOut->Flush();
    if (TextOut) TextOut->Flush();
  }
};

TlkFile::TlkFile() = default;
TlkFile::~TlkFile() = default;

namespace {

EntryCopyState& StateOf(TlkFile& t) {
  if (t.Copy) return *t.Copy;
  if (!IsOpen(t.File)) {
    FileError err;
    const std::string name = t.File.Name;
    if (!OpenReadWrite(t.File, name, &err)) OpenFailed(name, err);
  }
  t.Copy = std::make_unique<EntryCopyState>();
  t.Copy->Header = ReadTlkHeader(t.File);
  return *t.Copy;
}

// The end of the nearest text below index `below`, searched down the entry
// table as it stands in the file; entry 0 ends the search whatever it holds.
int32_t SearchTextEnd(TlkFile& dest, EntryCopyState& d, int32_t below) {
  d.Flush();
  std::vector<uint8_t> block;
  int32_t j = SubChecked(below, 1);
  for (;;) {
    const int32_t low = std::max(0, j - (COPY_SEARCH_BLOCK - 1));
    const int32_t n = j - low + 1;
    const int32_t pos = EntryPos(low);
    const auto bytes = static_cast<size_t>(n) * TLK_ENTRY_SIZE;
    block.resize(bytes);
    // A short read leaves out the highest entry of the block, the one the
    // search looks at first: the table ends below it.
    if (ReadAt(dest.File, pos, block.data(), bytes) != bytes)
      ReadOutsideFile(dest.File, "entry " + FormatInt(j), EntryPos(j), TLK_ENTRY_SIZE);
    for (int32_t k = j; k >= low; --k) {
      const uint8_t* e = block.data() + static_cast<size_t>(k - low) * TLK_ENTRY_SIZE;
      const int32_t size = GetInt32LE(e + ENTRY_SIZE_AT);
      if (size != 0 || k == 0) return AddChecked(GetInt32LE(e + ENTRY_OFFSET_AT), size);
    }
    j = low - 1;
  }
}

// Places the destination's entry buffer at entry i.
OutBuffer& EntriesAt(TlkFile& dest, EntryCopyState& d, int32_t i) {
  const int32_t pos = EntryPos(i);
  if (!d.EntryOut) d.EntryOut = std::make_unique<OutBuffer>(dest.File, pos, COPY_WRITE_BUFFER);
  if (d.EntryOut->Position() != pos) d.EntryOut->MoveTo(pos);
  return *d.EntryOut;
}

// Copies between calls are known to continue one another when they start
// where the last one ended; anything else is looked up in the file.
void BeginAt(EntryCopyState& d, int32_t first) {
  if (first == 0) {
    d.EndsKnown = true;
    d.TextEnd = 0;
  } else if (first != d.NextIndex) {
    d.EndsKnown = false;
  }
}

FileView& SourceEntries(TlkFile& source, EntryCopyState& s) {
  if (!s.Entries) s.Entries = std::make_unique<FileView>(source.File, COPY_ENTRY_WINDOW);
  return *s.Entries;
}

// The entries of a source from `i` to `last`, in index order, taken from
// its view a batch at a time. Where a batch would reach past the end of
// the file or of 32-bit positions they come one by one, so that the stop
// (100 or 215) comes at the entry that fails.
class EntryWalk {
 public:
  EntryWalk(FileView& in, const BinFile& f, int32_t last) : In(in), File(f), Last(last) {}
  const uint8_t* Next(int32_t i) {
    if (Left == 0) Refill(i);
    --Left;
    const uint8_t* e = At;
    At += TLK_ENTRY_SIZE;
    return e;
  }

 private:
  void Refill(int32_t i) {
    const int64_t n = std::min<int64_t>(int64_t(Last) - i + 1, COPY_ENTRY_BATCH);
    const int64_t top = TLK_HEADER_SIZE + int64_t(TLK_ENTRY_SIZE) * (int64_t(i) + n - 1);
    if (n > 1 && i >= 0 && top <= INT32_MAX) {
      At = In.Bytes(TLK_HEADER_SIZE + int64_t(TLK_ENTRY_SIZE) * i, static_cast<size_t>(n) * TLK_ENTRY_SIZE);
      if (At) {
        Left = n;
        return;
      }
    }
    At = EntryAt(In, File, i);
    Left = 1;
  }
  FileView& In;
  const BinFile& File;
  int32_t Last;
  const uint8_t* At = nullptr;
  int64_t Left = 0;
};

void ReadTextsAs(EntryCopyState& s, ViewReading reading) {
  s.TextReading = reading;
  if (s.Texts) s.Texts->SetReading(reading);
}

// The n bytes of the text of source entry i at `pos`.
const uint8_t* SourceText(TlkFile& source, EntryCopyState& s, int32_t pos, size_t n, int32_t i) {
  if (!s.Texts) s.Texts = std::make_unique<FileView>(source.File, COPY_TEXT_WINDOW, true, s.TextReading);
  const uint8_t* p = s.Texts->Bytes(pos, n);
  if (!p)
    ReadOutsideFile(source.File, "the text of entry " + FormatInt(i), pos, static_cast<int64_t>(n));
  return p;
}

// Copies source entry i, whose 40 bytes are `in`, with its text, into the
// destination's buffers at `out`, which stands at entry i.
inline void CopyOne(TlkFile& source, EntryCopyState& s, TlkFile& dest, EntryCopyState& d, OutBuffer& out,
                    int32_t i, const uint8_t* in) {
  const int32_t size = GetInt32LE(in + ENTRY_SIZE_AT);
  int32_t flags = 0;
  int32_t offset = 0;
  if (size != 0) {
    flags = FLAG_TEXT;
    if (i == 0) offset = 0;
    else if (d.EndsKnown) offset = d.TextEnd;
    else offset = SearchTextEnd(dest, d, i);
    if (size < 0 || size > COPY_MAX_TEXT)
      RunErrorInFile(RTE_RANGE, source.File.Name,
                     "entry " + FormatInt(i) + " claims a text of " + FormatInt(size) +
                         " bytes; a text holds 1 to 65535 bytes");
    const int32_t from = AddChecked(s.Header.EntriesOffset, GetInt32LE(in + ENTRY_OFFSET_AT));
    const int32_t to = AddChecked(d.Header.EntriesOffset, offset);
    const int32_t end = AddChecked(to, size);
    const auto n = static_cast<size_t>(size);
    const uint8_t* text = SourceText(source, s, from, n, i);
    if (!d.TextOut) d.TextOut = std::make_unique<OutBuffer>(dest.File, to, COPY_WRITE_BUFFER);
    if (d.TextOut->Position() != to) d.TextOut->MoveTo(to);
    std::memcpy(d.TextOut->Reserve(n), text, n);
    d.TextOut->Commit(n);
    d.TextEnd = SubChecked(end, d.Header.EntriesOffset);
    d.EndsKnown = true;
  }
  if (in[ENTRY_RESREF_AT] != 0) flags |= FLAG_SOUND | FLAG_LENGTH;
  auto* rec = reinterpret_cast<uint8_t*>(out.Reserve(TLK_ENTRY_SIZE));
  std::memcpy(rec, in, TLK_ENTRY_SIZE);
  PutInt32LE(rec + ENTRY_FLAGS_AT, flags);
  PutInt32LE(rec + ENTRY_OFFSET_AT, offset);
  out.Commit(TLK_ENTRY_SIZE);
}

}  // namespace

void StartDestination(TlkFile& destination, const TlkHeader& h) {
  if (destination.Copy) destination.Copy->Flush();
  destination.Copy.reset();
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(h, raw);
  WriteAt(destination.File, 0, raw, sizeof raw);
  destination.Header = h;
  auto d = std::make_unique<EntryCopyState>();
  d->Header = h;
  d->NextIndex = 0;
  d->EndsKnown = true;
  d->TextEnd = 0;
  destination.Copy = std::move(d);
}

void CopyEntryRange(TlkFile& source, TlkFile& destination, int32_t first, int32_t count) {
  EntryCopyState& s = StateOf(source);
  EntryCopyState& d = StateOf(destination);
  const int32_t last = SubChecked(AddChecked(first, count), 1);
  if (last < first) return;
  ReadTextsAs(s, ViewReading::InOrder);
  BeginAt(d, first);
  const int32_t progress_last = SubChecked(d.Header.StringCount, 1);
  ShowProgress(first, progress_last);
  EntryWalk in(SourceEntries(source, s), source.File, last);
  OutBuffer& out = EntriesAt(destination, d, first);
  for (int32_t i = first;; ++i) {
    CopyOne(source, s, destination, d, out, i, in.Next(i));
    if (i == last) break;
    ShowProgress(i + 1, progress_last);
  }
  d.NextIndex = last + 1;
}

void CopyPreferringText(TlkFile& preferred, TlkFile& other, TlkFile& destination, int32_t first, int32_t count) {
  EntryCopyState& p = StateOf(preferred);
  EntryCopyState& o = StateOf(other);
  EntryCopyState& d = StateOf(destination);
  const int32_t last = SubChecked(AddChecked(first, count), 1);
  if (last < first) return;
  ReadTextsAs(o, ViewReading::Jumping);
  ReadTextsAs(p, ViewReading::InOrder);
  BeginAt(d, first);
  const int32_t progress_last = SubChecked(d.Header.StringCount, 1);
  EntryWalk in(SourceEntries(preferred, p), preferred.File, last);
  OutBuffer& out = EntriesAt(destination, d, first);
  for (int32_t i = first; i <= last; ++i) {
    const uint8_t* e = in.Next(i);
    ShowProgress(i, progress_last);
    // One table in both roles: its entry i is the one already in hand.
    if (GetInt32LE(e + ENTRY_SIZE_AT) != 0 || &other == &preferred) {
      CopyOne(preferred, p, destination, d, out, i, e);
    } else {
      CopyOne(other, o, destination, d, out, i, EntryAt(SourceEntries(other, o), other.File, i));
    }
  }
  d.NextIndex = last + 1;
}

void WriteBlankEntries(TlkFile& destination, int32_t from, int32_t to) {
  EntryCopyState& d = StateOf(destination);
  if (to <= from) return;
  BeginAt(d, from);
  uint8_t rec[TLK_ENTRY_SIZE];
  EncodeEntry(BlankEntry, rec);
  OutBuffer& out = EntriesAt(destination, d, from);
  for (int32_t i = from; i < to; ++i) out.Append(rec, TLK_ENTRY_SIZE);
  d.NextIndex = to;
}

void CloseTlkFile(TlkFile& table) {
  if (table.Copy) table.Copy->Flush();
  table.Copy.reset();
  CloseFile(table.File);
}

// The listing walk: in the caller's thread for a small table, else a range
// of entries per job beside it, the lines taken back in their order.
#include "lister/walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/background.h"
#include "common/common_routines.h"
#include "common/file_view.h"
#include "common/index_text.h"
#include "common/table_input.h"
#include "lister/listing.h"

namespace {

constexpr size_t LISTER_READ_BLOCK = 1 << 20;  // the entry table seen at once

void ListEntriesHere(const BinFile& input, int32_t last, OutBuffer& out) {
  FileView entries(input, LISTER_READ_BLOCK);
  ForEachEntry(entries, input, last, [&](int32_t i, const IndexText& index, const uint8_t* raw) {
    TlkEntry e;
    DecodeEntry(raw, e);
    if (!ListableLength(e.SoundLength)) StopOnUnlistableLength(input.Name, index);
    // A line is kept only once whole, so a stop leaves whole lines.
    out.Commit(ListingLine(out.Reserve(LISTING_LINE_MAX), index, e));
    ShowProgress(i, last);
  });
}

// Entry i as the walk in the caller's thread reads it, up to its stop.
[[noreturn]] void StopAsTheWalk(const BinFile& input, int32_t i) {
  FileView entries(input, LISTER_READ_BLOCK);
  TlkEntry e;
  DecodeEntry(EntryAt(entries, input, i), e);
  if (!ListableLength(e.SoundLength)) StopOnUnlistableLength(input.Name, IndexText(static_cast<uint32_t>(i)));
  StopForChangedEntry(input, i);
}

// The lines of the entries First to Last, made by a job.
struct ListingRange {
  int32_t First = 0, Last = -1;
  // The first entry the job did not list: not read whole, or its sound
  // length cannot be listed; -1 when it listed them all.
  int32_t StopAt = -1;
  std::vector<uint8_t> Entries;
  std::string Lines;  // the first Length bytes are the lines
  size_t Length = 0;
  bool InUse = false;
  BackgroundJob Job;  // last: it ends before the buffers go
};

void ListRange(const BinFile& input, ListingRange& r) {
  const size_t whole = ReadEntryRange(input, r.First, r.Last, r.Entries);
  r.StopAt = whole < r.Entries.size() / TLK_ENTRY_SIZE ? r.First + static_cast<int32_t>(whole) : -1;
  // Room for lines of a usual size; it grows where they are longer.
  r.Lines.resize(std::max(r.Lines.size(), whole * 64 + LISTING_LINE_MAX));
  IndexText index(static_cast<uint32_t>(r.First));
  size_t n = 0;
  for (size_t k = 0; k < whole; ++k, index.Next()) {
    TlkEntry e;
    DecodeEntry(r.Entries.data() + k * TLK_ENTRY_SIZE, e);
    if (!ListableLength(e.SoundLength)) {
      r.StopAt = r.First + static_cast<int32_t>(k);
      break;
    }
    if (r.Lines.size() - n < LISTING_LINE_MAX) r.Lines.resize(2 * r.Lines.size());
    n += ListingLine(r.Lines.data() + n, index, e);
  }
  r.Length = n;
}

// The ranges end where the progress figure is drawn: each line is kept
// before the figure of its entry is drawn and a Ctrl-C noticed there, and
// no line behind it, just as in the caller's thread.
void ListEntriesBeside(const BinFile& input, int32_t last, int32_t whole, OutBuffer& out) {
  ListingRange ring[LISTING_JOBS];
  const auto take = [&](ListingRange& r) {
    r.Job.Wait();
    r.InUse = false;
    out.AppendOwned(r.Lines, r.Length);
    const int32_t listed_to = r.StopAt >= 0 ? r.StopAt - 1 : r.Last;
    for (int32_t i = r.First; i <= listed_to; ++i) ShowProgress(i, last);
    if (r.StopAt >= 0) StopAsTheWalk(input, r.StopAt);
  };
  size_t next = 0;
  int64_t drawn_at = 0;  // the next entry whose figure is drawn
  for (int32_t first = 0; first <= whole;) {
    ListingRange& r = ring[next];
    if (r.InUse) take(r);
    const int64_t end = std::min({int64_t{first} + LISTING_RANGE - 1, int64_t{whole}, drawn_at});
    if (end == drawn_at) drawn_at = NextProgressDrawing(static_cast<int32_t>(end), last);
    r.First = first;
    r.Last = static_cast<int32_t>(end);
    r.InUse = true;
    r.Job.Start([&input, &r] { ListRange(input, r); });
    first = r.Last + 1;
    next = (next + 1) % LISTING_JOBS;
  }
  for (size_t k = 0; k < LISTING_JOBS; ++k) {
    ListingRange& r = ring[(next + k) % LISTING_JOBS];
    if (r.InUse) take(r);
  }
  if (whole < last) StopAsTheWalk(input, whole + 1);
}

}  // namespace

void ListEntryLines(const BinFile& input, int32_t last, OutBuffer& out) {
  // A few ranges' worth is listed at once in this thread, jobs cost more.
  const int32_t whole = LastEntryInFile(FileSize(input), last);
  if (whole < 2 * LISTING_RANGE) {
    ListEntriesHere(input, last, out);
  } else {
    ListEntriesBeside(input, last, whole, out);
  }
}

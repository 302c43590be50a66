// The listing walk: in the caller's thread for a small table, else a range
// of entries per job beside it, the lines taken back in their order.
#include "lister/walk.h"

#include <algorithm>
#include <cstring>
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

void ListEntriesHere(const BinFile& input, int32_t last, OutBuffer& out, SourceLoc loc) {
  FileView entries(input, LISTER_READ_BLOCK);
  ForEachEntry(
      entries, input, last,
      [&](int32_t i, const IndexText& index, const uint8_t* raw) {
        TlkEntry e;
        DecodeEntry(raw, e);
        if (!ListableLength(e.SoundLength)) StopOnUnlistableLength(input.Name, index);
        // A line is kept only once whole, so a stop leaves whole lines.
        out.Commit(ListingLine(out.Reserve(LISTING_LINE_MAX, loc), index, e), loc);
        ShowProgress(i, last, loc);
      },
      loc);
}

// Entry i as the walk in the caller's thread reads it, up to its stop:
// through a view made when the jobs started, so that a file grown since
// ends where it ended for them.
[[noreturn]] void StopAsTheWalk(FileView& entries, const BinFile& input, int32_t i, SourceLoc loc) {
  TlkEntry e;
  DecodeEntry(EntryAt(entries, input, i, loc), e);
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
  std::string Lines;
  std::vector<uint32_t> Ends;  // where each line ends in Lines
  bool InUse = false;
  BackgroundJob Job;  // last: it ends before the buffers go
};

void ListRange(const BinFile& input, ListingRange& r) {
  const size_t whole = ReadEntryRange(input, r.First, r.Last, r.Entries);
  r.StopAt = whole < r.Entries.size() / TLK_ENTRY_SIZE ? r.First + static_cast<int32_t>(whole) : -1;
  // Room for lines of a usual size; it grows where they are longer. Each
  // line has LISTING_LINE_MAX bytes of room when it is made, and so many can
  // be read from its start.
  r.Lines.resize(std::max(r.Lines.size(), whole * 64 + LISTING_LINE_MAX));
  r.Ends.clear();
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
    r.Ends.push_back(static_cast<uint32_t>(n));
  }
}

// The walk keeps the jobs' lines as the walk in the caller's thread keeps
// them, each after a Reserve of LISTING_LINE_MAX and with its figure drawn
// after it: the output is handed over in the same pieces, and a failed
// write, a Ctrl-C or a stop is met at the same entry and named at the same
// place (`loc`). The lines between two hand-overs or drawings are copied at
// once.
void ListEntriesBeside(const BinFile& input, int32_t last, int32_t whole, OutBuffer& out, SourceLoc loc) {
  FileView entries(input, LISTER_READ_BLOCK);
  ListingRange ring[LISTING_JOBS];
  const auto take = [&](ListingRange& r) {
    r.Job.Wait();
    r.InUse = false;
    const size_t count = r.Ends.size();
    size_t k = 0, from = 0;  // the next line, and where it starts
    while (k < count) {
      const size_t room = out.Room();
      const ProgressSpan& span = ShownProgress::Span();
      // Line m joins the run while its Reserve would find the room, and
      // until a line whose figure is drawn.
      size_t m = k, end = from;
      while (m < count && end - from + LISTING_LINE_MAX <= room) {
        end = r.Ends[m];
        const int32_t i = r.First + static_cast<int32_t>(m++);
        if (last != span.Last || i < span.Low || i >= span.High) break;
      }
      if (m == k) {
        out.Reserve(LISTING_LINE_MAX, loc);  // the hand-over before line k
        continue;
      }
      const size_t bytes = end - from;
      std::memcpy(out.Reserve(bytes, loc), r.Lines.data() + from, bytes);
      out.Commit(bytes, loc);
      for (size_t j = k; j < m; ++j) ShowProgress(r.First + static_cast<int32_t>(j), last, loc);
      from = end;
      k = m;
    }
    if (r.StopAt >= 0) StopAsTheWalk(entries, input, r.StopAt, loc);
  };
  size_t next = 0;
  for (int32_t first = 0; first <= whole;) {
    ListingRange& r = ring[next];
    if (r.InUse) take(r);
    r.First = first;
    r.Last = static_cast<int32_t>(std::min(int64_t{first} + LISTING_RANGE - 1, int64_t{whole}));
    r.InUse = true;
    r.Job.Start([&input, &r] { ListRange(input, r); });
    first = r.Last + 1;
    next = (next + 1) % LISTING_JOBS;
  }
  for (size_t k = 0; k < LISTING_JOBS; ++k) {
    ListingRange& r = ring[(next + k) % LISTING_JOBS];
    if (r.InUse) take(r);
  }
  if (whole < last) StopAsTheWalk(entries, input, whole + 1, loc);
}

}  // namespace

void ListEntryLines(const BinFile& input, int32_t last, OutBuffer& out, int32_t jobs_from, SourceLoc loc) {
  // A small table is listed at once in this thread: the jobs' start costs
  // more than they gain.
  const int32_t whole = LastEntryInFile(FileSize(input), last);
  if (int64_t{whole} + 1 < jobs_from) {
    ListEntriesHere(input, last, out, loc);
  } else {
    ListEntriesBeside(input, last, whole, out, loc);
  }
}

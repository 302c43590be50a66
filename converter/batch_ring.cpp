// The texts that a batch's job reads from the table itself.
#include "converter/batch_ring.h"

#include "common/common_routines.h"
#include "common/run_error.h"

namespace {

// Runs of texts read at once: parts First to Last (those with At), the file
// bytes [Start, End).
struct TextRun {
  size_t First, Last;
  int64_t Start, End;
};

}  // namespace

void BatchRing::ReadTexts(Batch& b) const {
  b.ReadError = {};
  b.Readable = b.Parts.size();
  std::vector<TextRun> runs;
  size_t room = 0;
  for (size_t k = 0; k < b.Parts.size(); ++k) {
    const Batch::Part& p = b.Parts[k];
    if (p.At < 0) continue;
    // After a run ending at 1000, a text at 5096 still joins it; one at 5097, or one before 1000,
    // opens a new run.
    if (!runs.empty() && p.At >= runs.back().End && p.At - runs.back().End <= BATCH_TEXT_GAP_MAX) {
      room += static_cast<size_t>(p.At + p.Text - runs.back().End);
      runs.back().Last = k;
      runs.back().End = p.At + p.Text;
    } else {
      room += p.Text;
      runs.push_back({k, k, p.At, p.At + p.Text});
    }
  }
  if (runs.empty()) return;
  // The buffer only grows and stays with its batch for the next turn of the ring.
  if (b.ReadRoom < room) {
    b.Read = std::make_unique_for_overwrite<char[]>(room);
    b.ReadRoom = room;
  }
  b.TextFrom.resize(b.Parts.size());
  size_t filled = 0;
  for (const TextRun& run : runs) {
    const auto length = static_cast<size_t>(run.End - run.Start);
    size_t got = 0;
    b.ReadError = ReadAllAt(File.Handle, run.Start, b.Read.get() + filled, length, got);
    for (size_t j = run.First; j <= run.Last; ++j) {
      const Batch::Part& p = b.Parts[j];
      if (p.At < 0) continue;
      const auto from = static_cast<size_t>(p.At - run.Start);
      // A failed read leaves out its whole run, a short one the parts from the first that is not
      // wholly within the bytes got; later runs are then not read, so Readable cuts the parts at
      // one place.
      if (b.ReadError || from + p.Text > got) {
        b.Readable = j;
        return;
      }
      b.TextFrom[j] = filled + from;
    }
    filled += length;
  }
}

// Collect calls this only when Readable is below the part count, so the index is valid; an unset
// ReadError means the file ended early.
void BatchRing::ReadFailed(const Batch& b) const {
  const Batch::Part& p = b.Parts[b.Readable];
  const std::string what = "the text of entry " + FormatInt(p.Index);
  if (b.ReadError) RunErrorInFile(RTE_READ, File.Name, CannotText("read " + what, ErrorText(b.ReadError)));
  ReadOutsideFile(File, what, p.At, p.Text);
}

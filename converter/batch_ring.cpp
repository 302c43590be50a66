// The texts that a batch's job reads from the table itself.
#include "converter/batch_ring.h"

#include "common/common_routines.h"
#include "common/run_error.h"

void BatchRing::ReadTexts(Batch& b) const {
  b.ReadError = {};
  b.Readable = b.Parts.size();
  if (b.RunBytes == 0) return;
  if (b.ReadRoom < b.RunBytes) {
    b.Read = std::make_unique_for_overwrite<char[]>(b.RunBytes);
    b.ReadRoom = b.RunBytes;
  }
  b.TextFrom.resize(b.Parts.size());
  // The runs as ReadsText counted them: one read each.
  size_t filled = 0;
  for (size_t k = 0; k < b.Parts.size();) {
    if (b.Parts[k].At < 0) {
      ++k;
      continue;
    }
    const int64_t start = b.Parts[k].At;
    int64_t end = start + b.Parts[k].Text;
    size_t last = k + 1;
    for (; last < b.Parts.size(); ++last) {
      const Batch::Part& p = b.Parts[last];
      if (p.At < 0) continue;
      if (p.At < end || p.At - end > BATCH_TEXT_GAP_MAX) break;
      end = p.At + p.Text;
    }
    const auto length = static_cast<size_t>(end - start);
    size_t got = 0;
    b.ReadError = ReadAllAt(File.Handle, start, b.Read.get() + filled, length, got);
    for (size_t j = k; j < last; ++j) {
      const Batch::Part& p = b.Parts[j];
      if (p.At < 0) continue;
      const auto from = static_cast<size_t>(p.At - start);
      if (b.ReadError || from + p.Text > got) {
        b.Readable = j;
        return;
      }
      b.TextFrom[j] = filled + from;
    }
    filled += length;
    k = last;
  }
}

void BatchRing::ReadFailed(const Batch& b) const {
  const Batch::Part& p = b.Parts[b.Readable];
  const std::string what = "the text of entry " + FormatInt(p.Index);
  if (b.ReadError) RunErrorInFile(RTE_READ, File.Name, CannotText("read " + what, ErrorText(b.ReadError)));
  ReadOutsideFile(File, what, p.At, p.Text);
}

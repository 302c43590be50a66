// Blocks of source text gathered in a table's code page and decoded (or
// checked) beside the walk over the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/background.h"
#include "common/files.h"
#include "converter/text_decoding.h"

// Blocks gathered from the table in its code page and decoded (or checked)
// beside the walk that reads it: a batch at a time goes to a background job,
// and the batches are taken back in their order. Memory stays at the
// batches, whatever the table's size.
//
// The walk gathers the heads; the texts that lie in file order the job reads
// itself, in one read per run of them, so that the walk does not copy them
// (texts out of order are copied by the walk, beyond a few runs a batch).
inline constexpr size_t BATCH_BYTES = 1 << 18;
inline constexpr size_t BATCHES_BESIDE = 6;
// A text at most this far behind the one before it is read with it, the
// bytes between them too.
inline constexpr int64_t BATCH_TEXT_GAP_MAX = 4096;
inline constexpr int BATCH_TEXT_RUNS_MAX = 8;

struct Batch {
  struct Part {
    int32_t Index;
    uint32_t Head, Text, Name;  // the lengths of its pieces; head and name in Raw, one behind the other
    int64_t At = -1;  // the file position of a text the job reads; -1: the text is in Raw behind the head
  };
  std::string Raw;
  std::vector<Part> Parts;
  std::string Out;  // what the job made of them
  size_t OutLength = 0;
  struct Fault {
    size_t Part;
    bool InName;
    size_t At;
    unsigned char Byte;
  };
  std::vector<Fault> Faults;
  DecodedText Decoded;  // the job's, for one text at a time
  // The job's read of the texts: their bytes, and where part k's text
  // starts in them. Parts from `Readable` on are left out: the read failed
  // (ReadError) or the file ended before their texts.
  std::unique_ptr<char[]> Read;
  size_t ReadRoom = 0;
  std::vector<size_t> TextFrom;
  size_t Readable = 0;
  FileError ReadError;
  // A batch of a range of entries, which its job gathers itself: the
  // entries First to Last; StopAt, the first of them that would stop the
  // run (-1: none), where the job's gathering ended.
  int32_t First = 0, Last = -1;
  int32_t StopAt = -1;
  std::vector<uint8_t> Entries;  // the job's copy of their bytes
  // The walk's count of the texts the job reads.
  int64_t RunEnd = -1;
  int Runs = 0;
  size_t RunBytes = 0;
  bool InUse = false;
  BackgroundJob Job;  // last: it ends before the buffers go

  // Calls each(k, part, head, text, name) for the parts whose texts are there.
  template <typename Each>
  void ForEachPart(Each each) const {
    const char* p = Raw.data();
    for (size_t k = 0; k < Readable; ++k) {
      const Part& part = Parts[k];
      const std::string_view head(p, part.Head);
      p += part.Head;
      std::string_view text;
      if (part.At < 0) {
        text = std::string_view(p, part.Text);
        p += part.Text;
      } else {
        text = std::string_view(Read.get() + TextFrom[k], part.Text);
      }
      const std::string_view name(p, part.Name);
      p += part.Name;
      each(k, part, head, text, name);
    }
  }
};

class BatchRing {
 public:
  // `work` runs beside the walk and must not stop the run; `take` runs in
  // the walk's thread, in the batches' order. Texts the jobs read come from
  // `file`.
  // `gather`, where given, fills the parts of a batch of a range of
  // entries (AddRange) in its job, before the texts are read; it must not
  // stop the run either.
  BatchRing(const BinFile& file, std::function<void(Batch&)> work, std::function<void(Batch&)> take,
            std::function<void(Batch&)> gather = nullptr)
      : File(file), Work(std::move(work)), Take(std::move(take)), Gather(std::move(gather)) {}
  // The batch being gathered.
  Batch& Current() { return Ring[Next]; }
  // Whether the job reads the n bytes of text at `at` (in the file, checked
  // to lie there) itself; if so they are counted in the current batch, and
  // its part is added with At set. Else the walk puts them into Raw.
  bool ReadsText(int64_t at, size_t n) {
    Batch& b = Ring[Next];
    if (n == 0) return false;
    if (b.RunEnd >= 0 && at >= b.RunEnd && at - b.RunEnd <= BATCH_TEXT_GAP_MAX) {
      b.RunBytes += static_cast<size_t>(at - b.RunEnd) + n;
    } else {
      if (b.Runs == BATCH_TEXT_RUNS_MAX) return false;
      ++b.Runs;
      b.RunBytes += n;
    }
    b.RunEnd = at + static_cast<int64_t>(n);
    return true;
  }
  // The current batch goes to its job when it holds enough.
  void Add(const Batch::Part& part) {
    Batch& b = Ring[Next];
    b.Parts.push_back(part);
    if (b.Raw.size() + b.RunBytes >= BATCH_BYTES) Submit();
  }
  // The entries first to last go to a job of their own, which gathers
  // their blocks itself.
  void AddRange(int32_t first, int32_t last) {
    Batch& b = Ring[Next];
    b.First = first;
    b.Last = last;
    Submit();
  }
  // Every batch done and taken; the ring can go on from a clean batch.
  void Finish() {
    if (!Ring[Next].Parts.empty()) Submit();
    for (size_t k = 0; k < BATCHES_BESIDE; ++k) {
      Batch& b = Ring[(Next + k) % BATCHES_BESIDE];
      if (b.InUse) Collect(b);
    }
  }

 private:
  void Submit() {
    Batch& b = Ring[Next];
    b.InUse = true;
    b.Job.Start([this, &b] {
      if (b.Last >= b.First) Gather(b);
      ReadTexts(b);
      Work(b);
    });
    Next = (Next + 1) % BATCHES_BESIDE;
    Batch& n = Ring[Next];
    if (n.InUse) Collect(n);
    n.Raw.clear();
    n.Parts.clear();
    n.First = 0;
    n.Last = -1;
    n.RunEnd = -1;
    n.Runs = 0;
    n.RunBytes = 0;
  }
  // The job's first step: the texts of its parts that it reads, a run at a time.
  void ReadTexts(Batch& b) const;
  // What the walk would have stopped with at a text the job could not read.
  [[noreturn]] void ReadFailed(const Batch& b) const;
  void Collect(Batch& b) {
    b.Job.Wait();
    b.InUse = false;
    Take(b);
    if (b.Readable < b.Parts.size()) ReadFailed(b);
  }
  const BinFile& File;
  std::function<void(Batch&)> Work, Take, Gather;
  Batch Ring[BATCHES_BESIDE];
  size_t Next = 0;
};

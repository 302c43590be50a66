// Blocks of source text gathered in a table's code page and decoded (or
// checked) beside the walk over the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/background.h"
#include "converter/text_decoding.h"

// Blocks gathered from the table in its code page and decoded (or checked)
// beside the walk that reads it: a batch at a time goes to a background job,
// and the batches are taken back in their order. Memory stays at the
// batches, whatever the table's size.
inline constexpr size_t BATCH_BYTES = 1 << 18;
inline constexpr size_t BATCHES_BESIDE = 6;

struct Batch {
  struct Part {
    int32_t Index;
    uint32_t Head, Text, Name;  // the lengths of its pieces in Raw, one behind the other
  };
  std::string Raw;
  std::vector<Part> Parts;
  std::string Out;  // what the job made of them
  size_t OutLength = 0;
  struct Fault {
    size_t Part;
    bool InName;
    size_t At;
  };
  std::vector<Fault> Faults;
  DecodedText Decoded;  // the job's, for one text at a time
  bool InUse = false;
  BackgroundJob Job;  // last: it ends before the buffers go
};

class BatchRing {
 public:
  // `work` runs beside the walk and must not stop the run; `take` runs in
  // the walk's thread, in the batches' order.
  BatchRing(std::function<void(Batch&)> work, std::function<void(Batch&)> take)
      : Work(std::move(work)), Take(std::move(take)) {}
  // The batch being gathered.
  Batch& Current() { return Ring[Next]; }
  // The current batch goes to its job when it holds enough.
  void Add(const Batch::Part& part) {
    Batch& b = Ring[Next];
    b.Parts.push_back(part);
    if (b.Raw.size() >= BATCH_BYTES) Submit();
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
    b.Job.Start([this, &b] { Work(b); });
    Next = (Next + 1) % BATCHES_BESIDE;
    Batch& n = Ring[Next];
    if (n.InUse) Collect(n);
    n.Raw.clear();
    n.Parts.clear();
  }
  void Collect(Batch& b) {
    b.Job.Wait();
    b.InUse = false;
    Take(b);
  }
  std::function<void(Batch&)> Work, Take;
  Batch Ring[BATCHES_BESIDE];
  size_t Next = 0;
};


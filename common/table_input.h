// Reading a talk table's header and entries, and its summary on the console.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_view.h"
#include "common/files.h"
#include "common/index_text.h"
#include "common/tlk_format.h"

// Opens a talk table for reading and writing, as every program does even
// where it only reads: a read-only table counts as one that cannot be
// opened. False when the system refuses: the program's own `row` is shown
// (in a quiet run too), then the reason goes to standard error.
bool OpenTable(BinFile& f, const std::string& name, const std::string& row);

// The standard-error line of a header that is not TLK V3.0: what the file
// begins with instead, in words.
void ReportNotTalkTable(const std::string& name, const TlkHeader& h);

// The 20 header bytes at position 0; a shorter file is run-time error 100.
TlkHeader ReadTlkHeader(const BinFile& f, SourceLoc loc = SourceLoc::current());

// The 40 bytes of entry i seen through a view of the table: 215 when
// EntryPos(i) overflows, 100 when the file ends inside it.
const uint8_t* EntryAt(FileView& entries, const BinFile& f, int32_t i, SourceLoc loc = SourceLoc::current());

// The entries that ForEachEntry takes from the view at once.
constexpr int32_t ENTRY_RUN = 1024;
// The ENTRY_RUN * 40 bytes of entries `first` on, or nullptr when they
// leave 32 bits or the file ends inside them (then taken one by one).
const uint8_t* EntryRunAt(FileView& entries, int32_t first, int32_t n, SourceLoc loc);

// The last of the entries 0 to `last` that EntryAt takes without a stop in
// a file of file_size bytes: its bytes in the file, its position in 32 bits
// (its end may lie past them); -1: none.
int32_t LastEntryInFile(int64_t file_size, int32_t last);

// Reads the entries first to last (their positions within 32 bits) into
// `bytes`, resized to hold them all; returns how many of them, from first
// on, were read whole: fewer when the file ends among them or a read fails.
// Never stops the run, so that a job beside the walk may call it.
size_t ReadEntryRange(const BinFile& f, int32_t first, int32_t last, std::vector<uint8_t>& bytes);
// The stop for entry i that the walk reads whole and sound where a job
// beside it could not: the file has changed under the run (100).
[[noreturn]] void StopForChangedEntry(const BinFile& f, int32_t i);

// Calls each(i, index, raw) for the entries 0 to `last` in order: `index`
// the decimal text of i, `raw` its 40 bytes, valid for that call. The
// view is asked once per run of entries; `each` must not use it. Stops as
// EntryAt does at an entry that is not all in the file.
template <typename Each>
void ForEachEntry(FileView& entries, const BinFile& f, int32_t last, Each each,
                  SourceLoc loc = SourceLoc::current()) {
  IndexText index;
  for (int32_t first = 0; first <= last;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(ENTRY_RUN, int64_t{last} - first + 1));
    const uint8_t* const run = EntryRunAt(entries, first, n, loc);
    // One call of `each`, so that it is inlined.
    for (int32_t k = 0; k < n; ++k, index.Next())
      each(first + k, index, run ? run + TLK_ENTRY_SIZE * k : EntryAt(entries, f, first + k, loc));
    first += n;
  }
}

// The summary rows of a table: `first`; "  Size: " and the size of *size_of
// when it is given; "  -= HEADER =-", "  Format: ", "  Language ID: ",
// "  String Count: "; `offset_label` and the entries offset in hexadecimal.
void ShowSummaryRows(const std::string& first, const BinFile* size_of, const TlkHeader& h,
                     const std::string& offset_label);
// The summary of a table that has been read: `label` + name, its size, its
// header, "  Entries Offset: 0x".
inline void ShowTableSummary(const std::string& label, const std::string& name, const BinFile& f, const TlkHeader& h) {
  ShowSummaryRows(label + name, &f, h, "  Entries Offset: 0x");
}

// Copying runs of entries, with their texts, from one talk table into one being built.
#pragma once

#include <cstdint>
#include <memory>

#include "common/files.h"
#include "common/run_error.h"
#include "common/tlk_format.h"

// What CopyEntryRange keeps of a table between its calls: read and write
// buffers and, for a destination, where its texts end so far.
struct EntryCopyState;

// One talk table of a mixing run. File stays open from its first use to
// CloseTlkFile, so that successive copies share one descriptor and the
// buffers; an output must not be one of the sources.
struct TlkFile {
  BinFile File;
  TlkHeader Header{};  // as read when opened, or as written for an output
  std::unique_ptr<EntryCopyState> Copy;

  TlkFile();
  ~TlkFile();
  TlkFile(const TlkFile&) = delete;
  TlkFile& operator=(const TlkFile&) = delete;
};

// Writes `h` as the header of a destination that has just been created
// empty; the copies then know that nothing of it is written yet.
void StartDestination(TlkFile& destination, const TlkHeader& h);

// Copies source entries first .. first + count - 1 into the destination at
// the same indices: each text goes right behind the destination's text of
// the nearest lower index, StringOffset and Flags (1, 6, 7 or 0) follow from
// it, the other fields are kept. Draws ShowProgress against the
// destination's StringCount. count 0 or less copies nothing. Stops with 201
// for a StringSize outside 0..65535 before anything of that entry is
// written, 100 for a short read, 101 for a failed write, 215 on overflow.
// A table whose File is closed is opened by File.Name (failure: the
// system's error code); its header is read from the file on first use.
void CopyEntryRange(TlkFile& source, TlkFile& destination, int32_t first, int32_t count);

// For each index i from first to first + count - 1, the same as
// CopyEntryRange(preferred, destination, i, 1) when entry i of `preferred`
// has a text, else CopyEntryRange(other, destination, i, 1); entry i of
// `preferred` is read before the progress figure for i is drawn.
void CopyPreferringText(TlkFile& preferred, TlkFile& other, TlkFile& destination, int32_t first, int32_t count);

// Writes BlankEntry as destination entries from .. to - 1, without progress.
void WriteBlankEntries(TlkFile& destination, int32_t from, int32_t to);

// Writes out what the buffers hold, then closes the file.
void CloseTlkFile(TlkFile& table);

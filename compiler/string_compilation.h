// The string compilation: source blocks to entries and texts, through a sliding window.
#pragma once

#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/source_scanner.h"

// Where the compilation starts reading: behind "@tlk" and the byte after it.
constexpr int64_t COMPILE_SOURCE_START = 5;

// The scanner over consecutive source bytes, and where the source goes on.
struct SourceWindow {
  SourceScanner scanner;
  const BinFile* source = nullptr;
  int64_t next_read = 0;     // source position of the first byte not yet read
  bool SourceEnded = false;  // a read got fewer bytes than it asked for
};

// Allocates the window (203 without memory), fills it with up to 32767
// bytes of the source from `from` on and attaches it to the scanner.
void OpenWindow(SourceWindow& w, const BinFile& source, int64_t from);

// Moves the window forward so that the byte at `keep` becomes position 0
// (all bytes move, NULs included) and fills the free part behind the data
// from the source. Position 0 then starts a line only when the byte before
// it was LF; keep 0 leaves the window as it is. Pos becomes 0.
void SlideWindow(SourceWindow& w, uint16_t keep);

// Writes the header and, for every index below h.StringCount, one entry at
// EntryPos(index) and the block's text behind the entry table; closes the
// output. Returns 0 when every entry has been written (BlankEntry for the
// indices that have no block), 1 after an error in the source, which it
// reports on the progress row; the entries written so far stay, the output
// is closed.
int CompileStrings(BinFile& source, BinFile& output, const TlkHeader& h);

// Whether blocks laid out as the converter writes them are read in one
// pass (the default) or by the general steps like every other block. The
// results are the same either way; tests compare the two.
void UseQuickBlocks(bool on);

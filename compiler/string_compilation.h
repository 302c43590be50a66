// The string compilation: source blocks to entries and texts, through a sliding window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_view.h"
#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/source_scanner.h"

// Where the compilation starts reading: behind "@tlk" and the byte after it.
constexpr int64_t COMPILE_SOURCE_START = 5;

// The scanner over consecutive source bytes, and where the source goes on.
//
// While a whole window and more of the source lies ahead, the scanner is
// shown the source's own bytes, mapped into memory, instead of a copy in
// its buffer: a slide then moves no bytes and reads none, and the mapping
// ahead is set up in the background. The window holds the same bytes
// either way; near the end of the source (or where the system refuses a
// mapping) the buffer takes over.
struct SourceWindow {
  SourceScanner Scanner;
  const BinFile* Source = nullptr;
  int64_t NextRead = 0;      // source position of the first byte not yet read
  bool SourceEnded = false;  // a read got fewer bytes than it asked for
  std::unique_ptr<FileView> View;  // while the scanner is shown mapped bytes
  int64_t Start = 0;               // source position of window position 0
  int64_t SourceSize = 0;
};

// How the compilation reads the source. The results are the same either
// way; tests and the fuzz target compare the ways.
struct CompileOptions {
  // Blocks laid out as the converter writes them are read in one pass, or
  // by the general steps like every other block.
  bool QuickBlocks = true;
  // The window shows mapped source bytes where it can, or always reads the
  // source into its buffer.
  bool SourceViews = true;
};

// The mapped part of the source held at a time.
constexpr size_t COMPILE_SOURCE_VIEW = 1 << 20;

// Allocates the window (203 without memory), fills it with up to 32767
// bytes of the source from `from` on and attaches it to the scanner;
// `views`: CompileOptions::SourceViews.
void OpenWindow(SourceWindow& w, const BinFile& source, int64_t from, bool views = true);

// Moves the window forward so that the byte at `keep` becomes position 0
// (all bytes move, NULs included) and fills the free part behind the data
// from the source. Position 0 then starts a line only when the byte before
// it was LF; keep 0 leaves the window as it is. Pos becomes 0.
void SlideWindow(SourceWindow& w, uint16_t keep);

// Writes, for every index below h.StringCount, one entry at EntryPos(index)
// and the block's text behind the entry table; closes the output. The
// header is the caller's, written before. Returns 0 when every entry has
// been written (BlankEntry for the indices that have no block), 1 after an
// error in the source, which it reports on the progress row; the entries
// written so far stay, the output is closed.
int CompileStrings(BinFile& source, BinFile& output, const TlkHeader& h, const CompileOptions& options = {});


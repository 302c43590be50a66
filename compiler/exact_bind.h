// The compilation of an exact source text: every block to its entry, text and place.
#pragma once

#include <cstdint>

#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/string_compilation.h"

// Writes, for every index below h.StringCount, one entry at EntryPos(index)
// and each block's text and each "@data" block at its place, from the
// blocks in [blocks_from, blocks_end). The header is the caller's. Returns
// 0 when every entry has been written out, the output left open for the
// caller to close (or to copy first); 1 after an error in the source (on
// the progress row and, with its line, on standard error), the output then
// closed as far as written. With
// options.QuickBlocks, blocks laid out as the plain form writes them are
// read in one pass; the table is the same either way.
int CompileExactStrings(BinFile& source, BinFile& output, const TlkHeader& h, int64_t blocks_from,
                        int64_t blocks_end, const CompileOptions& options = {});


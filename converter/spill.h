// The walk over a talk table's entries that writes its source text.
#pragma once

#include <cstddef>

#include "common/files.h"
#include "common/tlk_format.h"

// The input windows and the output buffer; memory stays at these and one
// text, whatever the table's size. The output buffer is small enough to
// stay in the processor's cache between its filling and the write that
// copies it out: a larger one makes every write slower.
constexpr size_t SPILL_WINDOW = 2 << 20;
constexpr size_t SPILL_WRITE_BUFFER = 1 << 20;

// Writes the whole source text of the table into `output` from its start,
// ";end of file" included, redrawing the progress figure before each entry.
// `window` (a multiple of 64 KiB) sizes the two input windows. Stops with
// the run-time error of a bad count, entry or text.
void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window = SPILL_WINDOW);

// The walk over a talk table's entries that writes its source text.
#pragma once

#include <cstddef>

#include "common/files.h"
#include "common/tlk_format.h"

// Read blocks and the output buffer; memory stays at a few of these and one
// text, whatever the table's size.
constexpr size_t SPILL_BLOCK = 1 << 20;

// Writes the whole source text of the table into `output` from its start,
// ";end of file" included, redrawing the progress figure before each entry.
// `block` (at least one entry) sizes the read blocks and the output buffer.
// Stops with the run-time error of a bad count, entry or text.
void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t block = SPILL_BLOCK);

// The walk over a talk table's entries that writes its source text.
#pragma once

#include <cstddef>

#include "common/code_page.h"
#include "common/files.h"
#include "common/tlk_format.h"

// The input windows and the output buffer; memory stays at these (each
// twice: one being read or filled while the other is set up or written in
// the background) and one text, whatever the table's size.
constexpr size_t SPILL_WINDOW = 1 << 20;
constexpr size_t SPILL_WRITE_BUFFER = 1 << 20;

// Writes the whole source text of the table into `output` from its start,
// ";end of file" included, redrawing the progress figure before each entry.
// `window` (a multiple of 64 KiB) sizes the two input windows. Stops with
// the run-time error of a bad count, entry or text. With a code page, the
// line ";encoding NAME" follows the header comment and texts and sound
// names are written in UTF-8, decoded from it; CheckPlainTexts has found
// them all to be text of it.
void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window = SPILL_WINDOW,
                     const CodePage* cp = nullptr);

// The entries whose text (up to a NUL) or sound name holds bytes that are
// not text of the code page, which the plain form cannot write: each named
// on standard error (up to SPILL_BAD_ENTRIES_LISTED of them); returns how
// many there are. Stops as WriteSourceText does on a bad entry or text.
constexpr int64_t SPILL_BAD_ENTRIES_LISTED = 20;
int64_t CheckPlainTexts(const BinFile& input, const TlkHeader& h, const CodePage& cp, size_t window = SPILL_WINDOW);

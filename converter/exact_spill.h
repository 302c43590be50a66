// The exact source text of a talk table: every byte of the file comes back.
#pragma once

#include <cstddef>

#include "common/code_page.h"
#include "common/files.h"
#include "common/tlk_format.h"
#include "converter/spill.h"

// Writes the exact source text of the table into `output` from its start:
// "@tlk exact 1", the header lines the blocks do not imply, a block for
// every entry that is not all zero, and "@data" blocks for the bytes that
// no header, entry or text covers. Stops as the plain form does on a bad
// count, entry or text; a sound length that is not a number is written by
// its bits. With a code page, "@encoding NAME" follows the header comment,
// texts and sound names are written in UTF-8, decoded from it, and every
// byte that is not text of it is an escape \xHH of an "@escaped" text (of
// "@resref", of "@data").
void WriteExactSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output,
                          size_t window = SPILL_WINDOW, const CodePage* cp = nullptr);

// The two ways of mixing a lower and an upper table into the output.
#pragma once

#include <cstdint>

#include "common/entry_copy.h"

// The refusals of a mode that are known before the output is made. Each
// Fits is the test; each Refuse writes the mode's error on the progress
// row and a line on standard error that says what to do.
bool UpdateFits(const TlkHeader& lower, const TlkHeader& upper);
void RefuseUpdate(const TlkHeader& lower, const TlkHeader& upper);
// 215 when from + count leaves 32 bits.
bool ReplaceFits(const TlkHeader& upper, int32_t from, int32_t count);
void RefuseReplace(const TlkHeader& upper, int32_t from, int32_t count);

// Update: every lower entry with a text, every other entry from the upper
// table, as many entries as the upper table has. False, after its message,
// when the upper table has fewer entries than the lower one.
bool UpdateStrings(TlkFile& lower, TlkFile& upper, TlkFile& output);

// Replace: the lower table with entries from .. from + count - 1 taken from
// the upper one, grown with blank entries when the range lies behind it.
// False, after its message, when the range is not inside the upper table.
bool ReplaceStrings(TlkFile& lower, TlkFile& upper, TlkFile& output, int32_t from, int32_t count);

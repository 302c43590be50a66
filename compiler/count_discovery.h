// The number of strings of a source text, taken from its last string line.
#pragma once

#include <cstdint>

#include "common/files.h"

constexpr int COUNT_TAIL_BLOCK = 512;  // the search reads the source backwards in blocks of this size

// Finds the last line of the source that begins with '@' and a digit (a
// line begins behind a CR or an LF; the file's first byte never counts) and
// reads the whole digit run behind the '@' into `number`. False when there
// is no such line; a run beyond the signed 32-bit range is run-time error 215.
bool FindLastStringLine(const BinFile& source, int32_t& number);

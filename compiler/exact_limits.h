// The "@data" places of an exact source checked against what a table can address.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/tlk_format.h"

// A table's bytes all lie below 2 GiB: its string data too.
inline bool TableAddressable(int64_t at, int64_t n) { return at >= 0 && at + n <= INT32_MAX; }

// Why `size` bytes of "@data" (size > 0) cannot go `at` bytes behind the
// entries offset, `file_at` in the file, with the entry table ending at
// `table_end`; empty when they can.
std::string DataPlaceError(int64_t at, int64_t size, int64_t file_at, int64_t table_end);

// Every "@data" line with a place among the blocks in [from, end) keeps its
// bytes within what the table of header h can address and off its header
// and entry table. False after the first that does not, reported on the
// console and on standard error (NAME:LINE: ...), so that the output is not
// created. A line whose own form is wrong is left to the compilation.
bool ExactDataPlacesFit(const BinFile& source, const TlkHeader& h, int64_t from, int64_t end);

// The "@data" places of an exact source checked against what a table can
// address, and a bound of how far its compilation can reach.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/tlk_format.h"

// A table's bytes all lie below 2 GiB: its string data too.
inline bool TableAddressable(int64_t at, int64_t n) { return at >= 0 && at + n <= INT32_MAX; }

// What the texts kept on the header or the entry table may hold together
// until the entries are out; the compilation places any further ones
// behind the string data.
constexpr size_t EXACT_TABLE_TEXTS_HELD = 1 << 22;

// Why `size` bytes of "@data" (size > 0) cannot go `at` bytes behind the
// entries offset, `file_at` in the file, with the entry table ending at
// `table_end`; empty when they can.
std::string DataPlaceError(int64_t at, int64_t size, int64_t file_at, int64_t table_end);

// What the look at an exact source's '@' lines gathers about the places
// its compilation may take, in file positions.
struct ExactReach {
  // The furthest end of a recorded place that may be kept: an "@offset"
  // text (its form's length bounds its bytes) or a placed "@data" block.
  int64_t Top = 0;
  // The lowest place recorded by an "@offset" or "@data" line.
  int64_t Floor = INT64_MAX;
  bool UnplacedData = false;  // a "@data" line without a place
  bool Unknown = false;       // a line the look could not read: no bound
};

// How far the string data of the compilation of an exact source with
// header h, whose blocks take `form_bytes` bytes of the source, can end at
// most (a file position; r.Unknown aside): every text and "@data" block is
// at most as long as its form, and goes at its place or behind all that is
// placed, so none ends further than behind every recorded place and all of
// them together.
int64_t ExactStringDataBound(const TlkHeader& h, int64_t form_bytes, const ExactReach& r);

// Whether that compilation may stop at a limit of the table: string data
// that would end beyond 2 GiB, a text offset that would not fit 32 bits, or
// "@data" without a place that would land on the header or the entry
// table. False is certain; true may be a false alarm.
bool ExactLimitsMayStop(const TlkHeader& h, int64_t form_bytes, const ExactReach& r);

// Every "@data" line with a place among the blocks in [from, end) keeps its
// bytes within what the table of header h can address and off its header
// and entry table. False after the first that does not, reported on the
// console and on standard error (NAME:LINE: ...), so that the output is not
// created. A line whose own form is wrong is left to the compilation. On
// true, `reach` (when given) gets what ExactLimitsMayStop needs.
bool ExactDataPlacesFit(const BinFile& source, const TlkHeader& h, int64_t from, int64_t end,
                        ExactReach* reach = nullptr);

// The walk over a table's entries that lists them line by line.
#pragma once

#include <cstdint>

#include "common/buffered_io.h"
#include "common/files.h"

// Entries listed by one job beside the walk, the jobs at work at once, and
// the entries in the file from which the jobs are used.
inline constexpr int32_t LISTING_RANGE = 4096;
inline constexpr size_t LISTING_JOBS = 4;
inline constexpr int32_t LISTING_JOBS_FROM = 32 * LISTING_RANGE;

// Appends the lines of the entries 0 to `last` of `input` to `out`, each
// line kept only once whole, and draws the progress row after each line.
// Stops as the entries do: 100 at the first entry that is not all in the
// file, 215 at one whose position leaves 32 bits, 207 at a sound length
// that cannot be listed; `out` then holds the lines of every entry before
// it. A Ctrl-C, noticed where the progress figure is drawn, leaves the
// lines up to that figure's entry. The stops at an entry name `loc`.
// Jobs list the entries of a file that holds jobs_from entries or more;
// both walks give the same bytes, console rows and stops.
void ListEntryLines(const BinFile& input, int32_t last, OutBuffer& out, int32_t jobs_from = LISTING_JOBS_FROM,
                    SourceLoc loc = SourceLoc::current());

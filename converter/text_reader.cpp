// The run-time errors of a text that cannot be taken from the string data.
#include "converter/text_reader.h"

#include <string>

#include "common/common_routines.h"

// The reader keeps a reference to `file`, not a copy, so the BinFile must outlive it.
TextReader::TextReader(const BinFile& file, int32_t entries_offset, size_t window)
    : File(file), EntriesOffset(entries_offset), View(file, window) {}

void TextReader::PositionOverflows(int32_t i, const TlkEntry& e, SourceLoc loc) const {
  // The message gives both addends because their sum has no 32-bit value to show.
  RunErrorInFile(RTE_OVERFLOW, File.Name,
              "entry " + FormatInt(i) + ": its text position " + FormatInt(EntriesOffset) + " + " +
                  FormatInt(e.StringOffset) + " leaves 32 bits",
              loc);
}

void TextReader::SizeOutOfRange(int32_t i, const TlkEntry& e, SourceLoc loc) const {
  RunErrorInFile(RTE_RANGE, File.Name,
              "entry " + FormatInt(i) + ": its text size " + FormatInt(e.StringSize) + " lies outside 0 to " +
                  FormatInt(SPILL_TEXT_SIZE_MAX),
              loc);
}

void TextReader::OutsideFile(int32_t i, int32_t pos, const TlkEntry& e, SourceLoc loc) const {
  ReadOutsideFile(File, "the text of entry " + FormatInt(i), pos, e.StringSize, loc);
}

int32_t TextReader::PlaceOf(int32_t i, const TlkEntry& e, int64_t file_size, SourceLoc loc) const {
  int32_t pos;
  // PositionOverflows does not return, so below this line `pos` is the exact sum, never a wrapped
  // one.
  if (__builtin_add_overflow(EntriesOffset, e.StringOffset, &pos)) PositionOverflows(i, e, loc);
  if (e.StringSize < 0)
    RunErrorInFile(RTE_RANGE, File.Name, "entry " + FormatInt(i) + ": its text size " + FormatInt(e.StringSize) + " is negative",
                   loc);
  // The end is summed in 64 bits, as a position near 2^31 plus the size could overflow 32. In a
  // file of 100 bytes, position 90 with size 10 ends at 100 and passes; size 11 stops.
  if (pos < 0 || pos + int64_t{e.StringSize} > file_size) OutsideFile(i, pos, e, loc);
  return pos;
}

int32_t TextReader::TextPlace(int32_t i, const TlkEntry& e, int64_t file_size, SourceLoc loc) const {
  const int32_t pos = CheckedPlace(i, e, loc);
  // An entry without text may point anywhere that fits 32 bits, even below zero, so callers must
  // not read at the returned position when StringSize is 0.
  if (e.StringSize != 0 && (pos < 0 || pos + int64_t{e.StringSize} > file_size)) OutsideFile(i, pos, e, loc);
  return pos;
}

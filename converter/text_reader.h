// The texts of a table's entries, taken from its string data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/files.h"
#include "common/run_error.h"
#include "common/tlk_format.h"
#include "common/file_view.h"

// The largest StringSize that is written: the text and its NUL must fit 16 bits.
constexpr int32_t SPILL_TEXT_SIZE_MAX = 65534;

// Texts that lie in order cost no system call of their own: they come from
// a window that moves forward over the string data.
class TextReader {
 public:
  TextReader(const BinFile& file, int32_t entries_offset, size_t window);
  // Texts that do not lie in index order are read jumping about.
  void SetReading(ViewReading reading) { View.SetReading(reading); }
  // The StringSize bytes stored for entry i (empty when StringSize is 0),
  // valid until the next call. 215 when EntriesOffset + StringOffset leaves
  // 32 bits, 201 when StringSize lies outside 0..65534, 100 when the text
  // starts before the file or runs past its end.
  std::string_view Text(int32_t i, const TlkEntry& e, SourceLoc loc = SourceLoc::current()) {
    return Take<true>(i, e, loc);
  }
  // Text without the view's check for pages lost under an earlier read, for
  // a caller whose output buffer checks before the text's block is kept.
  std::string_view TextCheckedLater(int32_t i, const TlkEntry& e, SourceLoc loc = SourceLoc::current()) {
    return Take<false>(i, e, loc);
  }
  // Text's checks without its read: the file position of entry i's text,
  // whose StringSize bytes (0 to 65534) lie in a file of file_size bytes.
  int32_t TextPlace(int32_t i, const TlkEntry& e, int64_t file_size, SourceLoc loc = SourceLoc::current()) const;
  // The same checks without a stop, for a job beside the walk: false where
  // Text would stop (PlaceOf, with a size_max above 65534); else `pos` gets
  // the text's file position.
  static bool TextFits(int32_t entries_offset, const TlkEntry& e, int64_t file_size, int32_t& pos,
                       int32_t size_max = SPILL_TEXT_SIZE_MAX) {
    if (__builtin_add_overflow(entries_offset, e.StringOffset, &pos)) return false;
    if (e.StringSize < 0 || e.StringSize > size_max) return false;
    return e.StringSize == 0 || (pos >= 0 && pos + int64_t{e.StringSize} <= file_size);
  }
  // The file position of a text of any size (the exact form has no limit
  // but the format's), checked as Text checks it; the bytes are the
  // caller's to read in pieces.
  int32_t PlaceOf(int32_t i, const TlkEntry& e, int64_t file_size, SourceLoc loc = SourceLoc::current()) const;

 private:
  // The text's position, formed and checked, and its size checked: for an
  // entry without text as well.
  int32_t CheckedPlace(int32_t i, const TlkEntry& e, SourceLoc loc) const {
    int32_t pos;
    if (__builtin_add_overflow(EntriesOffset, e.StringOffset, &pos)) PositionOverflows(i, e, loc);
    if (e.StringSize < 0 || e.StringSize > SPILL_TEXT_SIZE_MAX) SizeOutOfRange(i, e, loc);
    return pos;
  }
  template <bool Check>
  std::string_view Take(int32_t i, const TlkEntry& e, SourceLoc loc) {
    const int32_t pos = CheckedPlace(i, e, loc);
    if (e.StringSize == 0) return {};
    const auto n = static_cast<size_t>(e.StringSize);
    const uint8_t* p = pos < 0 ? nullptr : (Check ? View.Bytes(pos, n, loc) : View.BytesCheckedLater(pos, n, loc));
    if (!p) OutsideFile(i, pos, e, loc);
    return {reinterpret_cast<const char*>(p), n};
  }
  [[noreturn]] void PositionOverflows(int32_t i, const TlkEntry& e, SourceLoc loc) const;
  [[noreturn]] void SizeOutOfRange(int32_t i, const TlkEntry& e, SourceLoc loc) const;
  [[noreturn]] void OutsideFile(int32_t i, int32_t pos, const TlkEntry& e, SourceLoc loc) const;

  const BinFile& File;
  int32_t EntriesOffset;
  FileView View;
};

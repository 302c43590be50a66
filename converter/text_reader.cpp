#include "converter/text_reader.h"

#include <string>

#include "common/common_routines.h"

namespace {

[[noreturn]] void TextOutsideFile(const BinFile& f, int32_t i, int32_t pos, int32_t size, SourceLoc loc) {
  RunErrorWhy(RTE_READ,
              "cannot read the text of entry " + FormatInt(i) + " of '" + f.name + "': its bytes " + FormatInt(pos) +
                  " to " + FormatInt(int64_t(pos) + size - 1) + " lie outside the file",
              loc);
}

}  // namespace

TextReader::TextReader(const BinFile& file, int32_t entries_offset, size_t window)
    : file_(file), entries_offset_(entries_offset), view_(file, window) {}

std::string_view TextReader::Text(int32_t i, const TlkEntry& e, SourceLoc loc) {
  // The position is formed, and checked, for an entry without text as well.
  int32_t pos;
  if (__builtin_add_overflow(entries_offset_, e.StringOffset, &pos))
    RunErrorWhy(RTE_OVERFLOW,
                "entry " + FormatInt(i) + ": its text position " + FormatInt(entries_offset_) + " + " +
                    FormatInt(e.StringOffset) + " leaves 32 bits",
                loc);
  if (e.StringSize < 0 || e.StringSize > SPILL_TEXT_SIZE_MAX)
    RunErrorWhy(RTE_RANGE,
                "entry " + FormatInt(i) + ": its text size " + FormatInt(e.StringSize) + " lies outside 0 to " +
                    FormatInt(SPILL_TEXT_SIZE_MAX),
                loc);
  if (e.StringSize == 0) return {};
  if (pos < 0) TextOutsideFile(file_, i, pos, e.StringSize, loc);
  const uint8_t* p = view_.Bytes(pos, static_cast<size_t>(e.StringSize), loc);
  if (!p) TextOutsideFile(file_, i, pos, e.StringSize, loc);
  return {reinterpret_cast<const char*>(p), static_cast<size_t>(e.StringSize)};
}

// The texts of a table's entries, read from its string data in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/buffered_io.h"
#include "common/files.h"
#include "common/run_error.h"
#include "common/tlk_format.h"

// The largest StringSize that is written: the text and its NUL must fit 16 bits.
constexpr int32_t SPILL_TEXT_SIZE_MAX = 65534;

// Texts that lie back to back cost no system call of their own: a text is
// taken from the block in hand, and the reader seeks only when a text is not
// where the one before it ended.
class TextReader {
 public:
  TextReader(const BinFile& file, int32_t entries_offset, size_t block_size);
  // The StringSize bytes stored for entry i (empty when StringSize is 0),
  // valid until the next call. 215 when EntriesOffset + StringOffset leaves
  // 32 bits, 201 when StringSize lies outside 0..65534, 100 when the text
  // starts before the file or runs past its end.
  std::string_view Text(int32_t i, const TlkEntry& e, SourceLoc loc = SourceLoc::current());

 private:
  const BinFile& file_;
  int32_t entries_offset_;
  size_t block_size_;
  BlockReader blocks_;
  std::vector<uint8_t> long_text_;  // a text larger than a block
};

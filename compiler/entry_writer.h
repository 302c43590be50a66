// The one entry writer of both compilations: entries in index order through
// one buffer, blank ones for the indices without a block, and the close.
#pragma once

#include <cstdint>

#include "common/buffered_io.h"
#include "common/common_routines.h"
#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/quick_block.h"

// The index of a compilation's progress row: "index:" at its column.
void DrawCompileRowIndex(int32_t index);

// One entry into the entries' buffer, at its advancing position.
void PutCompiledEntry(OutBuffer& entries, const TlkEntry& e);

// A block read in one pass: its 40 bytes built in the buffer itself.
inline void PutQuickEntry(OutBuffer& entries, const QuickBlock& q, int32_t offset, int32_t size) {
  EncodeQuickEntry(q, offset, size, reinterpret_cast<uint8_t*>(entries.Reserve(TLK_ENTRY_SIZE)));
  entries.Commit(TLK_ENTRY_SIZE);
}

// BlankEntry for every index from next up to n - 1; next becomes n.
inline void PutBlanksUpTo(OutBuffer& entries, int32_t& next, int32_t n) {
  for (; next < n; ++next) PutCompiledEntry(entries, BlankEntry);
}

// Writes out what both buffers hold. No text is ever placed on the entry
// table, so the order only decides what a stop during the writes leaves on
// disk: the entries first, which say where the texts are.
inline void FlushCompiledOutput(OutBuffer& entries, OutBuffer& texts) {
  entries.Flush();
  texts.Flush();
}

// The same, and the output closed.
inline void CloseCompiledOutput(OutBuffer& entries, OutBuffer& texts, BinFile& output) {
  FlushCompiledOutput(entries, texts);
  CloseFile(output);
}

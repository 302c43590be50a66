// The one-pass reader of blocks laid out as the converter writes them, for both forms.
//
// Contract: a block in that layout gives the entry and the text that the
// general steps of the string compilation give for the same bytes; for
// anything else the reader reports no block and changes nothing, and the
// general steps start from the same place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/tlk_format.h"
#include "compiler/source_scanner.h"

// A block read in one pass; window positions of the scanner it was read from.
struct QuickBlock {
  int32_t Index = 0;
  int32_t Flags = 0;  // FLAG_SOUND | FLAG_LENGTH or 0; FLAG_TEXT is the writer's
  char SoundResRef[TLK_RESREF_SIZE] = {};
  float SoundLength = 0.0f;
  size_t IndexMark = 0;  // the '@' of the index line
  size_t TextStart = 0;  // the first byte of the text, or the end line's '@' when there is none
  size_t EndMark = 0;    // the '@' of the end line
  size_t TextSize = 0;   // 0 for a block without text
};

// Reads the block whose index line is the scanner's next directive, when it
// is laid out so: the index right behind its '@', digits only, ended by a
// line end and above `after` and below `count`; "@sound" and "@leng" lines
// with their argument on the same line; a text without directive lines; the
// end line; every word ending inside the window. False for anything else,
// also for a block that would need a message or a slide of the window.
bool ReadQuickBlock(const SourceScanner& s, int32_t after, int32_t count, QuickBlock& q);

// The same over the bytes [pos, end) of b (position 0 starts a line when
// `zero_starts_line`), by the rules of either form. The exact form takes
// only blocks whose lines it reads as the plain form does (each directive
// line ended by LF, one blank behind its word, no line said twice, no empty
// line between the index line and the directive lines) and its text by its
// own rule: from the line behind the last directive line up to the line end
// before the end line. EndMark + 5 is then the byte behind the end line.
enum class SourceRule { Plain, Exact };
bool ReadQuickBlock(const uint8_t* b, size_t pos, size_t end, bool zero_starts_line, SourceRule rule, int32_t after,
                    int32_t count, QuickBlock& q);

// ReadQuickBlock by the plain form's rules that also copies the text to
// `copy` (room for end - pos bytes) as it looks for the end line: when it
// gives a block, its text is the first q.TextSize bytes there. The bytes
// behind them, and all of them when it gives none, are left over.
bool ReadQuickBlockCopying(const uint8_t* b, size_t pos, size_t end, bool zero_starts_line, int32_t after,
                           int32_t count, QuickBlock& q, uint8_t* copy);

// The block's 40 entry bytes at p, its text at `offset` (0 and size 0 for
// none). Written straight into the output buffer: the entry takes no detour
// through a record on the path that most blocks take.
inline void EncodeQuickEntry(const QuickBlock& q, int32_t offset, int32_t size, uint8_t* p) {
  PutInt32LE(p + ENTRY_FLAGS_AT, size != 0 ? q.Flags | FLAG_TEXT : q.Flags);
  std::memcpy(p + ENTRY_RESREF_AT, q.SoundResRef, TLK_RESREF_SIZE);
  PutInt32LE(p + ENTRY_VOLUME_AT, 0);
  PutInt32LE(p + ENTRY_PITCH_AT, 0);
  PutInt32LE(p + ENTRY_OFFSET_AT, offset);
  PutInt32LE(p + ENTRY_SIZE_AT, size);
  PutInt32LE(p + ENTRY_LENGTH_AT, static_cast<int32_t>(FloatBits(q.SoundLength)));
}

#include "compiler/source_scanner.h"

#include <cstring>

#include "common/run_error.h"
#include "common/source_text.h"

namespace {

constexpr uint8_t CLASS_BLANK = 1;     // TAB, LF, CR, space
constexpr uint8_t CLASS_LINE_END = 2;  // LF, CR

struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    of['\t'] = of[' '] = CLASS_BLANK;
    of['\n'] = of['\r'] = CLASS_BLANK | CLASS_LINE_END;
  }
};
constexpr CharClasses CLASSES;

inline bool IsBlank(uint8_t c) { return CLASSES.of[c] & CLASS_BLANK; }
inline bool IsLineEnd(uint8_t c) { return CLASSES.of[c] & CLASS_LINE_END; }

inline uint16_t ToPos(size_t i) { return static_cast<uint16_t>(i); }

// The first LF or CR in [i, end), or end; eight bytes a step. The lowest
// flagged byte of the zero-byte test is exact, which is the one taken.
size_t FindLineEnd(const uint8_t* b, size_t i, size_t end) {
  constexpr uint64_t ONES = 0x0101010101010101u;
  constexpr uint64_t HIGHS = 0x8080808080808080u;
  for (; i + 8 <= end; i += 8) {
    uint64_t x;
    std::memcpy(&x, b + i, 8);
    const uint64_t lf = x ^ (ONES * '\n');
    const uint64_t cr = x ^ (ONES * '\r');
    const uint64_t hit = ((lf - ONES) & ~lf & HIGHS) | ((cr - ONES) & ~cr & HIGHS);
    if (hit != 0) return i + static_cast<size_t>(__builtin_ctzll(hit)) / 8;
  }
  while (i < end && !IsLineEnd(b[i])) ++i;
  return i;
}

// The first blank in [i, end), or end. Blanks are the bytes below 33 that
// the class table names; other control bytes are passed over one by one.
size_t FindBlank(const uint8_t* b, size_t i, size_t end) {
  constexpr uint64_t ONES = 0x0101010101010101u;
  constexpr uint64_t HIGHS = 0x8080808080808080u;
  while (i + 8 <= end) {
    uint64_t x;
    std::memcpy(&x, b + i, 8);
    const uint64_t low = (x - ONES * 33) & ~x & HIGHS;
    if (low == 0) {
      i += 8;
      continue;
    }
    i += static_cast<size_t>(__builtin_ctzll(low)) / 8;
    if (IsBlank(b[i])) return i;
    ++i;
  }
  while (i < end && !IsBlank(b[i])) ++i;
  return i;
}

}  // namespace

void SourceScanner::AttachBuffer(std::unique_ptr<uint8_t[]> buffer) {
  Buffer = std::move(buffer);
  Size = SCANNER_WINDOW_SIZE;
  Buffer[Size - 1] = 0;
  Pos = 0;
  DataEnd = SCANNER_LIMIT;
  ZeroStartsLine = true;
}

uint8_t SourceScanner::CharAt(uint16_t i) const {
  if (i >= Size) RunError(RTE_RANGE);
  return Buffer[i];
}

uint8_t* SourceScanner::PtrAt(uint16_t i) {
  if (!Buffer || i >= SCANNER_LIMIT) return nullptr;
  return Buffer.get() + i;
}

// memchr finds the candidates; texts hold few '@', lines many LFs.
uint16_t SourceScanner::FindDirective() {
  const uint8_t* b = Buffer.get();
  const size_t end = DataEnd;
  size_t i = Pos;
  while (i < end) {
    // Most searches start on the '@' itself: no call for those.
    if (b[i] != SOURCE_DIRECTIVE) {
      const void* hit = std::memchr(b + i, SOURCE_DIRECTIVE, end - i);
      if (!hit) {
        i = end;
        break;
      }
      i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
    }
    if (i == 0 ? ZeroStartsLine : b[i - 1] == '\n') break;
    ++i;
  }
  Pos = i < end ? ToPos(i) : SCANNER_LIMIT;
  return Pos;
}

uint16_t SourceScanner::SkipWord() {
  const uint8_t* b = Buffer.get();
  size_t i = FindBlank(b, Pos, DataEnd);
  while (i < DataEnd && IsBlank(b[i])) ++i;
  Pos = ToPos(i);
  return Pos;
}

uint16_t SourceScanner::SkipToNextLine() {
  const uint8_t* b = Buffer.get();
  size_t i = FindLineEnd(b, Pos, DataEnd);
  while (i < DataEnd && IsLineEnd(b[i])) ++i;
  Pos = ToPos(i);
  return Pos;
}

uint16_t SourceScanner::BackToLineEnd() {
  const uint8_t* b = Buffer.get();
  size_t i = Pos;
  // Bytes behind the data are never looked at; the end of the data is not
  // a line end.
  uint8_t c = i < DataEnd ? b[i] : 0;
  while (!IsLineEnd(c) && i > 0) c = b[--i];
  while (IsLineEnd(c) && i > 0) c = b[--i];
  Pos = ToPos(i);
  return Pos;
}

bool SourceScanner::TakeWord(std::string_view& word) const {
  const uint8_t* b = Buffer.get();
  size_t i = Pos;
  if (i >= DataEnd) return false;
  while (i < DataEnd && IsBlank(b[i])) ++i;
  const size_t start = i;
  i = FindBlank(b, i, DataEnd);
  // Up to L the word may continue beyond the window; an end of the data
  // below L is the end of the source and ends the word as a blank would.
  if (i >= SCANNER_LIMIT || i == start) return false;
  word = std::string_view(reinterpret_cast<const char*>(b + start), i - start);
  return true;
}

bool SourceScanner::TakeDirectiveWord(std::string_view& word) {
  const uint8_t* b = Buffer.get();
  const size_t i = Pos;
  if (i >= DataEnd) return false;
  size_t at = i;
  if (b[i] != SOURCE_DIRECTIVE) {
    const void* hit = std::memchr(b + i, SOURCE_DIRECTIVE, DataEnd - i);
    if (!hit) return false;
    at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
  }
  Pos = ToPos(at + 1);
  return TakeWord(word);
}

void DeletePrefix(char* s, uint16_t n) {
  const size_t len = std::strlen(s);
  if (len > n) std::memmove(s, s + n, len - n + 1);
  else s[0] = '\0';
}

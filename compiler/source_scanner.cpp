#include "compiler/source_scanner.h"

#include <cstring>

#include "common/run_error.h"
#include "common/source_text.h"

namespace {

inline bool IsBlank(uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
inline bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\r'; }

inline uint16_t ToPos(size_t i) { return static_cast<uint16_t>(i); }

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
    const void* hit = std::memchr(b + i, SOURCE_DIRECTIVE, end - i);
    if (!hit) break;
    i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
    if (i == 0 ? ZeroStartsLine : b[i - 1] == '\n') {
      Pos = ToPos(i);
      return Pos;
    }
    ++i;
  }
  Pos = SCANNER_LIMIT;
  return Pos;
}

uint16_t SourceScanner::SkipWord() {
  const uint8_t* b = Buffer.get();
  size_t i = Pos;
  while (i < DataEnd && !IsBlank(b[i])) ++i;
  while (i < DataEnd && IsBlank(b[i])) ++i;
  Pos = ToPos(i);
  return Pos;
}

uint16_t SourceScanner::SkipToNextLine() {
  const uint8_t* b = Buffer.get();
  size_t i = Pos;
  while (i < DataEnd && !IsLineEnd(b[i])) ++i;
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

bool SourceScanner::TakeWord(std::string& word) const {
  const uint8_t* b = Buffer.get();
  size_t i = Pos;
  if (i >= DataEnd) return false;
  while (i < DataEnd && IsBlank(b[i])) ++i;
  const size_t start = i;
  while (i < DataEnd && !IsBlank(b[i])) ++i;
  // Up to L the word may continue beyond the window; an end of the data
  // below L is the end of the source and ends the word as a blank would.
  if (i >= SCANNER_LIMIT || i == start) return false;
  word.assign(reinterpret_cast<const char*>(b + start), i - start);
  return true;
}

bool SourceScanner::TakeDirectiveWord(std::string& word) {
  const uint8_t* b = Buffer.get();
  const size_t i = Pos;
  if (i >= DataEnd) return false;
  const void* hit = std::memchr(b + i, SOURCE_DIRECTIVE, DataEnd - i);
  if (!hit) return false;
  Pos = ToPos(static_cast<size_t>(static_cast<const uint8_t*>(hit) - b) + 1);
  return TakeWord(word);
}

void DeletePrefix(char* s, uint16_t n) {
  const size_t len = std::strlen(s);
  if (len > n) std::memmove(s, s + n, len - n + 1);
  else s[0] = '\0';
}

// The scanner's buffer, its checked byte access and the prefix removal.
#include "compiler/source_scanner.h"

#include <cstring>

#include "common/run_error.h"

void SourceScanner::AttachBuffer(std::unique_ptr<uint8_t[]> buffer) {
  Buffer = std::move(buffer);
  Shown = Buffer.get();
  Size = SCANNER_WINDOW_SIZE;
  Buffer[Size - 1] = 0;
  Pos = 0;
  DataEnd = SCANNER_LIMIT;
  ZeroStartsLine = true;
}

uint8_t SourceScanner::CharAt(uint16_t i) const {
  if (i >= Size) RunError(RTE_RANGE);
  // Bytes shown from elsewhere may hold source at L, so that index is read from Buffer, which has
  // the NUL.
  return i < SCANNER_LIMIT ? Shown[i] : Buffer[i];
}

void DeletePrefix(char* s, uint16_t n) {
  const size_t len = std::strlen(s);
  // The count includes the NUL: "abcdef" with n = 2 moves five bytes, which overlap their source.
  if (len > n)
    std::memmove(s, s + n, len - n + 1);
  else
    s[0] = '\0';
}

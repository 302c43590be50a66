// The window over the source text and the scans the compilation makes in it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/source_text.h"
#include "common/word_scan.h"

constexpr uint16_t SCANNER_WINDOW_SIZE = 32768;
// L: no scan reaches this index; the window's last byte, always NUL.
constexpr uint16_t SCANNER_LIMIT = SCANNER_WINDOW_SIZE - 1;

// Positions are 16-bit indices into the window. Forward scans stop at the
// end of the data in the window (at most L); backward scans stop at 0.
// Blanks are TAB, LF, CR and space; line ends LF and CR; a directive is an
// '@' at a line start: position 0 (when the byte before the window is LF,
// or in the first window) or any position behind an LF.
class SourceScanner {
 public:
  SourceScanner() = default;   // no buffer: Size 0, Pos 0
  ~SourceScanner() = default;  // frees the window
  SourceScanner(const SourceScanner&) = delete;
  SourceScanner& operator=(const SourceScanner&) = delete;

  // Takes over a 32768-byte buffer: Size 32768, NUL at 32767, Pos 0; all of
  // the window below L counts as data until SetDataEnd says otherwise.
  void AttachBuffer(std::unique_ptr<uint8_t[]> buffer);
  // The window shows 32768 bytes held elsewhere (source bytes mapped into
  // memory) instead of its buffer, until ShowBuffer; they must stay there
  // while they are shown. Position L still reads as NUL through CharAt.
  void ShowBytes(const uint8_t* bytes) { Shown = bytes; }
  void ShowBuffer() { Shown = Buffer.get(); }
  bool ShowsBuffer() const { return Shown == Buffer.get(); }
  // The attached buffer itself, for filling it.
  uint8_t* BufferData() { return Buffer.get(); }

  void SetPos(uint16_t p) { Pos = p; }
  uint16_t GetPos() const { return Pos; }
  uint16_t GetSize() const { return Size; }
  // Buffer[i]; an index outside the window is run-time error 201.
  uint8_t CharAt(uint16_t i) const;
  // The address of window byte i, or nullptr without a buffer or when i >= L.
  const uint8_t* PtrAt(uint16_t i) const { return Buffer && i < SCANNER_LIMIT ? Shown + i : nullptr; }

  // Number of window bytes that hold source; when below L the source has
  // ended there, and the end of the data counts as a blank.
  void SetDataEnd(uint16_t n) { DataEnd = n; }
  uint16_t GetDataEnd() const { return DataEnd; }
  // Whether position 0 is a line start (the source byte before it is LF).
  void SetZeroStartsLine(bool starts) { ZeroStartsLine = starts; }
  bool GetZeroStartsLine() const { return ZeroStartsLine; }

  // The next directive from Pos on (Pos itself included), or L.
  uint16_t FindDirective();
  // Past the rest of the current word and the blanks (line ends too) after it.
  uint16_t SkipWord();
  // To the first byte of the next non-empty line.
  uint16_t SkipToNextLine();
  // Back to the last byte before the line ends that precede the current line.
  uint16_t BackToLineEnd();
  // The next word from Pos on (blanks before it skipped): its bytes in the
  // window, valid until the window moves. False when there is none, or when
  // it runs into L (it may go on beyond the window). Pos does not move.
  bool TakeWord(std::string_view& word) const;
  // From Pos, finds the next '@', moves Pos just past it and takes the word
  // there; false (Pos unchanged) when there is no '@'.
  bool TakeDirectiveWord(std::string_view& word);
  // Whether a word taken from the window begins at Pos.
  bool StartsAtPos(std::string_view word) const {
    return reinterpret_cast<const uint8_t*>(word.data()) == Shown + Pos;
  }
  // The window position just behind a word taken from it.
  uint16_t EndOf(std::string_view word) const {
    return static_cast<uint16_t>(reinterpret_cast<const uint8_t*>(word.data() + word.size()) - Shown);
  }

 private:
  std::unique_ptr<uint8_t[]> Buffer;
  const uint8_t* Shown = nullptr;  // the window's bytes: Buffer, or bytes shown instead
  uint16_t Size = 0;
  uint16_t Pos = 0;
  uint16_t DataEnd = 0;
  bool ZeroStartsLine = true;
};

// Removes the first n bytes of the NUL-terminated string s in place; a
// string of n bytes or fewer becomes empty.
void DeletePrefix(char* s, uint16_t n);

// The scans are inline: the compilation makes several of them per line.
// Those that test eight bytes at a time take the first byte as the lowest.

// Blanks: TAB, LF, CR, space; line ends: LF, CR. Tested as bits of a mask,
// without a table load in the scanning loops.
constexpr uint64_t SCAN_BLANK_BITS = 1ull << '\t' | 1ull << '\n' | 1ull << '\r' | 1ull << ' ';
constexpr uint64_t SCAN_LINE_END_BITS = 1ull << '\n' | 1ull << '\r';

inline bool ScanIsBlank(uint8_t c) { return c <= ' ' && (SCAN_BLANK_BITS >> c & 1) != 0; }
inline bool ScanIsLineEnd(uint8_t c) { return c <= '\r' && (SCAN_LINE_END_BITS >> c & 1) != 0; }

inline uint16_t ScanPos(size_t i) { return static_cast<uint16_t>(i); }

// The first LF or CR in [i, end), or end; eight bytes a step.
inline size_t ScanLineEnd(const uint8_t* b, size_t i, size_t end) {
  for (; i + 8 <= end; i += 8) {
    uint64_t x;
    std::memcpy(&x, b + i, 8);
    const uint64_t hit = WordBytesEqual(x, '\n') | WordBytesEqual(x, '\r');
    if (hit != 0) return i + FirstMarkedByte(hit);
  }
  while (i < end && !ScanIsLineEnd(b[i])) ++i;
  return i;
}

// The first blank in [i, end), or end. Blanks are among the bytes below 33;
// the other control bytes there are passed over one by one.
inline size_t ScanBlank(const uint8_t* b, size_t i, size_t end) {
  while (i + 8 <= end) {
    uint64_t x;
    std::memcpy(&x, b + i, 8);
    const uint64_t low = WordBytesBelow(x, ' ' + 1);
    if (low == 0) {
      i += 8;
      continue;
    }
    i += FirstMarkedByte(low);
    if (ScanIsBlank(b[i])) return i;
    ++i;
  }
  while (i < end && !ScanIsBlank(b[i])) ++i;
  return i;
}

// The first '@' in [i, end), or end. The next eight bytes are probed first:
// between blocks the next '@' is a few bytes away, and a call costs more.
inline size_t ScanMark(const uint8_t* b, size_t i, size_t end) {
  if (i + 8 <= end) {
    uint64_t x;
    std::memcpy(&x, b + i, 8);
    const uint64_t hit = WordBytesEqual(x, static_cast<uint8_t>(SOURCE_DIRECTIVE));
    if (hit != 0) return i + FirstMarkedByte(hit);
    i += 8;
  }
  if (i >= end) return end;
  const void* p = std::memchr(b + i, SOURCE_DIRECTIVE, end - i);
  return p ? static_cast<size_t>(static_cast<const uint8_t*>(p) - b) : end;
}

// The first directive in [i, end), or end: an '@' behind an LF, or at 0
// when zero_starts_line. memchr finds the candidates; texts hold few '@',
// lines many LFs.
inline size_t ScanDirective(const uint8_t* b, size_t i, size_t end, bool zero_starts_line) {
  while (i < end) {
    // Most searches start on the '@' itself.
    if (b[i] != SOURCE_DIRECTIVE) {
      i = ScanMark(b, i, end);
      if (i >= end) break;
    }
    if (i == 0 ? zero_starts_line : b[i - 1] == '\n') return i;
    ++i;
  }
  return end;
}

inline uint16_t SourceScanner::FindDirective() {
  const size_t i = ScanDirective(Shown, Pos, DataEnd, ZeroStartsLine);
  Pos = i < DataEnd ? ScanPos(i) : SCANNER_LIMIT;
  return Pos;
}

inline uint16_t SourceScanner::SkipWord() {
  const uint8_t* b = Shown;
  size_t i = ScanBlank(b, Pos, DataEnd);
  while (i < DataEnd && ScanIsBlank(b[i])) ++i;
  Pos = ScanPos(i);
  return Pos;
}

inline uint16_t SourceScanner::SkipToNextLine() {
  const uint8_t* b = Shown;
  size_t i = Pos;
  // Behind a word the line end usually follows at once.
  if (i >= DataEnd || !ScanIsLineEnd(b[i])) i = ScanLineEnd(b, i, DataEnd);
  while (i < DataEnd && ScanIsLineEnd(b[i])) ++i;
  Pos = ScanPos(i);
  return Pos;
}

inline uint16_t SourceScanner::BackToLineEnd() {
  const uint8_t* b = Shown;
  size_t i = Pos;
  // Bytes behind the data are never looked at; the end of the data is not
  // a line end.
  uint8_t c = i < DataEnd ? b[i] : 0;
  while (!ScanIsLineEnd(c) && i > 0) c = b[--i];
  while (ScanIsLineEnd(c) && i > 0) c = b[--i];
  Pos = ScanPos(i);
  return Pos;
}

inline bool SourceScanner::TakeWord(std::string_view& word) const {
  const uint8_t* b = Shown;
  size_t i = Pos;
  if (i >= DataEnd) return false;
  while (i < DataEnd && ScanIsBlank(b[i])) ++i;
  const size_t start = i;
  i = ScanBlank(b, i, DataEnd);
  // Up to L the word may continue beyond the window; an end of the data
  // below L is the end of the source and ends the word as a blank would.
  if (i >= SCANNER_LIMIT || i == start) return false;
  word = std::string_view(reinterpret_cast<const char*>(b + start), i - start);
  return true;
}

inline bool SourceScanner::TakeDirectiveWord(std::string_view& word) {
  const uint8_t* b = Shown;
  const size_t i = Pos;
  if (i >= DataEnd) return false;
  size_t at = i;
  if (b[i] != SOURCE_DIRECTIVE) {
    at = ScanMark(b, i, DataEnd);
    if (at >= DataEnd) return false;
  }
  Pos = ScanPos(at + 1);
  return TakeWord(word);
}

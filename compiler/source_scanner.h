// The window over the source text and the scans the compilation makes in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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
  SourceScanner() = default;  // no buffer: Size 0, Pos 0
  ~SourceScanner() = default;  // frees the window
  SourceScanner(const SourceScanner&) = delete;
  SourceScanner& operator=(const SourceScanner&) = delete;

  // Takes over a 32768-byte buffer: Size 32768, NUL at 32767, Pos 0; all of
  // the window below L counts as data until SetDataEnd says otherwise.
  void AttachBuffer(std::unique_ptr<uint8_t[]> buffer);

  void SetPos(uint16_t p) { Pos = p; }
  uint16_t GetPos() const { return Pos; }
  uint16_t GetSize() const { return Size; }
  // Buffer[i]; an index outside the window is run-time error 201.
  uint8_t CharAt(uint16_t i) const;
  // The address of Buffer[i], or nullptr without a buffer or when i >= L.
  uint8_t* PtrAt(uint16_t i);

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

 private:
  std::unique_ptr<uint8_t[]> Buffer;
  uint16_t Size = 0;
  uint16_t Pos = 0;
  uint16_t DataEnd = 0;
  bool ZeroStartsLine = true;
};

// Removes the first n bytes of the NUL-terminated string s in place; a
// string of n bytes or fewer becomes empty.
void DeletePrefix(char* s, uint16_t n);

// The way between a code page and UTF-8 for whole texts at the speed of a
// table look-up per byte: tables made once from the code page's own
// decoding, so that both ways give exactly what DecodeText and EncodeText
// give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/code_page.h"

class TextRecoder {
 public:
  explicit TextRecoder(const CodePage& cp);
  const CodePage& Page() const { return Cp; }

  // Decodes src[0..n) into dst, which must hold DecodeRoom(n) bytes, up to
  // the first byte that is not text; `done` gets its offset (n when all is
  // text). Returns the number of bytes written.
  size_t Decode(const char* src, size_t n, char* dst, size_t& done) const;
  static constexpr size_t DecodeRoom(size_t n) { return 3 * n + 4; }
  // Encodes the UTF-8 src[0..n) into dst, which must hold EncodeRoom(n)
  // bytes, up to the first character the code page lacks or byte that is
  // not UTF-8; `done` gets its offset. Returns the number of bytes written.
  size_t Encode(const char* src, size_t n, char* dst, size_t& done) const;
  static constexpr size_t EncodeRoom(size_t n) { return n; }
  // The offset of the first byte of src[0..n) that is not text (n when
  // all is): Decode without its output.
  size_t TextUpTo(const char* src, size_t n) const;
  // Whether every byte on its own is text (a single-byte page without holes).
  bool EveryByteIsText() const { return AllBytes; }

 private:
  const CodePage& Cp;
  bool Utf8;
  bool AllBytes = true;
  // A byte's UTF-8 (up to three bytes, the length in the top byte); 0 when
  // it is no character on its own.
  uint32_t Single[256] = {};
  // A lead and a trail byte's UTF-8 likewise, by lead * 256 + trail; empty
  // for single-byte pages.
  std::unique_ptr<uint32_t[]> Pairs;
  // A code point's bytes (a byte, or lead * 256 + trail); 0 for none.
  std::unique_ptr<uint16_t[]> Back;
  // By the two bytes of a character's UTF-8 (the first in the low byte):
  // 0x100 and its one byte in the code page; 0 for any other.
  std::unique_ptr<uint16_t[]> Two;
};

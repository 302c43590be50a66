// A table's texts and sound names decoded from its code page, for a source
// text in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_recoding.h"

// The UTF-8 of `text` into dst (TextRecoder::DecodeRoom of its size);
// `length` gets how many bytes that is. False at the first byte sequence
// that is not text of the code page; `bad` gets its offset. Bytes below
// 0x80 (NULs, CRs and the other control bytes too) are always themselves.
bool DecodePlainText(const TextRecoder& r, std::string_view text, char* dst, size_t& length, size_t& bad);
// The same into a string.
bool DecodePlainText(const TextRecoder& r, std::string_view text, std::string& out, size_t& bad);

// A text decoded for the exact form: its UTF-8, and the bytes that are not
// text of the code page, each with its place in the UTF-8.
struct DecodedText {
  std::string Utf8;
  std::vector<std::pair<size_t, unsigned char>> Kept;
};
void DecodeExactText(const TextRecoder& r, std::string_view text, DecodedText& d);
// Writes the decoded text as the exact form shows it (EncodeExactText on
// its UTF-8) into dst, each kept byte as \xHH, and returns the length; a
// text with kept bytes must be `escaped`. dst must hold
// 2 * Utf8.size() + 4 * Kept.size() bytes.
size_t PutExactDecoded(char* dst, const DecodedText& d, bool escaped);

// The most bytes a decoded text takes in the exact form per byte of the
// table (\xHH).
constexpr size_t DECODED_EXACT_PER_BYTE = 4;

// `text` with every byte from 0x80 on written as \xHH: an exact line that
// is escaped anyway (SoundResRef's) and so stays ASCII.
std::string EscapeHighBytes(std::string_view text);

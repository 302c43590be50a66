// A table's texts and sound names decoded from its code page, for a source
// text in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/code_page.h"

// The UTF-8 of `text` into `out` (emptied first). False at the first byte
// sequence that is not text of the code page; `bad` gets its offset. Bytes
// below 0x80 (NULs, CRs and the other control bytes too) are always
// themselves.
bool DecodePlainText(const CodePage& cp, std::string_view text, std::string& out, size_t& bad);

// A text decoded for the exact form: its UTF-8, and the bytes that are not
// text of the code page, each with its place in the UTF-8.
struct DecodedText {
  std::string Utf8;
  std::vector<std::pair<size_t, unsigned char>> Kept;
};
void DecodeExactText(const CodePage& cp, std::string_view text, DecodedText& d);
// Writes the decoded text as the exact form shows it (EncodeExactText on
// its UTF-8) into dst, each kept byte as \xHH, and returns the length; a
// text with kept bytes must be `escaped`. dst must hold
// 2 * Utf8.size() + 4 * Kept.size() bytes.
size_t PutExactDecoded(char* dst, const DecodedText& d, bool escaped);

// The most bytes a decoded text takes in the exact form per byte of the
// table (\xHH), and in the plain form (a UTF-8 character of three bytes).
constexpr size_t DECODED_EXACT_PER_BYTE = 4;
constexpr size_t DECODED_PLAIN_PER_BYTE = 3;

// `text` with every byte from 0x80 on written as \xHH: an exact line that
// is escaped anyway (SoundResRef's) and so stays ASCII.
std::string EscapeHighBytes(std::string_view text);

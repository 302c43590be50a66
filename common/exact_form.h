// The exact source text: the words of its extra lines and the escapes of its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/tlk_format.h"

// The first line: "@tlk exact 2". Readers compare the words in any letter
// case, with any blanks between them. Version 1 sources (no end line) are
// still read.
constexpr std::string_view EXACT_WORD_EXACT = "exact";
constexpr int EXACT_VERSION = 2;
constexpr std::string_view EXACT_FIRST_LINE = "@tlk exact 2";
// The last line of a version 2 source: a source without it was cut short.
constexpr std::string_view EXACT_WORD_EOF = "eof";
constexpr std::string_view EXACT_END_LINE = "@eof";

// Header lines, before the first block, each only where the blocks do not
// imply the value: the language is 0, the count one more than the last
// index, the string data right behind the entry table.
constexpr std::string_view EXACT_WORD_LANGUAGE = "language";
constexpr std::string_view EXACT_WORD_COUNT = "count";
constexpr std::string_view EXACT_WORD_ENTRIES_OFFSET = "entriesoffset";

// Lines of an entry's block between its index line and its text, each only
// where the entry differs from what the compiler derives.
constexpr std::string_view EXACT_WORD_FLAGS = "flags";        // decimal
constexpr std::string_view EXACT_WORD_VOLUME = "volume";      // VolumeVariance, decimal
constexpr std::string_view EXACT_WORD_PITCH = "pitch";        // PitchVariance, decimal
constexpr std::string_view EXACT_WORD_OFFSET = "offset";      // StringOffset, decimal
constexpr std::string_view EXACT_WORD_RESREF = "resref";      // all 16 bytes, escaped
constexpr std::string_view EXACT_WORD_LENGBITS = "lengbits";  // SoundLength's bits, 8 hex digits
constexpr std::string_view EXACT_WORD_ESCAPED = "escaped";    // the text holds backslash escapes

// A block of file bytes that no header, entry or text covers; its optional
// argument is its place counted from EntriesOffset.
constexpr std::string_view EXACT_WORD_DATA = "data";

// The escapes: a backslash and one of these letters, or \x and two hex digits.
constexpr char EXACT_ESCAPE = '\\';

// Whether the stored bytes need the escapes of an "@escaped" text: a NUL,
// or a CR as the last byte (the reader would take it with the LF behind
// for the line end before "@end").
bool TextNeedsEscapes(std::string_view text);
// Whether a line of the text begins with '@' (it is written with one more).
bool TextHasMarkLine(std::string_view text);

// Writes `text` as the exact form shows it into dst and returns the length:
// a line that begins with '@' gets one more in front; with `escaped`, a
// backslash is doubled, a NUL is \0 and a CR as the last byte is \r. dst
// must hold 2 * text.size() bytes. `line_start`: whether text[0] begins a
// line; on return, whether the byte behind the text would.
size_t EncodeExactText(char* dst, std::string_view text, bool escaped, bool& line_start, bool last_piece = true);

// The bytes of a text in the exact form, decoded in place: one '@' removed
// from lines that begin with two, and with `escaped` the backslash escapes
// turned into their bytes. Returns the new length, or SIZE_MAX when an
// escape does not decode; `bad` then gets its offset in the form.
size_t DecodeExactText(char* text, size_t n, bool escaped, size_t& bad);

// One piece of a form too long to decode at once: decodes src[0, n) into
// dst (which may be src) and returns the bytes written. `used` gets the
// source bytes taken: all of them for the last piece, else up to an escape
// or a doubled '@' that the next piece may complete. `line_start` carries
// from piece to piece (true at the start of the form). SIZE_MAX with `bad`
// for an escape that does not decode.
size_t DecodeExactPiece(const char* src, size_t n, char* dst, bool escaped, bool last_piece, bool& line_start,
                        size_t& used, size_t& bad);

// SoundResRef (its 16 bytes at `resref`) as "@sound" writes it: the name
// is made of printable bytes without blanks and only NULs follow it.
// `length` gets the name's length (the bytes before the first NUL).
bool SoundNamePlain(const char* resref, size_t& length);
// The 16 bytes of SoundResRef escaped, the NULs behind the last other byte
// left out; no blanks or control bytes in it.
std::string ResRefText(const TlkEntry& e);
// The inverse; false when the text does not decode to at most 16 bytes.
bool ReadResRefText(std::string_view text, char (&resref)[TLK_RESREF_SIZE]);

// Whether "@leng" with the 18-decimal text of x reads back to x's very bits
// (never for -0.0, an infinity or a NaN).
bool LengReadsBack(float x);
// The "@leng" word as a single, correctly rounded; false when the whole
// word is not a decimal number.
bool ReadLengWord(std::string_view word, float& x);

// Flags as the compiler derives them from the text and the sound name.
inline int32_t DerivedFlags(int32_t string_size, const char* resref) {
  return (string_size != 0 ? FLAG_TEXT : 0) | (resref[0] != '\0' ? FLAG_SOUND | FLAG_LENGTH : 0);
}

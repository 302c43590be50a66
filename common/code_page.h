// The code pages of talk-table texts, and the lossless way between them and UTF-8.
//
// A byte sequence is text of a code page only when decoding it and encoding
// the result again gives the very same bytes; every other sequence is "not
// text" and is left to the caller (escaped in the exact form, refused in the
// plain form). A byte 0x80 to 0x9F that a single-byte code page leaves
// undefined is text: it decodes to the C1 code point of the same value.
// Decoding never composes or best-fits: one sequence, one code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct CodePage;  // one supported encoding; lives for the whole run

// The code page that `name` names, in any case: "1252", "cp1252",
// "windows-1252" for each of 874, 932, 936, 949, 950, 1250 to 1258;
// "utf-8", "utf8", "65001" (also "cp65001") for UTF-8 (checked, not
// converted); and the names of exactly these tables: "windows-31j" (932),
// "gbk" (936), "uhc" (949). Not "shift_jis", "euc-kr" or "big5": their
// tables are other ones. nullptr when the name is unknown.
const CodePage* FindCodePage(std::string_view name);
// The one spelling a source records and messages use: "cp1252", "utf-8".
std::string_view CodePageName(const CodePage& cp);
// The names of every supported code page, in their one spelling, joined by ", ".
std::string CodePageNames();
bool IsUtf8CodePage(const CodePage& cp);

// Appends to `out` the UTF-8 of `text`, decoded from the code page, up to
// the first byte that is not text of it. Returns the offset of that byte,
// or text.size() when all of `text` is text. A caller that keeps going
// deals with that one byte and calls again behind it.
size_t DecodeText(const CodePage& cp, std::string_view text, std::string& out);

// Appends to `out` the code page's bytes for the UTF-8 `text`, up to the
// first character the code page lacks or the first byte that is not UTF-8.
// Returns the offset of that character (or byte), or text.size().
size_t EncodeText(const CodePage& cp, std::string_view text, std::string& out);

// EncodeText one character at a time, without its steps of 16 bytes: the
// same results, slower; what the tests hold it to.
size_t EncodeTextPlain(const CodePage& cp, std::string_view text, std::string& out);

// The length of the longest start of `text` that is valid UTF-8.
size_t Utf8ValidUpTo(std::string_view text);
// The code point of the UTF-8 character that starts at `text[at]`, and its
// length in bytes; a byte that starts no valid UTF-8 character gives
// length 1 and returns -1.
long Utf8CodePointAt(std::string_view text, size_t at, size_t& length);
// The number of code points in `text` up to offset `at` (invalid bytes
// count one each): a 0-based column.
size_t Utf8Column(std::string_view text, size_t at);

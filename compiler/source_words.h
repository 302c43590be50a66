// The words of directive lines: keywords, entry indices and sound lengths.
#pragma once

#include <cstdint>
#include <string_view>

enum class Keyword { Other, End, Sound, Leng };

// "end", "sound" or "leng" with the letters in any case, or Other. The word
// lies in the window, which has at least four bytes from its start on.
Keyword KeywordOf(std::string_view w);

// The keyword of the word at p when it is one of the three, ends at a blank
// and is followed by that blank; Other for anything else. Eight bytes from
// p on are read; *len gets the keyword's length.
Keyword KeywordAt(const uint8_t* p, size_t& len);

// The plain decimal index at p: 1 to 7 digits and the byte behind them,
// which is not a digit. Returns the count of digits, their value in n; 0
// when p does not start so. Eight bytes from p on are read.
size_t ShortIndexAt(const uint8_t* p, int32_t& n);

// The index of an index line: the whole word is a number as
// ReadSignedNumber reads it.
bool ReadIndexWord(std::string_view word, int32_t& n);

// The "@leng" word as the nearest single: 0.0 when the whole word is not a
// decimal number (sign, digits with a point, exponent); false when its value
// lies beyond the single range.
bool ReadSoundLength(std::string_view word, float& length);

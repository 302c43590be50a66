// The words of directive lines: keywords, entry indices and sound lengths.
#pragma once

#include <cstdint>
#include <string_view>

enum class Keyword { Other, End, Sound, Leng };

// "end", "sound" or "leng" with the letters in any case, or Other. The word
// lies in the window, which has at least four bytes from its start on.
Keyword KeywordOf(std::string_view w);

// The index of an index line: the whole word is an optional sign and
// decimal digits, or a sign, '$' and hexadecimal digits, whose value fits
// a signed 32-bit integer.
bool ReadIndexWord(std::string_view word, int32_t& n);

// The "@leng" word as the nearest single: 0.0 when the whole word is not a
// decimal number (sign, digits with a point, exponent); false when its value
// lies beyond the single range.
bool ReadSoundLength(std::string_view word, float& length);

// The decimal text of a loop index that counts up from 0, kept in place:
// cheaper than converting every index anew.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "byte k of the text is byte k of the words");

class IndexText {
 public:
  IndexText() = default;
  // Counting on from v.
  explicit IndexText(uint32_t v) {
    char digits[10];
    size_t k = sizeof digits;
    do {
      digits[--k] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    Length = sizeof digits - k;
    Words[0] = 0;
    std::memcpy(Words, digits + k, Length);
    TakeLast();
  }
  // The text starts at Data(). The digits live in two words and change by
  // whole-word arithmetic: a copy that reads them right after a count then
  // takes them from the store at once, where a byte written alone would
  // hold the copy up.
  const char* Data() const { return reinterpret_cast<const char*>(Words); }
  size_t Size() const { return Length; }
  std::string_view Text() const { return {Data(), Length}; }
  // Writes the text to buf and returns its length; the 16 bytes from buf
  // on may be written.
  size_t CopyTo(char* buf) const {
    std::memcpy(buf, &Words[0], 8);
    if (Length > 8) std::memcpy(buf + 8, &Words[1], 8);
    return Length;
  }
  void Next() {
    // Nine times in ten only the last digit changes: one add, where its place
    // and its value are kept and not worked out from the length.
    if (Ones != 9) {
      ++Ones;
      Words[LastWord] += LastUnit;
      return;
    }
    size_t k = Length;
    while (k > 0 && Digit(k - 1) == '9') {
      --k;
      Words[k / 8] -= uint64_t{9} << Shift(k);
    }
    Ones = 0;
    if (k > 0) {
      Words[(k - 1) / 8] += uint64_t{1} << Shift(k - 1);
      return;
    }
    // 9...9 became 0...0: one digit more.
    Words[0] += 1;
    Words[Length / 8] += uint64_t{'0'} << Shift(Length);
    ++Length;
    TakeLast();
  }

 private:
  static unsigned Shift(size_t k) { return static_cast<unsigned>(8 * (k % 8)); }
  unsigned Digit(size_t k) const { return static_cast<unsigned>(Words[k / 8] >> Shift(k)) & 0xFF; }

  // The place of the last digit and its value.
  void TakeLast() {
    LastWord = (Length - 1) / 8;
    LastUnit = uint64_t{1} << Shift(Length - 1);
    Ones = Digit(Length - 1) - '0';
  }

  uint64_t Words[2] = {'0', 0};  // 2147483647 has 10 digits
  size_t Length = 1;
  size_t LastWord = 0;     // the word of the last digit
  uint64_t LastUnit = 1;   // 1 in the last digit's byte of that word
  unsigned Ones = 0;       // the last digit's value
};

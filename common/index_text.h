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
    len_ = sizeof digits - k;
    words_[0] = 0;
    std::memcpy(words_, digits + k, len_);
  }
  // The text starts at Data(). The digits live in two words and change by
  // whole-word arithmetic: a copy that reads them right after a count then
  // takes them from the store at once, where a byte written alone would
  // hold the copy up.
  const char* Data() const { return reinterpret_cast<const char*>(words_); }
  size_t Size() const { return len_; }
  std::string_view Text() const { return {Data(), len_}; }
  // Writes the text to buf and returns its length; the 16 bytes from buf
  // on may be written.
  size_t CopyTo(char* buf) const {
    std::memcpy(buf, &words_[0], 8);
    if (len_ > 8) std::memcpy(buf + 8, &words_[1], 8);
    return len_;
  }
  void Next() {
    // Nine times in ten only the last digit changes.
    const size_t last = len_ - 1;
    if (Digit(last) != '9') {
      words_[last / 8] += uint64_t{1} << Shift(last);
      return;
    }
    size_t k = len_;
    while (k > 0 && Digit(k - 1) == '9') {
      --k;
      words_[k / 8] -= uint64_t{9} << Shift(k);
    }
    if (k > 0) {
      words_[(k - 1) / 8] += uint64_t{1} << Shift(k - 1);
      return;
    }
    // 9...9 became 0...0: one digit more.
    words_[0] += 1;
    words_[len_ / 8] += uint64_t{'0'} << Shift(len_);
    ++len_;
  }

 private:
  static unsigned Shift(size_t k) { return static_cast<unsigned>(8 * (k % 8)); }
  unsigned Digit(size_t k) const { return static_cast<unsigned>(words_[k / 8] >> Shift(k)) & 0xFF; }

  uint64_t words_[2] = {'0', 0};  // 2147483647 has 10 digits
  size_t len_ = 1;
};

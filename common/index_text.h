// The decimal text of a loop index that counts up from 0, kept in place:
// cheaper than converting every index anew.
#pragma once

#include <cstddef>
#include <string_view>

class IndexText {
 public:
  // The digits start at Data(); the INDEX_TEXT_ROOM bytes from there on may
  // be copied whole (a fixed-size copy is cheaper than one of Size() bytes).
  static constexpr size_t INDEX_TEXT_ROOM = 16;
  const char* Data() const { return digits_; }
  size_t Size() const { return len_; }
  std::string_view Text() const { return {digits_, len_}; }
  void Next() {
    size_t k = len_;
    while (k > 0 && digits_[k - 1] == '9') digits_[--k] = '0';
    if (k > 0) {
      ++digits_[k - 1];
      return;
    }
    // 9...9 became 0...0: one digit more.
    digits_[0] = '1';
    digits_[len_++] = '0';
  }

 private:
  char digits_[INDEX_TEXT_ROOM] = {'0'};  // 2147483647 has 10 digits
  size_t len_ = 1;
};

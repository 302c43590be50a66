// The source text's output: a buffer whose blocks are built in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/run_error.h"

// Bytes go to the file from its start, in writes of `capacity` bytes at
// multiples of it (whole pages of the system's cache). What is committed
// reaches the file on Flush and when the run stops for any reason: a
// run-time error keeps the text written so far.
class TextOut {
 public:
  // `room_max`: the most that one Room call may ask for.
  TextOut(const BinFile& file, size_t capacity, size_t room_max);
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Space for n bytes (n <= room_max) behind what is committed; a write
  // failure is 101.
  char* Room(size_t n, SourceLoc loc = SourceLoc::current()) {
    if (used_ + n > buf_.size()) Flush(loc);
    return buf_.data() + used_;
  }
  // The first n bytes of the last Room become part of the text.
  void Commit(size_t n, SourceLoc loc = SourceLoc::current()) {
    used_ += n;
    if (used_ >= capacity_) WriteFull(loc);
  }
  void Append(std::string_view s, SourceLoc loc = SourceLoc::current());
  void Flush(SourceLoc loc = SourceLoc::current());

 private:
  void WriteFull(SourceLoc loc);
  static void FlushOnStop(void* self);
  const BinFile& file_;
  size_t capacity_;
  std::vector<char> buf_;  // capacity plus the largest room
  size_t used_ = 0;
  int64_t pos_ = 0;  // file position of buf_[0]
  bool failed_ = false;  // a write failed: the stop must not try it again
};

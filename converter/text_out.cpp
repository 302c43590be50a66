/*
 * Collects text in memory and writes it at rising file positions: Append fills Room and Commits, a
 * full buffer goes out through WriteFull, the rest through Flush. A hook registered for the
 * object's lifetime saves committed bytes when a run stops, unless failed_ shows that a write
 * caused the stop.
 */
#include "converter/text_out.h"

#include <algorithm>
#include <cstring>

TextOut::TextOut(const BinFile& file, size_t capacity, size_t room_max)
    : file_(file), capacity_(capacity), buf_(capacity + room_max) {
  RegisterStopFlush(this, &TextOut::FlushOnStop);
}

TextOut::~TextOut() { UnregisterStopFlush(this); }

void TextOut::Append(std::string_view s, SourceLoc loc) {
  while (!s.empty()) {
    // The buffer's size less capacity_ is room_max, so longer texts go in pieces.
    const size_t n = std::min(s.size(), buf_.size() - capacity_);
    std::memcpy(Room(n, loc), s.data(), n);
    Commit(n, loc);
    s.remove_prefix(n);
  }
}

void TextOut::Flush(SourceLoc loc) {
  if (used_ == 0) return;
  failed_ = true;
  WriteAt(file_, pos_, buf_.data(), used_, loc);
  failed_ = false;
  pos_ += static_cast<int64_t>(used_);
  used_ = 0;
}

void TextOut::WriteFull(SourceLoc loc) {
  failed_ = true;
  WriteAt(file_, pos_, buf_.data(), capacity_, loc);
  failed_ = false;
  pos_ += static_cast<int64_t>(capacity_);
  used_ -= capacity_;
  std::memmove(buf_.data(), buf_.data() + capacity_, used_);
}

void TextOut::FlushOnStop(void* self) {
  auto* t = static_cast<TextOut*>(self);
  if (t->failed_ || t->used_ == 0 || !IsOpen(t->file_)) return;
  TryWriteAt(t->file_, t->pos_, t->buf_.data(), t->used_);
  t->pos_ += static_cast<int64_t>(t->used_);
  t->used_ = 0;
}

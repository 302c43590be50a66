#include "common/buffered_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

OutBuffer::OutBuffer(const BinFile& file, int64_t pos, size_t capacity, size_t room_max)
    : file_(file), pos_(pos), buf_(capacity + room_max), full_at_(room_max > 0 ? capacity : SIZE_MAX) {
  RegisterStopFlush(this, &OutBuffer::FlushOnStop);
}

OutBuffer::~OutBuffer() { UnregisterStopFlush(this); }

void OutBuffer::Append(const void* data, size_t n, SourceLoc loc) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (full_at_ != SIZE_MAX) {
    // In pieces that fit the room, so that the writes stay whole capacities.
    while (n > 0) {
      const size_t k = std::min(n, buf_.size() - full_at_);
      std::memcpy(Reserve(k, loc), p, k);
      Commit(k, loc);
      p += k;
      n -= k;
    }
    return;
  }
  if (used_ + n > buf_.size()) {
    Flush(loc);
    if (n >= buf_.size()) {
      failed_ = true;
      WriteAt(file_, pos_, p, n, loc);
      failed_ = false;
      pos_ += static_cast<int64_t>(n);
      return;
    }
  }
  std::memcpy(buf_.data() + used_, p, n);
  used_ += n;
}

void OutBuffer::WriteFull(SourceLoc loc) {
  failed_ = true;
  WriteAt(file_, pos_, buf_.data(), full_at_, loc);
  failed_ = false;
  pos_ += static_cast<int64_t>(full_at_);
  used_ -= full_at_;
  std::memmove(buf_.data(), buf_.data() + full_at_, used_);
}

void OutBuffer::Flush(SourceLoc loc) {
  if (used_ == 0) return;
  failed_ = true;
  WriteAt(file_, pos_, buf_.data(), used_, loc);
  failed_ = false;
  pos_ += static_cast<int64_t>(used_);
  used_ = 0;
}

void OutBuffer::MoveTo(int64_t pos, SourceLoc loc) {
  Flush(loc);
  pos_ = pos;
}

void OutBuffer::FlushOnStop(void* self) {
  auto* b = static_cast<OutBuffer*>(self);
  if (b->failed_ || b->used_ == 0 || !IsOpen(b->file_)) return;
  TryWriteAt(b->file_, b->pos_, b->buf_.data(), b->used_);
  b->pos_ += static_cast<int64_t>(b->used_);
  b->used_ = 0;
}

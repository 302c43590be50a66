#include "common/buffered_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

OutBuffer::OutBuffer(const BinFile& file, int64_t pos, size_t capacity, size_t room_max)
    : file_(file),
      pos_(pos),
      size_(capacity + room_max),
      buf_(new uint8_t[size_]),
      full_at_(room_max > 0 ? capacity : SIZE_MAX) {
  RegisterStopFlush(this, &OutBuffer::FlushOnStop);
}

OutBuffer::~OutBuffer() { UnregisterStopFlush(this); }

void OutBuffer::AppendSlow(const void* data, size_t n, SourceLoc loc) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (full_at_ != SIZE_MAX) {
    // In pieces that fit the room, so that the writes stay whole capacities.
    while (n > 0) {
      const size_t k = std::min(n, size_ - full_at_);
      std::memcpy(Reserve(k, loc), p, k);
      Commit(k, loc);
      p += k;
      n -= k;
    }
    return;
  }
  if (used_ + n > size_) {
    HandOver(used_, loc);
    if (n >= size_) {
      WaitForWrite(loc);
      failed_ = true;
      WriteAt(file_, pos_, p, n, loc);
      failed_ = false;
      pos_ += static_cast<int64_t>(n);
      return;
    }
  }
  std::memcpy(buf_.get() + used_, p, n);
  used_ += n;
}

void OutBuffer::WaitForWrite(SourceLoc loc) {
  if (const FileError err = behind_.Wait()) {
    failed_ = true;
    WriteFailed(file_, err, loc);
  }
}

void OutBuffer::HandOver(size_t n, SourceLoc loc) {
  if (n == 0) return;
  if (pos_ < 0) WriteAt(file_, pos_, buf_.get(), n, loc);  // the error of a negative position
  WaitForWrite(loc);
  const size_t rest = used_ - n;
  if (!spare_) spare_.reset(new uint8_t[size_]);
  std::memcpy(spare_.get(), buf_.get() + n, rest);
  behind_.Start(file_, pos_, buf_.get(), n);
  buf_.swap(spare_);
  pos_ += static_cast<int64_t>(n);
  used_ = rest;
}

void OutBuffer::Flush(SourceLoc loc) {
  WaitForWrite(loc);
  if (used_ == 0) return;
  failed_ = true;
  WriteAt(file_, pos_, buf_.get(), used_, loc);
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
  if (b->behind_.Wait()) b->failed_ = true;
  if (b->failed_ || b->used_ == 0 || !IsOpen(b->file_)) return;
  TryWriteAt(b->file_, b->pos_, b->buf_.get(), b->used_);
  b->pos_ += static_cast<int64_t>(b->used_);
  b->used_ = 0;
}

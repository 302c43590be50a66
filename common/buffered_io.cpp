#include "common/buffered_io.h"

#include <cstring>

BlockReader::BlockReader(const BinFile& file, int64_t pos, size_t block_size)
    : file_(file), buf_(block_size), buf_pos_(pos) {}

const uint8_t* BlockReader::Take(size_t n, SourceLoc loc) {
  if (have_ - at_ < n) {
    if (ended_) return nullptr;
    // Keep the unread tail, refill behind it.
    const size_t rest = have_ - at_;
    std::memmove(buf_.data(), buf_.data() + at_, rest);
    buf_pos_ += static_cast<int64_t>(at_);
    at_ = 0;
    const size_t want = buf_.size() - rest;
    const size_t got = ReadAt(file_, buf_pos_ + static_cast<int64_t>(rest), buf_.data() + rest, want, loc);
    have_ = rest + got;
    ended_ = got < want;
    if (have_ < n) return nullptr;
  }
  const uint8_t* p = buf_.data() + at_;
  at_ += n;
  return p;
}

void BlockReader::Seek(int64_t pos) {
  const int64_t end = buf_pos_ + static_cast<int64_t>(have_);
  if (pos >= buf_pos_ && pos <= end) {
    at_ = static_cast<size_t>(pos - buf_pos_);
    return;
  }
  buf_pos_ = pos;
  at_ = have_ = 0;
  ended_ = false;
}

OutBuffer::OutBuffer(const BinFile& file, int64_t pos, size_t capacity)
    : file_(file), pos_(pos), capacity_(capacity) {
  buf_.reserve(capacity);
  RegisterStopFlush(this, &OutBuffer::FlushOnStop);
}

OutBuffer::~OutBuffer() { UnregisterStopFlush(this); }

void OutBuffer::Append(const void* data, size_t n, SourceLoc loc) {
  if (buf_.size() + n > capacity_) {
    Flush(loc);
    if (n >= capacity_) {
      failed_ = true;
      WriteAt(file_, pos_, data, n, loc);
      failed_ = false;
      pos_ += static_cast<int64_t>(n);
      return;
    }
  }
  const auto* p = static_cast<const uint8_t*>(data);
  buf_.insert(buf_.end(), p, p + n);
}

void OutBuffer::Flush(SourceLoc loc) {
  if (buf_.empty()) return;
  failed_ = true;
  WriteAt(file_, pos_, buf_.data(), buf_.size(), loc);
  failed_ = false;
  pos_ += static_cast<int64_t>(buf_.size());
  buf_.clear();
}

void OutBuffer::MoveTo(int64_t pos, SourceLoc loc) {
  Flush(loc);
  pos_ = pos;
}

void OutBuffer::FlushOnStop(void* self) {
  auto* b = static_cast<OutBuffer*>(self);
  if (b->failed_ || b->buf_.empty() || !IsOpen(b->file_)) return;
  TryWriteAt(b->file_, b->pos_, b->buf_.data(), b->buf_.size());
  b->pos_ += static_cast<int64_t>(b->buf_.size());
  b->buf_.clear();
}

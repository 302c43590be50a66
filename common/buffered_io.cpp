// OutBuffer: write-back buffers handed to background writes.
#include "common/buffered_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Appended bytes gather in Buf until HandOver gives them to a background write and goes on filling
// Spare. A new background write first waits for the one before, which keeps one in flight and
// leaves the other buffer free. Pos moves on once a write has started, not when it ends.
OutBuffer::OutBuffer(const BinFile& file, int64_t pos, size_t capacity, size_t room_max)
    : File(file),
      Pos(pos),
      Size(capacity + room_max),
      Buf(new uint8_t[Size]),
      FullAt(room_max > 0 ? capacity : SIZE_MAX) {
  RegisterStopFlush(this, &OutBuffer::FlushOnStop);
}

OutBuffer::~OutBuffer() { UnregisterStopFlush(this); }

void OutBuffer::AppendSlow(const void* data, size_t n, SourceLoc loc) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (FullAt != SIZE_MAX) {
    // In pieces that fit the room, so that the writes stay whole capacities.
    while (n > 0) {
      // Size - FullAt is room_max: with a room of 8, 37 bytes go in as 8, 8, 8, 8 and 5.
      const size_t k = std::min(n, Size - FullAt);
      std::memcpy(Reserve(k, loc), p, k);
      Commit(k, loc);
      p += k;
      n -= k;
    }
    return;
  }
  if (Used + n > Size) {
    HandOver(Used, loc);
    if (n >= Size) {
      WaitForWrite(loc);
      Failed = true;
      WriteAt(File, Pos, p, n, loc);
      Failed = false;
      Pos += static_cast<int64_t>(n);
      return;
    }
  }
  std::memcpy(Buf.get() + Used, p, n);
  CheckNotedFault();
  Used += n;
}

void OutBuffer::WaitForWrite(SourceLoc loc) {
  if (const FileError err = Behind.Wait()) {
    Failed = true;
    WriteFailed(File, err, loc);
  }
}

void OutBuffer::HandOver(size_t n, SourceLoc loc) {
  if (n == 0) return;
  if (Pos < 0) WriteAt(File, Pos, Buf.get(), n, loc);  // the error of a negative position
  WaitForWrite(loc);
  const size_t rest = Used - n;
  if (!Spare) Spare.reset(new uint8_t[Size]);
  // With 20 bytes used and n 16, the last 4 open the next buffer.
  std::memcpy(Spare.get(), Buf.get() + n, rest);
  Behind.Start(File, Pos, Buf.get(), n);
  Buf.swap(Spare);
  Pos += static_cast<int64_t>(n);
  Used = rest;
}

void OutBuffer::AppendOwned(std::string& piece, size_t n, SourceLoc loc) {
  HandOver(Used, loc);
  // HandOver may just have started a write, or returned at once on an empty buffer; Owned must be
  // idle before the swap.
  WaitForWrite(loc);
  if (n == 0) return;
  if (Pos < 0) WriteAt(File, Pos, piece.data(), n, loc);  // the error of a negative position
  Owned.swap(piece);
  Behind.Start(File, Pos, Owned.data(), n);
  Pos += static_cast<int64_t>(n);
}

void OutBuffer::Flush(SourceLoc loc) {
  CheckNotedFault();
  WaitForWrite(loc);
  if (Used == 0) return;
  // Set beforehand, so that if WriteAt stops the run, FlushOnStop does not write these bytes
  // again.
  Failed = true;
  WriteAt(File, Pos, Buf.get(), Used, loc);
  Failed = false;
  Pos += static_cast<int64_t>(Used);
  Used = 0;
}

void OutBuffer::MoveTo(int64_t pos, SourceLoc loc) {
  Flush(loc);
  Pos = pos;
}

void OutBuffer::FlushOnStop(void* self) {
  auto* b = static_cast<OutBuffer*>(self);
  // After a failed background write, the bytes that follow it are not written either.
  if (b->Behind.Wait()) b->Failed = true;
  if (b->Failed || b->Used == 0 || !IsOpen(b->File)) return;
  TryWriteAt(b->File, b->Pos, b->Buf.get(), b->Used);
  b->Pos += static_cast<int64_t>(b->Used);
  b->Used = 0;
}

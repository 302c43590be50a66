// Write-back buffering over BinFile.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/files.h"

// Collects writes at an advancing file position. What it holds reaches the
// file on Flush, when full, and when the run stops for any reason.
//
// A full buffer is written by a background write while the next one fills,
// so a failure of that write (disk full) stops the run at the next hand-over
// or Flush: at most one buffer later than a write in place would.
//
// With `room_max` above 0 the buffer has that much room behind its
// capacity, so that a piece of up to room_max bytes can always be built in
// place; the file then gets writes of exactly `capacity` bytes (whole pages
// of the system's cache when the start is aligned) and the rest waits for
// the next one.
class OutBuffer {
 public:
  OutBuffer(const BinFile& file, int64_t pos, size_t capacity, size_t room_max = 0);
  ~OutBuffer();
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  void Append(const void* data, size_t n, SourceLoc loc = SourceLoc::current()) {
    // Most pieces fit behind what the buffer holds: a copy, no call.
    if (Used + n <= Size && FullAt == SIZE_MAX) {
      std::memcpy(Buf.get() + Used, data, n);
      CheckNotedFault();  // bytes copied from pages lost meanwhile are zeros: never kept
      Used += n;
      return;
    }
    AppendSlow(data, n, loc);
  }
  void Append(std::string_view s, SourceLoc loc = SourceLoc::current()) { Append(s.data(), s.size(), loc); }
  // Room for up to n bytes (n at most the capacity, or room_max) to be
  // written in place and then kept with Commit.
  char* Reserve(size_t n, SourceLoc loc = SourceLoc::current()) {
    if (Used + n > Size) HandOver(Used, loc);
    return reinterpret_cast<char*>(Buf.get() + Used);
  }
  void Commit(size_t n, SourceLoc loc = SourceLoc::current()) {
    CheckNotedFault();
    CommitAfterCheck(n, loc);
  }
  // Commit for bytes built from nothing read since the caller's own
  // CheckNotedFault: one check for what a step keeps in several buffers.
  void CommitAfterCheck(size_t n, SourceLoc loc = SourceLoc::current()) {
    Used += n;
    if (Used >= FullAt) WriteFull(loc);
  }
  // Appends the first n bytes of `piece` without a copy: what the buffer
  // holds goes first, then the piece is written in the background. `piece`
  // gets back a buffer of an earlier piece, free to be filled again.
  void AppendOwned(std::string& piece, size_t n, SourceLoc loc = SourceLoc::current());
  void Flush(SourceLoc loc = SourceLoc::current());
  // Flushes, then continues at another position.
  void MoveTo(int64_t pos, SourceLoc loc = SourceLoc::current());
  // File position of the next byte appended.
  int64_t Position() const { return Pos + static_cast<int64_t>(Used); }
  // The most a Reserve can ask for without a hand-over first.
  size_t Room() const { return Size - Used; }

 private:
  void AppendSlow(const void* data, size_t n, SourceLoc loc);
  void WriteFull(SourceLoc loc) { HandOver(FullAt, loc); }
  // Starts the background write of the first n bytes and goes on in the
  // other buffer, which takes the bytes behind them.
  void HandOver(size_t n, SourceLoc loc);
  // Waits for the background write; its failure is the run-time error.
  void WaitForWrite(SourceLoc loc);
  static void FlushOnStop(void* self);
  const BinFile& File;
  int64_t Pos;  // file position of Buf[0]
  size_t Size;                     // of each buffer: the capacity and room_max
  std::unique_ptr<uint8_t[]> Buf;  // being filled
  std::unique_ptr<uint8_t[]> Spare;  // being written, or free; made at the first hand-over
  std::string Owned;                 // the piece of AppendOwned being written, or free
  size_t FullAt;              // with room_max: the capacity; else never
  size_t Used = 0;
  bool Failed = false;  // a write failed: the stop must not try it again
  BackgroundWrite Behind;  // last: it waits for its write before the buffers go
};

// Read-only access to runs of a file's bytes without a copy for each run:
// a window of the file, mapped into memory where the system allows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/background.h"
#include "common/files.h"
#include "common/run_error.h"

// How a view is read: in file order, where each mapped window is best set up
// whole at once, and the next one is set up in the background while this
// one is read; or jumping about, where a window is often left after a few
// of its pages and setting up the rest would be wasted.
enum class ViewReading { InOrder, Jumping };

// The members but Bytes and Fetch are the platform's (file_view_posix.cpp,
// file_view_windows.cpp).
class FileView {
 public:
  // `window`: bytes held at a time, a multiple of 64 KiB. `map` false
  // reads every window (as where the system refuses a mapping).
  FileView(const BinFile& file, size_t window, bool map = true, ViewReading reading = ViewReading::InOrder);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // How the windows from now on are read.
  void SetReading(ViewReading reading) { Reading = reading; }

  // Whether bytes given by Bytes lie in a mapping of the file (rather than
  // in a copy the view has read).
  bool Mapped(const uint8_t* p) const {
    return Map && Data == Map && p >= Data && p < Data + (End - Start);
  }

  // The n bytes at pos (pos >= 0), valid until the next call; nullptr when
  // the file, at its size when the view was made, ends before pos + n. A
  // run at or ahead of the window, or close behind the last run read on its
  // own, moves the window there; any other run is read on its own. A read
  // error is 100, and so is a file cut short under an earlier read of
  // mapped bytes.
  const uint8_t* Bytes(int64_t pos, size_t n, SourceLoc loc = SourceLoc::current()) {
    CheckNotedFault();  // pages lost under an earlier read stop the run first
    return BytesCheckedLater(pos, n, loc);
  }
  // Bytes without that first check, for a caller that checks before it
  // keeps anything built from what it has read (as an output buffer's
  // Commit does right behind the read): once per entry it is a measurable
  // part of a walk over a table.
  const uint8_t* BytesCheckedLater(int64_t pos, size_t n, SourceLoc loc = SourceLoc::current()) {
    if (pos >= Start && pos + static_cast<int64_t>(n) <= End) return Data + (pos - Start);
    return Fetch(pos, n, loc);
  }

 private:
  const uint8_t* Fetch(int64_t pos, size_t n, SourceLoc loc);
  void Slide(int64_t pos, size_t n, SourceLoc loc);
  // Takes the window set up ahead when it holds the n bytes at pos.
  bool TakeAhead(int64_t pos, size_t n);
  // Sets up, in the background, the window that reading in order comes to
  // next, and gives the one just left back to the system.
  void PrepareAhead(void* left, size_t left_length);
  void Unmap();

  const BinFile& File;
  int64_t Size;
  size_t Window;
  bool MayMap;  // false once the system refused a mapping
  ViewReading Reading;
  int64_t Start = -1, End = -1;  // file range held; none at first
  const uint8_t* Data = nullptr;  // its bytes
  void* Map = nullptr;
  size_t MapLength = 0;
  std::vector<uint8_t> Copy;  // the window, when it is read instead
  std::vector<uint8_t> Side;  // a run read on its own
  int64_t SideAt = -1;       // its file position; -1 once the window has moved
  struct Mapping {
    void* At = nullptr;  // nullptr: none (or the system refused)
    size_t Length = 0;
    int64_t Start = 0;
  };
  Mapping Ahead;  // set up by the background job; look only after its Wait
  BackgroundJob Job;  // last: it ends before the mappings go
};

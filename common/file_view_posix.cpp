// File views on Linux: windows mapped with mmap, read with pread where the
// system refuses a mapping.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "common/file_view.h"

namespace {

// A mapped file that shrinks under the program raises SIGBUS at the next
// touch of a lost page. The fault strikes inside a plain read of mapped
// bytes (a copy, a search, a decode), never inside the allocator or a
// buffer's bookkeeping, so the usual report and stop are safe to run from
// the handler: the output written so far is kept, and the run ends with the
// code of a short read.
SourceLoc g_mapped_at;
bool g_handler_set = false;

void OnBusError(int) {
  RunErrorWhy(RTE_READ, "the input file was cut short while it was being read", g_mapped_at);
}

void CatchBusErrors() {
  if (g_handler_set) return;
  struct sigaction sa {};
  sa.sa_handler = OnBusError;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGBUS, &sa, nullptr);
  g_handler_set = true;
}

int64_t PageSize() {
  static const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  return page;
}

}  // namespace

FileView::FileView(const BinFile& file, size_t window, bool map, ViewReading reading)
    : file_(file), size_(FileSize(file)), window_(window), mapping_(map), reading_(reading) {}

FileView::~FileView() {
  job_.Wait();
  if (ahead_.map) ::munmap(ahead_.map, ahead_.length);
  Unmap();
}

void FileView::Unmap() {
  if (map_) ::munmap(map_, map_length_);
  map_ = nullptr;
  map_length_ = 0;
}

bool FileView::TakeAhead(int64_t pos, size_t n) {
  job_.Wait();
  if (!ahead_.map) return false;
  const int64_t ahead_end = ahead_.start + static_cast<int64_t>(ahead_.length);
  if (reading_ != ViewReading::InOrder || pos < ahead_.start || pos + static_cast<int64_t>(n) > ahead_end) {
    ::munmap(ahead_.map, ahead_.length);
    ahead_ = {};
    return false;
  }
  void* const left = map_;
  const size_t left_length = map_length_;
  map_ = ahead_.map;
  map_length_ = ahead_.length;
  start_ = ahead_.start;
  end_ = ahead_end;
  data_ = static_cast<const uint8_t*>(map_);
  ahead_ = {};
  PrepareAhead(left, left_length);
  return true;
}

void FileView::PrepareAhead(void* left, size_t left_length) {
  // The next window overlaps this one by an eighth, so that a run that
  // starts shortly before this one's end is still whole in it.
  const auto w = static_cast<int64_t>(window_);
  const int64_t overlap = std::max(PageSize(), (w / 8) - (w / 8) % PageSize());
  const int64_t start = end_ - overlap;
  const int fd = file_.fd;
  const auto length = start > start_ && end_ < size_ ? static_cast<size_t>(std::min(size_, start + w) - start) : 0;
  if (!left && length == 0) return;
  job_.Start([this, left, left_length, fd, start, length] {
    if (left) ::munmap(left, left_length);
    if (length == 0) return;
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (m != MAP_FAILED) ahead_ = {m, length, start};
  });
}

const uint8_t* FileView::Fetch(int64_t pos, size_t n, SourceLoc loc) {
  static const uint8_t none = 0;
  if (pos < 0 || pos > size_ || static_cast<int64_t>(n) > size_ - pos) return nullptr;
  if (n == 0) return &none;
  // A window holds any run of up to half its size that starts in its first
  // page. It moves to runs just ahead of it, and to a run close behind one
  // read on its own: the reading has jumped there and goes on from there. A
  // run far from both is read on its own, since a window costs more than a
  // read of a few bytes.
  const auto w = static_cast<int64_t>(window_);
  const bool ahead = start_ < 0 || (pos >= start_ && pos < end_ + w) || (side_at_ >= 0 && pos >= side_at_ && pos < side_at_ + w);
  if (ahead && n <= window_ / 2) {
    side_at_ = -1;
    Slide(pos, n, loc);
    if (pos + static_cast<int64_t>(n) <= end_) return data_ + (pos - start_);
    return nullptr;  // the file has shrunk since the view was made
  }
  side_.resize(n);
  if (ReadAt(file_, pos, side_.data(), n, loc) != n) return nullptr;
  side_at_ = pos;
  return side_.data();
}

void FileView::Slide(int64_t pos, size_t n, SourceLoc loc) {
  if (TakeAhead(pos, n)) {
    g_mapped_at = loc;
    return;
  }
  Unmap();
  start_ = pos - pos % PageSize();
  const int64_t to = std::min(size_, start_ + static_cast<int64_t>(window_));
  const auto length = static_cast<size_t>(to - start_);
  if (mapping_) {
    // Read in order, a window is populated at once: one call sets up all of
    // it instead of a fault for every few pages.
    const int populate = reading_ == ViewReading::InOrder ? MAP_POPULATE : 0;
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | populate, file_.fd, static_cast<off_t>(start_));
    if (m != MAP_FAILED) {
      g_mapped_at = loc;
      CatchBusErrors();
      map_ = m;
      map_length_ = length;
      data_ = static_cast<const uint8_t*>(m);
      end_ = to;
      if (reading_ == ViewReading::InOrder) PrepareAhead(nullptr, 0);
      return;
    }
    mapping_ = false;
  }
  read_.resize(window_);
  end_ = start_ + static_cast<int64_t>(ReadAt(file_, start_, read_.data(), length, loc));
  data_ = read_.data();
}

// File views on Windows: windows mapped with MapViewOfFile, read with
// ReadFile where the system refuses a mapping.
#include "common/wide_text_windows.h"

#include <algorithm>
#include <atomic>

#include "common/file_view.h"

namespace {

// A mapped file that loses its bytes under the program (cut short over a
// network, or by a system that allows it) raises an in-page error at the
// next touch of a lost page. The fault strikes inside a plain read of mapped
// bytes (a copy, a search, a decode), never inside the allocator or a
// buffer's bookkeeping, and a vectored handler runs on the faulting thread
// with the program's own stack below it, so the usual report and stop are
// safe to run from there: the output written so far is kept, and the run
// ends with the code of a short read.
SourceLoc g_mapped_at;
// The range of the view being read; a fault elsewhere is not ours.
std::atomic<const uint8_t*> g_view_from{nullptr};
std::atomic<const uint8_t*> g_view_to{nullptr};
bool g_handler_set = false;

LONG CALLBACK OnInPageError(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* e = info->ExceptionRecord;
  if (e->ExceptionCode != EXCEPTION_IN_PAGE_ERROR && e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
    return EXCEPTION_CONTINUE_SEARCH;
  if (e->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto* at = reinterpret_cast<const uint8_t*>(e->ExceptionInformation[1]);
  if (at < g_view_from.load() || at >= g_view_to.load()) return EXCEPTION_CONTINUE_SEARCH;
  RunErrorWhy(RTE_READ, "the input file was cut short while it was being read", g_mapped_at);
}

void CatchInPageErrors() {
  if (g_handler_set) return;
  AddVectoredExceptionHandler(1, OnInPageError);
  g_handler_set = true;
}

void Watch(const void* map, size_t length) {
  const auto* p = static_cast<const uint8_t*>(map);
  g_view_from = p;
  g_view_to = p + length;
}

// Views start at multiples of the allocation granularity (64 KiB).
int64_t Granularity() {
  static const int64_t g = [] {
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    return si.dwAllocationGranularity > 0 ? static_cast<int64_t>(si.dwAllocationGranularity) : 65536;
  }();
  return g;
}

HANDLE HandleOf(const BinFile& f) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(f.fd)); }

// A window starts at a granule and reaches one granule past its size, so
// that it holds every run of up to its size that starts in its first granule
// (a granule is 64 KiB, where a page on Linux is 4 KiB).
int64_t WindowEnd(int64_t size, size_t window, int64_t start) {
  return std::min(size, start + static_cast<int64_t>(window) + Granularity());
}

// A read-only view of length bytes at start; nullptr when the system refuses.
void* MapView(const BinFile& f, int64_t start, size_t length) {
  const HANDLE mapping = CreateFileMappingW(HandleOf(f), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return nullptr;
  const auto at = static_cast<uint64_t>(start);
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(at >> 32),
                             static_cast<DWORD>(at & 0xFFFFFFFFu), length);
  // The view keeps the mapping alive.
  CloseHandle(mapping);
  return view;
}

// Brings the pages of a view in at once, as one request instead of a fault
// for every few pages.
void Prefetch(void* map, size_t length) {
  WIN32_MEMORY_RANGE_ENTRY range{map, length};
  PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0);
}

}  // namespace

FileView::FileView(const BinFile& file, size_t window, bool map, ViewReading reading)
    : file_(file), size_(FileSize(file)), window_(window), mapping_(map), reading_(reading) {}

FileView::~FileView() {
  job_.Wait();
  if (ahead_.map) UnmapViewOfFile(ahead_.map);
  Unmap();
}

void FileView::Unmap() {
  if (map_) {
    if (g_view_from.load() == map_) Watch(nullptr, 0);
    UnmapViewOfFile(map_);
  }
  map_ = nullptr;
  map_length_ = 0;
}

bool FileView::TakeAhead(int64_t pos, size_t n) {
  job_.Wait();
  if (!ahead_.map) return false;
  const int64_t ahead_end = ahead_.start + static_cast<int64_t>(ahead_.length);
  if (reading_ != ViewReading::InOrder || pos < ahead_.start || pos + static_cast<int64_t>(n) > ahead_end) {
    UnmapViewOfFile(ahead_.map);
    ahead_ = {};
    return false;
  }
  void* const left = map_;
  if (left && g_view_from.load() == left) Watch(nullptr, 0);
  map_ = ahead_.map;
  map_length_ = ahead_.length;
  start_ = ahead_.start;
  end_ = ahead_end;
  data_ = static_cast<const uint8_t*>(map_);
  Watch(map_, map_length_);
  ahead_ = {};
  PrepareAhead(left, 0);
  return true;
}

void FileView::PrepareAhead(void* left, size_t) {
  // The next window overlaps this one by an eighth, so that a run that
  // starts shortly before this one's end is still whole in it.
  const auto w = static_cast<int64_t>(window_);
  const int64_t overlap = std::max(Granularity(), (w / 8) - (w / 8) % Granularity());
  const int64_t start = (end_ - overlap) - (end_ - overlap) % Granularity();
  const auto length = start > start_ && end_ < size_ ? static_cast<size_t>(WindowEnd(size_, window_, start) - start) : 0;
  if (!left && length == 0) return;
  job_.Start([this, left, start, length] {
    if (left) UnmapViewOfFile(left);
    if (length == 0) return;
    void* m = MapView(file_, start, length);
    if (!m) return;
    Prefetch(m, length);
    ahead_ = {m, length, start};
  });
}

const uint8_t* FileView::Fetch(int64_t pos, size_t n, SourceLoc loc) {
  static const uint8_t none = 0;
  if (pos < 0 || pos > size_ || static_cast<int64_t>(n) > size_ - pos) return nullptr;
  if (n == 0) return &none;
  // A window holds any run of up to half its size that starts in its first
  // granule. It moves to runs just ahead of it, and to a run close behind
  // one read on its own: the reading has jumped there and goes on from
  // there. A run far from both is read on its own, since a window costs more
  // than a read of a few bytes.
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
  start_ = pos - pos % Granularity();
  const int64_t to = WindowEnd(size_, window_, start_);
  const auto length = static_cast<size_t>(to - start_);
  if (mapping_) {
    void* m = MapView(file_, start_, length);
    if (m) {
      if (reading_ == ViewReading::InOrder) Prefetch(m, length);
      g_mapped_at = loc;
      CatchInPageErrors();
      map_ = m;
      map_length_ = length;
      data_ = static_cast<const uint8_t*>(m);
      end_ = to;
      Watch(map_, map_length_);
      if (reading_ == ViewReading::InOrder) PrepareAhead(nullptr, 0);
      return;
    }
    mapping_ = false;
  }
  read_.resize(length);
  end_ = start_ + static_cast<int64_t>(ReadAt(file_, start_, read_.data(), length, loc));
  data_ = read_.data();
}

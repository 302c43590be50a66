// File views on Windows: windows mapped with MapViewOfFile as the reading
// comes to them, read with ReadFile where the system refuses a mapping.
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

HANDLE HandleOf(const BinFile& f) { return reinterpret_cast<HANDLE>(f.Handle); }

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
    : File(file), Size(FileSize(file)), Window(window), MayMap(map), Reading(reading) {}

FileView::~FileView() { Unmap(); }

void FileView::Unmap() {
  if (Map) {
    if (g_view_from.load() == Map) Watch(nullptr, 0);
    UnmapViewOfFile(Map);
  }
  Map = nullptr;
  MapLength = 0;
}

// A window is mapped when the reading comes to it, never set up ahead: a
// second window held at once lifts the peak working set beyond the bound
// of the buffers (qwelfuse's update of 1,500,000 entries under Wine: 20.0
// MiB ahead, 15.1 MiB without, against 18.9 allowed; bench/windows_check.py).
bool FileView::TakeAhead(int64_t, size_t) { return false; }

void FileView::PrepareAhead(void* left, size_t) {
  if (left) UnmapViewOfFile(left);
}

void FileView::Slide(int64_t pos, size_t, SourceLoc loc) {
  Unmap();
  Start = pos - pos % Granularity();
  const int64_t to = WindowEnd(Size, Window, Start);
  const auto length = static_cast<size_t>(to - Start);
  if (MayMap) {
    void* m = MapView(File, Start, length);
    if (m) {
      if (Reading == ViewReading::InOrder) Prefetch(m, length);
      g_mapped_at = loc;
      CatchInPageErrors();
      Map = m;
      MapLength = length;
      Data = static_cast<const uint8_t*>(m);
      End = to;
      Watch(Map, MapLength);
      return;
    }
    MayMap = false;
  }
  Copy.resize(length);
  End = Start + static_cast<int64_t>(ReadAt(File, Start, Copy.data(), length, loc));
  Data = Copy.data();
}

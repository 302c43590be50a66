// File views on Windows: windows mapped with MapViewOfFile as the reading
// comes to them, read with ReadFile where the system refuses a mapping.
#include "common/wide_text_windows.h"

#include <algorithm>
#include <cstdint>

#include "common/file_view.h"

namespace {

// A mapped file that loses its bytes under the program (cut short over a
// network, or by a system that allows it) raises an in-page error at the
// next touch of a lost page. A vectored handler puts zero pages where that
// view was, so that the read in progress finishes on zeros, and notes the
// fault; the check before anything built from those bytes is kept (the
// next view read, output append or console call) then stops the run with
// the code of a short read, the output kept as far as written. Only the
// main thread touches mapped bytes and maps or unmaps the views listed
// here, so the handler, which runs on the faulting thread, sees the list
// whole.
constexpr int VIEW_MAPPINGS_MAX = 32;
struct Mapped {
  uintptr_t At;
  size_t Length;  // 0: a free place
  bool Zeros;     // the view is gone, zero pages stand in its place
};
Mapped g_mapped[VIEW_MAPPINGS_MAX];
SourceLoc g_mapped_at;
bool g_handler_set = false;

LONG CALLBACK OnInPageError(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* e = info->ExceptionRecord;
  if (e->ExceptionCode != EXCEPTION_IN_PAGE_ERROR && e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
    return EXCEPTION_CONTINUE_SEARCH;
  if (e->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto a = static_cast<uintptr_t>(e->ExceptionInformation[1]);
  for (Mapped& m : g_mapped) {
    if (m.Length == 0 || m.Zeros || a < m.At || a >= m.At + m.Length) continue;
    void* const at = reinterpret_cast<void*>(m.At);
    // A view is unmapped whole; the same addresses then take zero pages.
    if (UnmapViewOfFile(at) && VirtualAlloc(at, m.Length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == at) {
      m.Zeros = true;
      g_fault_noted = 1;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    break;
  }
  // Not a view's page, or no zero pages to put there: the fault ends the
  // process as it would without the handler.
  return EXCEPTION_CONTINUE_SEARCH;
}

void StopForLostBytes() { RunErrorWhy(RTE_READ, "the input file was cut short while it was being read", g_mapped_at); }

void CatchInPageErrors() {
  if (g_handler_set) return;
  SetNotedFaultStop(StopForLostBytes);
  AddVectoredExceptionHandler(1, OnInPageError);
  g_handler_set = true;
}

// A view the main thread is about to read; unlisted, a lost page of it
// ends the process.
void List(void* at, size_t length) {
  for (Mapped& m : g_mapped) {
    if (m.Length == 0) {
      m = {reinterpret_cast<uintptr_t>(at), length, false};
      return;
    }
  }
}

// Gives a view back: the view itself, or the zero pages that took its place.
void Release(void* at) {
  for (Mapped& m : g_mapped) {
    if (m.Length != 0 && m.At == reinterpret_cast<uintptr_t>(at)) {
      m.Length = 0;
      if (m.Zeros) {
        VirtualFree(at, 0, MEM_RELEASE);
        return;
      }
    }
  }
  UnmapViewOfFile(at);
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
  if (Map) Release(Map);
  Map = nullptr;
  MapLength = 0;
}

// A window is mapped when the reading comes to it, never set up ahead: a
// second window held at once lifts the peak working set beyond the bound
// of the buffers (bench/windows_check.py measures it).
bool FileView::TakeAhead(int64_t, size_t) { return false; }

void FileView::PrepareAhead(void* left, size_t) {
  if (left) Release(left);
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
      List(Map, MapLength);
      return;
    }
    MayMap = false;
  }
  Copy.resize(length);
  End = Start + static_cast<int64_t>(ReadAt(File, Start, Copy.data(), length, loc));
  Data = Copy.data();
}

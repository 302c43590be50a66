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
    : File(file), Size(FileSize(file)), Window(window), MayMap(map), Reading(reading) {}

FileView::~FileView() {
  Job.Wait();
  if (Ahead.At) ::munmap(Ahead.At, Ahead.Length);
  Unmap();
}

void FileView::Unmap() {
  if (Map) ::munmap(Map, MapLength);
  Map = nullptr;
  MapLength = 0;
}

bool FileView::TakeAhead(int64_t pos, size_t n) {
  Job.Wait();
  if (!Ahead.At) return false;
  const int64_t ahead_end = Ahead.Start + static_cast<int64_t>(Ahead.Length);
  if (Reading != ViewReading::InOrder || pos < Ahead.Start || pos + static_cast<int64_t>(n) > ahead_end) {
    ::munmap(Ahead.At, Ahead.Length);
    Ahead = {};
    return false;
  }
  void* const left = Map;
  const size_t left_length = MapLength;
  Map = Ahead.At;
  MapLength = Ahead.Length;
  Start = Ahead.Start;
  End = ahead_end;
  Data = static_cast<const uint8_t*>(Map);
  Ahead = {};
  PrepareAhead(left, left_length);
  return true;
}

void FileView::PrepareAhead(void* left, size_t left_length) {
  // The next window overlaps this one by an eighth, so that a run that
  // starts shortly before this one's end is still whole in it.
  const auto w = static_cast<int64_t>(Window);
  const int64_t overlap = std::max(PageSize(), (w / 8) - (w / 8) % PageSize());
  const int64_t start = End - overlap;
  const int fd = static_cast<int>(File.Handle);
  const auto length = start > Start && End < Size ? static_cast<size_t>(std::min(Size, start + w) - start) : 0;
  if (!left && length == 0) return;
  Job.Start([this, left, left_length, fd, start, length] {
    if (left) ::munmap(left, left_length);
    if (length == 0) return;
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (m != MAP_FAILED) Ahead = {m, length, start};
  });
}

const uint8_t* FileView::Fetch(int64_t pos, size_t n, SourceLoc loc) {
  static const uint8_t none = 0;
  if (pos < 0 || pos > Size || static_cast<int64_t>(n) > Size - pos) return nullptr;
  if (n == 0) return &none;
  // A window holds any run of up to half its size that starts in its first
  // page. It moves to runs just ahead of it, and to a run close behind one
  // read on its own: the reading has jumped there and goes on from there. A
  // run far from both is read on its own, since a window costs more than a
  // read of a few bytes.
  const auto w = static_cast<int64_t>(Window);
  const bool ahead = Start < 0 || (pos >= Start && pos < End + w) || (SideAt >= 0 && pos >= SideAt && pos < SideAt + w);
  if (ahead && n <= Window / 2) {
    SideAt = -1;
    Slide(pos, n, loc);
    if (pos + static_cast<int64_t>(n) <= End) return Data + (pos - Start);
    return nullptr;  // the file has shrunk since the view was made
  }
  Side.resize(n);
  if (ReadAt(File, pos, Side.data(), n, loc) != n) return nullptr;
  SideAt = pos;
  return Side.data();
}

void FileView::Slide(int64_t pos, size_t n, SourceLoc loc) {
  if (TakeAhead(pos, n)) {
    g_mapped_at = loc;
    return;
  }
  Unmap();
  Start = pos - pos % PageSize();
  const int64_t to = std::min(Size, Start + static_cast<int64_t>(Window));
  const auto length = static_cast<size_t>(to - Start);
  if (MayMap) {
    // Read in order, a window is populated at once: one call sets up all of
    // it instead of a fault for every few pages.
    const int populate = Reading == ViewReading::InOrder ? MAP_POPULATE : 0;
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | populate, static_cast<int>(File.Handle), static_cast<off_t>(Start));
    if (m != MAP_FAILED) {
      g_mapped_at = loc;
      CatchBusErrors();
      Map = m;
      MapLength = length;
      Data = static_cast<const uint8_t*>(m);
      End = to;
      if (Reading == ViewReading::InOrder) PrepareAhead(nullptr, 0);
      return;
    }
    MayMap = false;
  }
  Copy.resize(Window);
  End = Start + static_cast<int64_t>(ReadAt(File, Start, Copy.data(), length, loc));
  Data = Copy.data();
}

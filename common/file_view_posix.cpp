// File views on Linux: windows mapped with mmap, read with pread where the
// system refuses a mapping.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "common/file_view.h"

namespace {

// A mapped file that shrinks under the program raises SIGBUS at the next
// touch of a lost page. The handler does only what is safe there: it puts
// zero pages over the rest of that mapping, so that the read in progress
// finishes on zeros, and notes the fault; the check before anything built
// from those bytes is kept (the next view read, output append or console
// call) then stops the run with the code of a short read, the output kept
// as far as written. Only the main thread touches mapped bytes and maps or
// unmaps the windows listed here, so the handler sees the list whole.
constexpr int VIEW_MAPPINGS_MAX = 32;
struct Mapped {
  uintptr_t At;
  size_t Length;  // 0: a free place
};
Mapped g_mapped[VIEW_MAPPINGS_MAX];
uintptr_t g_page = 4096;
SourceLoc g_mapped_at;
bool g_handler_set = false;

void OnBusError(int, siginfo_t* info, void*) {
  const auto a = reinterpret_cast<uintptr_t>(info->si_addr);
  for (const Mapped& m : g_mapped) {
    if (m.Length == 0 || a < m.At || a >= m.At + m.Length) continue;
    const uintptr_t page = a - (a - m.At) % g_page;
    void* const at = reinterpret_cast<void*>(page);
    if (::mmap(at, m.At + m.Length - page, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == at) {
      g_fault_noted = 1;
      return;
    }
    break;
  }
  // Not a view's page, or no zero pages to put there: the fault ends the
  // process as it would without the handler, when the access runs again.
  signal(SIGBUS, SIG_DFL);
}

void StopForLostBytes() { RunErrorWhy(RTE_READ, "the input file was cut short while it was being read", g_mapped_at); }

void CatchBusErrors() {
  if (g_handler_set) return;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page = static_cast<uintptr_t>(page);
  SetNotedFaultStop(StopForLostBytes);
  struct sigaction sa {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGBUS, &sa, nullptr);
  g_handler_set = true;
}

// A window the main thread is about to read; unlisted, a lost page of it
// ends the process.
void List(void* at, size_t length) {
  for (Mapped& m : g_mapped) {
    if (m.Length == 0) {
      m.At = reinterpret_cast<uintptr_t>(at);
      m.Length = length;
      return;
    }
  }
}
void Unlist(void* at) {
  for (Mapped& m : g_mapped)
    if (m.Length != 0 && m.At == reinterpret_cast<uintptr_t>(at)) m.Length = 0;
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
  if (Map) {
    Unlist(Map);
    ::munmap(Map, MapLength);
  }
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
  List(Map, MapLength);
  if (left) Unlist(left);  // the background job gives it back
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
      List(m, length);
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

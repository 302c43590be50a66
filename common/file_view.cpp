// The portable part of the file views: which runs move the window and
// which are read on their own.
#include "common/file_view.h"

const uint8_t* FileView::Fetch(int64_t pos, size_t n, SourceLoc loc) {
  static const uint8_t none = 0;
  if (pos < 0 || pos > Size || static_cast<int64_t>(n) > Size - pos) return nullptr;
  if (n == 0) return &none;
  // A window holds any run of up to half its size that starts in its first
  // page (on Windows: its first 64 KiB granule). It moves to runs just ahead
  // of it, and to a run close behind one read on its own: the reading has
  // jumped there and goes on from there. A run far from both is read on its
  // own, since a window costs more than a read of a few bytes.
  const auto w = static_cast<int64_t>(Window);
  const bool onward = Start < 0 || (pos >= Start && pos < End + w);
  const bool ahead = onward || (SideAt >= 0 && pos >= SideAt && pos < SideAt + w);
  if (ahead && n <= Window / 2) {
    SideAt = -1;
    // A reading that has jumped back to a run read on its own is not in
    // file order: from then on a window is set up page by page as it is
    // read. In a table whose texts lie in no order most of each window is
    // left unread, and setting it up whole, with the next one behind it,
    // cost a hundred times the reading itself.
    if (!onward) Reading = ViewReading::Jumping;
    Slide(pos, n, loc);
    if (pos + static_cast<int64_t>(n) <= End) return Data + (pos - Start);
    return nullptr;  // the file has shrunk since the view was made
  }
  Side.resize(n);
  if (ReadAt(File, pos, Side.data(), n, loc) != n) return nullptr;
  SideAt = pos;
  return Side.data();
}

// Update and replace: the output's header and the ranges copied from each table.
#include "mixer/modes.h"

#include <algorithm>

#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/table_input.h"

namespace {

// Where the string data of a table of `count` entries may begin at the earliest.
int64_t EntryTableEnd(int32_t count) { return TLK_HEADER_SIZE + int64_t(TLK_ENTRY_SIZE) * std::max(count, 0); }

}  // namespace

bool UpdateStrings(TlkFile& lower, TlkFile& upper, TlkFile& output) {
  const TlkHeader lh = ReadTlkHeader(lower.File);
  const TlkHeader uh = ReadTlkHeader(upper.File);
  if (uh.StringCount < lh.StringCount) {
    ConsoleRow("ERROR: Second file must have more strings then first");
    return false;
  }
  TlkHeader h = uh;
  // A negative count is an empty table: no entry is read or written below 0.
  h.EntriesOffset = EntryPos(std::max(uh.StringCount, 0));
  StartDestination(output, h);
  const int32_t low = std::max(lh.StringCount, 0);
  CopyPreferringText(lower, upper, output, 0, low);
  CopyEntryRange(upper, output, low, SubChecked(uh.StringCount, low));
  return true;
}

bool ReplaceStrings(TlkFile& lower, TlkFile& upper, TlkFile& output, int32_t from, int32_t count) {
  const int32_t end = AddChecked(from, count);
  const int32_t l = lower.Header.StringCount;
  if (from < 0 || count < 0 || end > upper.Header.StringCount) {
    ConsoleRow(" Unable to copy string. Index out of range.");
    return false;
  }
  TlkHeader h = lower.Header;
  if (l < end) {
    h.StringCount = end;
    h.EntriesOffset = EntryPos(end);
  } else if (h.EntriesOffset < EntryTableEnd(l)) {
    // A table made elsewhere may keep its texts behind an offset smaller
    // than its own entry table; repacked from there they would overwrite
    // the entries, so they go behind the table instead.
    h.EntriesOffset = EntryPos(l);
  }
  StartDestination(output, h);
  const int32_t low = std::max(l, 0);
  if (low <= from) {
    CopyEntryRange(lower, output, 0, low);
    WriteBlankEntries(output, low, from);
  } else {
    CopyEntryRange(lower, output, 0, from);
  }
  CopyEntryRange(upper, output, from, count);
  if (l > end) CopyEntryRange(lower, output, end, l - end);
  return true;
}

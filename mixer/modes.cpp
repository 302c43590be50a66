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

bool UpdateFits(const TlkHeader& lower, const TlkHeader& upper) { return upper.StringCount >= lower.StringCount; }

void RefuseUpdate(const TlkHeader& lower, const TlkHeader& upper) {
  const ConsoleAudible audible;
  ConsoleRow("ERROR: Second file must have more strings then first");
  Diagnose("the upper table has " + FormatInt(upper.StringCount) + " entries, fewer than the lower table's " +
           FormatInt(lower.StringCount) + "; swap them or use -R");
}

bool ReplaceFits(const TlkHeader& upper, int32_t from, int32_t count) {
  const int32_t end = AddChecked(from, count);
  return from >= 0 && count >= 0 && end <= upper.StringCount;
}

void RefuseReplace(const TlkHeader& upper, int32_t from, int32_t count) {
  const ConsoleAudible audible;
  ConsoleRow(" Unable to copy string. Index out of range.");
  const std::string range = "-R" + FormatInt(from) + ":" + FormatInt(count);
  std::string why;
  if (from < 0)
    why = "starts below entry 0";
  else if (count < 0)
    why = "has a count below 0";
  else
    why = "takes entries " + FormatInt(from) + " to " + FormatInt(int64_t{from} + count - 1) +
          ", but the upper table has " + FormatInt(upper.StringCount) + " entries";
  Diagnose("the range " + range + " " + why + "; give a range inside the upper table");
}

bool UpdateStrings(TlkFile& lower, TlkFile& upper, TlkFile& output) {
  const TlkHeader lh = ReadTlkHeader(lower.File);
  const TlkHeader uh = ReadTlkHeader(upper.File);
  if (!UpdateFits(lh, uh)) {
    RefuseUpdate(lh, uh);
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
  if (!ReplaceFits(upper.Header, from, count)) {
    RefuseReplace(upper.Header, from, count);
    return false;
  }
  const int32_t end = from + count;
  const int32_t l = lower.Header.StringCount;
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

#include "lister/listing.h"

#include "common/common_routines.h"
#include "common/format_real.h"

const char LISTING_COLUMNS[] = "ID\tFlags\tOffset\tSize\tSound\tLength\r\n";

void AppendListingLine(std::string& out, int32_t i, const TlkEntry& e) {
  AppendInt(out, i);
  out += '\t';
  AppendInt(out, e.Flags);
  out += '\t';
  out += HexStr(e.StringOffset);
  out += '\t';
  out += FormatInt(e.StringSize, 5);
  out += '\t';
  if (HasSound(e)) out += SoundName(e);
  else out += "***";
  out += '\t';
  AppendReal(out, e.SoundLength, 7, 6);
  out += "\r\n";
}

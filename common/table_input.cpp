#include "common/table_input.h"

#include "common/common_routines.h"
#include "common/console.h"

TlkHeader ReadTlkHeader(const BinFile& f, SourceLoc loc) {
  uint8_t raw[TLK_HEADER_SIZE];
  ReadExactAt(f, 0, raw, sizeof raw, loc);
  TlkHeader h;
  DecodeHeader(raw, h);
  return h;
}

const uint8_t* TakeEntry(BlockReader& entries, const BinFile& f, int32_t i, SourceLoc loc) {
  const int32_t pos = EntryPos(i, loc);
  const uint8_t* p = entries.Take(TLK_ENTRY_SIZE, loc);
  if (!p)
    RunErrorWhy(RTE_READ,
                "cannot read entry " + FormatInt(i) + " of '" + f.name + "': the file ends before byte " +
                    FormatInt(int64_t(pos) + TLK_ENTRY_SIZE),
                loc);
  return p;
}

void ShowTableSummary(const std::string& label, const std::string& name, const BinFile& f, const TlkHeader& h) {
  const auto row = [](const std::string& text) {
    ConsoleWrite(text);
    ConsoleLineEnd();
  };
  row(label + name);
  row("  Size: " + FormatInt(FileSize(f)) + " bytes");
  row("  -= HEADER =-");
  row("  Format: " + std::string(h.FileType, 4) + std::string(h.FileVersion, 4));
  row("  Language ID: " + FormatInt(h.LanguageId));
  row("  String Count: " + FormatInt(h.StringCount));
  row("  Entries Offset: 0x" + HexStr(h.EntriesOffset));
}

// A talk table's header and entries read, and its summary rows.
#include "common/table_input.h"

#include <algorithm>

#include "common/common_routines.h"
#include "common/console.h"
#include "common/run_error.h"

// Reads a talk table's header and hands out entry bytes by two routes. One goes through a
// FileView, one entry or a run of entries at a time; the other reads a range into the caller's
// buffer and reports a shortfall by its count. LastEntryInFile gives the bound for walking single
// entries.
bool OpenTable(BinFile& f, const std::string& name, const std::string& row) {
  FileError err;
  if (OpenReadWrite(f, name, &err)) return true;
  const ConsoleAudible audible;
  ConsoleRow(row);
  DiagnoseFile(name, CannotText("open for reading and writing", ErrorText(err)));
  return false;
}

void ReportNotTalkTable(const std::string& name, const TlkHeader& h) {
  // The type is tested first, so the version is named only when the type is right; the caller must
  // already have found the header unacceptable.
  if (!HasTlkType(h)) {
    DiagnoseFile(name, "not a talk table: it begins with " + QuotedWord(std::string_view(h.FileType, 4)) +
                           ", a talk table with \"TLK \"");
  } else {
    DiagnoseFile(name, "a talk table of version " + QuotedWord(std::string_view(h.FileVersion, 4)) +
                           "; only version V3.0 can be read");
  }
}

// Decodes without checking: TlkHeaderAccepted is a separate test.
TlkHeader ReadTlkHeader(const BinFile& f, SourceLoc loc) {
  uint8_t raw[TLK_HEADER_SIZE];
  ReadExactAt(f, 0, raw, sizeof raw, loc);
  TlkHeader h;
  DecodeHeader(raw, h);
  return h;
}

const uint8_t* EntryAt(FileView& entries, const BinFile& f, int32_t i, SourceLoc loc) {
  const int32_t pos = EntryPos(i, loc);
  const uint8_t* p = entries.Bytes(pos, TLK_ENTRY_SIZE, loc);
  if (!p) ReadOutsideFile(f, "entry " + FormatInt(i), pos, TLK_ENTRY_SIZE, loc);
  return p;
}

int32_t LastEntryInFile(int64_t file_size, int32_t last) {
  // The last entry may end past 2 GiB: only its position must fit.
  const int64_t whole = (file_size - TLK_HEADER_SIZE) / TLK_ENTRY_SIZE;
  // With 100 bytes, (100 - 20) / 40 = 2 whole entries, so the last is 1. A file shorter than the
  // header divides to 0 and gives -1.
  return static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>({whole - 1, last, ENTRY_INDEX_MAX})));
}

size_t ReadEntryRange(const BinFile& f, int32_t first, int32_t last, std::vector<uint8_t>& bytes) {
  // Widened first, since 0 to INT32_MAX is 2^31 entries; `last` must be at least first - 1.
  const auto n = static_cast<size_t>(int64_t{last} - first + 1);
  bytes.resize(n * TLK_ENTRY_SIZE);
  size_t got = 0;
  const FileError err = ReadAllAt(f.Handle, TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * first, bytes.data(), bytes.size(), got);
  // A partial entry is dropped: 100 bytes got count as 2. After an error even the bytes already
  // got count as none.
  return err ? 0 : got / TLK_ENTRY_SIZE;
}

void StopForChangedEntry(const BinFile& f, int32_t i) {
  RunErrorInFile(RTE_READ, f.Name, "cannot read entry " + FormatInt(i) + ": the file has changed under the run");
}

const uint8_t* EntryRunAt(FileView& entries, int32_t first, int32_t n, SourceLoc loc) {
  const int64_t pos = TLK_HEADER_SIZE + int64_t{TLK_ENTRY_SIZE} * first;
  const int64_t size = int64_t{TLK_ENTRY_SIZE} * n;
  // A run is refused if its end passes INT32_MAX, though EntryAt may still serve its entries
  // singly.
  if (pos + size > INT32_MAX) return nullptr;
  return entries.Bytes(pos, static_cast<size_t>(size), loc);
}

void ShowSummaryRows(const std::string& first, const BinFile* size_of, const TlkHeader& h,
                     const std::string& offset_label) {
  ConsoleRow(first);
  if (size_of) ConsoleRow("  Size: " + FormatInt(FileSize(*size_of)) + " bytes");
  ConsoleRow("  -= HEADER =-");
  // The fields have no NUL, hence the explicit lengths; the blank in "TLK V3.0" belongs to the
  // type.
  ConsoleRow("  Format: " + std::string(h.FileType, 4) + std::string(h.FileVersion, 4));
  ConsoleRow("  Language ID: " + FormatInt(h.LanguageId));
  ConsoleRow("  String Count: " + FormatInt(h.StringCount));
  ConsoleRow(offset_label + HexStr(h.EntriesOffset));
}

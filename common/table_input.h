// Reading a talk table's header and entries, and its summary on the console.
#pragma once

#include <string>

#include "common/file_view.h"
#include "common/files.h"
#include "common/tlk_format.h"

// Opens a talk table for reading and writing, as every program does even
// where it only reads: a read-only table counts as one that cannot be
// opened. False when the system refuses; the reason then goes to standard
// error, the program's own row is the caller's.
bool OpenTable(BinFile& f, const std::string& name);

// The standard-error line of a header that is not TLK V3.0: what the file
// begins with instead, in words.
void ReportNotTalkTable(const std::string& name, const TlkHeader& h);

// The 20 header bytes at position 0; a shorter file is run-time error 100.
TlkHeader ReadTlkHeader(const BinFile& f, SourceLoc loc = SourceLoc::current());

// The 40 bytes of entry i seen through a view of the table: 215 when
// EntryPos(i) overflows, 100 when the file ends inside it.
const uint8_t* EntryAt(FileView& entries, const BinFile& f, int32_t i, SourceLoc loc = SourceLoc::current());

// The summary rows of a table: `first`; "  Size: " and the size of *size_of
// when it is given; "  -= HEADER =-", "  Format: ", "  Language ID: ",
// "  String Count: "; `offset_label` and the entries offset in hexadecimal.
void ShowSummaryRows(const std::string& first, const BinFile* size_of, const TlkHeader& h,
                     const std::string& offset_label);
// The summary of a table that has been read: `label` + name, its size, its
// header, "  Entries Offset: 0x".
inline void ShowTableSummary(const std::string& label, const std::string& name, const BinFile& f, const TlkHeader& h) {
  ShowSummaryRows(label + name, &f, h, "  Entries Offset: 0x");
}

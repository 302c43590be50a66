#include "converter/spill.h"

#include <string>

#include "common/buffered_io.h"
#include "common/common_routines.h"
#include "common/source_text.h"
#include "common/table_input.h"
#include "converter/text_reader.h"

void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t block) {
  OutBuffer out(output, 0, block);
  std::string head;
  AppendSourceStart(head, h);
  out.Append(head);
  const int32_t last = SubChecked(h.StringCount, 1);
  BlockReader entries(input, TLK_HEADER_SIZE, block);
  TextReader texts(input, h.EntriesOffset, block);
  TlkEntry e;
  for (int32_t i = 0; i <= last; ++i) {
    ShowProgress(i, last);
    DecodeEntry(TakeEntry(entries, input, i), e);
    if (!SourceEntryWritten(e)) continue;
    head.clear();
    AppendEntryHead(head, i, e);
    out.Append(head);
    out.Append(SourceTextOf(texts.Text(i, e)));
    out.Append(SOURCE_ENTRY_TAIL);
  }
  out.Append(SOURCE_LAST_LINE);
  out.Flush();
}

// The walk over a table's entries that writes its source text block by block.
#include "converter/spill.h"

#include <cstring>
#include <string>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/file_view.h"
#include "common/index_text.h"
#include "common/source_text.h"
#include "common/table_input.h"
#include "converter/text_copy.h"
#include "converter/text_reader.h"

void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window) {
  // The most one block can take: its head, its text with the slack of the
  // text copy, and its tail.
  constexpr size_t BLOCK_MAX = SOURCE_HEAD_MAX + SPILL_TEXT_SIZE_MAX + 16 + SOURCE_ENTRY_TAIL.size();
  OutBuffer out(output, 0, SPILL_WRITE_BUFFER, BLOCK_MAX);
  std::string start;
  AppendSourceStart(start, h);
  out.Append(start);
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  // Each block is built in place and committed whole: a run that stops
  // leaves only complete blocks behind.
  ForEachEntry(entries, input, last, [&](int32_t i, const IndexText& index, const uint8_t* raw) {
    ShowProgress(i, last);
    TlkEntry e;
    DecodeEntry(raw, e);
    if (!SourceEntryWritten(e)) return;
    // The head first: a sound length that is not a number stops the run
    // before the text is looked at.
    char* const p = out.Reserve(BLOCK_MAX);
    size_t n = EntryHeadText(p, index, e);
    const std::string_view stored = texts.Text(i, e);
    n += CopyUpToNul(p + n, stored.data(), stored.size());
    std::memcpy(p + n, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
    out.Commit(n + SOURCE_ENTRY_TAIL.size());
  });
  out.Append(SOURCE_LAST_LINE);
  out.Flush();
}

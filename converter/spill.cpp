// The walk over a table's entries that writes its source text block by block.
#include "converter/spill.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/file_view.h"
#include "common/index_text.h"
#include "common/source_encoding.h"
#include "common/source_text.h"
#include "common/stop.h"
#include "common/table_input.h"
#include "converter/text_copy.h"
#include "converter/text_decoding.h"
#include "converter/text_reader.h"

namespace {

// The bytes of the entry's sound name, as the head writes them.
std::string_view SoundName(const TlkEntry& e) { return {e.SoundResRef, SoundNameLength(e)}; }

// The head with its sound name in UTF-8: the name is the rest of the line
// behind "@sound " in the head just written.
size_t DecodeSoundInHead(char* p, size_t n, const TlkEntry& e, const TextRecoder& r, std::string& utf8) {
  const std::string_view name = SoundName(e);
  size_t bad = 0;
  if (!HasSound(e) || AllAscii(name.data(), name.size()) || !DecodePlainText(r, name, utf8, bad)) return n;
  const std::string_view head(p, n);
  const size_t at = head.find(std::string(1, SOURCE_DIRECTIVE) + std::string(SOURCE_WORD_SOUND) + ' ');
  const size_t from = at + SOURCE_WORD_SOUND.size() + 2;
  std::memmove(p + from + utf8.size(), p + from + name.size(), n - from - name.size());
  std::memcpy(p + from, utf8.data(), utf8.size());
  return n - name.size() + utf8.size();
}

}  // namespace

void WriteSourceText(const BinFile& input, const TlkHeader& h, const BinFile& output, size_t window,
                     const CodePage* cp) {
  // The most one block can take: its head, its text with the slack of the
  // text copy (or decoded), and its tail.
  constexpr size_t BLOCK_MAX = SOURCE_HEAD_MAX + SPILL_TEXT_SIZE_MAX + 16 + SOURCE_ENTRY_TAIL.size();
  constexpr size_t DECODED_BLOCK_MAX =
      2 * SOURCE_HEAD_MAX + TextRecoder::DecodeRoom(SPILL_TEXT_SIZE_MAX) + 16 + SOURCE_ENTRY_TAIL.size();
  const size_t block_max = cp ? DECODED_BLOCK_MAX : BLOCK_MAX;
  OutBuffer out(output, 0, SPILL_WRITE_BUFFER, block_max);
  std::string start;
  AppendSourceStart(start, h);
  if (cp) {
    start += SOURCE_ENCODING_PREFIX;
    start += CodePageName(*cp);
    start += SOURCE_LINE_END;
  }
  out.Append(start);
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  TlkEntry e;
  IndexText index;
  std::string name_utf8;
  std::unique_ptr<TextRecoder> recoder;
  if (cp) recoder = std::make_unique<TextRecoder>(*cp);
  // Each block is built in place and committed whole: a run that stops
  // leaves only complete blocks behind.
  for (int32_t i = 0; i <= last; ++i, index.Next()) {
    ShowProgress(i, last);
    DecodeEntry(EntryAt(entries, input, i), e);
    if (!SourceEntryWritten(e)) continue;
    // The head first: a sound length that is not a number stops the run
    // before the text is looked at.
    char* const p = out.Reserve(block_max);
    size_t n = EntryHeadText(p, index, e);
    if (cp) n = DecodeSoundInHead(p, n, e, *recoder, name_utf8);
    const std::string_view stored = texts.Text(i, e);
    if (cp) {
      // Checked before the output was made: every text decodes.
      const void* nul = std::memchr(stored.data(), 0, stored.size());
      const size_t kept = nul ? static_cast<size_t>(static_cast<const char*>(nul) - stored.data()) : stored.size();
      size_t length = 0, bad = 0;
      DecodePlainText(*recoder, stored.substr(0, kept), p + n, length, bad);
      n += length;
    } else {
      n += CopyUpToNul(p + n, stored.data(), stored.size());
    }
    std::memcpy(p + n, SOURCE_ENTRY_TAIL.data(), SOURCE_ENTRY_TAIL.size());
    out.Commit(n + SOURCE_ENTRY_TAIL.size());
  }
  out.Append(SOURCE_LAST_LINE);
  out.Flush();
}

int64_t CheckPlainTexts(const BinFile& input, const TlkHeader& h, const CodePage& cp, size_t window) {
  const int32_t last = SubChecked(h.StringCount, 1);
  FileView entries(input, window);
  TextReader texts(input, h.EntriesOffset, window);
  TlkEntry e;
  const TextRecoder recoder(cp);
  int64_t bad_entries = 0;
  const std::string page(CodePageName(cp));
  for (int32_t i = 0; i <= last; ++i) {
    DecodeEntry(EntryAt(entries, input, i), e);
    if (!SourceEntryWritten(e)) continue;
    const std::string_view stored = texts.Text(i, e);
    const void* nul = std::memchr(stored.data(), 0, stored.size());
    const size_t k = nul ? static_cast<size_t>(static_cast<const char*>(nul) - stored.data()) : stored.size();
    const std::string_view text = stored.substr(0, k);
    const std::string_view name = SoundName(e);
    size_t bad = 0;
    std::string what;
    if ((bad = recoder.TextUpTo(text.data(), text.size())) < text.size())
      what = "its text";
    else if ((bad = recoder.TextUpTo(name.data(), name.size())) < name.size())
      what = "its sound name";
    if (what.empty()) continue;
    if (++bad_entries <= SPILL_BAD_ENTRIES_LISTED) {
      const std::string_view in = what == "its text" ? text : name;
      DiagnoseFile(input.Name, "entry " + FormatInt(i) + ": byte 0x" +
                                   HexStr(static_cast<unsigned char>(in[bad])).substr(6) + " at offset " +
                                   FormatInt(static_cast<int64_t>(bad)) + " of " + what + " is not text of " + page +
                                   " (the exact form keeps it as an escape)");
    }
  }
  if (bad_entries > SPILL_BAD_ENTRIES_LISTED)
    DiagnoseFile(input.Name, FormatInt(bad_entries - SPILL_BAD_ENTRIES_LISTED) + " more entries like these");
  return bad_entries;
}

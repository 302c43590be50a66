// The one-pass reader of blocks in the converter's layout.
#include "compiler/quick_block.h"

#include <cstring>
#include <string_view>

#include "compiler/source_words.h"

bool ReadQuickBlock(const SourceScanner& s, int32_t after, int32_t count, QuickBlock& q) {
  const uint8_t* b = s.PtrAt(0);
  const size_t end = s.GetDataEnd();
  const bool zero = s.GetZeroStartsLine();
  // Words are looked at eight bytes at a time, all inside the data.
  const auto room = [end](size_t i) { return i + 8 < end; };
  const size_t at = ScanDirective(b, s.GetPos(), end, zero);
  int32_t n = 0;
  const size_t digits = room(at + 1) ? ShortIndexAt(b + at + 1, n) : 0;
  if (digits == 0) return false;
  size_t i = at + 1 + digits;
  if (!ScanIsLineEnd(b[i]) || n <= after || n >= count) return false;
  // The fields of BlankEntry at first, as the general steps start a block.
  int32_t flags = 0;
  char sound[TLK_RESREF_SIZE] = {};
  float length = 0.0f;
  size_t text, mark;
  for (;;) {
    while (i < end && ScanIsLineEnd(b[i])) ++i;
    text = i;
    mark = ScanDirective(b, text, end, zero);
    if (!room(mark + 1)) return false;
    size_t len = 0;
    const Keyword k = KeywordAt(b + mark + 1, len);
    if (k == Keyword::End) break;
    if (k == Keyword::Other) return false;
    size_t a = mark + 1 + len;
    while (a < end && (b[a] == ' ' || b[a] == '\t')) ++a;
    if (a >= end || ScanIsBlank(b[a])) return false;
    const size_t a_end = ScanBlank(b, a, end);
    if (a_end >= end) return false;
    const std::string_view arg(reinterpret_cast<const char*>(b + a), a_end - a);
    if (k == Keyword::Sound) {
      if (arg.size() > TLK_RESREF_SIZE) return false;
      std::memcpy(sound, arg.data(), arg.size());
      flags |= FLAG_SOUND | FLAG_LENGTH;
    } else if (!ReadSoundLength(arg, length)) {
      return false;
    }
    // The rest of the line is passed over.
    i = ScanIsLineEnd(b[a_end]) ? a_end : ScanLineEnd(b, a_end, end);
  }
  // The text: from its first line to the last byte before the line ends
  // that precede the end line (an LF precedes it; the text's first byte is
  // no line end).
  size_t size = 0;
  if (mark != text) {
    size_t last = mark - 1;
    while (ScanIsLineEnd(b[last])) --last;
    size = last - text + 1;
  }
  q.Index = n;
  q.Flags = flags;
  std::memcpy(q.SoundResRef, sound, TLK_RESREF_SIZE);
  q.SoundLength = length;
  q.IndexMark = at;
  q.TextStart = text;
  q.EndMark = mark;
  q.TextSize = size;
  return true;
}

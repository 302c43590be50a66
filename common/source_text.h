// The source text of a talk table: its directive words and the layout of
// the lines as the converter writes them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/index_text.h"
#include "common/run_error.h"
#include "common/tlk_format.h"

// Every line of a written source text ends with this one byte, never CR LF.
constexpr char SOURCE_LINE_END = '\n';
// A line that starts with this character is a directive line.
constexpr char SOURCE_DIRECTIVE = '@';

// Directive words, written in lower case; readers compare them in any case.
// The word of an entry's opening line is its index in decimal instead.
constexpr std::string_view SOURCE_WORD_SOUND = "sound";  // argument: the sound name
constexpr std::string_view SOURCE_WORD_LENG = "leng";    // argument: the sound length
constexpr std::string_view SOURCE_WORD_END = "end";      // closes the entry

// The fixed lines, without their line ends.
constexpr std::string_view SOURCE_FIRST_LINE = "@tlk";
constexpr std::string_view SOURCE_HEADER_PREFIX = ";Header: ";
constexpr std::string_view SOURCE_LAST_LINE = ";end of file";  // no line end behind it

// The sound length is written with width 1 and 18 decimals.
constexpr int SOURCE_LENG_WIDTH = 1;
constexpr int SOURCE_LENG_DECIMALS = 18;

// FormatReal(x, 1, 18) written into buf (SOURCE_LENG_MAX bytes); returns its
// length. The same text, made faster for the usual magnitudes: it runs for
// every entry with a sound length.
constexpr size_t SOURCE_LENG_MAX = 96;
size_t LengText(char* buf, float x, SourceLoc loc = SourceLoc::current());

// "@tlk" and the ";Header: " summary line, each with its line end.
void AppendSourceStart(std::string& out, const TlkHeader& h);

// True when the entry leaves a block in the source text: it has text
// (StringSize not 0) or a sound name. Flags play no part.
inline bool SourceEntryWritten(const TlkEntry& e) { return e.StringSize != 0 || HasSound(e); }

// The part of a block before its text, written into buf (SOURCE_HEAD_MAX
// bytes) for the entry whose index is `index`; returns its length. An empty
// line, "@" and the index, "@sound " and the name when there is one,
// "@leng " and the number when SoundLength is not zero (-0.0 counts as
// zero). A SoundLength that is not a number cannot be compared: run-time
// error 207, naming `table` and the entry.
constexpr size_t SOURCE_HEAD_MAX = 192;
// The stop of EntryHeadText for a sound length that is not a number.
[[noreturn]] void SoundLengthNotANumber(const std::string& table, const IndexText& index, SourceLoc loc);
// Inline: it runs for every block, and a call with its five arguments cost
// the plain spill more than the head's own bytes.
inline size_t EntryHeadText(char* buf, const std::string& table, const IndexText& index, const TlkEntry& e,
                            SourceLoc loc = SourceLoc::current()) {
  size_t n = 0;
  buf[n++] = SOURCE_LINE_END;
  buf[n++] = SOURCE_DIRECTIVE;
  n += index.CopyTo(buf + n);
  buf[n++] = SOURCE_LINE_END;
  if (HasSound(e)) {
    buf[n++] = SOURCE_DIRECTIVE;
    std::memcpy(buf + n, SOURCE_WORD_SOUND.data(), SOURCE_WORD_SOUND.size());
    n += SOURCE_WORD_SOUND.size();
    buf[n++] = ' ';
    // The whole field is copied; the name is the part before its first NUL.
    std::memcpy(buf + n, e.SoundResRef, TLK_RESREF_SIZE);
    n += SoundNameLength(e);
    buf[n++] = SOURCE_LINE_END;
  }
  // A NaN compares unequal to zero, so the one test lets it in; the quiet
  // ones stop the run as well as the signalling ones, before a byte of the
  // line is written.
  if (e.SoundLength != 0.0f) {
    if (std::isnan(e.SoundLength)) SoundLengthNotANumber(table, index, loc);
    buf[n++] = SOURCE_DIRECTIVE;
    std::memcpy(buf + n, SOURCE_WORD_LENG.data(), SOURCE_WORD_LENG.size());
    n += SOURCE_WORD_LENG.size();
    buf[n++] = ' ';
    n += LengText(buf + n, e.SoundLength, loc);
    buf[n++] = SOURCE_LINE_END;
  }
  return n;
}

// What follows the text, which is written up to its first NUL: the text's
// own line end, then "@end" and its line end.
constexpr std::string_view SOURCE_ENTRY_TAIL = "\n@end\n";

// The source text of a talk table: its directive words and the layout of
// the lines as the converter writes them.
#pragma once

#include <cstddef>
#include <cstdint>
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
size_t EntryHeadText(char* buf, std::string_view table, const IndexText& index, const TlkEntry& e,
                     SourceLoc loc = SourceLoc::current());

// What follows the text, which is written up to its first NUL: the text's
// own line end, then "@end" and its line end.
constexpr std::string_view SOURCE_ENTRY_TAIL = "\n@end\n";

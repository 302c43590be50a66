// Routines every program compiles in: progress figure, entry positions,
// number texts, default names, the all-zero entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_error.h"
#include "common/tlk_format.h"

// The entry whose 40 bytes are all zero; ready once InitCommon has run.
extern const TlkEntry& BlankEntry;

// Sets up the state the common routines keep for the whole process as a
// program starts with it: BlankEntry, and 0 as the last shown percentage.
// The first call of every program.
void InitCommon();

// Indices i for which the percentage is known to truncate to the one last
// shown, for this last: i in [Low, High). Called once per entry, the
// progress mostly needs no division at all. Kept by ShowProgress alone;
// the view is read-only, for the inline test below.
struct ProgressSpan {
  int32_t Last = -2;
  int64_t Low = 1, High = 0;  // empty
};
void UpdateProgress(int32_t i, int32_t last, SourceLoc loc);
// The span of the last drawing, read by the inline test below; only
// UpdateProgress and InitCommon change it. A class member, not a reference:
// the test runs once per entry and reads it without an indirection.
class ShownProgress {
 public:
  static const ProgressSpan& Span() { return Current; }

 private:
  friend void InitCommon();
  friend void UpdateProgress(int32_t i, int32_t last, SourceLoc loc);
  static ProgressSpan Current;
};

// Redraws the percentage (i+1)/(last+1) at columns 12-16 of the current
// console row when its truncated value changes. 215 on overflow, 200 when
// last is -1, 201 when the truncated figure leaves 0..255.
inline void ShowProgress(int32_t i, int32_t last, SourceLoc loc = SourceLoc::current()) {
  const ProgressSpan& span = ShownProgress::Span();
  if (last == span.Last && i >= span.Low && i < span.High) return;
  UpdateProgress(i, last, loc);
}
// The last percentage drawn; InitCommon sets it to 0, and only ShowProgress
// changes it (a second progress row of a run starts from it).
uint8_t LastShownPercentage();

// The progress figure of index i of a row that ends at index last: (i + 1)
// / (last + 1) * 100, formed in double and rounded to single; ShowProgress
// draws it rounded and remembers it truncated. last must not be -1.
float ProgressFigure(int32_t i, int32_t last);
// The lowest index from `from` up to last whose figure truncates to another
// value than `shown`; last + 1 when there is none.
int64_t NextProgressChange(int32_t from, int32_t last, uint8_t shown);
// Where ShowProgress draws next along a row of indices counted up one by
// one, once it has drawn or looked at index i (0 <= i <= last): the first
// index whose figure truncates to another value than i's; last + 1 when
// there is none.
int64_t NextProgressDrawing(int32_t i, int32_t last);

// File position of entry i: 20 + 40 * i; 215 when it leaves 32 bits.
int32_t EntryPosChecked(int32_t i, SourceLoc loc);
// The largest index whose entry position fits 32 bits.
constexpr int32_t ENTRY_INDEX_MAX = (INT32_MAX - TLK_HEADER_SIZE) / TLK_ENTRY_SIZE;
inline int32_t EntryPos(int32_t i, SourceLoc loc = SourceLoc::current()) {
  // From 0 to ENTRY_INDEX_MAX, the indices of every real table, nothing
  // can overflow; the checks are for the rest.
  if (i >= 0 && i <= ENTRY_INDEX_MAX) return TLK_HEADER_SIZE + TLK_ENTRY_SIZE * i;
  return EntryPosChecked(i, loc);
}

// The 8 upper-case hexadecimal digits of v's two's-complement bits.
std::string HexStr(int32_t v);
// The same 8 digits written into buf.
void HexText(char* buf, int32_t v);

// The characters before the first '.', at most DEFAULT_BASE_MAX of them:
// characters of UTF-8 text as the system counts a name's (UTF-16 on
// Windows), else bytes; never a part of a character.
constexpr int DEFAULT_BASE_MAX = 8;
std::string DefaultBaseName(std::string_view name);
// A default output name: the input's directory part as typed, the
// DefaultBaseName of its own file name (leading dots kept), `extension`:
// "../x/dialog.tlk" and ".tab" give "../x/dialog.tab", ".x.tlk" ".x.tab".
std::string DefaultNameBeside(std::string_view input, std::string_view extension);

// Decimal text of v, padded on the left with spaces to w characters.
std::string FormatInt(int64_t v, int w = 0);
// Appends the decimal text of v (no padding) to out; for hot loops.
void AppendInt(std::string& out, int64_t v);
// Writes the decimal text of v into buf (at least 20 bytes); returns its length.
size_t IntText(char* buf, int64_t v);

// A number as the mixer's range and the compiler's index lines write it:
// the whole text is an optional sign, then decimal digits or '$' and
// hexadecimal digits (either case). False unless it is one whose value
// fits 32 signed bits; n is set only on success.
bool ReadSignedNumber(std::string_view s, int32_t& n);

// Reading an exact source text: its first line, its header lines and its lines one by one.
#pragma once

#include <charconv>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file_view.h"
#include "common/files.h"
#include "common/tlk_format.h"

// The most of a line that is shown: far more than any directive line
// needs, so that a longer one is an error, and bounded whatever the source.
constexpr size_t EXACT_LINE_SHOWN = 1 << 16;

// The source seen line by line, from a view of the file: no block is bound
// by a window, whatever its size.
class ExactLines {
 public:
  // The lines from `from` up to `end` (-1: the end of the file).
  ExactLines(const BinFile& source, int64_t from, int64_t end = -1);
  ExactLines(const ExactLines&) = delete;
  ExactLines& operator=(const ExactLines&) = delete;

  struct Line {
    int64_t Start = 0;       // source position of its first byte
    std::string_view Bytes;  // without its LF and a CR before that LF
    int64_t Next = 0;        // source position of the line behind it
    bool Long = false;       // Bytes holds only its first EXACT_LINE_SHOWN bytes
  };
  // The line at Pos; false at the end of the source. A line of any length
  // is found without holding it: only its start is shown.
  bool Peek(Line& line);
  // Peek and move behind that line.
  bool Take(Line& line);
  int64_t Pos() const { return At; }
  void SetPos(int64_t pos) { At = pos; }
  int64_t Size() const { return SourceSize; }
  // n bytes at pos, valid until the next call on the lines; 100 when the
  // source has been cut short.
  const char* Bytes(int64_t pos, size_t n) {
    const uint8_t* p = View.Bytes(pos, n);
    if (!p) CutShort();
    return reinterpret_cast<const char*>(p);
  }
  // From pos, the first line that begins with one '@' (not two): its
  // position, or Size() when there is none. `doubled` tells whether a line
  // that begins with "@@" was passed on the way.
  int64_t NextMarkLine(int64_t pos, bool& doubled);

 private:
  [[noreturn]] void CutShort() const;
  const BinFile& Source;
  FileView View;
  int64_t SourceSize;
  int64_t At;
};

// What the first line says: the plain form, the exact form (its version
// in `version`), the exact form of a version this program does not know,
// or an exact first line whose line ends are lone CRs.
enum class SourceForm { Plain, Exact, UnknownVersion, LoneCrs };
SourceForm FirstLineForm(const BinFile& source, int* version = nullptr);

// The most entries a table holds: its entry table and string data then
// still begin below 2 GiB.
constexpr int32_t EXACT_COUNT_MAX = (INT32_MAX - TLK_HEADER_SIZE) / TLK_ENTRY_SIZE;  // 53,687,090

// The header of an exact source, from its header lines and its last index
// line; where its blocks begin and where they end (the end line of a
// version 2 source, else the end of the file). False after an error in
// those lines or a missing end line, reported on the console and on
// standard error (NAME:LINE: ...): the output is not created then.
bool ReadExactHeader(const BinFile& source, TlkHeader& h, int64_t& blocks_from, int64_t& blocks_end);

// An error in the source: "NAME:LINE: what" on standard error, the line
// counted from the start of the file to `pos`.
void ReportSourceError(const BinFile& source, int64_t pos, const std::string& what);

// "@word" as a message quotes it, cut to about 60 bytes.
std::string QuotedDirective(std::string_view word);
// The error for a line that begins with '@' and is too long to be one.
std::string LongLineError(const ExactLines::Line& line);

// The directive word of a line that begins with '@' (behind it, up to a
// blank), and what follows it, blanks around it left out.
void SplitDirective(std::string_view line, std::string_view& word, std::string_view& rest);
// Whether `word` equals `keyword` without regard to letter case.
bool SameWord(std::string_view word, std::string_view keyword);
// A whole decimal number, optionally negative, that fits Int.
template <typename Int>
bool ReadIntWord(std::string_view word, Int& v) {
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  const auto r = std::from_chars(word.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}
// The widths of the source's numbers: 32 bits, and 64 for a place counted
// from a string data position far from the bytes.
inline constexpr auto& ReadInt32Word = ReadIntWord<int32_t>;
inline constexpr auto& ReadInt64Word = ReadIntWord<int64_t>;
// An index word: decimal digits only, within 32 bits.
bool ReadExactIndex(std::string_view word, int32_t& v);

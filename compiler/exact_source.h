// Reading an exact source text: its first line, its header lines and its lines one by one.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file_view.h"
#include "common/files.h"
#include "common/tlk_format.h"

// The source seen line by line, from a view of the file: no block is bound
// by a window, whatever its size.
class ExactLines {
 public:
  ExactLines(const BinFile& source, int64_t from);
  ExactLines(const ExactLines&) = delete;
  ExactLines& operator=(const ExactLines&) = delete;

  struct Line {
    int64_t Start = 0;       // source position of its first byte
    std::string_view Bytes;  // without its LF and a CR before that LF
    int64_t Next = 0;        // source position of the line behind it
  };
  // The line at Pos; false at the end of the source.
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
  [[noreturn]] static void CutShort();
  FileView View;
  int64_t SourceSize;
  int64_t At;
};

// What the first line says: the plain form, the exact form, or the exact
// form of a version this program does not know.
enum class SourceForm { Plain, Exact, UnknownVersion };
SourceForm FirstLineForm(const BinFile& source);

// The header of an exact source, from its header lines and its last index
// line, and where its blocks begin. False after an error in those lines,
// reported on the console and on standard error (NAME:LINE: ...).
bool ReadExactHeader(const BinFile& source, TlkHeader& h, int64_t& blocks_from);

// An error in the source: "NAME:LINE: what" on standard error, the line
// counted from the start of the file to `pos`.
void ReportSourceError(const BinFile& source, int64_t pos, const std::string& what);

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

// The UTF-8 source encoded into a work file piece by piece: every rule of
// the compilation then applies to the bytes that go into the table.
#include "compiler/utf8_source.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/buffered_io.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/exact_form.h"
#include "common/file_view.h"
#include "common/source_text.h"
#include "common/stop.h"

namespace {

constexpr size_t HEAD_BYTES = 1 << 16;    // where the encoding line is looked for
constexpr size_t PIECE_BYTES = 1 << 18;   // encoded at a time
constexpr size_t VIEW_BYTES = 1 << 20;
constexpr size_t OUT_BYTES = 1 << 20;

bool SameWordAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    char c = a[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[k]) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word of a line and the rest behind it.
std::string_view FirstWord(std::string_view line, std::string_view& rest) {
  size_t k = 0;
  while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r') ++k;
  rest = Trimmed(line.substr(k));
  return line.substr(0, k);
}

// What the head of the source says.
struct SourceHead {
  size_t Skip = 0;  // the byte order mark's length, or 0
  bool Exact = false;
  int64_t LineAt = -1;  // source position of the encoding line; -1: none
  long long Line = 0;
  std::string Name;
};

SourceHead ReadHead(const BinFile& source) {
  SourceHead head;
  std::string bytes(HEAD_BYTES, '\0');
  bytes.resize(ReadAt(source, 0, bytes.data(), bytes.size()));
  std::string_view s = bytes;
  if (s.substr(0, UTF8_BOM.size()) == UTF8_BOM) head.Skip = UTF8_BOM.size();
  size_t at = head.Skip;
  for (long long line = 1; at < s.size(); ++line) {
    const size_t lf = s.find('\n', at);
    if (lf == std::string_view::npos && s.size() == HEAD_BYTES) break;  // a line cut by the head's end
    const std::string_view text = s.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    std::string_view rest;
    const std::string_view word = FirstWord(text, rest);
    if (line == 1) {
      std::string_view second_rest;
      head.Exact = SameWordAnyCase(word, SOURCE_FIRST_LINE) && SameWordAnyCase(FirstWord(rest, second_rest), EXACT_WORD_EXACT);
    } else if (!head.Exact && SameWordAnyCase(word, Trimmed(SOURCE_ENCODING_PREFIX))) {
      head.LineAt = static_cast<int64_t>(at);
      head.Line = line;
      head.Name = std::string(rest);
      break;
    } else if (!text.empty() && text[0] == SOURCE_DIRECTIVE) {
      // Only the exact form's header lines come before its line; a block ends the look.
      if (!head.Exact) break;
      const std::string_view w = word.substr(1);
      if (SameWordAnyCase(w, EXACT_WORD_ENCODING)) {
        head.LineAt = static_cast<int64_t>(at);
        head.Line = line;
        head.Name = std::string(rest);
        break;
      }
      if (!SameWordAnyCase(w, EXACT_WORD_LANGUAGE) && !SameWordAnyCase(w, EXACT_WORD_COUNT) &&
          !SameWordAnyCase(w, EXACT_WORD_ENTRIES_OFFSET))
        break;
    }
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return head;
}

bool IsIndexLine(std::string_view s, size_t at) {
  if (at + 1 >= s.size() || s[at] != SOURCE_DIRECTIVE) return false;
  const char c = s[at + 1];
  return (c >= '0' && c <= '9') || c == '+' || c == '$';
}

// The index of the index line at s[at] ("@12", "@+12", "@$0C").
long long IndexOfLine(std::string_view s, size_t at) {
  size_t k = at + 1;
  const bool hex = s[k] == '$';
  if (s[k] == '+' || hex) ++k;
  long long v = 0;
  for (; k < s.size() && v < (1ll << 40); ++k) {
    const char c = s[k];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) break;
    v = v * (hex ? 16 : 10) + d;
  }
  return v;
}

// The last index line that starts in s[0..end): its index, or `none`.
long long LastIndexBefore(std::string_view s, size_t end, bool zero_starts_line, long long none) {
  for (size_t k = end; k > 0;) {
    --k;
    if (s[k] != SOURCE_DIRECTIVE) continue;
    if ((k == 0 ? zero_starts_line : s[k - 1] == '\n') && IsIndexLine(s, k)) return IndexOfLine(s, k);
  }
  return none;
}

// The encoding of the source, piece by piece, with what the places of its
// faults need: the line of the piece's start, the code points of its line
// before it, the entry whose block it is in.
class SourceEncoder {
 public:
  SourceEncoder(const BinFile& source, BinFile& out, const CodePage& cp, bool exact)
      : Source(source), Page(cp), Out(out, 0, OUT_BYTES), Multi(exact && !IsUtf8CodePage(cp) && !EveryByteIsText(cp)) {}

  // The piece s of the source, which ends at a line end or at a character's end.
  void Encode(std::string_view s) {
    if (Multi)
      EncodeByLines(s);
    else
      EncodeRun(s, 0, s.size(), false);
    // What the next piece's places need.
    const size_t lf = s.rfind('\n');
    Entry = LastIndexBefore(s, s.size(), LineStart, Entry);
    if (lf == std::string_view::npos) {
      Columns += Utf8Column(s, s.size());
    } else {
      Columns = Utf8Column(s.substr(lf + 1), s.size() - lf - 1);
      Line += static_cast<long long>(std::count(s.begin(), s.end(), '\n'));
    }
    LineStart = !s.empty() ? s.back() == '\n' : LineStart;
  }
  // A byte of the source replaced: the encoding line of the exact form,
  // which the compilation is not to see as one of its lines.
  void Put(char c) {
    Out.Append(&c, 1);
    ++Columns;
    LineStart = false;
  }
  void Finish() { Out.Flush(); }
  int64_t Faults() const { return FaultCount; }
  bool NotUtf8() const { return SawNotUtf8; }

 private:
  // s[from, to) encoded; `escaped`: in an escaped exact text, where a
  // backslash that the code page puts into a character's bytes is doubled.
  void EncodeRun(std::string_view s, size_t from, size_t to, bool escaped) {
    if (AllAscii(s.data() + from, to - from)) {
      Out.Append(s.data() + from, to - from);
      return;
    }
    Buf.clear();
    for (size_t at = from; at < to;) {
      size_t stop = to;
      if (escaped) {
        // Runs of characters outside ASCII, one at a time.
        const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
        if (!high(s[at])) {
          while (at < to && !high(s[at])) Buf += s[at++];
          continue;
        }
        stop = static_cast<size_t>(std::find_if_not(s.begin() + static_cast<ptrdiff_t>(at), s.begin() + static_cast<ptrdiff_t>(to), high) - s.begin());
      }
      const size_t before = Buf.size();
      at += EncodeText(Page, s.substr(at, stop - at), Buf);
      if (escaped)
        for (size_t k = Buf.size(); k-- > before;)
          if (Buf[k] == EXACT_ESCAPE) Buf.insert(k, 1, EXACT_ESCAPE);
      if (at < stop) at += Fault(s, at);
    }
    Out.Append(Buf);
  }

  // The exact form, in a code page whose characters may hold a backslash:
  // which lines are escaped follows the block's directive lines.
  void EncodeByLines(std::string_view s) {
    size_t from = 0;
    bool line_start = LineStart;
    for (size_t at = 0; at < s.size();) {
      if (!line_start || s[at] != SOURCE_DIRECTIVE || (at + 1 < s.size() && s[at + 1] == SOURCE_DIRECTIVE)) {
        const size_t lf = s.find('\n', at);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
        line_start = true;
        continue;
      }
      // A directive line: what is before it goes in the state so far.
      EncodeRun(s, from, at, Escaped);
      const size_t lf = s.find('\n', at);
      const size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
      std::string_view rest;
      const std::string_view word = FirstWord(s.substr(at + 1, end - at - 1), rest);
      const bool resref = SameWordAnyCase(word, EXACT_WORD_RESREF);
      EncodeRun(s, at, end, resref);
      if (SameWordAnyCase(word, EXACT_WORD_ESCAPED) || SameWordAnyCase(word, EXACT_WORD_DATA))
        Escaped = true;
      else if (SameWordAnyCase(word, SOURCE_WORD_END) || IsIndexLine(s, at))
        Escaped = false;
      from = at = end;
      line_start = true;
    }
    EncodeRun(s, from, s.size(), Escaped);
  }

  // The character (or byte) at s[at] cannot be encoded: its place noted.
  // Returns its length.
  size_t Fault(std::string_view s, size_t at) {
    size_t length = 1;
    const long c = Utf8CodePointAt(s, at, length);
    if (++FaultCount <= UTF8_SOURCE_PLACES_LISTED) {
      const size_t lf = s.rfind('\n', at == 0 ? 0 : at - 1);
      const bool here = lf != std::string_view::npos && lf < at;
      const size_t line_from = here ? lf + 1 : 0;
      const long long line = Line + static_cast<long long>(std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(line_from), '\n'));
      const size_t column = (here ? 0 : Columns) + Utf8Column(s.substr(line_from), at - line_from) + 1;
      const long long entry = LastIndexBefore(s, at, LineStart, Entry);
      const std::string where = entry >= 0 ? " (entry " + FormatInt(entry) + ")" : " (before the first block)";
      std::string what;
      if (c < 0) {
        what = "byte 0x" + HexStr(static_cast<unsigned char>(s[at])).substr(6) + " is not UTF-8";
      } else {
        what = CodePointText(c) + " " + QuotedWord(s.substr(at, length)) + " is not in " +
               std::string(CodePageName(Page));
      }
      DiagnoseAt(Source.Name, line, static_cast<long long>(column), what + where);
    }
    if (c < 0) SawNotUtf8 = true;
    return length;
  }

  const BinFile& Source;
  const CodePage& Page;
  OutBuffer Out;
  bool Multi;  // escaped texts need the backslashes of their characters doubled
  std::string Buf;
  long long Line = 1;    // of the next piece's first byte
  size_t Columns = 0;    // code points of that line before it
  bool LineStart = true;  // whether that byte begins a line
  long long Entry = -1;  // of the last index line before it
  bool Escaped = false;
  int64_t FaultCount = 0;
  bool SawNotUtf8 = false;
};

// The piece of the source from `pos`: up to its last line end within
// PIECE_BYTES, else up to its last whole character (a line that long).
std::string_view NextPiece(FileView& view, int64_t pos, int64_t size) {
  const auto n = static_cast<size_t>(std::min<int64_t>(size - pos, PIECE_BYTES));
  const uint8_t* p = view.Bytes(pos, n);
  if (!p) RunErrorWhy(RTE_READ, "the source has been cut short");
  const std::string_view s(reinterpret_cast<const char*>(p), n);
  if (pos + static_cast<int64_t>(n) == size) return s;
  const size_t lf = s.rfind('\n');
  if (lf != std::string_view::npos) return s.substr(0, lf + 1);
  size_t end = n;
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length > back) end = n - back;
    break;
  }
  return s.substr(0, end);
}

// Whether the source's bytes outside ASCII, of which there is at least
// one, are all UTF-8: a source saved so by mistake.
bool LooksUtf8(const BinFile& source) {
  const CodePage* utf8 = FindCodePage("utf-8");
  const int64_t size = FileSize(source);
  FileView view(source, VIEW_BYTES);
  bool any = false;
  std::string out;
  for (int64_t pos = 0; pos < size;) {
    const std::string_view s = NextPiece(view, pos, size);
    pos += static_cast<int64_t>(s.size());
    if (AllAscii(s.data(), s.size())) continue;
    any = true;
    out.clear();
    if (EncodeText(*utf8, s, out) != s.size()) return false;
  }
  return any;
}

// Beside the output, where the table will need room anyway, else beside
// the source.
void MakeWorkFile(BinFile& work, const BinFile& source, const std::string& output) {
  FileError err;
  if (CreateScratchFile(work, output, source.Name, &err) || CreateScratchFile(work, source.Name, source.Name, &err))
    return;
  const std::string folder = FolderOf(output);
  RunErrorWhy(OpenErrorCode(err, folder, true), CannotText("create a work file in", folder, ErrorText(err)));
}

int Refuse(const std::string& row) {
  ConsoleRow("Error! " + row + ".");
  return 1;
}

}  // namespace

int EncodeSourceForCompilation(BinFile& source, const std::string& output, const EncodingChoice& option) {
  const SourceHead head = ReadHead(source);
  const CodePage* cp = option.Page;
  if (head.LineAt >= 0) {
    cp = FindCodePage(head.Name);
    if (!cp) {
      DiagnoseAt(source.Name, head.Line, 0, UnknownEncodingText(head.Name));
      return Refuse("Unknown encoding of the source");
    }
    if (option.Page && option.Page != cp) {
      DiagnoseAt(source.Name, head.Line, 0,
                 "the source is in " + std::string(CodePageName(*cp)) + ", not in " +
                     std::string(CodePageName(*option.Page)) + " as " + std::string(ENCODING_OPTION) + " says");
      return Refuse("The encoding of the source is not the option's");
    }
  }
  if (!cp) {
    // A byte order mark is refused by the first line's check.
    if (head.Skip == 0 && LooksUtf8(source))
      DiagnoseFile(source.Name, "the source is UTF-8 but names no encoding: compiled byte for byte; " +
                                    std::string(ENCODING_OPTION) + "=NAME gives the code page of the table");
    return 0;
  }
  BinFile work;
  MakeWorkFile(work, source, output);
  SourceEncoder encoder(source, work, *cp, head.Exact);
  const int64_t size = FileSize(source);
  FileView view(source, VIEW_BYTES);
  for (int64_t pos = static_cast<int64_t>(head.Skip); pos < size;) {
    if (head.Exact && pos == head.LineAt) {
      encoder.Put(';');
      ++pos;
    }
    std::string_view s = NextPiece(view, pos, size);
    if (head.Exact && pos < head.LineAt && pos + static_cast<int64_t>(s.size()) > head.LineAt)
      s = s.substr(0, static_cast<size_t>(head.LineAt - pos));
    encoder.Encode(s);
    pos += static_cast<int64_t>(s.size());
  }
  if (const int64_t faults = encoder.Faults()) {
    if (faults > UTF8_SOURCE_PLACES_LISTED)
      DiagnoseFile(source.Name, FormatInt(faults - UTF8_SOURCE_PLACES_LISTED) + " more places like these");
    const std::string page(CodePageName(*cp));
    return Refuse(encoder.NotUtf8() ? "The source is not UTF-8 (saved in " + page + " again?)"
                                    : "The source holds characters that " + page + " lacks");
  }
  encoder.Finish();
  source = std::move(work);
  return 0;
}

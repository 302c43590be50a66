// The UTF-8 source encoded into a work file piece by piece: every rule of
// the compilation then applies to the bytes that go into the table.
#include "compiler/utf8_source.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/buffered_io.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/exact_form.h"
#include "common/source_text.h"
#include "common/stop.h"
#include "common/text_recoding.h"
#include "compiler/exact_source.h"

namespace {

constexpr size_t HEAD_BYTES = 1 << 16;   // where the encoding line is looked for
constexpr size_t PIECE_BYTES = 1 << 18;  // encoded at a time
constexpr size_t OUT_BYTES = 1 << 20;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The first word of a line and the rest behind it.
std::string_view FirstWord(std::string_view line, std::string_view& rest) {
  size_t k = 0;
  while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r' && line[k] != '\n') ++k;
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
      head.Exact =
          SameWord(word, SOURCE_FIRST_LINE) && SameWord(FirstWord(rest, second_rest), EXACT_WORD_EXACT);
    } else if (!head.Exact && SameWord(word, Trimmed(SOURCE_ENCODING_PREFIX))) {
      head.LineAt = static_cast<int64_t>(at);
      head.Line = line;
      head.Name = std::string(rest);
      break;
    } else if (!text.empty() && text[0] == SOURCE_DIRECTIVE) {
      // Only the exact form's header lines come before its line; a block ends the look.
      if (!head.Exact) break;
      const std::string_view w = word.substr(1);
      if (SameWord(w, EXACT_WORD_ENCODING)) {
        head.LineAt = static_cast<int64_t>(at);
        head.Line = line;
        head.Name = std::string(rest);
        break;
      }
      if (!SameWord(w, EXACT_WORD_LANGUAGE) && !SameWord(w, EXACT_WORD_COUNT) &&
          !SameWord(w, EXACT_WORD_ENTRIES_OFFSET))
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
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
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

// A fault of a piece: where it is, and what its place needs of the piece.
struct PieceFault {
  long long LinesBefore = 0;  // line ends in the piece before it
  bool LineInPiece = false;   // whether its line starts in the piece
  size_t Column = 0;          // code points of its line before it, in the piece
  long long Entry = -1;       // of the last index line in the piece before it
  std::string What;
};

// A piece of the source and its encoding, made beside the others: its
// bytes start at a line start or a character's start and end at one.
struct Piece {
  std::string In;     // In[0] is the byte before the piece ('\n' at the start)
  int64_t Start = 0;  // the source position of the piece
  size_t Length = 0;  // of the piece, behind In[0]
  bool Cut = false;   // the job's read found fewer bytes (or failed: ReadError)
  FileError ReadError;
  std::string Out;
  size_t OutLength = 0;
  std::vector<PieceFault> Faults;  // the first ones
  int64_t FaultCount = 0;
  bool NotUtf8 = false;
  long long Lines = 0;       // its line ends
  size_t TailColumns = 0;    // code points behind its last line end (all when none)
  long long LastEntry = -1;  // of its last index line
  // Multi-byte exact sources: whether the piece was encoded as starting in
  // an escaped text, whether that mattered (a character outside ASCII
  // before its first line that sets it), and whether one after it does.
  bool StartEscaped = false;
  bool StartMatters = false;
  bool SetsState = false;
  bool EndEscaped = false;
  BackgroundJob Job;
  std::string_view Bytes() const { return std::string_view(In).substr(1, Length); }
};

class PieceEncoder {
 public:
  PieceEncoder(const TextRecoder& r, bool multi, Piece& piece) : Recoder(r), Multi(multi), P(piece) {}

  // `escaped`: whether the piece starts in an escaped text (multi only);
  // on return whether the next one does.
  void Encode(bool& escaped) {
    const std::string_view s = P.Bytes();
    P.Out.resize(TextRecoder::EncodeRoom(s.size()) + 2 * s.size() * Multi);
    P.OutLength = 0;
    P.Faults.clear();
    P.FaultCount = 0;
    P.NotUtf8 = false;
    const bool zero_starts_line = P.In[0] == '\n';
    P.StartEscaped = escaped;
    P.StartMatters = P.SetsState = false;
    if (Multi)
      EncodeByLines(s, zero_starts_line, escaped);
    else
      EncodeRun(s, 0, s.size(), false);
    P.EndEscaped = escaped;
    P.Lines = static_cast<long long>(std::count(s.begin(), s.end(), '\n'));
    const size_t lf = s.rfind('\n');
    P.TailColumns = lf == std::string_view::npos ? Utf8Column(s, s.size()) : Utf8Column(s.substr(lf + 1), s.size());
    P.LastEntry = LastIndexBefore(s, s.size(), zero_starts_line, -1);
  }

 private:
  // s[from, to) encoded; `escaped`: in an escaped exact text, where a
  // backslash that the code page puts into a character's bytes is doubled.
  void EncodeRun(std::string_view s, size_t from, size_t to, bool escaped) {
    char* const out = P.Out.data();
    size_t& length = P.OutLength;
    if (AllAscii(s.data() + from, to - from)) {
      std::memcpy(out + length, s.data() + from, to - from);
      length += to - from;
      return;
    }
    const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    for (size_t at = from; at < to;) {
      size_t stop = to;
      if (escaped) {
        // Runs of characters outside ASCII, one at a time.
        if (!high(s[at])) {
          while (at < to && !high(s[at])) out[length++] = s[at++];
          continue;
        }
        stop = static_cast<size_t>(
            std::find_if_not(s.begin() + static_cast<ptrdiff_t>(at), s.begin() + static_cast<ptrdiff_t>(to), high) -
            s.begin());
      }
      const size_t before = length;
      size_t done = 0;
      length += Recoder.Encode(s.data() + at, stop - at, out + length, done);
      at += done;
      if (escaped) {
        const std::string bytes(out + before, length - before);
        length = before;
        for (const char c : bytes) {
          if (c == EXACT_ESCAPE) out[length++] = EXACT_ESCAPE;
          out[length++] = c;
        }
      }
      if (at < stop) at += Fault(s, at);
    }
  }

  // The exact form, in a code page whose characters may hold a backslash:
  // which lines are escaped follows the block's directive lines.
  void EncodeByLines(std::string_view s, bool line_start, bool& escaped) {
    size_t from = 0;
    bool set = false;  // a line that sets the state has been met
    for (size_t at = 0; at < s.size();) {
      if (!line_start || s[at] != SOURCE_DIRECTIVE || (at + 1 < s.size() && s[at + 1] == SOURCE_DIRECTIVE)) {
        const size_t lf = s.find('\n', at);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
        line_start = true;
        continue;
      }
      // A directive line: what is before it goes in the state so far.
      if (!set) P.StartMatters = !AllAscii(s.data(), at);
      EncodeRun(s, from, at, escaped);
      const size_t lf = s.find('\n', at);
      const size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
      std::string_view rest;
      const std::string_view word = FirstWord(s.substr(at + 1, end - at - 1), rest);
      EncodeRun(s, at, end, SameWord(word, EXACT_WORD_RESREF));
      if (SameWord(word, EXACT_WORD_ESCAPED) || SameWord(word, EXACT_WORD_DATA)) {
        escaped = set = true;
      } else if (SameWord(word, SOURCE_WORD_END) || IsIndexLine(s, at)) {
        escaped = false;
        set = true;
      }
      from = at = end;
      line_start = true;
    }
    if (!set) P.StartMatters = !AllAscii(s.data(), s.size());
    P.SetsState = set;
    EncodeRun(s, from, s.size(), escaped);
  }

  // The character (or byte) at s[at] cannot be encoded: noted. Returns its length.
  size_t Fault(std::string_view s, size_t at) {
    size_t length = 1;
    const long c = Utf8CodePointAt(s, at, length);
    if (c < 0) P.NotUtf8 = true;
    if (++P.FaultCount > UTF8_SOURCE_PLACES_LISTED) return length;
    PieceFault f;
    const size_t lf = at == 0 ? std::string_view::npos : s.rfind('\n', at - 1);
    f.LineInPiece = lf != std::string_view::npos;
    const size_t line_from = f.LineInPiece ? lf + 1 : 0;
    f.LinesBefore = static_cast<long long>(std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(line_from), '\n'));
    f.Column = Utf8Column(s.substr(line_from), at - line_from);
    f.Entry = LastIndexBefore(s, at, P.In[0] == '\n', -1);
    if (c < 0)
      f.What = "byte 0x" + HexStr(static_cast<unsigned char>(s[at])).substr(6) + " is not UTF-8";
    else
      f.What = CodePointText(c) + " " + QuotedWord(s.substr(at, length)) + " is not in " +
               std::string(CodePageName(Recoder.Page()));
    P.Faults.push_back(std::move(f));
    return length;
  }

  const TextRecoder& Recoder;
  bool Multi;
  Piece& P;
};

// The source encoded piece by piece into the work file, the pieces beside
// each other where their encodings do not depend on one another, their
// faults reported in the source's order.
class SourceEncoder {
 public:
  SourceEncoder(const BinFile& source, BinFile& out, const CodePage& cp, bool exact)
      : Source(source),
        Recoder(cp),
        Out(out, 0, OUT_BYTES),
        Multi(exact && !IsUtf8CodePage(cp) && !Recoder.EveryByteIsText()) {}

  // The source's bytes [from, to), which start at a line start or a
  // character's start.
  void Encode(int64_t from, int64_t to) {
    const int64_t size = FileSize(Source);
    for (int64_t pos = from; pos < to;) {
      Piece& p = Pieces[Next];
      Next = (Next + 1) % PIECES_BESIDE;
      if (InUse[&p - Pieces]) Collect(p);
      bool line_end = false;
      const int64_t end = PieceEnd(pos, to, size, line_end);
      p.Start = pos;
      p.Length = static_cast<size_t>(end - pos);
      p.In.resize(p.Length + 1);
      p.In[0] = LineStart ? '\n' : ' ';
      LineStart = line_end;
      pos = end;
      // The job reads its piece itself. A multi-byte exact piece is encoded
      // as if it did not start in an escaped text; Collect makes it again
      // where that was wrong and mattered.
      p.Job.Start([this, &p] {
        size_t got = 0;
        p.ReadError = ReadAllAt(Source.Handle, p.Start, p.In.data() + 1, p.Length, got);
        p.Cut = p.ReadError || got < p.Length;
        if (p.Cut) return;
        bool escaped = false;
        PieceEncoder(Recoder, Multi, p).Encode(escaped);
      });
      InUse[&p - Pieces] = true;
    }
    for (size_t k = 0; k < PIECES_BESIDE; ++k) {
      Piece& p = Pieces[(Next + k) % PIECES_BESIDE];
      if (InUse[&p - Pieces]) Collect(p);
    }
  }
  // A byte of its own: the exact form's encoding line begins with ';', so
  // that the compilation passes over it.
  void Put(char c) {
    Out.Append(&c, 1);
    ++Columns;
    LineStart = false;
  }
  void Finish() { Out.Flush(); }
  int64_t Faults() const { return FaultCount; }
  bool NotUtf8() const { return SawNotUtf8; }

 private:
  static constexpr size_t PIECES_BESIDE = 6;
  static constexpr size_t EDGE_BYTES = 4096;  // read at a time where a piece ends

  // Where the piece from `pos` ends: behind its last line end within
  // PIECE_BYTES, so that a directive line is never cut; a line longer than
  // the piece is cut behind a whole character. Only the bytes near the end
  // are read here: the piece's job reads the piece.
  // `line_end` gets whether the piece ends with a line end.
  int64_t PieceEnd(int64_t pos, int64_t to, int64_t size, bool& line_end) {
    int64_t end = std::min<int64_t>(to, pos + static_cast<int64_t>(PIECE_BYTES));
    if (end == to) {
      char c = 0;
      if (ReadAt(Source, end - 1, &c, 1) != 1) CutShort();
      line_end = c == '\n';
      return end;
    }
    line_end = true;
    char buf[EDGE_BYTES];
    for (int64_t hi = end; hi > pos;) {
      const int64_t lo = std::max<int64_t>(pos, hi - static_cast<int64_t>(EDGE_BYTES));
      const auto n = static_cast<size_t>(hi - lo);
      if (ReadAt(Source, lo, buf, n) != n) CutShort();
      const std::string_view got(buf, n);
      const size_t lf = got.rfind('\n');
      if (lf != std::string_view::npos) return lo + static_cast<int64_t>(lf) + 1;
      hi = lo;
    }
    // No line end in the piece: it ends inside a line.
    line_end = false;
    char next[3];
    const size_t n = ReadAt(Source, end, next, static_cast<size_t>(std::min<int64_t>(3, size - end)));
    for (size_t k = 0; k < n && end < to && (static_cast<unsigned char>(next[k]) & 0xC0) == 0x80; ++k) ++end;
    return end;
  }

  [[noreturn]] void CutShort() const {
    RunErrorInFile(RTE_READ, Source.Name, CannotText("read", "the file has been cut short"));
  }

  // The piece's encoding appended, its faults reported.
  void Collect(Piece& p) {
    p.Job.Wait();
    InUse[&p - Pieces] = false;
    if (p.ReadError) RunErrorInFile(RTE_READ, Source.Name, CannotText("read", ErrorText(p.ReadError)));
    if (p.Cut) CutShort();
    if (Multi) {
      if (p.StartEscaped != Escaped && p.StartMatters) {
        bool escaped = Escaped;
        PieceEncoder(Recoder, true, p).Encode(escaped);
      }
      // Where no line in the piece sets the state, it goes on as it came.
      if (p.SetsState) Escaped = p.EndEscaped;
    }
    Out.AppendOwned(p.Out, p.OutLength);
    for (const PieceFault& f : p.Faults) {
      if (++Listed > UTF8_SOURCE_PLACES_LISTED) break;
      const long long entry = f.Entry >= 0 ? f.Entry : Entry;
      const std::string where = entry >= 0 ? " (entry " + FormatInt(entry) + ")" : " (before the first block)";
      DiagnoseAt(Source.Name, Line + f.LinesBefore,
                 static_cast<long long>((f.LineInPiece ? 0 : Columns) + f.Column + 1), f.What + where);
    }
    FaultCount += p.FaultCount;
    SawNotUtf8 = SawNotUtf8 || p.NotUtf8;
    Line += p.Lines;
    Columns = p.Lines != 0 ? p.TailColumns : Columns + p.TailColumns;
    if (p.LastEntry >= 0) Entry = p.LastEntry;
  }

  const BinFile& Source;
  TextRecoder Recoder;
  OutBuffer Out;
  bool Multi;  // escaped texts need the backslashes of their characters doubled: one piece after the other
  Piece Pieces[PIECES_BESIDE];
  bool InUse[PIECES_BESIDE] = {};
  size_t Next = 0;
  bool Escaped = false;
  long long Line = 1;     // of the next piece's first byte
  size_t Columns = 0;     // code points of that line before it
  bool LineStart = true;  // whether the next piece begins a line
  long long Entry = -1;   // of the last index line before it
  int64_t FaultCount = 0;
  int64_t Listed = 0;
  bool SawNotUtf8 = false;
};

// Beside the output, where the table will need room anyway, else beside
// the source.
void MakeWorkFile(BinFile& work, const BinFile& source, const std::string& output) {
  FileError err;
  // Named for what it is while it is written (a full disk names it), for
  // the source once it stands in for it.
  const std::string name = "the encoded copy of " + source.Name;
  if (CreateScratchFile(work, output, name, &err) || CreateScratchFile(work, source.Name, name, &err)) return;
  const std::string folder = FolderOf(output);
  RunErrorInFile(OpenErrorCode(err, folder, true), folder, CannotText("create a work file", ErrorText(err)));
}

int Refuse(const std::string& row) {
  ConsoleRow("Error! " + row + ".");
  return 1;
}

}  // namespace

void Utf8Look::Start(const BinFile& source) {
  Name = source.Name;
  Started = true;
  // A descriptor of its own: the compilation closes the source when it
  // stops at an error, while the look may still read.
  Job.Start([this] {
    BinFile own;
    Utf8 = OpenReadOnly(own, Name) && LooksUtf8(own);
  });
}

// Whether the source's bytes outside ASCII, of which there is at least
// one, are all UTF-8. A piece ends behind a whole character, so that a
// character is never cut; a read that fails ends the look (the compilation
// that reads the same bytes stops for it).
bool Utf8Look::LooksUtf8(const BinFile& source) const {
  const CodePage* utf8 = FindCodePage("utf-8");
  std::string piece(PIECE_BYTES + 4, '\0');
  std::string out;
  bool any = false;
  size_t kept = 0;  // bytes of a cut character carried to the next piece
  for (int64_t pos = 0;;) {
    size_t got = 0;
    if (ReadAllAt(source.Handle, pos, piece.data() + kept, PIECE_BYTES, got)) return false;
    pos += static_cast<int64_t>(got);
    size_t n = kept + got;
    if (n == 0) return any;
    kept = 0;
    if (got == PIECE_BYTES) {
      // Back off the start of a character that the piece's end cuts.
      for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(piece[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) kept = back;
        break;
      }
    }
    n -= kept;
    const std::string_view s(piece.data(), n);
    if (!AllAscii(s.data(), s.size())) {
      any = true;
      out.clear();
      if (EncodeText(*utf8, s, out) != s.size()) return false;
    }
    if (got == 0) return any;
    std::memmove(piece.data(), piece.data() + n, kept);
  }
}

void Utf8Look::Report() {
  if (!Started) return;
  Job.Wait();
  if (Utf8)
    DiagnoseFile(Name, "the source is UTF-8 but names no encoding: compiled byte for byte; " +
                           std::string(ENCODING_OPTION) + "=NAME gives the code page of the table");
  Started = false;
}

int EncodeSourceForCompilation(BinFile& source, const std::string& output, const EncodingChoice& option,
                               Utf8Look* look) {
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
    if (head.Skip == 0 && look) look->Start(source);
    return 0;
  }
  BinFile work;
  MakeWorkFile(work, source, output);
  SourceEncoder encoder(source, work, *cp, head.Exact);
  const int64_t size = FileSize(source);
  const auto from = static_cast<int64_t>(head.Skip);
  if (head.Exact && head.LineAt >= 0) {
    encoder.Encode(from, head.LineAt);
    encoder.Put(';');
    encoder.Encode(head.LineAt + 1, size);
  } else {
    encoder.Encode(from, size);
  }
  if (const int64_t faults = encoder.Faults()) {
    if (faults > UTF8_SOURCE_PLACES_LISTED)
      DiagnoseFile(source.Name, FormatInt(faults - UTF8_SOURCE_PLACES_LISTED) + " more places like these");
    const std::string page(CodePageName(*cp));
    return Refuse(encoder.NotUtf8() ? "The source is not UTF-8 (saved in " + page + " again?)"
                                    : "The source holds characters that " + page + " lacks");
  }
  encoder.Finish();
  work.Name = source.Name;
  source = std::move(work);
  return 0;
}

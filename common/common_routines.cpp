// The common routines: progress figure, entry positions, number texts, default names, the all-zero entry.
#include "common/common_routines.h"

#include <cmath>
#include <cstring>

#include "common/checked_math.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/format_real.h"

namespace {

// What the common routines keep for the whole process.
struct CommonState {
  TlkEntry Blank{};
  char EmptySound[TLK_RESREF_SIZE] = {};
  uint8_t LastShown = 0;
};
CommonState g_common;

double TruncatedFigure(int32_t i, int32_t last) { return std::trunc(static_cast<double>(ProgressFigure(i, last))); }

}  // namespace

const TlkEntry& BlankEntry = g_common.Blank;
ProgressSpan ShownProgress::Current;

void InitCommon() {
  std::memset(g_common.EmptySound, 0, sizeof g_common.EmptySound);
  TlkEntry& e = g_common.Blank;
  e.Flags = 0;
  std::memcpy(e.SoundResRef, g_common.EmptySound, TLK_RESREF_SIZE);
  e.VolumeVariance = 0;
  e.PitchVariance = 0;
  e.StringOffset = 0;
  e.StringSize = 0;
  e.SoundLength = 0.0f;
  g_common.LastShown = 0;
  ShownProgress::Current = ProgressSpan{};
}

// The decision to draw uses the truncated percentage, the figure drawn is
// the rounded one: 12.5 shows " 13" while 12 is remembered.
void UpdateProgress(int32_t i, int32_t last, SourceLoc loc) {
  const int32_t a = AddChecked(i, 1, loc);
  const int32_t b = AddChecked(last, 1, loc);
  if (b == 0) RunError(RTE_DIVISION_BY_ZERO, loc);
  const float p = ProgressFigure(i, last);
  const double t = std::trunc(static_cast<double>(p));
  ProgressSpan& span = ShownProgress::Current;
  span = ProgressSpan{};
  if (t != static_cast<double>(g_common.LastShown)) {
    ConsoleMoveToColumn(12);
    ConsoleWrite(FormatReal(p, 3, 0) + " %");
    if (t < 0 || t > 255) RunError(RTE_RANGE, loc);
    g_common.LastShown = static_cast<uint8_t>(t);
  }
  // The figure never falls as i grows: up to the next change, every index
  // of this row is known to draw nothing.
  if (t < 255 && b > 0 && a >= 0 && i <= last) {
    span.Last = last;
    span.Low = i;
    span.High = NextProgressChange(i, last, g_common.LastShown);
  }
}

uint8_t LastShownPercentage() { return g_common.LastShown; }

// Formed in double, then rounded to single: 29/100*100 lies just below 29
// in double and is exactly 29 in single.
float ProgressFigure(int32_t i, int32_t last) {
  const double a = static_cast<double>(i) + 1.0;
  const double b = static_cast<double>(last) + 1.0;
  return static_cast<float>(a / b * 100.0);
}

// The figure never falls as the index grows, so a binary search finds the
// first one above `shown` once the one at `from` is it.
int64_t NextProgressChange(int32_t from, int32_t last, uint8_t shown) {
  const auto t = static_cast<double>(shown);
  const int64_t none = int64_t{last} + 1;
  if (from > last) return none;
  if (TruncatedFigure(from, last) != t) return from;
  if (TruncatedFigure(last, last) <= t) return none;
  // In 64 bits: from -1 to INT32_MAX the distance leaves 32.
  int64_t lo = from, hi = last;  // lo draws `shown`, hi another figure
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (TruncatedFigure(static_cast<int32_t>(mid), last) > t)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

int64_t NextProgressDrawing(int32_t i, int32_t last) {
  return NextProgressChange(i, last, static_cast<uint8_t>(TruncatedFigure(i, last)));
}

int32_t EntryPosChecked(int32_t i, SourceLoc loc) {
  return AddChecked(TLK_HEADER_SIZE, MulChecked(TLK_ENTRY_SIZE, i, loc), loc);
}

namespace {

// The two hexadecimal digits of every byte value.
constexpr struct HexPairs {
  char Text[512];
  constexpr HexPairs() : Text() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      Text[2 * b] = digits[b >> 4];
      Text[2 * b + 1] = digits[b & 0xF];
    }
  }
} HEX_PAIRS;

}  // namespace

void HexText(char* buf, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  std::memcpy(buf, HEX_PAIRS.Text + 2 * (u >> 24), 2);
  std::memcpy(buf + 2, HEX_PAIRS.Text + 2 * ((u >> 16) & 0xFF), 2);
  std::memcpy(buf + 4, HEX_PAIRS.Text + 2 * ((u >> 8) & 0xFF), 2);
  std::memcpy(buf + 6, HEX_PAIRS.Text + 2 * (u & 0xFF), 2);
}

std::string HexStr(int32_t v) {
  std::string s(8, '0');
  HexText(s.data(), v);
  return s;
}

namespace {

bool Utf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point that begins at s[at] and its length in bytes; length 0
// where no well-formed UTF-8 character begins (an overlong form, a
// surrogate, a stray byte).
uint32_t Utf8At(std::string_view s, size_t at, size_t& length) {
  const auto c = static_cast<unsigned char>(s[at]);
  length = 0;
  if (c < 0x80) {
    length = 1;
    return c;
  }
  const size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[at + k]);
    if (!Utf8Continuation(d)) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  static constexpr uint32_t LOWEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < LOWEST[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = n;
  return cp;
}

bool IsUtf8Text(std::string_view s) {
  size_t at = 0;
  while (at < s.size()) {
    size_t n = 0;
    Utf8At(s, at, n);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

}  // namespace

// A name of UTF-8 text is cut by its characters, as the system counts
// them; bytes that are no UTF-8 are counted one by one.
std::string DefaultBaseName(std::string_view name) {
  const bool text = IsUtf8Text(name);
  size_t at = 0;
  int used = 0;
  while (at < name.size() && name[at] != '.') {
    size_t n = 1;
    int counts = 1;
    if (text) counts = NameCharacters(Utf8At(name, at, n));
    if (used + counts > DEFAULT_BASE_MAX) break;
    used += counts;
    at += n;
  }
  return std::string(name.substr(0, at));
}

// The directory part stays as typed, so the output lands beside the input;
// a name that begins with dots (a hidden file) keeps them.
std::string DefaultNameBeside(std::string_view input, std::string_view extension) {
  const size_t start = FileNameStart(input);
  size_t base = start;
  while (base < input.size() && input[base] == '.') ++base;
  return std::string(input.substr(0, base)) + DefaultBaseName(input.substr(base)) + std::string(extension);
}

size_t IntText(char* buf, int64_t v) {
  size_t len = 0;
  if (v < 0) buf[len++] = '-';
  // The magnitude as unsigned, so the lowest value needs no special case.
  uint64_t n = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  size_t digits = 1;
  for (uint64_t m = 10; digits < 20 && n >= m; m *= 10) ++digits;
  len += digits;
  char* p = buf + len;
  while (n >= 100) {
    const auto two = static_cast<size_t>(n % 100) * 2;
    n /= 100;
    *--p = DIGIT_PAIRS[two + 1];
    *--p = DIGIT_PAIRS[two];
  }
  if (n >= 10) {
    *--p = DIGIT_PAIRS[n * 2 + 1];
    *--p = DIGIT_PAIRS[n * 2];
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return len;
}

void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  out.append(buf, IntText(buf, v));
}

std::string FormatInt(int64_t v, int w) {
  std::string s;
  AppendInt(s, v);
  if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<size_t>(w) - s.size(), ' ');
  return s;
}

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

bool ReadSignedNumber(std::string_view s, int32_t& n) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  // The magnitude may reach 2^31 for the lowest value; beyond that it is
  // out of range whatever follows, but every character is still checked.
  constexpr int64_t LIMIT = int64_t(1) << 31;
  int64_t m = 0;
  for (const char c : s) {
    const int d = DigitValue(c, base);
    if (d < 0) return false;
    if (m <= LIMIT) m = m * base + d;
  }
  if (m > (negative ? LIMIT : LIMIT - 1)) return false;
  n = static_cast<int32_t>(negative ? -m : m);
  return true;
}

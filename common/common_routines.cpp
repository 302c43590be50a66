#include "common/common_routines.h"

#include <cmath>
#include <cstring>

#include "common/console.h"
#include "common/format_real.h"

TlkEntry BlankEntry;

namespace {
uint8_t g_last_shown = 0;
char g_empty_sound[TLK_RESREF_SIZE];
}  // namespace

ProgressSpan g_progress_span;

void InitCommon() {
  std::memset(g_empty_sound, 0, sizeof g_empty_sound);
  BlankEntry.Flags = 0;
  std::memcpy(BlankEntry.SoundResRef, g_empty_sound, TLK_RESREF_SIZE);
  BlankEntry.VolumeVariance = 0;
  BlankEntry.PitchVariance = 0;
  BlankEntry.StringOffset = 0;
  BlankEntry.StringSize = 0;
  BlankEntry.SoundLength = 0.0f;
}

uint8_t LastShownPercentage() { return g_last_shown; }
void SetLastShownPercentage(uint8_t p) {
  g_last_shown = p;
  g_progress_span = ProgressSpan{};
}

// The decision to draw uses the truncated percentage, the figure drawn is
// the rounded one: 12.5 shows " 13" while 12 is remembered.
void UpdateProgress(int32_t i, int32_t last, SourceLoc loc) {
  const int32_t a = AddChecked(i, 1, loc);
  const int32_t b = AddChecked(last, 1, loc);
  if (b == 0) RunError(RTE_DIVISION_BY_ZERO, loc);
  // Formed in double, then rounded to single: 29/100*100 lies just below 29
  // in double and is exactly 29 in single.
  const auto p = static_cast<float>(static_cast<double>(a) / static_cast<double>(b) * 100.0);
  const double t = std::trunc(static_cast<double>(p));
  if (t >= 0 && t < 255 && b > 0 && a >= 0) {
    // The figure never falls as i grows, and below (t + 0.999) percent the
    // single-precision figure stays under t + 1 (its rounding error near 255
    // is about 1e-5): t cannot change between here and there.
    g_progress_span.last = last;
    g_progress_span.i_low = i;
    g_progress_span.i_high = static_cast<int64_t>((t + 0.999) * static_cast<double>(b) / 100.0) - 1;
  } else {
    g_progress_span = ProgressSpan{};
  }
  if (t == static_cast<double>(g_last_shown)) return;
  ConsoleMoveToColumn(12);
  ConsoleWrite(FormatReal(p, 3, 0) + " %");
  if (t < 0 || t > 255) {
    g_progress_span = ProgressSpan{};
    RunError(RTE_RANGE, loc);
  }
  g_last_shown = static_cast<uint8_t>(t);
}

namespace {
bool g_ask_hit_end = false;
}  // namespace

bool AskYesNoHitEndOfInput() { return g_ask_hit_end; }

bool AskYesNo(const std::string& prompt) {
  ConsoleWrite(prompt);
  g_ask_hit_end = false;
  for (;;) {
    int c = ConsoleReadKey();
    if (c == CONSOLE_EOF) {
      g_ask_hit_end = true;
      c = 'N';
    }
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == 'Y' || c == 'N') {
      ConsoleWrite(c == 'Y' ? " Y" : " N");
      ConsoleLineEnd();
      return c == 'Y';
    }
  }
}

int32_t EntryPosChecked(int32_t i, SourceLoc loc) {
  return AddChecked(TLK_HEADER_SIZE, MulChecked(TLK_ENTRY_SIZE, i, loc), loc);
}

void HexText(char* buf, int32_t v) {
  // The eight nibbles spread to one byte each, the highest nibble in the
  // lowest byte once swapped, then made digits: '0' + n, and 7 more where
  // n is 10 or above (n + 6 carries into the high half of its byte).
  uint64_t x = static_cast<uint32_t>(v);
  x = (x | x << 16) & 0x0000FFFF0000FFFFu;
  x = (x | x << 8) & 0x00FF00FF00FF00FFu;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
  x = __builtin_bswap64(x);
  const uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
  x += 0x3030303030303030u + letters * 7;
  std::memcpy(buf, &x, 8);
}

std::string HexStr(int32_t v) {
  std::string s(8, '0');
  HexText(s.data(), v);
  return s;
}

std::string DefaultBaseName(const std::string& name) {
  size_t n = 0;
  while (n < name.size() && n < 8 && name[n] != '.') ++n;
  return name.substr(0, n);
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

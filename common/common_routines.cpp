#include "common/common_routines.h"

#include <cmath>
#include <cstring>

#include "common/checked_math.h"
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
  ConsoleKeyPrompt(prompt);
  g_ask_hit_end = false;
  for (;;) {
    int c = ConsoleReadKey();
    if (c == CONSOLE_EOF) {
      g_ask_hit_end = true;
      c = 'N';
    }
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == 'Y' || c == 'N') {
      ConsoleRow(c == 'Y' ? " Y" : " N");
      return c == 'Y';
    }
  }
}

int32_t EntryPosChecked(int32_t i, SourceLoc loc) {
  return AddChecked(TLK_HEADER_SIZE, MulChecked(TLK_ENTRY_SIZE, i, loc), loc);
}

namespace {

// The two hexadecimal digits of every byte value.
constexpr struct HexPairs {
  char text[512];
  constexpr HexPairs() : text() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      text[2 * b] = digits[b >> 4];
      text[2 * b + 1] = digits[b & 0xF];
    }
  }
} HEX_PAIRS;

}  // namespace

void HexText(char* buf, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  std::memcpy(buf, HEX_PAIRS.text + 2 * (u >> 24), 2);
  std::memcpy(buf + 2, HEX_PAIRS.text + 2 * ((u >> 16) & 0xFF), 2);
  std::memcpy(buf + 4, HEX_PAIRS.text + 2 * ((u >> 8) & 0xFF), 2);
  std::memcpy(buf + 6, HEX_PAIRS.text + 2 * (u & 0xFF), 2);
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

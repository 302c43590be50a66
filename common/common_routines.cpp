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
void SetLastShownPercentage(uint8_t p) { g_last_shown = p; }

// The decision to draw uses the truncated percentage, the figure drawn is
// the rounded one: 12.5 shows " 13" while 12 is remembered.
void ShowProgress(int32_t i, int32_t last, SourceLoc loc) {
  const int32_t a = AddChecked(i, 1, loc);
  const int32_t b = AddChecked(last, 1, loc);
  if (b == 0) RunError(RTE_DIVISION_BY_ZERO, loc);
  // Formed in double, then rounded to single: 29/100*100 lies just below 29
  // in double and is exactly 29 in single.
  const auto p = static_cast<float>(static_cast<double>(a) / static_cast<double>(b) * 100.0);
  const double t = std::trunc(static_cast<double>(p));
  if (t == static_cast<double>(g_last_shown)) return;
  ConsoleMoveToColumn(12);
  ConsoleWrite(FormatReal(p, 3, 0) + " %");
  if (t < 0 || t > 255) RunError(RTE_RANGE, loc);
  g_last_shown = static_cast<uint8_t>(t);
}

bool AskYesNo(const std::string& prompt) {
  ConsoleWrite(prompt);
  for (;;) {
    int c = ConsoleReadKey();
    if (c == CONSOLE_EOF) c = 'N';
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == 'Y' || c == 'N') {
      ConsoleWrite(c == 'Y' ? " Y" : " N");
      ConsoleLineEnd();
      return c == 'Y';
    }
  }
}

int32_t EntryPos(int32_t i, SourceLoc loc) {
  return AddChecked(TLK_HEADER_SIZE, MulChecked(TLK_ENTRY_SIZE, i, loc), loc);
}

std::string HexStr(int32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  auto u = static_cast<uint32_t>(v);
  std::string s(8, '0');
  for (int k = 7; k >= 0; --k) {
    s[static_cast<size_t>(k)] = digits[u & 0xF];
    u >>= 4;
  }
  return s;
}

std::string DefaultBaseName(const std::string& name) {
  size_t n = 0;
  while (n < name.size() && n < 8 && name[n] != '.') ++n;
  return name.substr(0, n);
}

void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  int k = 24;
  // Work on the negative side so that the lowest value needs no special case.
  int64_t n = v < 0 ? v : -v;
  do {
    buf[--k] = static_cast<char>('0' - n % 10);
    n /= 10;
  } while (n != 0);
  if (v < 0) buf[--k] = '-';
  out.append(buf + k, static_cast<size_t>(24 - k));
}

std::string FormatInt(int64_t v, int w) {
  std::string s;
  AppendInt(s, v);
  if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<size_t>(w) - s.size(), ' ');
  return s;
}

// qwelfuse's command line read left to right: the names, the switch and its range.
#include "mixer/parameters.h"

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ReadRange(std::string_view p, MixParameters& out) {
  const size_t colon = p.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseRangeNumber(p.substr(2, colon - 2), out.From) && ParseRangeNumber(p.substr(colon + 1), out.Count);
}

}  // namespace

bool IsSwitch(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '-') return true;
  return p[0] == '/' && p.find('/', 1) == std::string_view::npos;
}

bool ParseRangeNumber(std::string_view s, int32_t& value) {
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
  value = static_cast<int32_t>(negative ? -m : m);
  return true;
}

ParameterReading ReadParameters(const CommandLine& args, MixParameters& p) {
  for (int k = 1; k <= args.Count(); ++k) {
    const std::string& a = args.Get(k);
    if (!IsSwitch(a)) {
      ++p.Names;
      if (p.Names == 1) p.LowerName = a;
      else if (p.Names == 2) p.UpperName = a;
      else if (p.Names == 3) p.OutputName = a;
      continue;
    }
    if (p.SwitchMet) return {ParameterFault::SecondSwitch, a};
    p.SwitchMet = true;
    if (a.size() < 2) continue;
    const char letter = UpperLetter(a[1]);
    if (letter == 'U') {
      p.Mode = MixMode::Update;
    } else if (letter == 'R') {
      p.Mode = MixMode::Replace;
      if (!ReadRange(a, p)) return {ParameterFault::BadParameter, a};
    }
  }
  return {};
}

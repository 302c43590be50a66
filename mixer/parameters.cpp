// qwelfuse's command line read left to right: the names, the switch and its range.
#include "mixer/parameters.h"

#include "common/common_routines.h"

namespace {

// Sorts the command line into MixParameters. ReadParameters takes the switches first and returns
// at the first fault, so the names stay unread then; ReadRange fills the numbers of a replace
// switch.
char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ReadRange(std::string_view p, MixParameters& out) {
  const size_t colon = p.find(':');
  if (colon == std::string_view::npos) return false;
  // In -R100:200 the colon is at index 5, so the first number is the 3 characters from index 2.
  // The caller has matched a letter at index 1, which keeps colon - 2 from wrapping.
  return ReadSignedNumber(p.substr(2, colon - 2), out.From) && ReadSignedNumber(p.substr(colon + 1), out.Count);
}

}  // namespace

bool IsMixerSwitch(std::string_view p) {
  if (!IsSwitch(p) || p.size() < 2) return false;
  const char letter = UpperLetter(p[1]);
  return letter == 'U' || letter == 'R';
}

ParameterReading ReadParameters(const CommandLine& args, MixParameters& p) {
  for (const std::string& a : args.Switches()) {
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
  for (int k = 1; k <= args.Count(); ++k) {
    const std::string& a = args.Get(k);
    ++p.Names;
    if (p.Names == 1) p.LowerName = a;
    else if (p.Names == 2) p.UpperName = a;
    else if (p.Names == 3) p.OutputName = a;
  }
  return {};
}

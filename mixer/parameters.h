// The mixer's command line: two or three file names and at most one switch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/command_line.h"

enum class MixMode { None, Update, Replace };

struct MixParameters {
  std::string LowerName, UpperName, OutputName;
  int Names = 0;            // file names met
  bool SwitchMet = false;  // a parameter that is a switch has been read
  MixMode Mode = MixMode::None;
  int32_t From = 0, Count = 0;  // of the replace switch
};

enum class ParameterFault { None, SecondSwitch, BadParameter };

struct ParameterReading {
  ParameterFault Fault = ParameterFault::None;
  std::string Parameter;  // the one in fault, as typed
};

// A parameter is a switch when it starts with '-', or with '/' and holds no
// further '/' (a path of this system starts with '/').
inline bool IsSwitch(std::string_view p) { return IsSwitchWord(p); }
// The switches that are qwelfuse's own: -U and -R (either case, '-' or
// '/'); the command line's reading refuses every other one.
bool IsMixerSwitch(std::string_view p);

// Reads the switches left to right into `p`, stopping at the first fault,
// then the names. Leaves the defaults (update mode, the output name) to
// the caller.
ParameterReading ReadParameters(const CommandLine& args, MixParameters& p);

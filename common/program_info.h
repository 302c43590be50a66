// --help and --version, answered before anything else of a run.
#pragma once

#include "common/command_line.h"

struct ProgramInfo {
  const char* name;     // "qwelroll"
  const char* purpose;  // one line
  const char* usage;    // the command line, after the name
  const char* details;  // further lines of help, each ending in '\n'
};

// When the only argument is --help or --version, prints the help or the
// version and returns true (the run ends with exit code 0); otherwise
// prints nothing and returns false.
bool AnswerInfoRequest(const CommandLine& args, const ProgramInfo& info);

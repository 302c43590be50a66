// --help and --version, answered before anything else of a run, and the
// start of every program.
#pragma once

#include "common/command_line.h"

struct ProgramInfo {
  const char* Name;     // "qwelroll"
  const char* Purpose;  // one line
  const char* Usage;    // the command line, after the name
  const char* Details;  // further lines of help, each ending in '\n'
};

// When the only argument is --help or --version, prints the help or the
// version and returns true (the run ends with exit code 0); otherwise
// prints nothing and returns false.
bool AnswerInfoRequest(const CommandLine& args, const ProgramInfo& info);

// The whole of a program's main: the shared routines and the console set
// up, --help and --version answered, then `run` with the arguments; returns
// the exit code.
int ProgramMain(int argc, char** argv, const ProgramInfo& info, int (*run)(const CommandLine&));

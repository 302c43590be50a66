// --help and --version, the reading of the options, and the start of every
// program.
#pragma once

#include "common/command_line.h"

struct ProgramInfo {
  const char* Name;     // "qwelroll"
  const char* Purpose;  // one line
  const char* Usage;    // the command line, after the name and "[options]"
  const char* Details;  // further lines of help, each ending in '\n'
  CommandSyntax Syntax = {};  // the program's own options and switches
};

// The help text: usage, purpose, details, then every option of the program
// and the shared ones, one or more lines each.
std::string HelpText(const ProgramInfo& info);

// The whole of a program's main: the shared routines and the console set
// up, the words read by the program's syntax (a fault: one line on standard
// error, exit code 1, before any file is touched), --help and --version
// answered, -q and -y set; then `run` with the names and options; returns
// the exit code.
int ProgramMain(int argc, char** argv, const ProgramInfo& info, int (*run)(const CommandLine&));

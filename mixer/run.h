// The mixer's run: everything after the console is started.
#pragma once

#include "common/command_line.h"

// Mixes the tables named by the arguments; returns the exit code. A stop
// (run-time error, Ctrl-C) ends the process instead.
int RunMixer(const CommandLine& args);

// The lister's run: everything after the console is started.
#pragma once

#include "common/command_line.h"

// Lists the table named by the arguments; returns the exit code. A stop
// (run-time error, Ctrl-C) ends the process instead.
int RunLister(const CommandLine& args);

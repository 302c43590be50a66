// The converter's run: everything after the console is started.
#pragma once

#include "common/command_line.h"

// Write the exact form.
constexpr const char* CONVERTER_EXACT_OPTION = "--exact";

// Writes the source text of the table named by the arguments; returns the
// exit code. A stop (run-time error, Ctrl-C) ends the process instead.
int RunConverter(const CommandLine& args);

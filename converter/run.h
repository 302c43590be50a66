// The converter's run: everything after the console is started.
#pragma once

#include <string_view>

#include "common/command_line.h"

// As the first argument: write the exact form.
constexpr std::string_view CONVERTER_EXACT_OPTION = "--exact";

// Writes the source text of the table named by the arguments; returns the
// exit code. A stop (run-time error, Ctrl-C) ends the process instead.
int RunConverter(const CommandLine& args);

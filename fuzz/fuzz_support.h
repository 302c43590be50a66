// What every fuzz target shares: a scratch directory and one in-process run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A directory of this process's own, made once.
const std::string& FuzzDir();
// Writes the bytes to FuzzDir()/name.
void FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size);
// Runs a program's run function with the fake console: an exit code, or the
// code of the stop it ended with. Stops must come through the run-time error
// report or the program's own message; anything else aborts.
int FuzzRun(const std::function<int()>& run);

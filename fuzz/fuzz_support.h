// What every fuzz target shares: a scratch directory and one in-process run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

// A directory of this process's own, made once.
const std::string& FuzzDir();
// FuzzDir()/name.
std::string FuzzPath(const std::string& name);
// Writes the bytes to FuzzDir()/name.
void FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size);
// Removes FuzzDir()/name if it is there, so that no run is asked to overwrite it.
void FuzzRemove(const std::string& name);
// Runs a program's run function with the fake console, fresh for each run:
// an exit code, or the code of the stop it ended with. Aborts when a stop
// comes without the run-time error report, when the code is none of
// `codes`, or when the run, stopped or not, leaves a descriptor open.
int FuzzRun(const std::function<int()>& run, std::initializer_list<int> codes);

// What a target reads of an output at most: a source may rightly ask for a
// table of up to 2 GiB (mostly a sparse file), which is not read whole.
constexpr size_t FUZZ_OUTPUT_READ_MAX = 1 << 24;
// The first FUZZ_OUTPUT_READ_MAX bytes of FuzzDir()/name ("" when it is missing).
std::string FuzzReadCapped(const std::string& name);
// Whether FuzzDir()/name is an exact source of a known version, by its first line.
bool FuzzIsExactSource(const std::string& name);
// Whether the exact source at FuzzDir()/name asks for more entries than
// `count_max` (writing them would only make a run slow).
bool FuzzExactCountAbove(const std::string& name, int32_t count_max);

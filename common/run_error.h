// The run-time error report: "Runtime error NNN at SSSS:LLLL." and the stop behind it.
#pragma once

#include <cstdint>
#include <string>

#include "common/stop.h"

// The call site of a routine that can fail, taken as a default argument
// (std::source_location is not available with every compiler we build with;
// the lower-case members are its, so that it can take this one's place).
struct SourceLoc {
  const char* File;
  unsigned Line;
  static constexpr SourceLoc current(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE()) {
    return {f, l};
  }
  constexpr const char* file_name() const { return File; }
  constexpr unsigned line() const { return Line; }
};

// Writes "Runtime error NNN at SSSS:LLLL." on a row of its own and ends the
// process with exit code `code`. SSSS names the source file, LLLL the line.
[[noreturn]] void RunError(int code, SourceLoc loc = SourceLoc::current());
// The same, with one plain-language line on standard error ("prog: why").
[[noreturn]] void RunErrorWhy(int code, const std::string& why, SourceLoc loc = SourceLoc::current());
// The same for a fault of one file: "prog: NAME: why".
[[noreturn]] void RunErrorInFile(int code, const std::string& name, const std::string& why,
                                 SourceLoc loc = SourceLoc::current());

// "SSSS:LLLL" for a failing site.
std::string RunErrorLocation(const SourceLoc& loc);


// From now on an allocation that fails is the run-time error 203 with its
// line on standard error, never an abort: a reserve set aside here is given
// back first, so that the report itself finds memory.
void StopOnNoMemory();

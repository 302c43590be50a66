// A console for in-process tests: records output, plays scripted input, and
// turns the end of the process into an exception.
#pragma once

#include <string>

// Thrown where the real console would end the process.
struct ProgramStop {
  int Code;
};

// Runs f and returns the exit code of the stop it caused, or -1 when it returned.
template <typename F>
int StopCode(F f) {
  try {
    f();
  } catch (const ProgramStop& s) {
    return s.Code;
  }
  return -1;
}

void FakeConsoleReset();  // empty output, no input, column 1; the common routines as InitCommon leaves them
const std::string& FakeConsoleOutput();         // every byte written so far
const std::string& FakeConsoleDiagnostics();    // what went to standard error
void FakeConsoleInput(const std::string& bytes);  // bytes for keys and lines

// The run-time error report, the stop path shared with Ctrl-C, and checked arithmetic.
#pragma once

#include <cstdint>
#include <string>

enum : int {
  RTE_FILE_NOT_FOUND = 2,
  RTE_PATH_NOT_FOUND = 3,
  RTE_TOO_MANY_FILES = 4,
  RTE_ACCESS_DENIED = 5,
  RTE_READ = 100,
  RTE_WRITE = 101,
  RTE_DIVISION_BY_ZERO = 200,
  RTE_RANGE = 201,
  RTE_NO_MEMORY = 203,
  RTE_FLOAT_OVERFLOW = 205,
  RTE_FLOAT_INVALID = 207,
  RTE_OVERFLOW = 215,
  EXIT_INTERRUPTED = 255,
};

// The call site of a routine that can fail, taken as a default argument
// (std::source_location is not available with every compiler we build with).
struct SourceLoc {
  const char* file;
  unsigned line_number;
  static constexpr SourceLoc current(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE()) {
    return {f, l};
  }
  constexpr const char* file_name() const { return file; }
  constexpr unsigned line() const { return line_number; }
};

// A file name as the plain-language lines quote it.
inline std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Writes "Runtime error NNN at SSSS:LLLL." on a row of its own and ends the
// process with exit code `code`. SSSS names the source file, LLLL the line.
[[noreturn]] void RunError(int code, SourceLoc loc = SourceLoc::current());
// The same, with one plain-language line on standard error ("prog: why").
[[noreturn]] void RunErrorWhy(int code, const std::string& why, SourceLoc loc = SourceLoc::current());

// "SSSS:LLLL" for a failing site.
std::string RunErrorLocation(const SourceLoc& loc);

// Ends the run: outputs registered below are written out, the terminal is
// restored, then the process exits with `code` (tests make it throw).
[[noreturn]] void StopProgram(int code);

// An output whose buffered bytes must reach the disk when the run stops.
struct StopFlush {
  void (*flush)(void* self);
  void* self;
};
void RegisterStopFlush(void* self, void (*flush)(void* self));
void UnregisterStopFlush(void* self);

// The program's name, for lines on standard error.
void SetProgramName(const char* name);
const char* ProgramName();
// Writes "prog: text" and a line end on standard error.
void Diagnose(const std::string& text);

// Signed 32-bit arithmetic that stops with 215 on overflow.
int32_t AddChecked(int32_t a, int32_t b, SourceLoc loc = SourceLoc::current());
int32_t SubChecked(int32_t a, int32_t b, SourceLoc loc = SourceLoc::current());
int32_t MulChecked(int32_t a, int32_t b, SourceLoc loc = SourceLoc::current());
// A value that must fit 0..255, else 201.
uint8_t ToByte(int64_t v, SourceLoc loc = SourceLoc::current());

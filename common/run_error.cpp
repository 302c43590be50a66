// The run-time error report: the stderr line, the report row on the console, the stop.
#include "common/run_error.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>

#include "common/console.h"

namespace {

// FNV-1a of the file's base name, folded to 16 bits: stable across builds
// and checkouts, unlike an address.
unsigned FileSegment(const char* path) {
  std::string_view s(path);
  const size_t slash = s.find_last_of('/');
  if (slash != std::string_view::npos) s.remove_prefix(slash + 1);
  uint32_t h = 2166136261u;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return (h ^ (h >> 16)) & 0xFFFFu;
}

// Plain words for a stop that no file operation explains.
const char* Meaning(int code) {
  switch (code) {
    case RTE_READ: return "a read came up short";
    case RTE_WRITE: return "a write failed";
    case RTE_DIVISION_BY_ZERO: return "division by zero";
    case RTE_RANGE: return "a value is outside the range it must fit";
    case RTE_NO_MEMORY: return "no memory left";
    case RTE_FLOAT_OVERFLOW: return "floating-point overflow";
    case RTE_FLOAT_INVALID: return "invalid floating-point operation (a NaN)";
    case RTE_OVERFLOW: return "a count, index or position does not fit 32 bits";
    default: return "a file cannot be opened or created";
  }
}

[[noreturn]] void Report(int code, SourceLoc loc) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.", code, RunErrorLocation(loc).c_str());
  const ConsoleAudible audible;  // an error row, shown in a quiet run too
  if (ConsoleColumn() > 1) ConsoleEmergencyWrite("\r\n");
  ConsoleEmergencyWrite(line);
  ConsoleEmergencyWrite("\r\n");
  StopProgram(code);
}

}  // namespace

std::string RunErrorLocation(const SourceLoc& loc) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", FileSegment(loc.file_name()), loc.line() & 0xFFFFu);
  return buf;
}

void RunError(int code, SourceLoc loc) {
  char what[32];
  std::snprintf(what, sizeof what, "run-time error %d: ", code);
  Diagnose(what + std::string(Meaning(code)));
  Report(code, loc);
}

void RunErrorWhy(int code, const std::string& why, SourceLoc loc) {
  Diagnose(why);
  Report(code, loc);
}

void RunErrorInFile(int code, const std::string& name, const std::string& why, SourceLoc loc) {
  DiagnoseFile(name, why);
  Report(code, loc);
}

namespace {

constexpr size_t NO_MEMORY_RESERVE = 1 << 16;
char* g_memory_reserve = nullptr;
bool g_stopping_for_memory = false;

void NoMemory() {
  delete[] g_memory_reserve;
  g_memory_reserve = nullptr;
  // The report failed for memory too: the exit code still says why.
  if (g_stopping_for_memory) PlatformExit(RTE_NO_MEMORY);
  g_stopping_for_memory = true;
  RunErrorWhy(RTE_NO_MEMORY, "no memory left for the run");
}

}  // namespace

void StopOnNoMemory() {
  if (!g_memory_reserve) g_memory_reserve = new (std::nothrow) char[NO_MEMORY_RESERVE];
  g_stopping_for_memory = false;
  std::set_new_handler(NoMemory);
}

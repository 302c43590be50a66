#include "common/run_error.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace {

std::vector<StopFlush>& Flushers() {
  static std::vector<StopFlush> list;
  return list;
}

const char* g_program = "qwel";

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

}  // namespace

std::string RunErrorLocation(const SourceLoc& loc) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", FileSegment(loc.file_name()), loc.line() & 0xFFFFu);
  return buf;
}

void RegisterStopFlush(void* self, void (*flush)(void*)) { Flushers().push_back({flush, self}); }

void UnregisterStopFlush(void* self) {
  auto& list = Flushers();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].self == self) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void StopProgram(int code) {
  // Copy first: a flush may unregister itself.
  const std::vector<StopFlush> list = Flushers();
  for (const StopFlush& f : list) f.flush(f.self);
  ConsoleTerminate(code);
}

namespace {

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
  if (ConsoleColumn() > 1) ConsoleEmergencyWrite("\r\n");
  ConsoleEmergencyWrite(line);
  ConsoleEmergencyWrite("\r\n");
  StopProgram(code);
}

}  // namespace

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

void SetProgramName(const char* name) { g_program = name; }
const char* ProgramName() { return g_program; }

void Diagnose(const std::string& text) {
  std::string line = g_program;
  line += ": ";
  line += text;
  line += '\n';
  ConsoleDiagnostic(line);
}

int32_t AddChecked(int32_t a, int32_t b, SourceLoc loc) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) RunError(RTE_OVERFLOW, loc);
  return r;
}
int32_t SubChecked(int32_t a, int32_t b, SourceLoc loc) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) RunError(RTE_OVERFLOW, loc);
  return r;
}
int32_t MulChecked(int32_t a, int32_t b, SourceLoc loc) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) RunError(RTE_OVERFLOW, loc);
  return r;
}
uint8_t ToByte(int64_t v, SourceLoc loc) {
  if (v < 0 || v > 255) RunError(RTE_RANGE, loc);
  return static_cast<uint8_t>(v);
}

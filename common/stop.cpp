// The bottom of every stop: the flush registry, the program name and the stderr line.
#include "common/stop.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

struct StopFlush {
  void (*Flush)(void* self);
  void* Self;
};

std::vector<StopFlush>& Flushers() {
  static std::vector<StopFlush> list;
  return list;
}

const char* g_program = "qwel";
StopHooks g_hooks;
void (*g_noted_fault_stop)() = nullptr;

}  // namespace

volatile std::sig_atomic_t g_fault_noted = 0;

void SetNotedFaultStop(void (*stop)()) { g_noted_fault_stop = stop; }

void StopForNotedFault() {
  g_fault_noted = 0;  // the report's own console calls check it too
  if (g_noted_fault_stop) g_noted_fault_stop();
  StopProgram(RTE_READ);
}

void SetProgramName(const char* name) { g_program = name; }

void Diagnose(const std::string& text) {
  CheckNotedFault();  // a program's own complaint may come from lost bytes
  if (g_hooks.EndRow) g_hooks.EndRow();
  std::string line = g_program;
  line += ": ";
  line += text;
  line += '\n';
  PlatformWriteError(line);
}

void DiagnoseAt(const std::string& name, long long line, long long column, const std::string& message) {
  std::string place = name + ":" + std::to_string(line);
  if (column > 0) place += ":" + std::to_string(column);
  Diagnose(place + ": " + message);
}

void DiagnoseFile(const std::string& name, const std::string& message) {
  // An empty name, a script's unset variable, would leave "prog: : ...".
  Diagnose((name.empty() ? std::string("\"\"") : name) + ": " + message);
}

std::string QuotedWord(std::string_view word) {
  if (word.size() <= DIAGNOSE_WORD_MAX) return "\"" + std::string(word) + "\"";
  size_t cut = DIAGNOSE_WORD_MAX;
  // Back off continuation bytes so that a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(word.substr(0, cut)) + "...\"";
}

void RegisterStopFlush(void* self, void (*flush)(void*)) { Flushers().push_back({flush, self}); }

void UnregisterStopFlush(void* self) {
  auto& list = Flushers();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].Self == self) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void StopProgram(int code) {
  // Copy first: a flush may unregister itself.
  const std::vector<StopFlush> list = Flushers();
  for (const StopFlush& f : list) f.Flush(f.Self);
  if (g_hooks.Terminate) g_hooks.Terminate(code);
  PlatformExit(code);
}

void SetStopHooks(const StopHooks& hooks) { g_hooks = hooks; }

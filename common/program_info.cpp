// --help and --version, and the frame around every program's run.
#include "common/program_info.h"

#include <string>
#include <string_view>

#include "common/common_routines.h"
#include "common/console.h"
#include "common/run_error.h"
#include "common/stop.h"

#ifndef QWEL_VERSION
#define QWEL_VERSION "0"
#endif

namespace {
// Lines end as every other console line of the programs does.
void Lines(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    ConsoleRow(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}
}  // namespace

bool AnswerInfoRequest(const CommandLine& args, const ProgramInfo& info) {
  if (args.Count() != 1) return false;
  const std::string& word = args.Get(1);
  if (word == "--version") {
    Lines(std::string(info.Name) + " " + QWEL_VERSION);
    return true;
  }
  if (word != "--help") return false;
  Lines(std::string("Usage: ") + info.Name + " " + info.Usage + "\n" + info.Purpose + "\n\n" + info.Details +
        "\n--help     show this help and exit\n--version  show the version and exit\n\nSee " + info.Name +
        "(1) for the console dialogue and every exit code.");
  return true;
}

int ProgramMain(int argc, char** argv, const ProgramInfo& info, int (*run)(const CommandLine&)) {
  InitCommon();
  SetProgramName(info.Name);
  StopOnNoMemory();
  ConsoleStart();
  const CommandLine args(CommandLineWords(argc, argv));
  if (AnswerInfoRequest(args, info)) return 0;
  return run(args);
}

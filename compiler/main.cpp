// qwelbind: compiles source text into a talk table.
#include "common/command_line.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/program_info.h"
#include "compiler/driver.h"

int main(int argc, char** argv) {
  InitCommon();
  ConsoleStart("qwelbind");
  const CommandLine args(argc, argv);
  if (AnswerInfoRequest(args, {"qwelbind", "Compiles source text into a talk table",
                               "source.txt [result.tlk]",
                               "The table goes to result.tlk, or to the source's base name with .tlk;\n"
                               "the source text is the form that qwelspill writes.\n"}))
    return 0;
  ShowBanner();
  if (args.Count() == 0) return ShowUsage();
  TakeNames(args);
  if (!OpenSource()) return ErrorExit(1);
  ShowInputName();
  if (OutputIsSource()) return ErrorExit(2);
  if (!MayOverwrite()) return 0;
  if (!FirstLineAccepted()) return ErrorExit(3);
  if (!CountFound()) return ErrorExit(4);
  CreateOutput();
  ShowHeader();
  WriteHeader();
  return CompileAll();
}

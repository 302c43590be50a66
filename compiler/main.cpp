// qwelbind: compiles source text into a talk table.
#include "common/command_line.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "compiler/driver.h"

int main(int argc, char** argv) {
  InitCommon();
  ConsoleStart("qwelbind");
  ShowBanner();
  const CommandLine args(argc, argv);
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

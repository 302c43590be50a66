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
  return RunCompiler(args);
}

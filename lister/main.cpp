// qwelroll: lists the entries of a talk table as a tab-separated table.
#include "common/command_line.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/program_info.h"
#include "lister/lister.h"

int main(int argc, char** argv) {
  InitCommon();
  ConsoleStart("qwelroll");
  const CommandLine args(argc, argv);
  if (AnswerInfoRequest(args, {"qwelroll", "Lists the entries of a talk table as a tab-separated table",
                               "dialog.tlk [output.tab]",
                               "The listing goes to output.tab, or to the input's base name with .tab;\n"
                               "an existing listing is overwritten only after a yes.\n"}))
    return 0;
  return RunLister(args);
}

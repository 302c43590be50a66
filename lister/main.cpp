// qwelroll: lists the entries of a talk table as a tab-separated table.
#include "common/command_line.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "lister/lister.h"

int main(int argc, char** argv) {
  InitCommon();
  ConsoleStart("qwelroll");
  return RunLister(CommandLine(argc, argv));
}

// qwelroll: lists the entries of a talk table as a tab-separated table.
#include "common/program_info.h"
#include "lister/run.h"

int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelroll", "Lists the entries of a talk table as a tab-separated table",
                      "dialog.tlk [output.tab]",
                      "The listing goes to output.tab, or to the input's base name with .tab;\n"
                      "an existing listing is overwritten only after a yes.\n"},
                     RunLister);
}

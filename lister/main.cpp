// qwelroll: lists the entries of a talk table as a tab-separated table.
#include "common/program_info.h"
#include "lister/run.h"

int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelroll", "Lists the entries of a talk table as a tab-separated table",
                      "dialog.tlk [output.tab]",
                      "The listing goes to output.tab, or beside the input under its base name with\n"
                      ".tab (../x/dialog.tlk gives ../x/dialog.tab); an existing listing is\n"
                      "overwritten only after a yes, or with -y.\n"},
                     RunLister);
}

// qwelfuse: makes a new talk table out of a lower and an upper one.
#include "common/program_info.h"
#include "mixer/parameters.h"
#include "mixer/run.h"

// Hands the arguments to ProgramMain along with the program's name, its help text, its switch test
// and RunMixer, and returns the exit code that comes back. The options list is empty, so -U and -R
// reach the program through IsMixerSwitch alone, and RunMixer reads their values later.
int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelfuse", "Builds a new talk table from a lower and an upper one",
                      "[-U|-R<from>:<count>] lowfile upfile [output]",
                      "-U                update: the lower table's texts, everything else from the upper\n"
                      "                  table (the default)\n"
                      "-R<from>:<count>  replace entries from..from+count-1 of the lower table by the\n"
                      "                  upper table's\n"
                      "The output defaults to the first free name of Mixed0.tlk .. Mixed99.tlk.\n"
                      "Switches and options take '-' or '/' and letters in either case.\n",
                      {.Options = {}, .OwnSwitch = IsMixerSwitch}},
                     RunMixer);
}

// qwelspill: writes the source text of a talk table, for editing and compiling back.
#include "common/program_info.h"
#include "common/source_encoding.h"
#include "converter/run.h"

// Only describes the command line and passes RunConverter as the callback; the checks, the
// overwrite prompt and the choice between plain and exact form happen there.
int main(int argc, char** argv) {
  // The operand text must keep the order RunConverter reads: Get(1) is the table, Get(2) the
  // optional output. The exact option takes no value because RunConverter only tests its presence
  // with Has.
  return ProgramMain(argc, argv,
                     {"qwelspill", "Turns a talk table into editable source text", "dialog.tlk [outfile]",
                      "The source text goes to outfile, or beside the input under its base name\n"
                      "with .txt; qwelbind compiles it back into a talk table.\n",
                      {.Options = {{CONVERTER_EXACT_OPTION, 0, OptionTakes::Nothing, "",
                                    "write the exact form, from which qwelbind makes the very\n"
                                    "same table again, byte for byte"},
                                   ENCODING_OPTION_SPEC}}},
                     RunConverter);
}

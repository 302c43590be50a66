// qwelbind: compiles source text into a talk table.
#include "common/program_info.h"
#include "common/source_encoding.h"
#include "compiler/run.h"

// Hands the command line to ProgramMain together with this program's name, usage text and encoding
// option, and RunCompiler as the run to carry out; what ProgramMain returns becomes the exit code.
int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelbind", "Compiles source text into a talk table", "source.txt [result.tlk]",
                      "The table goes to result.tlk, or beside the source under its base name with\n"
                      ".tlk; the source text is the form that qwelspill writes. Mind that this\n"
                      "default may be the game's own table (dialog.txt beside dialog.tlk).\n",
                      {.Options = {ENCODING_OPTION_SPEC}}},
                     RunCompiler);
}

// qwelbind: compiles source text into a talk table.
#include "common/program_info.h"
#include "compiler/run.h"

int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelbind", "Compiles source text into a talk table", "source.txt [result.tlk]",
                      "The table goes to result.tlk, or to the source's base name with .tlk;\n"
                      "the source text is the form that qwelspill writes.\n"},
                     RunCompiler);
}

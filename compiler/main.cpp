// qwelbind: compiles source text into a talk table.
#include "common/program_info.h"
#include "compiler/run.h"

int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelbind", "Compiles source text into a talk table", "[--encoding=NAME] source.txt [result.tlk]",
                      "The table goes to result.tlk, or to the source's base name with .tlk;\n"
                      "the source text is the form that qwelspill writes.\n"
                      "\n"
                      "--encoding=NAME\n"
                      "           the source is UTF-8 and its texts go into the table in the code\n"
                      "           page NAME (1250 to 1258, 874, 932, 936, 949, 950, utf-8); needed\n"
                      "           only where the source does not record its code page\n"},
                     RunCompiler);
}

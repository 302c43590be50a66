// qwelspill: writes the source text of a talk table, for editing and compiling back.
#include "common/program_info.h"
#include "converter/run.h"

int main(int argc, char** argv) {
  return ProgramMain(argc, argv,
                     {"qwelspill", "Turns a talk table into editable source text",
                      "[--exact] [--encoding=NAME] dialog.tlk [outfile]",
                      "The source text goes to outfile, or to the input's base name with .txt;\n"
                      "qwelbind compiles it back into a talk table.\n"
                      "\n"
                      "--exact    write the exact form, from which qwelbind makes the very same\n"
                      "           table again, byte for byte (first argument only)\n"
                      "--encoding=NAME\n"
                      "           write the source in UTF-8, the texts decoded from the code page\n"
                      "           NAME (1250 to 1258, 874, 932, 936, 949, 950, utf-8); the source\n"
                      "           records it, so qwelbind needs no option\n"},
                     RunConverter);
}

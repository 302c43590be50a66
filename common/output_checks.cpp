// The guards before an output is written, and the answer to the overwrite question.
#include "common/output_checks.h"

#include "common/console.h"
#include "common/files.h"
#include "common/run_error.h"

bool RefuseOutputIsInput(const std::string& output, const std::string& input) {
  if (!SameFile(output, input)) return false;
  ConsoleRow("Error. Output file \"" + output + "\" is the input file.");
  Diagnose(Quoted(output) + " is an input of this run; it is left unchanged");
  return true;
}

void DeclineForNoAnswer(const std::string& output) {
  ConsoleLineEnd();
  Diagnose("no answer; " + Quoted(output) + " left unchanged");
}

bool AnswerOverwrite(const std::string& output) {
  for (;;) {
    const int c = ConsoleReadLineChar();
    if (c == CONSOLE_EOF) {
      DeclineForNoAnswer(output);
      return false;
    }
    if (c == 'Y' || c == 'y') return true;
    if (c == 'N' || c == 'n') return false;
  }
}

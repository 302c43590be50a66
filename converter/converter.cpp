#include "converter/converter.h"

#include <string>

#include "common/common_routines.h"
#include "common/console.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "common/table_input.h"
#include "converter/spill.h"

namespace {

struct SpillRun {
  std::string input_name;
  std::string output_name;
  BinFile input;
  BinFile output;
  TlkHeader header{};
};
SpillRun run;

void Row(const std::string& text) {
  ConsoleWrite(text);
  ConsoleLineEnd();
}

int ShowUsage() {
  Row("QwelSpill: TLK to ASCII utility");
  Row("Free to use and share; provided as is, without any warranty.");
  ConsoleLineEnd();
  Row("Usage: QWELSPILL dialog.tlk [outfile]");
  return 0;
}

// Opened read-write although only read: a read-only table counts as one
// that cannot be opened.
bool OpenInput() {
  int err = 0;
  if (OpenReadWrite(run.input, run.input_name, &err)) return true;
  Row("Error. Can not open input file.");
  Diagnose("cannot open '" + run.input_name + "' for reading and writing: " + ErrorText(err));
  return false;
}

// 0 for an accepted header, else the exit code of the refusal. A file
// shorter than the header stops with the run-time error of the short read.
int HeaderRefusal() {
  run.header = ReadTlkHeader(run.input);
  if (!HasTlkType(run.header)) {
    Row("Error. Bad file format");
    return 10;
  }
  if (!HasTlkVersion(run.header)) {
    Row("Error. Only TLK v3.0 (NWN) supported");
    return 11;
  }
  return 0;
}

// The typed answer's own line end closes the prompt's row.
bool MayOverwrite() {
  if (!OutputExists(run.output_name)) return true;
  ConsoleWrite("File \"" + run.output_name + "\" already exist. Overwrite it? (y/n)>");
  return AnswerOverwrite(run.output_name);
}

void StartOutput() {
  CreateFile(run.output, run.output_name);
  Row("Output: " + run.output_name);
  ConsoleLineEnd();
  Row("Run...");
  ConsoleWrite("Progress:   0 %");
}

int Finish() {
  CloseFile(run.output);
  ConsoleLineEnd();
  Row("Done.");
  return 0;
}

}  // namespace

int RunConverter(const CommandLine& args) {
  // A run stopped in-process (tests, fuzzing) may have left its files open.
  CloseFile(run.input);
  CloseFile(run.output);
  run = SpillRun{};
  Row("* * *");
  if (args.Count() == 0) return ShowUsage();
  run.input_name = args.Get(1);
  run.output_name = args.Count() >= 2 ? args.Get(2) : DefaultBaseName(run.input_name) + ".txt";
  if (!OpenInput()) return 1;
  if (const int refused = HeaderRefusal()) return refused;
  ShowTableSummary("Input: ", run.input_name, run.input, run.header);
  if (RefuseOutputIsInput(run.output_name, run.input_name)) return 1;
  if (!MayOverwrite()) return 0;
  StartOutput();
  WriteSourceText(run.input, run.header, run.output);
  return Finish();
}

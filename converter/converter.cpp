#include "converter/converter.h"

#include <string>

#include "common/common_routines.h"
#include "common/console.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "common/table_input.h"
#include "converter/exact_spill.h"
#include "converter/spill.h"

namespace {

struct SpillRun {
  std::string input_name;
  std::string output_name;
  BinFile input;
  BinFile output;
  TlkHeader header{};
  bool Exact = false;  // the exact form, which keeps every byte of the table
};
SpillRun run;

int ShowUsage() {
  ConsoleRow("QwelSpill: TLK to ASCII utility");
  ConsoleRow("Free to use and share; provided as is, without any warranty.");
  ConsoleLineEnd();
  ConsoleRow("Usage: QWELSPILL dialog.tlk [outfile]");
  return 0;
}

bool OpenInput() {
  if (OpenTable(run.input, run.input_name)) return true;
  ConsoleRow("Error. Can not open input file.");
  return false;
}

// 0 for an accepted header, else the exit code of the refusal. A file
// shorter than the header stops with the run-time error of the short read.
int HeaderRefusal() {
  run.header = ReadTlkHeader(run.input);
  if (!HasTlkType(run.header)) {
    ConsoleRow("Error. Bad file format");
    return 10;
  }
  if (!HasTlkVersion(run.header)) {
    ConsoleRow("Error. Only TLK v3.0 (NWN) supported");
    return 11;
  }
  return 0;
}

// The typed answer's own line end closes the prompt's row.
bool MayOverwrite() {
  if (!OutputExists(run.output_name)) return true;
  return AnswerOverwrite(run.output_name);
}

void StartOutput() {
  CreateFile(run.output, run.output_name);
  ConsoleRow("Output: " + run.output_name);
  ConsoleLineEnd();
  ConsoleRow("Run...");
  ConsoleWrite("Progress:   0 %");
}

int Finish() {
  CloseFile(run.output);
  ConsoleLineEnd();
  ConsoleRow("Done.");
  return 0;
}

}  // namespace

int RunConverter(const CommandLine& args) {
  // A run stopped in-process (tests, fuzzing) may have left its files open.
  CloseFile(run.input);
  CloseFile(run.output);
  run = SpillRun{};
  ConsoleRow("* * *");
  // The option counts only as the first argument; alone it names no table.
  run.Exact = args.Get(1) == CONVERTER_EXACT_OPTION;
  const int first = run.Exact ? 2 : 1;
  if (args.Count() < first) return ShowUsage();
  run.input_name = args.Get(first);
  run.output_name = args.Count() > first ? args.Get(first + 1) : DefaultBaseName(run.input_name) + ".txt";
  if (!OpenInput()) return 1;
  if (const int refused = HeaderRefusal()) return refused;
  ShowTableSummary("Input: ", run.input_name, run.input, run.header);
  if (RefuseOutputIsInput(run.output_name, run.input_name)) return 1;
  if (!MayOverwrite()) return 0;
  StartOutput();
  if (run.Exact)
    WriteExactSourceText(run.input, run.header, run.output);
  else
    WriteSourceText(run.input, run.header, run.output);
  return Finish();
}

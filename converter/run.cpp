// qwelspill's run: the checks before the source text is written, and the rows around it.
#include "converter/run.h"

#include <string>

#include "common/common_routines.h"
#include "common/console.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "common/source_encoding.h"
#include "common/table_input.h"
#include "converter/exact_spill.h"
#include "converter/spill.h"

namespace {

struct SpillRun {
  std::string InputName;
  std::string OutputName;
  BinFile Input;
  BinFile Output;
  TlkHeader Header{};
  bool Exact = false;  // the exact form, which keeps every byte of the table
  const CodePage* Page = nullptr;  // the texts' code page: a source in UTF-8; none: bytes as they are
};

int ShowUsage() {
  ConsoleRow("QwelSpill: TLK to ASCII utility");
  ConsoleRow("Free to use and share; provided as is, without any warranty.");
  ConsoleLineEnd();
  ConsoleRow("Usage: QWELSPILL dialog.tlk [outfile]");
  return 0;
}

bool OpenInput(SpillRun& run) {
  if (OpenTable(run.Input, run.InputName)) return true;
  ConsoleRow("Error. Can not open input file.");
  return false;
}

// 0 for an accepted header, else the exit code of the refusal. A file
// shorter than the header stops with the run-time error of the short read.
int HeaderRefusal(SpillRun& run) {
  run.Header = ReadTlkHeader(run.Input);
  if (!HasTlkType(run.Header)) {
    ConsoleRow("Error. Bad file format");
    return 10;
  }
  if (!HasTlkVersion(run.Header)) {
    ConsoleRow("Error. Only TLK v3.0 (NWN) supported");
    return 11;
  }
  return 0;
}

// The typed answer's own line end closes the prompt's row.
bool MayOverwrite(const SpillRun& run) {
  if (!OutputExists(run.OutputName)) return true;
  return AnswerOverwrite(run.OutputName);
}

void StartOutput(SpillRun& run) {
  CreateFile(run.Output, run.OutputName);
  ConsoleRow("Output: " + run.OutputName);
  ConsoleLineEnd();
  ConsoleRow("Run...");
  ConsoleWrite("Progress:   0 %");
}

// The plain form has no escapes: a table whose texts hold bytes that are
// not text of the code page is refused before the output is made. Pages
// where every byte is text need no look.
bool PlainTextsDecode(const SpillRun& run) {
  if (run.Exact || !run.Page || EveryByteIsText(*run.Page)) return true;
  const int64_t bad = CheckPlainTexts(run.Input, run.Header, *run.Page);
  if (bad == 0) return true;
  ConsoleRow("Error. " + FormatInt(bad) + (bad == 1 ? " entry holds" : " entries hold") +
             " bytes that are not text of " + std::string(CodePageName(*run.Page)) + "; see --exact.");
  return false;
}

int Finish(SpillRun& run) {
  CloseFile(run.Output);
  ConsoleLineEnd();
  ConsoleRow("Done.");
  return 0;
}

}  // namespace

int RunConverter(const CommandLine& words) {
  SpillRun run;
  ConsoleRow("* * *");
  CommandLine args({});
  EncodingChoice encoding;
  if (!TakeEncodingOption(words, args, encoding)) return 1;
  run.Page = encoding.Page;
  // The option counts only as the first argument; alone it names no table.
  run.Exact = args.Get(1) == CONVERTER_EXACT_OPTION;
  const int first = run.Exact ? 2 : 1;
  if (args.Count() < first) return ShowUsage();
  run.InputName = args.Get(first);
  run.OutputName = args.Count() > first ? args.Get(first + 1) : DefaultBaseName(run.InputName) + ".txt";
  if (!OpenInput(run)) return 1;
  if (const int refused = HeaderRefusal(run)) return refused;
  ShowTableSummary("Input: ", run.InputName, run.Input, run.Header);
  if (RefuseOutputIsInput(run.OutputName, run.InputName)) return 1;
  if (!PlainTextsDecode(run)) return 1;
  if (!MayOverwrite(run)) return 0;
  StartOutput(run);
  if (run.Exact)
    WriteExactSourceText(run.Input, run.Header, run.Output, SPILL_WINDOW, run.Page);
  else
    WriteSourceText(run.Input, run.Header, run.Output, SPILL_WINDOW, run.Page);
  return Finish(run);
}

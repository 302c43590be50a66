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

// A run that names no file shows the usage, in a quiet run too.
int ShowUsage() {
  const ConsoleAudible audible;
  ConsoleRow("QwelSpill: TLK to ASCII utility");
  ConsoleRow("Free to use and share; provided as is, without any warranty.");
  ConsoleLineEnd();
  ConsoleRow("Usage: QWELSPILL dialog.tlk [outfile]");
  return 0;
}

bool OpenInput(SpillRun& run) {
  if (OpenTable(run.Input, run.InputName)) return true;
  const ConsoleAudible audible;
  ConsoleRow("Error. Can not open input file.");
  return false;
}

// 0 for an accepted header, else the exit code of the refusal. A file
// shorter than the header stops with the run-time error of the short read.
int HeaderRefusal(SpillRun& run) {
  run.Header = ReadTlkHeader(run.Input);
  if (TlkHeaderAccepted(run.Header)) return 0;
  const ConsoleAudible audible;
  const bool version_only = HasTlkType(run.Header);
  ConsoleRow(version_only ? "Error. Only TLK v3.0 (NWN) supported" : "Error. Bad file format");
  ReportNotTalkTable(run.InputName, run.Header);
  return version_only ? 11 : 10;
}

// The typed answer's own line end closes the prompt's row.
Answer MayOverwrite(const SpillRun& run) {
  if (!OutputExists(run.OutputName)) return Answer::Yes;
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

int RunConverter(const CommandLine& args) {
  SpillRun run;
  ConsoleRow("* * *");
  EncodingChoice encoding;
  if (!EncodingFromOptions(args, encoding)) return 1;
  run.Page = encoding.Page;
  run.Exact = args.Has(CONVERTER_EXACT_OPTION);
  if (args.Count() == 0) return ShowUsage();
  run.InputName = args.Get(1);
  run.OutputName = args.Count() >= 2 ? args.Get(2) : DefaultNameBeside(run.InputName, ".txt");
  if (!OpenInput(run)) return 1;
  if (const int refused = HeaderRefusal(run)) return refused;
  ShowTableSummary("Input: ", run.InputName, run.Input, run.Header);
  if (RefuseOutputIsInput(run.OutputName, run.InputName)) return 1;
  if (!PlainTextsDecode(run)) return 1;
  if (const Answer a = MayOverwrite(run); a != Answer::Yes) return DeclinedExitCode(a);
  StartOutput(run);
  if (run.Exact)
    WriteExactSourceText(run.Input, run.Header, run.Output, SPILL_WINDOW, run.Page);
  else
    WriteSourceText(run.Input, run.Header, run.Output, SPILL_WINDOW, run.Page);
  return Finish(run);
}

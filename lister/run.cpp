// qwelroll's run: the checks before the listing, the listing of every entry, the closing rows.
#include "lister/run.h"

#include <string>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/command_line.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "common/table_input.h"
#include "lister/listing.h"
#include "lister/walk.h"

namespace {

constexpr size_t LISTER_WRITE_BUFFER = 128 << 10;  // stays in cache while the kernel copies it

// The state of one run, local to RunLister and handed to each step, so nothing carries over from
// one call to the next.
struct ListerRun {
  std::string InputName;
  std::string OutputName;
  BinFile Input;
  BinFile Output;
  TlkHeader Header{};
  int32_t Last = -1;
};

// A run that names no file shows the usage, in a quiet run too.
int ShowUsage() {
  const ConsoleAudible audible;
  ConsoleRow("Print: QWELROLL dialog.tlk [output.tab]");
  return 0;
}

bool OpenInput(ListerRun& run) {
  return OpenTable(run.Input, run.InputName, "Error. Unable to open file \"" + run.InputName + "\"");
}

// Fills run.Header even when it refuses the table, because the report needs the header that was
// read. The refusal is shown in a quiet run too.
bool HeaderAccepted(ListerRun& run) {
  run.Header = ReadTlkHeader(run.Input);
  if (TlkHeaderAccepted(run.Header)) return true;
  const ConsoleAudible audible;
  ConsoleRow(" Error in \"" + run.InputName + "\" file header!");
  ConsoleRow(" This is not BioWare's TLK 3.0 file or file is corrupted.");
  ReportNotTalkTable(run.InputName, run.Header);
  return false;
}

// Asks only when the output already exists. The result is an Answer rather than a bool so that
// RunLister can derive the exit code from the kind of refusal.
Answer MayOverwrite(const ListerRun& run) {
  if (!OutputExists(run.OutputName)) return Answer::Yes;
  return AnswerOverwrite(run.OutputName, "Warning!");
}

// Besides printing, this sets run.Last, which ListEntries relies on, so it must run after
// HeaderAccepted and before the listing. With a StringCount of 10 the last index is 9; with 0 it
// is -1 and no entry is listed.
void ShowSummary(ListerRun& run) {
  ShowTableSummary("Input: ", run.InputName, run.Input, run.Header);
  run.Last = SubChecked(run.Header.StringCount, 1);
  ConsoleRow("Output: " + run.OutputName);
  ConsoleLineEnd();
  ConsoleRow("Run...");
  ConsoleWrite("Progress:   0 %");
}

void ListEntries(const ListerRun& run) {
  OutBuffer out(run.Output, 0, LISTER_WRITE_BUFFER);
  out.Append(LISTING_COLUMNS);
  // Uses the default threshold, so a file holding 32 * 4096 = 131072 entries or more is listed by
  // background jobs, with the same bytes as the plain walk.
  ListEntryLines(run.Input, run.Last, out);
  // Without this the tail of the listing would still be in the buffer when Finish closes the file.
  out.Flush();
}

int Finish(ListerRun& run) {
  ConsoleLineEnd();
  CloseFile(run.Input);
  CloseFile(run.Output);
  ConsoleRow("Done.");
  return 0;
}

}  // namespace

int RunLister(const CommandLine& args) {
  ListerRun run;
  ConsoleRow("* * *");
  if (args.Count() == 0) return ShowUsage();
  run.InputName = args.Get(1);
  run.OutputName = args.Count() >= 2 ? args.Get(2) : DefaultNameBeside(run.InputName, ".tab");
  if (!OpenInput(run)) return 1;
  if (!HeaderAccepted(run)) return 1;  // a table it could not list is no success
  // Has to come before CreateFile, as the input is still to be read when the output is made.
  if (RefuseOutputIsInput(run.OutputName, run.InputName)) return 1;
  if (const Answer a = MayOverwrite(run); a != Answer::Yes) return DeclinedExitCode(a);
  ConsoleLineEnd();
  CreateFile(run.Output, run.OutputName);
  ShowSummary(run);
  ListEntries(run);
  return Finish(run);
}

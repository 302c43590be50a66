/*
 * Lists a talk table as tab-separated text, one line per entry, and turns the outcome into an exit
 * code. RunLister drives the steps in order, and they pass names, files and header to each other
 * through the single file-scope record `run`, which is cleared at the start of each call. The
 * header has to be read before the summary, since the index of the last entry is derived from it
 * and bounds the listing loop. The output is created only once the input is accepted and the user
 * has agreed to any overwrite.
 */
#include <string>

#include "common/buffered_io.h"
#include "common/checked_math.h"
#include "common/command_line.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "common/table_input.h"
#include "lister/lister.h"
#include "lister/listing.h"

namespace {

constexpr size_t LISTER_READ_BLOCK = 1 << 20;  // the entry table seen at once
constexpr size_t LISTER_WRITE_BUFFER = 128 << 10;  // stays in cache while the kernel copies it

struct ListerRun {
  std::string input_name;
  std::string output_name;
  BinFile input;
  BinFile output;
  TlkHeader header{};
  int32_t last = -1;
};
ListerRun run;

int ShowUsage() {
  ConsoleRow("Print: QWELROLL dialog.tlk [output.tab]");
  return 0;
}

bool OpenInput() {
  if (OpenTable(run.input, run.input_name)) return true;
  ConsoleRow("Error. Unable to open file \"" + run.input_name + "\"");
  return false;
}

bool HeaderAccepted() {
  run.header = ReadTlkHeader(run.input);
  if (TlkHeaderAccepted(run.header)) return true;
  ConsoleRow(" Error in \"" + run.input_name + "\" file header!");
  ConsoleRow(" This is not BioWare's TLK 3.0 file or file is corrupted.");
  return false;
}

bool MayOverwrite() {
  if (!OutputExists(run.output_name)) return true;
  ConsoleRow("Warning!");
  return AnswerOverwrite(run.output_name);
}

void ShowSummary() {
  ShowTableSummary("Input: ", run.input_name, run.input, run.header);
  // A StringCount of 0 gives -1, so the loop in ListEntries runs zero times and the listing holds
  // just its column line.
  run.last = SubChecked(run.header.StringCount, 1);
  ConsoleRow("Output: " + run.output_name);
  ConsoleLineEnd();
  ConsoleRow("Run...");
  ConsoleWrite("Progress:   0 %");
}

void ListEntries() {
  OutBuffer out(run.output, 0, LISTER_WRITE_BUFFER);
  out.Append(LISTING_COLUMNS);
  FileView entries(run.input, LISTER_READ_BLOCK);
  TlkEntry e;
  IndexText index;
  // `index` is the text form of `i`, so both must step together or lines would carry the wrong ID.
  for (int32_t i = 0; i <= run.last; ++i, index.Next()) {
    DecodeEntry(EntryAt(entries, run.input, i), e);
    // A line is kept only once whole, so a stop leaves whole lines.
    out.Commit(ListingLine(out.Reserve(LISTING_LINE_MAX), index, e));
    ShowProgress(i, run.last);
  }
  // Lines still held in the buffer must reach the file before Finish closes it.
  out.Flush();
}

int Finish() {
  ConsoleLineEnd();
  CloseFile(run.input);
  CloseFile(run.output);
  ConsoleRow("Done.");
  return 0;
}

}  // namespace

int RunLister(const CommandLine& args) {
  // A run stopped in-process (tests, fuzzing) may have left its files open.
  CloseFile(run.input);
  CloseFile(run.output);
  run = ListerRun{};
  ConsoleRow("* * *");
  if (args.Count() == 0) return ShowUsage();
  run.input_name = args.Get(1);
  run.output_name = args.Count() >= 2 ? args.Get(2) : DefaultBaseName(run.input_name) + ".tab";
  if (!OpenInput()) return 1;
  if (!HeaderAccepted()) return 1;  // a table it could not list is no success
  if (RefuseOutputIsInput(run.output_name, run.input_name)) return 1;
  // Declining the overwrite is the user's choice, not an error, hence exit code 0.
  if (!MayOverwrite()) return 0;
  ConsoleLineEnd();
  CreateFile(run.output, run.output_name);
  ShowSummary();
  ListEntries();
  return Finish();
}

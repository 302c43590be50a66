#include "compiler/driver.h"

#include "common/common_routines.h"
#include "common/console.h"
#include "common/output_checks.h"
#include "common/source_text.h"
#include "common/table_input.h"
#include "compiler/count_discovery.h"
#include "compiler/string_compilation.h"

BindRun run;

void ShowBanner() {
  ConsoleRow("QwelBind: TLK compiler, ASCII to TLK utility");
  ConsoleRow("Compiles source text into a TLK V3.0 talk table.");
}

int ShowUsage() {
  ConsoleLineEnd();
  ConsoleRow("Usage: QWELBIND source.txt [result.tlk]");
  return 0;
}

void TakeNames(const CommandLine& args) {
  run.source_name = args.Get(1);
  run.output_name = args.Count() >= 2 ? args.Get(2) : DefaultBaseName(run.source_name) + ".tlk";
}

// Only a regular file is a source: a directory or a FIFO would fail later
// or block, so either counts as one that cannot be opened. A name that does
// not stat is tried all the same, for the system's reason.
bool OpenSource() {
  const std::string& name = run.source_name;
  int err = 0;
  const bool regular = OutputExists(name);
  if (regular && OpenReadOnly(run.source, name, &err)) return true;
  if (!regular && !SameFile(name, name) && OpenReadOnly(run.source, name, &err)) {
    CloseFile(run.source);  // it has appeared in the meantime
    err = 0;
  }
  Diagnose(err != 0 ? "cannot open " + Quoted(name) + ": " + ErrorText(err)
                    : Quoted(name) + " is not a regular file that can be read");
  return false;
}

void ShowInputName() { ConsoleRow("Input: " + run.source_name); }

bool OutputIsSource() { return run.output_name == run.source_name || SameFile(run.output_name, run.source_name); }

bool MayOverwrite() { return !OutputExists(run.output_name) || AnswerOverwriteByLines(run.output_name); }

// Only the first four bytes matter; a CR, LF or 0x1A among them, or a
// shorter file, fails the comparison all the same.
bool FirstLineAccepted() {
  char head[SOURCE_FIRST_LINE.size()];
  if (ReadAt(run.source, 0, head, sizeof head) < sizeof head) return false;
  for (size_t k = 0; k < sizeof head; ++k) {
    char c = head[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != SOURCE_FIRST_LINE[k]) return false;
  }
  return true;
}

// The header is complete before the output is created: a count that
// overflows stops the run with an existing output left as it was.
bool CountFound() {
  int32_t last = 0;
  if (!FindLastStringLine(run.source, last)) return false;
  const int32_t count = AddChecked(last, 1);
  run.header = MakeTlkHeader(0, count, EntryPos(count));
  return true;
}

void CreateOutput() { CreateFile(run.output, run.output_name); }

// The table's summary as the other programs show it, but for the output:
// there is no size yet, and "offset" is written in lower case.
void ShowHeader() { ShowSummaryRows("Output: " + run.output_name, nullptr, run.header, "  Entries offset: 0x"); }

void WriteHeader() {
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(run.header, raw);
  WriteAt(run.output, 0, raw, sizeof raw);
}

int CompileAll() {
  ConsoleRow("Starting Compilation.");
  ConsoleRow("String in process:");
  const int code = CompileStrings(run.source, run.output, run.header);
  if (code != 0) return code;
  ConsoleRow("\r\nDone.");
  return 0;
}

int ErrorExit(int n) {
  std::string message;
  switch (n) {
    case 1:
      message = "Can not open " + run.source_name + " file";
      break;
    case 2:
      message = "Wrong name of outfile";
      break;
    case 3:
      message = "No \"@tlk\" at file header";
      break;
    default:
      message = "Something wrong... Sorry. :-(";
      break;
  }
  ConsoleRow("Error(" + FormatInt(n) + "): " + message);
  ConsoleWaitLine();
  return 1;
}

int RunCompiler(const CommandLine& args) {
  // A run stopped in-process (tests, fuzzing) may have left its files open.
  CloseFile(run.source);
  CloseFile(run.output);
  run = BindRun{};
  ShowBanner();
  if (args.Count() == 0) return ShowUsage();
  TakeNames(args);
  if (!OpenSource()) return ErrorExit(1);
  ShowInputName();
  if (OutputIsSource()) return ErrorExit(2);
  if (!MayOverwrite()) return 0;
  if (!FirstLineAccepted()) return ErrorExit(3);
  if (!CountFound()) return ErrorExit(4);
  CreateOutput();
  ShowHeader();
  WriteHeader();
  return CompileAll();
}

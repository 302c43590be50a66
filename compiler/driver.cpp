#include "compiler/driver.h"

#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/output_checks.h"
#include "common/source_text.h"
#include "compiler/count_discovery.h"
#include "compiler/exact_bind.h"
#include "compiler/exact_source.h"
#include "compiler/string_compilation.h"

BindRun run;

// A Russian keyboard layout has EN on the Y key and TE on the N key; a UTF-8
// terminal sends them as two bytes.
OverwriteReply ReadOverwriteReply(const std::string& line) {
  if (line.empty()) return OverwriteReply::Other;
  const auto c = static_cast<unsigned char>(line[0]);
  if (c == 'Y' || c == 'y' || c == 0x8D || c == 0xAD) return OverwriteReply::Yes;
  if (c == 'N' || c == 'n' || c == 0x92 || c == 0xE2) return OverwriteReply::No;
  if (line.size() >= 2) {
    const auto d = static_cast<unsigned char>(line[1]);
    if (c == 0xD0 && (d == 0x9D || d == 0xBD)) return OverwriteReply::Yes;
    if ((c == 0xD0 && d == 0xA2) || (c == 0xD1 && d == 0x82)) return OverwriteReply::No;
  }
  return OverwriteReply::Other;
}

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
  FileError err;
  const bool regular = OutputExists(name);
  if (regular && OpenReadOnly(run.source, name, &err)) return true;
  if (!regular && !SameFile(name, name) && OpenReadOnly(run.source, name, &err)) {
    CloseFile(run.source);  // it has appeared in the meantime
    err = {};
  }
  Diagnose(err ? CannotText("open", name, ErrorText(err))
                    : Quoted(name) + " is not a regular file that can be read");
  return false;
}

void ShowInputName() { ConsoleRow("Input: " + run.source_name); }

bool OutputIsSource() { return run.output_name == run.source_name || SameFile(run.output_name, run.source_name); }

bool MayOverwrite() {
  if (!OutputExists(run.output_name)) return true;
  ConsoleWrite("File \"" + run.output_name + "\" already exist. Overwrite it? (y/n)>");
  std::string line;
  for (;;) {
    if (!ConsoleReadLine(line)) {
      DeclineForNoAnswer(run.output_name);
      return false;
    }
    switch (ReadOverwriteReply(line)) {
      case OverwriteReply::Yes:
        return true;
      case OverwriteReply::No:
        return false;
      case OverwriteReply::Other:
        break;  // another line, without the prompt again
    }
  }
}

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

bool ExactHeaderFound(int& code) {
  code = 0;
  switch (FirstLineForm(run.source)) {
    case SourceForm::Plain:
      return false;
    case SourceForm::UnknownVersion:
      ConsoleRow("Error! The exact form of this source is of a version this program does not know.");
      ReportSourceError(run.source, 0, "only version 1 of the exact form is known");
      code = 1;
      return false;
    case SourceForm::Exact:
      break;
  }
  if (!ReadExactHeader(run.source, run.header, run.ExactBlocks)) code = 1;
  return code == 0;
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

void ShowHeader() {
  const TlkHeader& h = run.header;
  ConsoleRow("Output: " + run.output_name);
  ConsoleRow("  -= HEADER =-");
  ConsoleRow("  Format: " + std::string(h.FileType, 4) + std::string(h.FileVersion, 4));
  ConsoleRow("  Language ID: " + FormatInt(h.LanguageId));
  ConsoleRow("  String Count: " + FormatInt(h.StringCount));
  ConsoleRow("  Entries offset: 0x" + HexStr(h.EntriesOffset));
}

void WriteHeader() {
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(run.header, raw);
  WriteAt(run.output, 0, raw, sizeof raw);
}

int CompileAll() {
  ConsoleRow("Starting Compilation.");
  ConsoleRow("String in process:");
  const int code = run.ExactBlocks >= 0 ? CompileExactStrings(run.source, run.output, run.header, run.ExactBlocks)
                                        : CompileStrings(run.source, run.output, run.header);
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
  int exact_refused = 0;
  if (!ExactHeaderFound(exact_refused) && (exact_refused != 0 || !CountFound()))
    return exact_refused != 0 ? exact_refused : ErrorExit(4);
  CreateOutput();
  ShowHeader();
  WriteHeader();
  return CompileAll();
}

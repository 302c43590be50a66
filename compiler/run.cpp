// qwelbind's run: the names, the source's checks, the count, the header,
// then the compilation.
#include "compiler/run.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/output_checks.h"
#include "common/source_text.h"
#include "common/table_input.h"
#include "compiler/count_discovery.h"
#include "compiler/exact_bind.h"
#include "compiler/exact_limits.h"
#include "compiler/exact_source.h"
#include "compiler/utf8_source.h"

// The steps that only RunCompiler takes.
namespace {

void ShowBanner() {
  ConsoleRow("QwelBind: TLK compiler, ASCII to TLK utility");
  ConsoleRow("Compiles source text into a TLK V3.0 talk table.");
}

// A run that names no file shows the usage, in a quiet run too.
int ShowUsage() {
  const ConsoleAudible audible;
  ConsoleLineEnd();
  ConsoleRow("Usage: QWELBIND source.txt [result.tlk]");
  return 0;
}

void TakeNames(BindRun& run, const CommandLine& args) {
  run.SourceName = args.Get(1);
  run.OutputName = args.Count() >= 2 ? args.Get(2) : DefaultNameBeside(run.SourceName, ".tlk");
}

void ShowInputName(const BindRun& run) { ConsoleRow("Input: " + run.SourceName); }

// The same name, or the same file spelled otherwise.
bool OutputIsSource(const BindRun& run) {
  return run.OutputName == run.SourceName || SameFile(run.OutputName, run.SourceName);
}

// The source begins with "@tlk" in any letter case. Only the first four
// bytes matter; a CR, LF or 0x1A among them, or a shorter file, fails the
// comparison all the same.
bool FirstLineAccepted(const BindRun& run) {
  char head[SOURCE_FIRST_LINE.size()];
  if (ReadAt(run.Source, 0, head, sizeof head) < sizeof head) return false;
  return SameWord(std::string_view(head, sizeof head), SOURCE_FIRST_LINE);
}

// An editor's UTF-8 mark in front of "@tlk": the source is refused, with
// the reason, since its bytes are not the game's code page.
bool StartsWithByteOrderMark(const BindRun& run) {
  char head[3];
  return ReadAt(run.Source, 0, head, sizeof head) == sizeof head && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
}

// What the header was worked out from, or why not.
enum class HeaderFound { Yes, NoIndexLine, Refused };

// An exact source (by its first line) has its header in its header lines;
// a plain one has it from its last index line (CountFound). Refused after
// an error in the exact lines or a "@data" place the table cannot hold,
// reported there.
HeaderFound FindHeader(BindRun& run) {
  switch (FirstLineForm(run.Source)) {
    case SourceForm::Plain:
      return CountFound(run) ? HeaderFound::Yes : HeaderFound::NoIndexLine;
    case SourceForm::UnknownVersion: {
      const ConsoleAudible audible;
      ConsoleRow("Error! The exact form of this source is of a version this program does not know.");
      ReportSourceError(run.Source, 0, "only versions 1 and 2 of the exact form are known");
      return HeaderFound::Refused;
    }
    case SourceForm::LoneCrs: {
      const ConsoleAudible audible;
      ConsoleRow("Error! The lines of this source end with CR alone.");
      ReportSourceError(run.Source, 0, "the lines end with CR alone; a line ends with LF or CR LF");
      return HeaderFound::Refused;
    }
    case SourceForm::Exact:
      break;
  }
  ExactReach reach;
  if (!ReadExactHeader(run.Source, run.Header, run.ExactBlocks, run.ExactEnd) ||
      !ExactDataPlacesFit(run.Source, run.Header, run.ExactBlocks, run.ExactEnd, &reach))
    return HeaderFound::Refused;
  run.ExactMayStop = ExactLimitsMayStop(run.Header, run.ExactEnd - run.ExactBlocks, reach);
  return HeaderFound::Yes;
}

// An output that exists opens for writing, so that creating it later will
// not fail where creating it now would.
bool OutputWritable(const BindRun& run) {
  if (!OutputExists(run.OutputName)) return true;
  BinFile probe;
  return OpenReadWrite(probe, run.OutputName);
}

// An exact source whose compilation may stop at a limit of the table is
// compiled into a scratch file beside the output, and the output is made
// from it only once the table is complete: a refusal, or a run-time error
// or Ctrl-C before then, leaves no output, and an existing one as it was
// (the scratch file goes by itself, whatever ends the process). An existing output that
// does not open for writing, or a folder that takes no scratch file, is
// compiled into as every other source: it fails where it failed.
void CreateOutput(BindRun& run) {
  run.Staged = run.ExactMayStop && OutputWritable(run) &&
               CreateScratchFile(run.Output, run.OutputName, run.OutputName, nullptr);
  if (!run.Staged) CreateFile(run.Output, run.OutputName);
}

constexpr size_t BIND_COPY_PIECE = 1 << 20;

// The table compiled beside the output becomes the output, created only
// now. The scratch file's holes, and pieces of zeros, are left to the new
// file's holes, so that a table with a far text is copied as fast and
// stays as sparse as it was compiled. Ctrl-C is seen between the pieces,
// and leaves the output as far as written, as in every other run.
void CopyStagedOutput(const BindRun& run) {
  BinFile out;
  CreateFile(out, run.OutputName);
  const int64_t size = FileSize(run.Output);
  std::vector<char> piece(BIND_COPY_PIECE);
  bool last_written = false;
  for (int64_t pos = NextDataAt(run.Output, 0); pos < size; pos = NextDataAt(run.Output, pos)) {
    ConsoleTakeSignals();
    const auto n = static_cast<size_t>(std::min<int64_t>(BIND_COPY_PIECE, size - pos));
    ReadExactAt(run.Output, pos, piece.data(), n);
    pos += static_cast<int64_t>(n);
    if (piece[0] == 0 && std::memcmp(piece.data(), piece.data() + 1, n - 1) == 0) continue;
    WriteAt(out, pos - static_cast<int64_t>(n), piece.data(), n);
    last_written = pos == size;
  }
  // A table that ends in zeros gets its size from its last byte.
  if (size > 0 && !last_written) WriteAt(out, size - 1, "", 1);
  CloseFile(out);
}

// The exact compilation leaves its output open: the scratch file would go
// with its close.
void FinishExactOutput(BindRun& run) {
  if (run.Staged) CopyStagedOutput(run);
  CloseFile(run.Output);
}

// Written once, here: the compilation writes entries and texts only.
void WriteHeader(const BindRun& run) {
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(run.Header, raw);
  WriteAt(run.Output, 0, raw, sizeof raw);
}

// "Starting Compilation.", the strings, "Done."; the exit code.
int CompileAll(BindRun& run, const CompileOptions& options) {
  ConsoleRow("Starting Compilation.");
  ConsoleRow("String in process:");
  const int code = run.ExactBlocks >= 0
                       ? CompileExactStrings(run.Source, run.Output, run.Header, run.ExactBlocks, run.ExactEnd, options)
                       : CompileStrings(run.Source, run.Output, run.Header, options);
  if (code != 0) {
    run.Look.Report();
    return code;
  }
  if (run.ExactBlocks >= 0) FinishExactOutput(run);
  ConsoleRow("\r\nDone.");
  run.Look.Report();
  return 0;
}

}  // namespace

// Only a regular file is a source: a directory or a FIFO would fail later
// or block, so either counts as one that cannot be opened. A name that does
// not stat is tried all the same, for the system's reason.
bool OpenSource(BindRun& run) {
  const std::string& name = run.SourceName;
  FileError err;
  const bool regular = OutputExists(name);
  if (regular && OpenReadOnly(run.Source, name, &err)) return true;
  if (!regular && !SameFile(name, name) && OpenReadOnly(run.Source, name, &err)) {
    CloseFile(run.Source);  // it has appeared in the meantime
    err = {};
  }
  run.OpenFault = err ? CannotText("open", ErrorText(err)) : "not a regular file that can be read";
  return false;
}

Answer MayOverwrite(BindRun& run) {
  return OutputExists(run.OutputName) ? AnswerOverwriteByLines(run.OutputName) : Answer::Yes;
}

// The header is complete before the output is created: a count that
// overflows stops the run with an existing output left as it was.
bool CountFound(BindRun& run) {
  int32_t last = 0;
  if (!FindLastStringLine(run.Source, last)) return false;
  const int32_t count = AddChecked(last, 1);
  run.Header = MakeTlkHeader(0, count, EntryPos(count));
  return true;
}

// The table's summary as the other programs show it, but for the output:
// there is no size yet, and "offset" is written in lower case.
void ShowHeader(const BindRun& run) {
  ShowSummaryRows("Output: " + run.OutputName, nullptr, run.Header, "  Entries offset: 0x");
}

// The rows are the program's of old; the line on standard error says in
// words what they mean.
int ErrorExit(const BindRun& run, int n) {
  std::string message;
  switch (n) {
    case 1:
      message = "Can not open " + run.SourceName + " file";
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
  const ConsoleAudible audible;
  ConsoleRow("Error(" + FormatInt(n) + "): " + message);
  if (n == 1)
    DiagnoseFile(run.SourceName, run.OpenFault);
  else if (n == 2)
    DiagnoseFile(run.OutputName, "the output would be the source itself; name another output");
  else if (n == 3)
    DiagnoseFile(run.SourceName, "not a source text: its first line does not begin with @tlk");
  else if (n == 4)
    DiagnoseFile(run.SourceName, "no index line (@0, @1, ...) in the source: there is no entry to compile");
  ConsoleWaitLine();
  return 1;
}

int RunCompiler(const CommandLine& args, const CompileOptions& options) {
  BindRun run;
  ShowBanner();
  EncodingChoice encoding;
  if (!EncodingFromOptions(args, encoding)) return 1;
  if (args.Count() == 0) return ShowUsage();
  TakeNames(run, args);
  if (!OpenSource(run)) return ErrorExit(run, 1);
  ShowInputName(run);
  if (OutputIsSource(run)) return ErrorExit(run, 2);
  if (const int refused = EncodeSourceForCompilation(run.Source, run.OutputName, encoding, &run.Look)) return refused;
  if (const Answer a = MayOverwrite(run); a != Answer::Yes) return DeclinedExitCode(a);
  if (!FirstLineAccepted(run)) {
    if (StartsWithByteOrderMark(run))
      ReportSourceError(run.Source, 0, "the source begins with a UTF-8 byte order mark; save it without one");
    return ErrorExit(run, 3);
  }
  const HeaderFound header = FindHeader(run);
  if (header == HeaderFound::Refused) return 1;
  if (header == HeaderFound::NoIndexLine) return ErrorExit(run, 4);
  CreateOutput(run);
  ShowHeader(run);
  WriteHeader(run);
  return CompileAll(run, options);
}

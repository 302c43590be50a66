// The compiler's run: everything after the console is started, the steps that tests take one by one.
#pragma once

#include <cstdint>
#include <string>

#include "common/command_line.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "common/tlk_format.h"
#include "compiler/string_compilation.h"
#include "compiler/utf8_source.h"

// What one run knows: the names, the open files and the header it works out.
struct BindRun {
  std::string SourceName;
  std::string OutputName;
  BinFile Source;  // read only; the first line, the count and the blocks come from it
  BinFile Output;
  TlkHeader Header{};
  int64_t ExactBlocks = -1;  // where an exact source's blocks begin; -1 for the plain form
  int64_t ExactEnd = -1;     // and where they end
  bool ExactMayStop = false;  // its compilation may stop at a limit of the table
  bool Staged = false;        // Output is a scratch file beside the output, copied to it once complete
  std::string OpenFault;     // why the source could not be opened, told below error 1's row
  Utf8Look Look;             // last: its look ends before the rest goes
};

// The steps that tests take one by one; RunCompiler takes them all.

// Opens the source; false when it cannot be opened (error 1), the reason
// then in OpenFault.
bool OpenSource(BindRun& run);
// Yes when there is no output yet or the answer is yes.
Answer MayOverwrite(BindRun& run);
// Fills the header from the last string line; false when there is none.
// 215 when the count or the entry table leaves 32 bits.
bool CountFound(BindRun& run);
// "Output: ", the header rows.
void ShowHeader(const BindRun& run);
// "Error(n): " and its message, then a wait for a line; exit code 1.
int ErrorExit(const BindRun& run, int n);

// The whole run after the console is started, the steps in order; returns
// the exit code. A stop (run-time error, Ctrl-C) ends the process instead.
// The options choose how the source is read; the table is the same.
int RunCompiler(const CommandLine& args, const CompileOptions& options);
inline int RunCompiler(const CommandLine& args) { return RunCompiler(args, CompileOptions{}); }

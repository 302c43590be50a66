// The steps of a qwelbind run, from the command line to the closing line.
#pragma once

#include <cstdint>
#include <string>

#include "common/command_line.h"
#include "common/files.h"
#include "common/tlk_format.h"

struct BindRun {
  std::string source_name;
  std::string output_name;
  BinFile source;  // read only; the first line, the count and the blocks come from it
  BinFile output;
  TlkHeader header{};
};
extern BindRun run;

void ShowBanner();
int ShowUsage();  // exit code 0
void TakeNames(const CommandLine& args);
// Opens the source; false when it cannot be opened (error 1).
bool OpenSource();
void ShowInputName();
// The output is the source: the same name, or the same file spelled otherwise.
bool OutputIsSource();
// True when there is no output yet or the answer is yes.
bool MayOverwrite();
// The source begins with "@tlk" in any letter case.
bool FirstLineAccepted();
// Fills the header from the last string line; false when there is none.
// 215 when the count or the entry table leaves 32 bits.
bool CountFound();
void CreateOutput();
void ShowHeader();
void WriteHeader();
// "Starting Compilation.", the strings, "Done."; the exit code.
int CompileAll();
// "Error(n): " and its message, then a wait for a line; exit code 1.
int ErrorExit(int n);

// The whole run after the console is started, the steps above in order;
// returns the exit code. A stop (run-time error, Ctrl-C) ends the process
// instead.
int RunCompiler(const CommandLine& args);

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
  int64_t ExactBlocks = -1;  // where an exact source's blocks begin; -1 for the plain form
};
extern BindRun run;

// How a line typed at the overwrite question answers it.
enum class OverwriteReply { Yes, No, Other };
// By its first character: Y or N (either case), the code page 866 letters
// EN and TE, or the same letters in UTF-8.
OverwriteReply ReadOverwriteReply(const std::string& line);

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
// For an exact source (by its first line): fills the header from its
// header lines; false after an error there, which it reports. False for a
// plain source, which then needs CountFound.
bool ExactHeaderFound(int& code);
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

// --help and --version, the options read, and the frame around every program's run.
#include "common/program_info.h"

#include <string>
#include <string_view>

#include "common/common_routines.h"
#include "common/console.h"
#include "common/output_checks.h"
#include "common/run_error.h"
#include "common/stop.h"

#ifndef QWEL_VERSION
// Stands in when the build defines no version; --version then prints the program's name and 0.
#define QWEL_VERSION "0"
#endif

namespace {

constexpr size_t HELP_OPTION_COLUMN = 20;  // where an option's text begins

// Lines end as every other console line of the programs does.
void Lines(std::string_view text) {
  // A line end at the very end of the text adds no empty row, while an empty line in the middle
  // keeps its row.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    ConsoleRow(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// "  -y, --yes         overwrite ...", further lines of its text below it.
std::string OptionLines(const OptionSpec& o) {
  // "  -y, --yes" is 11 characters and gets 9 spaces to reach column 20. A left part of 19 still
  // gets one space; from 20 on the text moves to the next row, so name and text never touch.
  std::string left = "  ";
  if (o.Letter) left += std::string("-") + o.Letter + ", ";
  left += o.Name;
  if (o.Takes == OptionTakes::Value) left += std::string("=") + o.ValueName;
  // A name too long for its column gets a row of its own.
  if (left.size() < HELP_OPTION_COLUMN)
    left.append(HELP_OPTION_COLUMN - left.size(), ' ');
  else
    left += "\n" + std::string(HELP_OPTION_COLUMN, ' ');
  std::string_view help = o.Help;
  std::string out = left;
  // The body runs before the end is tested, so an option with empty help still closes its row.
  for (;;) {
    const size_t end = help.find('\n');
    out += std::string(help.substr(0, end)) + "\n";
    if (end == std::string_view::npos) break;
    help.remove_prefix(end + 1);
    out += std::string(HELP_OPTION_COLUMN, ' ');
  }
  return out;
}

}  // namespace

std::string HelpText(const ProgramInfo& info) {
  // Details must bring its own last line end: the one before "Options:" then makes the empty row
  // between them.
  std::string text = std::string("Usage: ") + info.Name + " [options] " + info.Usage + "\n" + info.Purpose + "\n\n" +
                     info.Details + "\nOptions:\n";
  for (const OptionSpec& o : info.Syntax.Options) text += OptionLines(o);
  // Each option is taken as a copy, so the text replaced below changes this help only.
  for (OptionSpec o : SharedOptions()) {
    if (o.Name == HELP_OPTION.Name && IsSystemHelpWord("/?")) o.Help = "show this help and exit (also /?)";
    text += OptionLines(o);
  }
  text += OptionLines({"--", 0, OptionTakes::Nothing, "", "the words behind it are names, also one that begins with -"});
  text += std::string("\nExit code 12: a question met the end of input, and nothing was written.\nSee ") + info.Name +
          "(1) for the console dialogue and every exit code.";
  return text;
}

int ProgramMain(int argc, char** argv, const ProgramInfo& info, int (*run)(const CommandLine&)) {
  InitCommon();
  // The name is set before the steps that may report a fault, as those lines on standard error
  // begin with it.
  SetProgramName(info.Name);
  StopOnNoMemory();
  ConsoleStart();
  CommandLine args;
  std::string fault;
  if (!ReadCommandLine(CommandLineWords(argc, argv), info.Syntax, args, fault)) {
    Diagnose(fault + "; " + info.Name + " --help lists the options");
    return 1;
  }
  // Help comes before version when both are given, and both return before -q is applied, so -q
  // does not silence them.
  if (args.Has(HELP_OPTION.Name)) {
    Lines(HelpText(info));
    return 0;
  }
  if (args.Has(VERSION_OPTION.Name)) {
    Lines(std::string(info.Name) + " " + QWEL_VERSION);
    return 0;
  }
  // Both switches are set even when absent, and before run, whose rows and overwrite questions
  // depend on them.
  SetConsoleQuiet(args.Has(QUIET_OPTION.Name));
  SetOverwriteWithoutAsking(args.Has(YES_OPTION.Name));
  return run(args);
}

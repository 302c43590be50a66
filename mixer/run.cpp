// qwelfuse's run: the command line, the inputs, the overwrite question, the mix and the closing rows.
#include "mixer/run.h"

#include <string>

#include "common/checked_math.h"
#include "common/common_routines.h"
#include "common/console.h"
#include "common/entry_copy.h"
#include "common/files.h"
#include "common/output_checks.h"
#include "mixer/inputs.h"
#include "mixer/modes.h"
#include "mixer/parameters.h"

namespace {

struct MixerRun {
  MixParameters Parameters;
  TlkFile Lower, Upper, Output;
};

// A literal that begins with a bare line feed: an empty row after a line
// end, and after a text without one the next row below its end.
void RowBelow(const std::string& text) {
  ConsoleBareLineFeed();
  ConsoleRow(text);
}

void ShowBanner() {
  ConsoleRow("QWELFUSE: Talk Table File Mixer, v.1.04");
  ConsoleRow("Makes a new talk table from a lower and an upper one; both are left unchanged.");
}

// False after the message of a second switch or a bad replace switch.
bool ReadCommandLine(MixerRun& run, const CommandLine& args) {
  const ParameterReading r = ReadParameters(args, run.Parameters);
  if (r.Fault == ParameterFault::SecondSwitch) {
    ConsoleRow("Only -U or -R<from>:<count> key is valid");
    return false;
  }
  if (r.Fault == ParameterFault::BadParameter) {
    ConsoleRow(" Bad parameter " + r.Parameter);
    return false;
  }
  if (!run.Parameters.SwitchMet) run.Parameters.Mode = MixMode::Update;
  if (run.Parameters.Names < 2) run.Parameters.Mode = MixMode::None;
  else if (run.Parameters.Names == 2) run.Parameters.OutputName = DefaultOutputName();
  return true;
}

int ShowUsage() {
  RowBelow("Usage:  QWELFUSE [-U|-R<from>:<count>] lowfile upfile [output]");
  ConsoleRow(" -U   (default)   = Update lowfile");
  ConsoleRow(" -R<from>:<count> = Replace some strings in \"lowfile\"");
  RowBelow("Examples:");
  ConsoleRow(" QWELFUSE lower.tlk upper.tlk");
  ConsoleRow(" QWELFUSE -R100:200 lower.tlk upper.tlk");
  RowBelow("Remarks:");
  ConsoleRow(" This program will create new file named by default as \"MixedX.tlk\".");
  ConsoleRow(" \"Update lowfile\" means that all strings that not exist in \"lowfile\"");
  ConsoleRow(" will be taken from \"upfile\". String Count of \"upfile\" must be higher");
  ConsoleRow(" than of \"lowfile\". (It is reason why this parameters called this way)");
  ConsoleKeyPrompt(" Press any key...");
  ConsoleWaitKey();
  RowBelow("Sorry, if my English wasn't very good :)");
  return 1;
}

bool OpenInputs(MixerRun& run) {
  ConsoleRow("Lower File:");
  if (!OpenTlkFile(run.Lower, run.Parameters.LowerName)) return false;
  ConsoleRow("Upper File:");
  if (!OpenTlkFile(run.Upper, run.Parameters.UpperName)) return false;
  ConsoleRow("Output: " + run.Parameters.OutputName);
  return true;
}

// The output is written while the inputs are read: one file in both roles
// would be destroyed.
bool OutputIsInput(const MixerRun& run) {
  return RefuseOutputIsInput(run.Parameters.OutputName, run.Parameters.LowerName) ||
         RefuseOutputIsInput(run.Parameters.OutputName, run.Parameters.UpperName);
}

bool MayWriteOutput(const MixerRun& run) {
  if (!OutputExistsReadWrite(run.Parameters.OutputName)) return true;
  switch (AskYesNo(OverwritePrompt(run.Parameters.OutputName, AnswerBy::Key))) {
    case Answer::Yes:
      return true;
    case Answer::No:
      return false;
    case Answer::NoAnswer:
      ReportNoAnswer(run.Parameters.OutputName);
      return false;
  }
  return false;
}

// False after the mode's own message.
bool Mix(MixerRun& run) {
  switch (run.Parameters.Mode) {
    case MixMode::Replace: {
      const int32_t last = SubChecked(AddChecked(run.Parameters.From, run.Parameters.Count), 1);
      ConsoleRow(" Replacing strings from " + FormatInt(run.Parameters.From) + " to " + FormatInt(last));
      ConsoleWrite(" Progress:");
      return ReplaceStrings(run.Lower, run.Upper, run.Output, run.Parameters.From, run.Parameters.Count);
    }
    case MixMode::Update:
      ConsoleRow(" Concatenating files");
      ConsoleWrite(" Progress:");
      return UpdateStrings(run.Lower, run.Upper, run.Output);
    default:
      ConsoleRow("Something wrong!");
      return false;
  }
}

int Finish(MixerRun& run) {
  CloseTlkFile(run.Output);
  CloseTlkFile(run.Upper);
  CloseTlkFile(run.Lower);
  ConsoleLineEnd();
  ConsoleKeyPrompt("Done. Press any key...");
  ConsoleWaitKey();
  RowBelow("Have a nice DOS. ;)");
  return 0;
}

}  // namespace

int RunMixer(const CommandLine& args) {
  MixerRun run;
  ShowBanner();
  if (!ReadCommandLine(run, args)) return 1;
  if (run.Parameters.Mode == MixMode::None) return ShowUsage();
  if (!OpenInputs(run)) return 1;
  if (OutputIsInput(run)) return 1;
  if (!MayWriteOutput(run)) return 0;
  CreateFile(run.Output.File, run.Parameters.OutputName);
  if (!Mix(run)) return 1;
  return Finish(run);
}

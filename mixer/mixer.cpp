#include "mixer/mixer.h"

#include <optional>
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
  MixParameters p;
  TlkFile lower, upper, output;
};
// Made anew for every run: a run stopped in-process (tests, fuzzing) leaves
// its files open and its copy buffers behind (what they held was written
// at the stop). Never destroyed: buffers left so would take themselves off
// the list of buffers to flush at a stop after that list is gone.
std::optional<MixerRun>& run = *new std::optional<MixerRun>;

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
bool ReadCommandLine(const CommandLine& args) {
  const ParameterReading r = ReadParameters(args, run->p);
  if (r.fault == ParameterFault::SecondSwitch) {
    ConsoleRow("Only -U or -R<from>:<count> key is valid");
    return false;
  }
  if (r.fault == ParameterFault::BadParameter) {
    ConsoleRow(" Bad parameter " + r.parameter);
    return false;
  }
  if (!run->p.switch_met) run->p.mode = MixMode::Update;
  if (run->p.names < 2) run->p.mode = MixMode::None;
  else if (run->p.names == 2) run->p.output_name = DefaultOutputName();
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

bool OpenInputs() {
  ConsoleRow("Lower File:");
  if (!OpenTlkFile(run->lower, run->p.lower_name)) return false;
  ConsoleRow("Upper File:");
  if (!OpenTlkFile(run->upper, run->p.upper_name)) return false;
  ConsoleRow("Output: " + run->p.output_name);
  return true;
}

// The output is written while the inputs are read: one file in both roles
// would be destroyed.
bool OutputIsInput() {
  return RefuseOutputIsInput(run->p.output_name, run->p.lower_name) ||
         RefuseOutputIsInput(run->p.output_name, run->p.upper_name);
}

bool MayWriteOutput() {
  if (!OutputExistsReadWrite(run->p.output_name)) return true;
  if (AskYesNo(OverwritePrompt(run->p.output_name, AnswerBy::Key))) return true;
  if (AskYesNoHitEndOfInput()) ReportNoAnswer(run->p.output_name);
  return false;
}

// False after the mode's own message.
bool Mix() {
  switch (run->p.mode) {
    case MixMode::Replace: {
      const int32_t last = SubChecked(AddChecked(run->p.from, run->p.count), 1);
      ConsoleRow(" Replacing strings from " + FormatInt(run->p.from) + " to " + FormatInt(last));
      ConsoleWrite(" Progress:");
      return ReplaceStrings(run->lower, run->upper, run->output, run->p.from, run->p.count);
    }
    case MixMode::Update:
      ConsoleRow(" Concatenating files");
      ConsoleWrite(" Progress:");
      return UpdateStrings(run->lower, run->upper, run->output);
    default:
      ConsoleRow("Something wrong!");
      return false;
  }
}

int Finish() {
  CloseTlkFile(run->output);
  CloseTlkFile(run->upper);
  CloseTlkFile(run->lower);
  ConsoleLineEnd();
  ConsoleKeyPrompt("Done. Press any key...");
  ConsoleWaitKey();
  RowBelow("Have a nice DOS. ;)");
  return 0;
}

}  // namespace

int RunMixer(const CommandLine& args) {
  if (run) {
    CloseFile(run->lower.File);
    CloseFile(run->upper.File);
    CloseFile(run->output.File);
  }
  run.emplace();
  ShowBanner();
  if (!ReadCommandLine(args)) return 1;
  if (run->p.mode == MixMode::None) return ShowUsage();
  if (!OpenInputs()) return 1;
  if (OutputIsInput()) return 1;
  if (!MayWriteOutput()) return 0;
  CreateFile(run->output.File, run->p.output_name);
  if (!Mix()) return 1;
  return Finish();
}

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
    const ConsoleAudible audible;
    ConsoleRow("Only -U or -R<from>:<count> key is valid");
    Diagnose(QuotedWord(r.Parameter) + " is a second switch; give one of -U and -R<from>:<count>, once");
    return false;
  }
  if (r.Fault == ParameterFault::BadParameter) {
    const ConsoleAudible audible;
    ConsoleRow(" Bad parameter " + r.Parameter);
    Diagnose(QuotedWord(r.Parameter) + " is no range; write -R<from>:<count> with whole numbers, "
             "such as -R100:20 or -R$64:$C8");
    return false;
  }
  if (!run.Parameters.SwitchMet) run.Parameters.Mode = MixMode::Update;
  if (run.Parameters.Names < 2) run.Parameters.Mode = MixMode::None;
  else if (run.Parameters.Names == 2) run.Parameters.OutputName = DefaultOutputName();
  return true;
}

// The usage text answers a command line with too few names, an error:
// its line on standard error says so (none for a run without arguments).
// A quiet run shows it too, without its pause.
int ShowUsage(const MixerRun& run) {
  if (run.Parameters.Names == 1 || run.Parameters.SwitchMet)
    Diagnose("two talk tables are needed, the lower and the upper one: lowfile upfile [output]");
  const ConsoleAudible audible;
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
  ConsolePause(" Press any key...");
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

Answer MayWriteOutput(const MixerRun& run) {
  if (!OutputExistsReadWrite(run.Parameters.OutputName)) return Answer::Yes;
  return AnswerOverwriteByKey(run.Parameters.OutputName);
}

// The mode's row and the progress label, behind which its figure and its
// error go. 215 when the range's last index leaves 32 bits.
void ShowModeRows(const MixerRun& run) {
  const MixParameters& p = run.Parameters;
  if (p.Mode == MixMode::Replace) {
    const int32_t last = SubChecked(AddChecked(p.From, p.Count), 1);
    ConsoleRow(" Replacing strings from " + FormatInt(p.From) + " to " + FormatInt(last));
  } else {
    ConsoleRow(" Concatenating files");
  }
  ConsoleWrite(" Progress:");
}

// A mode that cannot be run on these tables is refused before the output
// is asked about or made: the rows as a run shows them, no file.
bool ModeRefused(const MixerRun& run) {
  const MixParameters& p = run.Parameters;
  if (p.Mode == MixMode::Replace) {
    SubChecked(AddChecked(p.From, p.Count), 1);  // 215 before anything is made
    if (ReplaceFits(run.Upper.Header, p.From, p.Count)) return false;
    ShowModeRows(run);
    RefuseReplace(run.Upper.Header, p.From, p.Count);
    return true;
  }
  if (UpdateFits(run.Lower.Header, run.Upper.Header)) return false;
  ShowModeRows(run);
  RefuseUpdate(run.Lower.Header, run.Upper.Header);
  return true;
}

// False after the mode's own message.
bool Mix(MixerRun& run) {
  ShowModeRows(run);
  if (run.Parameters.Mode == MixMode::Replace)
    return ReplaceStrings(run.Lower, run.Upper, run.Output, run.Parameters.From, run.Parameters.Count);
  return UpdateStrings(run.Lower, run.Upper, run.Output);
}

int Finish(MixerRun& run) {
  CloseTlkFile(run.Output);
  CloseTlkFile(run.Upper);
  CloseTlkFile(run.Lower);
  ConsoleLineEnd();
  ConsolePause("Done. Press any key...");
  RowBelow("Have a nice DOS. ;)");
  return 0;
}

}  // namespace

int RunMixer(const CommandLine& args) {
  MixerRun run;
  ShowBanner();
  if (!ReadCommandLine(run, args)) return 1;
  if (run.Parameters.Mode == MixMode::None) return ShowUsage(run);
  if (!OpenInputs(run)) return 1;
  if (OutputIsInput(run)) return 1;
  if (ModeRefused(run)) return 1;
  if (const Answer a = MayWriteOutput(run); a != Answer::Yes) return DeclinedExitCode(a);
  CreateFile(run.Output.File, run.Parameters.OutputName);
  if (!Mix(run)) return 1;
  return Finish(run);
}

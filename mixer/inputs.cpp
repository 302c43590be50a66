// Opening qwelfuse's two input tables, and the choice of its default output name.
#include "mixer/inputs.h"

#include "common/common_routines.h"
#include "common/console.h"
#include "common/table_input.h"

namespace {
constexpr int MIXER_OUTPUT_NAMES = 100;
}

// Opens the table into `record` and shows its summary; false means the reason has already been
// shown, even in a quiet run.
bool OpenTlkFile(TlkFile& record, const std::string& name) {
  if (!OpenTable(record.File, name)) {
    const ConsoleAudible audible;
    ConsoleRow("ERROR! Can not open the file \"" + name + "\".");
    return false;
  }
  record.Header = ReadTlkHeader(record.File);
  if (!TlkHeaderAccepted(record.Header)) {
    const ConsoleAudible audible;
    ConsoleRow("ERROR! Bad format or corrupted file.");
    ReportNotTalkTable(name, record.Header);
    return false;
  }
  ShowTableSummary("  Name: ", name, record.File, record.Header);
  return true;
}

// Tries the numbers 0 to 99 and takes the first name that cannot be opened for reading and writing
// as free. The probe does not keep the file open.
std::string DefaultOutputName() {
  std::string name;
  for (int n = 0; n < MIXER_OUTPUT_NAMES; ++n) {
    name = "Mixed" + FormatInt(n) + ".tlk";
    BinFile f;
    if (!OpenReadWrite(f, name)) return name;
    CloseFile(f);
  }
  // Reached when all 100 names could be opened: the last one tried, number 99, is returned, so the
  // result may name an existing file.
  return name;
}

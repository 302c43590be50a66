#include "mixer/inputs.h"

#include "common/common_routines.h"
#include "common/console.h"
#include "common/table_input.h"

namespace {
constexpr int MIXER_OUTPUT_NAMES = 100;
}

// Opened read-write even though only read: a read-only table counts as one
// that cannot be opened.
bool OpenTlkFile(TlkFile& record, const std::string& name) {
  int err = 0;
  if (!OpenReadWrite(record.File, name, &err)) {
    ConsoleWrite("ERROR! Can not open the file \"" + name + "\".");
    ConsoleLineEnd();
    Diagnose("cannot open '" + name + "' for reading and writing: " + ErrorText(err));
    return false;
  }
  record.Header = ReadTlkHeader(record.File);
  if (!TlkHeaderAccepted(record.Header)) {
    ConsoleWrite("ERROR! Bad format or corrupted file.");
    ConsoleLineEnd();
    Diagnose("'" + name + "' does not begin with \"TLK V3.0\"");
    return false;
  }
  ShowTableSummary("  Name: ", name, record.File, record.Header);
  return true;
}

std::string DefaultOutputName() {
  std::string name;
  for (int n = 0; n < MIXER_OUTPUT_NAMES; ++n) {
    name = "Mixed" + FormatInt(n) + ".tlk";
    BinFile f;
    if (!OpenReadWrite(f, name)) return name;
    CloseFile(f);
  }
  return name;
}

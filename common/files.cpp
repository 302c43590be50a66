// The portable part of the files: the wording of a file that fails.
#include "common/files.h"

std::string CannotText(std::string_view act, const std::string& name, std::string_view why) {
  std::string line = "cannot ";
  line += act;
  line += ' ';
  line += Quoted(name);
  line += ": ";
  line += why;
  return line;
}

void OpenFailed(const std::string& name, FileError err, SourceLoc loc) {
  // With `creating` false a missing file can be code 2 or 3; on Linux OpenErrorCode looks at the
  // directory to tell them apart.
  RunErrorWhy(OpenErrorCode(err, name, false), CannotText("open", name, ErrorText(err)), loc);
}

void WriteFailed(const BinFile& f, FileError err, SourceLoc loc) {
  RunErrorWhy(RTE_WRITE, CannotText("write", f.Name, ErrorText(err)), loc);
}

void ReadOutsideFile(const BinFile& f, std::string_view what, int64_t from, int64_t n, SourceLoc loc) {
  std::string act = "read";
  if (!what.empty()) {
    act += ' ';
    act += what;
    act += " of";
  }
  // The first wording names the last byte wanted, the second the size the file would need: from -1
  // with n 4 gives "-1 to 2", from 16 with n 20 gives byte 36.
  const std::string why = from < 0 ? "its bytes " + std::to_string(from) + " to " + std::to_string(from + n - 1) +
                                         " lie outside the file"
                                   : "the file ends before byte " + std::to_string(from + n);
  RunErrorWhy(RTE_READ, CannotText(act, f.Name, why), loc);
}

void ReadExactAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc) {
  // ReadAt itself stops on a read error or a negative position, so a short count here means that
  // the file ended.
  if (ReadAt(f, pos, buf, n, loc) != n) ReadOutsideFile(f, "", pos, static_cast<int64_t>(n), loc);
}

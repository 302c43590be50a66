// The portable part of the files: the wording of a file that fails, and the
// writes over the platform's positioned write.
#include "common/files.h"

std::string CannotText(std::string_view act, std::string_view why) {
  std::string line = "cannot ";
  line += act;
  line += ": ";
  line += why;
  return line;
}

void OpenFailed(const std::string& name, FileError err, SourceLoc loc) {
  RunErrorInFile(OpenErrorCode(err, name, false), name, CannotText("open", ErrorText(err)), loc);
}

void WriteFailed(const BinFile& f, FileError err, SourceLoc loc) {
  RunErrorInFile(RTE_WRITE, f.Name, CannotText("write", ErrorText(err)), loc);
}

void ReadOutsideFile(const BinFile& f, std::string_view what, int64_t from, int64_t n, SourceLoc loc) {
  std::string act = "read";
  if (!what.empty()) {
    act += ' ';
    act += what;
  }
  // With from -4 and n 10 the reason reads "its bytes -4 to 5 lie outside the file"; with from 90
  // and n 20 it is "the file ends before byte 110".
  const std::string why = from < 0 ? "its bytes " + std::to_string(from) + " to " + std::to_string(from + n - 1) +
                                         " lie outside the file"
                                   : "the file ends before byte " + std::to_string(from + n);
  RunErrorInFile(RTE_READ, f.Name, CannotText(act, why), loc);
}

size_t ReadAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc) {
  if (pos < 0) RunErrorInFile(RTE_READ, f.Name, "cannot read at a negative position", loc);
  size_t got = 0;
  // Only a system failure stops the run here. Reaching the end of the file just leaves got below
  // n, which ReadExactAt turns into an error.
  if (const FileError err = ReadAllAt(f.Handle, pos, buf, n, got))
    RunErrorInFile(RTE_READ, f.Name, CannotText("read", ErrorText(err)), loc);
  return got;
}

void ReadExactAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc) {
  if (ReadAt(f, pos, buf, n, loc) != n) ReadOutsideFile(f, "", pos, static_cast<int64_t>(n), loc);
}

bool IsOpen(const BinFile& f) { return f.Handle != FILE_HANDLE_NONE; }

void WriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n, SourceLoc loc) {
  if (pos < 0) RunErrorInFile(RTE_WRITE, f.Name, "cannot write at a negative position", loc);
  if (const FileError err = WriteAllAt(f.Handle, pos, buf, n)) WriteFailed(f, err, loc);
}

bool TryWriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n) {
  // The position is tested first, so a negative one returns false without a write being tried.
  return pos >= 0 && !WriteAllAt(f.Handle, pos, buf, n);
}

void BackgroundWrite::Start(const BinFile& f, int64_t pos, const void* buf, size_t n) {
  // The handle is copied, but buf is kept as a pointer and the result goes into this object, so
  // both must last until Wait. A second Start without a Wait between them overwrites the first
  // write's result.
  Job.Start([this, h = f.Handle, pos, buf, n] { Err = WriteAllAt(h, pos, buf, n); });
}

FileError BackgroundWrite::Wait() {
  Job.Wait();
  // Err belongs to the job until the wait above ends. Clearing it reports a failure once; another
  // Wait with no new write returns none.
  const FileError err = Err;
  Err = {};
  return err;
}

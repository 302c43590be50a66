// Binary and text files: open, create, positioned reads and writes, identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/background.h"
#include "common/run_error.h"

struct BinFile {
  int fd = -1;
  std::string name;  // as the user typed it, for messages
};

// Opens an existing file for reading and writing (a talk table is always
// opened so). False when the system refuses; *err gets its errno.
bool OpenReadWrite(BinFile& f, const std::string& name, int* err = nullptr);
// Opens an existing file for reading only (source text).
bool OpenReadOnly(BinFile& f, const std::string& name, int* err = nullptr);
// Creates the file, or cuts an existing one to zero length; a failure is the
// run-time error of the system's error (2, 3, 4 or 5).
void CreateFile(BinFile& f, const std::string& name, SourceLoc loc = SourceLoc::current());
// Closes the file if it is open; a failing close (delayed write error) is 101.
void CloseFile(BinFile& f, SourceLoc loc = SourceLoc::current());
bool IsOpen(const BinFile& f);

// Size in bytes.
int64_t FileSize(const BinFile& f, SourceLoc loc = SourceLoc::current());
// Reads up to n bytes at pos; fewer only at the end of the file. A read
// error is 100.
size_t ReadAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc = SourceLoc::current());
// Reads exactly n bytes at pos; fewer is 100.
void ReadExactAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc = SourceLoc::current());
// Writes all n bytes at pos; any failure (disk full) is 101.
void WriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n, SourceLoc loc = SourceLoc::current());

// True when the name is a regular file (links followed) that opens for
// reading. Never blocks: FIFOs and devices count as absent.
bool OutputExists(const std::string& name);
// The same test, opening for reading and writing (the mixer's test).
bool OutputExistsReadWrite(const std::string& name);
// True when both names denote one existing file (hard and symbolic links,
// other spellings of the path).
bool SameFile(const std::string& a, const std::string& b);

// The errno of a write that failed (ENOSPC when the system wrote nothing),
// reported as the run-time error 101 naming the file.
[[noreturn]] void WriteFailed(const BinFile& f, int err, SourceLoc loc);

// One positioned write at a time, done beside the caller, so that the
// system's copy of one buffer runs while the next is being filled.
class BackgroundWrite {
 public:
  // Starts writing n bytes of buf at pos; buf must stay as it is until Wait.
  // Waits first for a write still in progress.
  void Start(const BinFile& f, int64_t pos, const void* buf, size_t n);
  // Waits for the write in progress: 0 when it wrote everything (or there
  // was none), else its errno.
  int Wait();

 private:
  int err_ = 0;        // of the last write; read only after a wait
  BackgroundJob job_;  // last: it waits for the write before err_ goes
};

// Writes at pos, ignoring failures; false when not all was written. For the
// last flush of a run that is stopping anyway.
bool TryWriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n);

// The run-time error code of a failed open or create of `name`.
int OpenErrorCode(int err, const std::string& name, bool creating);
// Opens an existing file for reading, or stops with the run-time error of the failure.
void OpenReadOnlyOrStop(BinFile& f, const std::string& name, SourceLoc loc = SourceLoc::current());
// The system's words for an errno value.
std::string ErrorText(int err);

// Binary and text files: open, create, positioned reads and writes, identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/background.h"
#include "common/run_error.h"

// The system's handle of an open file, as the platform's files read it; a
// value that is none on every system stands for a closed file.
using FileHandle = intptr_t;
constexpr FileHandle FILE_HANDLE_NONE = -1;

// A file opened by name. Only one record owns an open file: it moves, it
// is not copied, and it closes itself quietly when it goes (CloseFile is
// the checked close of a normal run).
struct BinFile {
  FileHandle Handle = FILE_HANDLE_NONE;
  std::string Name;  // as the user typed it, for messages

  BinFile() = default;
  ~BinFile();
  BinFile(BinFile&& other) noexcept : Handle(other.Handle), Name(std::move(other.Name)) {
    other.Handle = FILE_HANDLE_NONE;
  }
  BinFile& operator=(BinFile&& other) noexcept;
  BinFile(const BinFile&) = delete;
  BinFile& operator=(const BinFile&) = delete;
};

// A failure as the system reported it: a value that only the platform's
// files interpret (0: none).
struct FileError {
  int64_t System = 0;
  explicit operator bool() const { return System != 0; }
};

// Implemented by the platform (files_posix.cpp, files_windows.cpp), as are
// the BinFile's destructor and move assignment.

// The run-time error code of a failed open or create of `name`: 2, 3, 4 or 5.
int OpenErrorCode(FileError err, const std::string& name, bool creating);
// The system's words for the failure ("No such file or directory").
std::string ErrorText(FileError err);

// Opens an existing file for reading and writing (a talk table is always
// opened so). False when the system refuses; *err gets why.
bool OpenReadWrite(BinFile& f, const std::string& name, FileError* err = nullptr);
// Opens an existing file for reading only (source text).
bool OpenReadOnly(BinFile& f, const std::string& name, FileError* err = nullptr);
// Creates the file, or cuts an existing one to zero length; a failure is the
// run-time error of the system's error (2, 3, 4 or 5).
void CreateFile(BinFile& f, const std::string& name, SourceLoc loc = SourceLoc::current());
// Creates a file that no name leads to and that goes when it is closed or
// the process ends, in the folder of the file `beside`: for a converted
// copy of an input. It reads and writes like any other; `name` is what
// messages call it. False when the system refuses; *err gets why.
bool CreateScratchFile(BinFile& f, const std::string& beside, const std::string& name, FileError* err);
// The folder part of a file name, "." when it has none.
std::string FolderOf(const std::string& name);
// Closes the file if it is open; a failing close (delayed write error) is 101.
void CloseFile(BinFile& f, SourceLoc loc = SourceLoc::current());

// Size in bytes.
int64_t FileSize(const BinFile& f, SourceLoc loc = SourceLoc::current());
// The first position from pos on that may hold a byte other than zero: pos
// itself where the system does not tell, the size when only a hole is left.
// For a copy that passes over the holes of a sparse file.
int64_t NextDataAt(const BinFile& f, int64_t pos);

// True when the name is a regular file (links followed) that opens for
// reading. Never blocks: FIFOs and devices count as absent. On Windows a
// file that another program holds without sharing counts as there: the
// open that follows fails with the system's reason.
bool OutputExists(const std::string& name);
// The same test, opening for reading and writing (the mixer's test).
bool OutputExistsReadWrite(const std::string& name);
// True when both names denote one existing file (hard and symbolic links,
// other spellings of the path).
bool SameFile(const std::string& a, const std::string& b);

// The platform's positioned write of all n bytes: none when they are all
// written, else why not (a write of nothing counts as a full disk). It never
// stops the run, so the background write may call it.
FileError WriteAllAt(FileHandle h, int64_t pos, const void* buf, size_t n);
// The platform's positioned read of up to n bytes at pos >= 0 (fewer only at
// the end of the file); `got` gets how many. None, or why it failed. It never
// stops the run, so a background job may call it.
FileError ReadAllAt(FileHandle h, int64_t pos, void* buf, size_t n, size_t& got);

// Portable (files.cpp), over the calls above.

bool IsOpen(const BinFile& f);
// Reads up to n bytes at pos; fewer only at the end of the file. A read
// error is 100.
size_t ReadAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc = SourceLoc::current());
// Reads exactly n bytes at pos; fewer is 100.
void ReadExactAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc = SourceLoc::current());
// Writes all n bytes at pos; any failure (disk full, the file size limit) is 101.
void WriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n, SourceLoc loc = SourceLoc::current());

// Writes at pos, ignoring failures; false when not all was written. For the
// last flush of a run that is stopping anyway.
bool TryWriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n);

// The one wording of a file operation that fails, behind the file's name:
// "cannot <act>: <why>", where `act` may name a part ("read the text of
// entry 5") and `why` is the system's words or the program's.
std::string CannotText(std::string_view act, std::string_view why);
// Stops with the code of a failed open (2 to 5) and its line.
[[noreturn]] void OpenFailed(const std::string& name, FileError err, SourceLoc loc = SourceLoc::current());
// A write that failed (a write of nothing counts as a full disk), reported
// as the run-time error 101 naming the file.
[[noreturn]] void WriteFailed(const BinFile& f, FileError err, SourceLoc loc);
// Bytes `from` to `from + n - 1` of `what` (a part of the file, such as
// "the text of entry 5", or empty for the file) are not all in the file:
// 100 with "its bytes A to B lie outside the file" when they start before
// it, else "the file ends before byte B + 1".
[[noreturn]] void ReadOutsideFile(const BinFile& f, std::string_view what, int64_t from, int64_t n,
                                  SourceLoc loc = SourceLoc::current());

// One positioned write at a time, done beside the caller, so that the
// system's copy of one buffer runs while the next is being filled.
class BackgroundWrite {
 public:
  // Starts writing n bytes of buf at pos; buf must stay as it is until Wait.
  // Waits first for a write still in progress.
  void Start(const BinFile& f, int64_t pos, const void* buf, size_t n);
  // Waits for the write in progress: none when it wrote everything (or
  // there was none), else why it failed.
  FileError Wait();

 private:
  FileError Err;      // of the last write; read only after a wait
  BackgroundJob Job;  // last: it waits for the write before Err goes
};

// Files on Linux: descriptors, pread/pwrite, errno mapped to run-time codes and words.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/files.h"

namespace {

// Binds each open descriptor to one BinFile record and moves bytes by explicit position, so reads
// and writes don't depend on the descriptor's shared offset. The opening functions first close
// what the record held, and set Handle and Name only once a descriptor was had. Opens through a
// FileError pointer and the read and write loops hand errno back to the caller, while CreateFile,
// CloseFile and FileSize pass it to RunErrorInFile. errno must be read right after the failing
// call, before another call can overwrite it.
int Fd(const BinFile& f) { return static_cast<int>(f.Handle); }
FileError Errno(int err) { return FileError{err}; }
FileError LastError() { return Errno(errno); }

// ENOENT is "path not found" when a directory of the path is missing.
bool DirectoryMissing(const std::string& name) {
  // Only the direct parent is looked at: for "a/b/c" that is "a/b". A bare name or one directly
  // under the root has a parent that exists.
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st {};
  return ::stat(name.substr(0, slash).c_str(), &st) != 0;
}

// Gives `f` the descriptor `fd` under `name`; false with the error where
// the descriptor could not be had.
bool TakeDescriptor(BinFile& f, int fd, const std::string& name, FileError* err) {
  if (fd < 0) {
    if (err) *err = LastError();
    return false;
  }
  f.Handle = fd;
  f.Name = name;
  return true;
}

bool OpenExisting(BinFile& f, const std::string& name, int flags, FileError* err) {
  CloseFile(f);
  return TakeDescriptor(f, ::open(name.c_str(), flags | O_CLOEXEC), name, err);
}

}  // namespace

BinFile::~BinFile() {
  // A close failure is dropped here; only CloseFile reports one, so a writer that must know calls
  // it first.
  if (Handle != FILE_HANDLE_NONE) ::close(Fd(*this));
}

BinFile& BinFile::operator=(BinFile&& other) noexcept {
  if (this != &other) {
    if (Handle != FILE_HANDLE_NONE) ::close(Fd(*this));
    Handle = other.Handle;
    Name = std::move(other.Name);
    // Without this, both records would close the same descriptor number.
    other.Handle = FILE_HANDLE_NONE;
  }
  return *this;
}

int OpenErrorCode(FileError err, const std::string& name, bool creating) {
  switch (err.System) {
    case ENOENT:
      // When creating, a missing file is no error, so ENOENT speaks of the path.
      return creating || DirectoryMissing(name) ? RTE_PATH_NOT_FOUND : RTE_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return RTE_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return RTE_TOO_MANY_FILES;
    default:
      return RTE_ACCESS_DENIED;
  }
}

std::string ErrorText(FileError err) { return std::strerror(static_cast<int>(err.System)); }

bool OpenReadWrite(BinFile& f, const std::string& name, FileError* err) {
  return OpenExisting(f, name, O_RDWR, err);
}
bool OpenReadOnly(BinFile& f, const std::string& name, FileError* err) {
  return OpenExisting(f, name, O_RDONLY, err);
}

void CreateFile(BinFile& f, const std::string& name, SourceLoc loc) {
  CloseFile(f, loc);
  // An existing file is emptied by the open itself. The umask cuts the 0666.
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const FileError err = LastError();
    RunErrorInFile(OpenErrorCode(err, name, true), name, CannotText("create", ErrorText(err)), loc);
  }
  f.Handle = fd;
  f.Name = name;
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string FolderOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

bool CreateScratchFile(BinFile& f, const std::string& beside, const std::string& name, FileError* err) {
  CloseFile(f);
  const std::string folder = FolderOf(beside);
  // The file has no name and disappears with its last descriptor, however the process ends.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Kernels that don't know O_TMPFILE see an open of a directory for writing and answer EISDIR.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string path = folder + "/.qwel-XXXXXX";
    // mkostemp writes the chosen name over the X's, so path must be a modifiable string.
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
  }
  return TakeDescriptor(f, fd, name, err);
}

void CloseFile(BinFile& f, SourceLoc loc) {
  if (f.Handle == FILE_HANDLE_NONE) return;
  const int fd = Fd(f);
  // Cleared before the close: Linux frees the number even when close fails or is interrupted, and
  // a second close could hit a file opened since.
  f.Handle = FILE_HANDLE_NONE;
  if (::close(fd) != 0 && errno != EINTR) {
    const FileError err = LastError();
    RunErrorInFile(RTE_WRITE, f.Name, CannotText("close", ErrorText(err)), loc);
  }
}

FileError WriteAllAt(FileHandle h, int64_t pos, const void* buf, size_t n) {
  const int fd = static_cast<int>(h);
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    // After 4 of 10 bytes, the next round writes the other 6 at pos + 4.
    const ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a full disk; retrying it could loop forever.
    if (r <= 0) return r < 0 ? LastError() : Errno(ENOSPC);
    done += static_cast<size_t>(r);
  }
  return {};
}

int64_t FileSize(const BinFile& f, SourceLoc loc) {
  struct stat st {};
  if (::fstat(Fd(f), &st) != 0) {
    const FileError err = LastError();
    RunErrorInFile(RTE_READ, f.Name, CannotText("read", ErrorText(err)), loc);
  }
  return static_cast<int64_t>(st.st_size);
}

int64_t NextDataAt(const BinFile& f, int64_t pos) {
  // Only pread and pwrite are used, so the offset this moves is nobody's.
  const off_t at = ::lseek(Fd(f), static_cast<off_t>(pos), SEEK_DATA);
  if (at >= 0) return static_cast<int64_t>(at);
  // ENXIO means no data from pos to the end: in a 10000-byte file ending in a hole, 4096 gives
  // 10000, while 12000 stays 12000. On other errors pos itself is taken as data.
  return errno == ENXIO ? std::max(pos, FileSize(f)) : pos;
}

FileError ReadAllAt(FileHandle h, int64_t pos, void* buf, size_t n, size_t& got) {
  const int fd = static_cast<int>(h);
  auto* p = static_cast<char*>(buf);
  got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(pos) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return LastError();
    // The end of the file is no error, so callers must compare got with n.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return {};
}

namespace {
bool RegularFileOpens(const std::string& name, int flags) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes; directories, devices and
  // pipes don't.
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
}  // namespace

bool OutputExists(const std::string& name) { return RegularFileOpens(name, O_RDONLY); }
bool OutputExistsReadWrite(const std::string& name) { return RegularFileOpens(name, O_RDWR); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device. Hard links to one file compare equal.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

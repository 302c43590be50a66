// Files on Linux: descriptors, pread/pwrite, errno mapped to run-time codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files.h"

namespace {

// ENOENT is "path not found" when a directory of the path is missing.
bool DirectoryMissing(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat st {};
  return ::stat(name.substr(0, slash).c_str(), &st) != 0;
}

bool OpenExisting(BinFile& f, const std::string& name, int flags, int* err) {
  CloseFile(f);
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return false;
  }
  f.fd = fd;
  f.name = name;
  return true;
}

}  // namespace

int OpenErrorCode(int err, const std::string& name, bool creating) {
  switch (err) {
    case ENOENT:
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

std::string ErrorText(int err) { return std::strerror(err); }

bool OpenReadWrite(BinFile& f, const std::string& name, int* err) { return OpenExisting(f, name, O_RDWR, err); }
bool OpenReadOnly(BinFile& f, const std::string& name, int* err) { return OpenExisting(f, name, O_RDONLY, err); }

void CreateFile(BinFile& f, const std::string& name, SourceLoc loc) {
  CloseFile(f, loc);
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    RunErrorWhy(OpenErrorCode(err, name, true), "cannot create " + Quoted(name) + ": " + ErrorText(err), loc);
  }
  f.fd = fd;
  f.name = name;
}

void CloseFile(BinFile& f, SourceLoc loc) {
  if (f.fd < 0) return;
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    RunErrorWhy(RTE_WRITE, "cannot close " + Quoted(f.name) + ": " + ErrorText(err), loc);
  }
}

void OpenReadOnlyOrStop(BinFile& f, const std::string& name, SourceLoc loc) {
  int err = 0;
  if (!OpenReadOnly(f, name, &err))
    RunErrorWhy(OpenErrorCode(err, name, false), "cannot open " + Quoted(name) + ": " + ErrorText(err), loc);
}

namespace {
// 0 when all n bytes are written, else the errno (ENOSPC for a write of nothing).
int WriteAllAt(int fd, int64_t pos, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(r);
  }
  return 0;
}
}  // namespace

bool TryWriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n) {
  return pos >= 0 && WriteAllAt(f.fd, pos, buf, n) == 0;
}

void BackgroundWrite::Start(const BinFile& f, int64_t pos, const void* buf, size_t n) {
  job_.Start([this, fd = f.fd, pos, buf, n] { err_ = WriteAllAt(fd, pos, buf, n); });
}

int BackgroundWrite::Wait() {
  job_.Wait();
  const int err = err_;
  err_ = 0;
  return err;
}

bool IsOpen(const BinFile& f) { return f.fd >= 0; }

int64_t FileSize(const BinFile& f, SourceLoc loc) {
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    const int err = errno;
    RunErrorWhy(RTE_READ, "cannot read " + Quoted(f.name) + ": " + ErrorText(err), loc);
  }
  return static_cast<int64_t>(st.st_size);
}

size_t ReadAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc) {
  if (pos < 0) RunErrorWhy(RTE_READ, "cannot read " + Quoted(f.name) + " at a negative position", loc);
  auto* p = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(f.fd, p + got, n - got, static_cast<off_t>(pos) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      RunErrorWhy(RTE_READ, "cannot read " + Quoted(f.name) + ": " + ErrorText(err), loc);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void ReadExactAt(const BinFile& f, int64_t pos, void* buf, size_t n, SourceLoc loc) {
  if (ReadAt(f, pos, buf, n, loc) != n)
    RunErrorWhy(RTE_READ,
                "cannot read " + Quoted(f.name) + ": the file ends before byte " +
                    std::to_string(pos + static_cast<int64_t>(n)),
                loc);
}

void WriteAt(const BinFile& f, int64_t pos, const void* buf, size_t n, SourceLoc loc) {
  if (pos < 0) RunErrorWhy(RTE_WRITE, "cannot write " + Quoted(f.name) + " at a negative position", loc);
  const int err = WriteAllAt(f.fd, pos, buf, n);
  if (err) WriteFailed(f, err, loc);
}

void WriteFailed(const BinFile& f, int err, SourceLoc loc) {
  RunErrorWhy(RTE_WRITE, "cannot write " + Quoted(f.name) + ": " + ErrorText(err), loc);
}

namespace {
bool RegularFileOpens(const std::string& name, int flags) {
  struct stat st {};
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
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Files on Windows: handles opened with the wide functions, positioned
// ReadFile/WriteFile, and the system's errors, which already are the
// run-time codes 2 to 5.
#include "common/wide_text_windows.h"
// windows.h names its CreateFileW so; the files layer has its own CreateFile.
#undef CreateFile

#include <algorithm>

#include "common/files.h"

namespace {

HANDLE HandleOf(const BinFile& f) { return reinterpret_cast<HANDLE>(f.Handle); }
FileError LastError() { return FileError{static_cast<int64_t>(GetLastError())}; }

// The name for the wide functions: the user's name as typed, or, where its
// full path (a short name in a deep folder too) is longer than MAX_PATH
// allows, the \\?\ form of that full path.
std::wstring SystemName(const std::string& name) {
  std::wstring wide = Widen(name);
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0 || n < MAX_PATH - 12) return wide;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The programs' own opens share reading and writing with each other (the
// mixer opens one table twice when lower and upper are the same file), so
// that only another program's lock refuses.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Open(const std::string& name, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(SystemName(name).c_str(), access, SHARE_ALL, nullptr, disposition, flags, nullptr);
}

bool OpenExisting(BinFile& f, const std::string& name, DWORD access, FileError* err) {
  CloseFile(f);
  const HANDLE h = Open(name, access, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    if (err) *err = LastError();
    return false;
  }
  f.Handle = reinterpret_cast<FileHandle>(h);
  f.Name = name;
  return true;
}

OVERLAPPED At(int64_t pos) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<uint64_t>(pos) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(pos) >> 32);
  return o;
}

// Pieces of at most 1 GiB: one ReadFile or WriteFile takes a 32-bit count.
constexpr size_t IO_PIECE_MAX = size_t{1} << 30;

}  // namespace

BinFile::~BinFile() {
  if (Handle != FILE_HANDLE_NONE) CloseHandle(HandleOf(*this));
}

BinFile& BinFile::operator=(BinFile&& other) noexcept {
  if (this != &other) {
    if (Handle != FILE_HANDLE_NONE) CloseHandle(HandleOf(*this));
    Handle = other.Handle;
    Name = std::move(other.Name);
    other.Handle = FILE_HANDLE_NONE;
  }
  return *this;
}

int OpenErrorCode(FileError err, const std::string&, bool) {
  switch (static_cast<DWORD>(err.System)) {
    case ERROR_FILE_NOT_FOUND:
      return RTE_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return RTE_PATH_NOT_FOUND;
    case ERROR_TOO_MANY_OPEN_FILES:
      return RTE_TOO_MANY_FILES;
    default:
      // Access denied, a sharing or lock violation, a directory,
      // write-protected media and every other refusal, as on Linux.
      return RTE_ACCESS_DENIED;
  }
}

std::string ErrorText(FileError err) { return SystemErrorText(static_cast<DWORD>(err.System)); }

bool OpenReadWrite(BinFile& f, const std::string& name, FileError* err) {
  return OpenExisting(f, name, GENERIC_READ | GENERIC_WRITE, err);
}
bool OpenReadOnly(BinFile& f, const std::string& name, FileError* err) {
  return OpenExisting(f, name, GENERIC_READ, err);
}

void CreateFile(BinFile& f, const std::string& name, SourceLoc loc) {
  CloseFile(f, loc);
  const HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    const FileError err = LastError();
    RunErrorInFile(OpenErrorCode(err, name, true), name, CannotText("create", ErrorText(err)), loc);
  }
  f.Handle = reinterpret_cast<FileHandle>(h);
  f.Name = name;
}

std::string FolderOf(const std::string& name) {
  const size_t slash = name.find_last_of("/\\:");
  return slash == std::string::npos ? "." : name.substr(0, slash + 1);
}

bool CreateScratchFile(BinFile& f, const std::string& beside, const std::string& name, FileError* err) {
  CloseFile(f);
  std::string folder = FolderOf(beside);
  if (folder == ".") folder = ".\\";
  const std::string base = folder + "~qwel" + std::to_string(GetCurrentProcessId()) + "-";
  // The system deletes it when its last handle closes, also when the
  // process ends otherwise.
  for (unsigned k = 0;; ++k) {
    const HANDLE h = Open(base + std::to_string(k) + ".tmp", GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE);
    if (h != INVALID_HANDLE_VALUE) {
      f.Handle = reinterpret_cast<FileHandle>(h);
      f.Name = name;
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS || k == 1000) {
      if (err) *err = LastError();
      return false;
    }
  }
}

void CloseFile(BinFile& f, SourceLoc loc) {
  if (f.Handle == FILE_HANDLE_NONE) return;
  const HANDLE h = HandleOf(f);
  f.Handle = FILE_HANDLE_NONE;
  if (!CloseHandle(h)) {
    const FileError err = LastError();
    RunErrorInFile(RTE_WRITE, f.Name, CannotText("close", ErrorText(err)), loc);
  }
}

FileError WriteAllAt(FileHandle handle, int64_t pos, const void* buf, size_t n) {
  const auto h = reinterpret_cast<HANDLE>(handle);
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    OVERLAPPED o = At(pos + static_cast<int64_t>(done));
    DWORD wrote = 0;
    const auto piece = static_cast<DWORD>(std::min(n - done, IO_PIECE_MAX));
    if (!WriteFile(h, p + done, piece, &wrote, &o)) return LastError();
    if (wrote == 0) return FileError{ERROR_DISK_FULL};
    done += wrote;
  }
  return {};
}

int64_t FileSize(const BinFile& f, SourceLoc loc) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(f), &size)) {
    const FileError err = LastError();
    RunErrorInFile(RTE_READ, f.Name, CannotText("read", ErrorText(err)), loc);
  }
  return static_cast<int64_t>(size.QuadPart);
}

// The files written here are never marked sparse: they have no holes.
int64_t NextDataAt(const BinFile&, int64_t pos) { return pos; }

FileError ReadAllAt(FileHandle h, int64_t pos, void* buf, size_t n, size_t& got) {
  auto* p = static_cast<char*>(buf);
  got = 0;
  while (got < n) {
    OVERLAPPED o = At(pos + static_cast<int64_t>(got));
    DWORD r = 0;
    const auto piece = static_cast<DWORD>(std::min(n - got, IO_PIECE_MAX));
    if (!ReadFile(reinterpret_cast<HANDLE>(h), p + got, piece, &r, &o)) {
      const FileError err = LastError();
      if (err.System == ERROR_HANDLE_EOF) break;
      return err;
    }
    if (r == 0) break;
    got += r;
  }
  return {};
}

namespace {
// A file on a disk (not a directory, a device such as NUL or CON, or a
// pipe) that opens with `access`, or would but for another program's lock:
// it is there, and the open that follows gives the system's reason. The
// open never blocks.
bool DiskFileOpens(const std::string& name, DWORD access) {
  const HANDLE h = Open(name, access, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) return false;
    const DWORD attributes = GetFileAttributesW(SystemName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return disk;
}

// Volume serial number and file index; false when the name opens as nothing.
bool FileIdentity(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
  // No access asked and backup semantics: a directory, or a file that
  // another program holds without sharing, still shows who it is.
  const HANDLE h = Open(name, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok;
}
}  // namespace

bool OutputExists(const std::string& name) { return DiskFileOpens(name, GENERIC_READ); }
bool OutputExistsReadWrite(const std::string& name) { return DiskFileOpens(name, GENERIC_READ | GENERIC_WRITE); }

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  if (!FileIdentity(a, ia) || !FileIdentity(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

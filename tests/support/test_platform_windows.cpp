// What unit tests ask of Windows: FormatMessage's words as the files layer
// gives them, and handles.
#include "common/wide_text_windows.h"
#include "support/test_platform.h"

std::string SystemWords(SystemFault fault) {
  switch (fault) {
    case SystemFault::DiskFull: return ErrorText(FileError{ERROR_DISK_FULL});
    case SystemFault::PathNotFound: return ErrorText(FileError{ERROR_PATH_NOT_FOUND});
  }
  return "";
}

bool HandleOpen(FileHandle h) {
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags) != 0;
}

bool MappedFilesCanBeCut() { return false; }

// What unit tests ask of Linux: strerror's words, and descriptors.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "support/test_platform.h"

std::string SystemWords(SystemFault fault) {
  switch (fault) {
    case SystemFault::DiskFull: return std::strerror(ENOSPC);
    case SystemFault::PathNotFound: return std::strerror(ENOENT);
  }
  return "";
}

bool HandleOpen(FileHandle h) { return fcntl(static_cast<int>(h), F_GETFD) != -1; }

bool MappedFilesCanBeCut() { return true; }

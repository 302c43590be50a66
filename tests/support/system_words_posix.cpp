// The system's words for provoked faults on Linux: strerror's.
#include <cerrno>
#include <cstring>

#include "support/system_words.h"

std::string SystemWords(SystemFault fault) {
  switch (fault) {
    case SystemFault::DiskFull: return std::strerror(ENOSPC);
    case SystemFault::PathNotFound: return std::strerror(ENOENT);
  }
  return "";
}

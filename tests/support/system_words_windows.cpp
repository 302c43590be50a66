// The system's words for provoked faults on Windows: FormatMessage's, as
// the files layer gives them.
#include "common/files.h"
#include "common/wide_text_windows.h"
#include "support/system_words.h"

std::string SystemWords(SystemFault fault) {
  switch (fault) {
    case SystemFault::DiskFull: return ErrorText(ERROR_DISK_FULL);
    case SystemFault::PathNotFound: return ErrorText(ERROR_PATH_NOT_FOUND);
  }
  return "";
}

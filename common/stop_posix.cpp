// The bottom of a stop on Linux: a raw write to descriptor 2 and _exit.
#include <unistd.h>

#include <cerrno>

#include "common/stop.h"

void PlatformWriteError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(2, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// No atexit handlers and no static destructors: a background thread may
// still hold what they would tear down.
void PlatformExit(int code) { _exit(code); }

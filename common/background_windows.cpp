// The background thread on Windows: a plain std::thread. Ctrl-C reaches the
// console's control handler in a thread of its own, so the thread has
// nothing to keep away.
#include "common/background.h"

std::thread StartBackgroundThread(std::function<void()> body) { return std::thread(std::move(body)); }

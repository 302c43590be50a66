// The background thread on Linux: started with every signal blocked.
#include <pthread.h>
#include <signal.h>

#include "common/background.h"

std::thread StartBackgroundThread(std::function<void()> body) {
  // The thread inherits the mask.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread t(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

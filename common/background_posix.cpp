// The background thread on Linux: std::thread, started with every signal blocked.
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "common/background.h"

// Hands one job at a time to a single long-lived thread, using two flags and the job slot under
// one mutex. Start waits for Busy to clear, fills the slot and sets Busy; Run executes the job and
// clears Busy again, which is also what Wait sleeps on. One condition variable serves both
// directions, so the waits recheck their own condition.
struct BackgroundJob::Worker {
  std::mutex M;
  std::condition_variable Cv;
  std::function<void()> Job;
  bool Busy = false, Quit = false;
  std::thread Thread;

  void Run() {
    std::unique_lock<std::mutex> lock(M);
    for (;;) {
      Cv.wait(lock, [this] { return Busy || Quit; });
      if (!Busy) return;
      // Unlocked while the job runs, so a caller can take M and sleep on Cv; Busy stays true,
      // which keeps Start from replacing Job meanwhile.
      lock.unlock();
      Job();
      lock.lock();
      // Dropped before Busy clears: what the job captured is released by the time Wait returns.
      Job = nullptr;
      Busy = false;
      Cv.notify_all();
    }
  }
};

BackgroundJob::BackgroundJob() = default;

BackgroundJob::~BackgroundJob() {
  if (!Runner) return;
  Wait();
  {
    std::lock_guard<std::mutex> lock(Runner->M);
    Runner->Quit = true;
    Runner->Cv.notify_all();
  }
  Runner->Thread.join();
  delete Runner;
}

void BackgroundJob::Start(std::function<void()> job) {
  if (!Runner) {
    Runner = new Worker;
    // The thread inherits the mask.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    Runner->Thread = std::thread([w = Runner] { w->Run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  std::unique_lock<std::mutex> lock(Runner->M);
  Runner->Cv.wait(lock, [this] { return !Runner->Busy; });
  Runner->Job = std::move(job);
  Runner->Busy = true;
  Runner->Cv.notify_all();
}

void BackgroundJob::Wait() {
  if (!Runner) return;
  std::unique_lock<std::mutex> lock(Runner->M);
  Runner->Cv.wait(lock, [this] { return !Runner->Busy; });
}

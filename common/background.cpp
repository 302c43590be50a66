// Work beside the caller: one worker thread that takes one job at a time.
#include "common/background.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

// Start passes a job to the worker thread through Job and Busy, both guarded by M. Busy stays true
// until the job has returned, and Start and Wait block on it, so jobs never overlap. The
// destructor waits, sets Quit and joins before it frees the Worker. If no thread can be started,
// Runner stays null and jobs run inside Start.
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
      lock.unlock();
      Job();
      lock.lock();
      // Destroys what the job captured before Busy clears, so it is gone once Wait returns.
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
  if (!Runner && !InPlace) {
    Runner = new Worker;
    try {
      Runner->Thread = StartBackgroundThread([w = Runner] { w->Run(); });
    } catch (const std::system_error&) {
      delete Runner;
      Runner = nullptr;
      InPlace = true;
    }
  }
  if (InPlace) {
    job();
    return;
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

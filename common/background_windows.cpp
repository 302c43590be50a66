// The background thread on Windows: std::thread. The console control
// handler runs in a thread of its own, so nothing needs to be kept from it.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "common/background.h"

struct BackgroundJob::Worker {
  std::mutex m;
  std::condition_variable cv;
  std::function<void()> job;
  bool busy = false, quit = false;
  std::thread thread;

  void Run() {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      cv.wait(lock, [this] { return busy || quit; });
      if (!busy) return;
      lock.unlock();
      job();
      lock.lock();
      job = nullptr;
      busy = false;
      cv.notify_all();
    }
  }
};

BackgroundJob::BackgroundJob() = default;

BackgroundJob::~BackgroundJob() {
  if (!w_) return;
  Wait();
  {
    std::lock_guard<std::mutex> lock(w_->m);
    w_->quit = true;
    w_->cv.notify_all();
  }
  w_->thread.join();
  delete w_;
}

void BackgroundJob::Start(std::function<void()> job) {
  if (!w_) {
    w_ = new Worker;
    w_->thread = std::thread([w = w_] { w->Run(); });
  }
  std::unique_lock<std::mutex> lock(w_->m);
  w_->cv.wait(lock, [this] { return !w_->busy; });
  w_->job = std::move(job);
  w_->busy = true;
  w_->cv.notify_all();
}

void BackgroundJob::Wait() {
  if (!w_) return;
  std::unique_lock<std::mutex> lock(w_->m);
  w_->cv.wait(lock, [this] { return !w_->busy; });
}

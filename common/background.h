// Work done beside the caller: one job at a time in a thread of its own.
#pragma once

#include <functional>

// The thread takes no signals, so Ctrl-C still interrupts the caller's own
// blocking reads. A job must not stop the run: it leaves its outcome for
// the caller to look at after Wait.
class BackgroundJob {
 public:
  BackgroundJob();
  ~BackgroundJob();  // waits for the job in progress
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Waits for the job in progress, then starts this one.
  void Start(std::function<void()> job);
  // Waits for the job in progress; returns at once when there is none.
  void Wait();

 private:
  struct Worker;
  Worker* Runner = nullptr;  // made at the first Start
};

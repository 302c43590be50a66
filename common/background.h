// Work done beside the caller: one job at a time in a thread of its own.
#pragma once

#include <functional>
#include <thread>

// The thread takes no signals, so Ctrl-C still interrupts the caller's own
// blocking reads. A job must not stop the run: it leaves its outcome for
// the caller to look at after Wait.
class BackgroundJob {
 public:
  BackgroundJob();
  ~BackgroundJob();  // waits for the job in progress
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Waits for the job in progress, then starts this one; where the system
  // gives no thread (no memory for its stack), the job is done in place.
  void Start(std::function<void()> job);
  // Waits for the job in progress; returns at once when there is none.
  void Wait();

 private:
  struct Worker;
  Worker* Runner = nullptr;  // made at the first Start
  bool InPlace = false;      // no thread could be started
};

// The platform's start of the worker thread: on Linux with every signal
// blocked, so that each reaches the caller's thread.
std::thread StartBackgroundThread(std::function<void()> body);

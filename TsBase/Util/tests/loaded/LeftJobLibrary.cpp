// A library that leaves a job running on the task pool, as a plug-in whose
// host unloads it while its work goes on.
#include <atomic>
#include <chrono>
#include <thread>

#include "TsBase/Util/TaskQueue.h"

// Starts a job that counts in `ticks` until `stop` is set; returns once the
// job is running.
extern "C" __attribute__((visibility("default"))) void StartLeftJob(std::atomic<int>* ticks,
                                                                     std::atomic<bool>* stop) {
  static Util::TaskQueue queue(false);  // never waited for, as by an owner that is gone
  std::atomic<bool> started{false};
  queue.Async([ticks, stop, &started] {
    started = true;
    while (!stop->load()) {
      ticks->fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

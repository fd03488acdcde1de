#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Thread.h"

namespace Vodove {

class DiskReader;
class DiskWriter;

// The one thread of the playing engine's file work: every 100 ms the disk
// writer's pass, then the disk reader's. A stop wakes the pause between
// passes, so that it does not wait out the rest of it.
class DiskThread : public Util::Thread {
 public:
  static constexpr int kPassMs = 100;

  DiskThread(DiskReader* reader, DiskWriter* writer);
  ~DiskThread() override;

  bool start();
  void stop();
  bool isStopping() const { return stop_.load(std::memory_order_acquire) != 0; }
  // Pauses begun between passes, and those that ran their full time while a
  // stop was asked for (a stop that waits for the reader's removals has
  // some; any other is a stop whose wake was lost).
  unsigned getPausesBegun() const { return pausesBegun_.load(); }
  unsigned getPausesRunOutWhileStopping() const { return pausesRunOutWhileStopping_.load(); }

 protected:
  void Run() override;

 private:
  void pause();

  DiskReader* reader_;
  DiskWriter* writer_;
  std::atomic<uint8_t> stop_{0};
  std::mutex wakeLock_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::atomic<unsigned> pausesBegun_{0};
  std::atomic<unsigned> pausesRunOutWhileStopping_{0};
};

}  // namespace Vodove

#pragma once

#include <atomic>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Thread.h"

namespace Vodove {

class DiskReader;
class DiskWriter;

// The one thread of the playing engine's file work: every 100 ms the disk
// writer's pass, then the disk reader's.
class DiskThread : public Util::Thread {
 public:
  static constexpr int kPassMs = 100;

  DiskThread(DiskReader* reader, DiskWriter* writer);
  ~DiskThread() override;

  bool start();
  void stop();
  bool isStopping() const { return stop_.load(std::memory_order_acquire) != 0; }

 protected:
  void Run() override;

 private:
  DiskReader* reader_;
  DiskWriter* writer_;
  std::atomic<uint8_t> stop_{0};
};

}  // namespace Vodove

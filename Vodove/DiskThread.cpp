/*
 * Runs the file work on one thread, in passes of writer, reader and pause. start clears the stop
 * flag and the wake before the thread runs, so a restart does not end at once; stop sets both and
 * joins. Reader and writer must outlive this object, because its destructor still calls them.
 */
#include "Vodove/DiskThread.h"

#include "Vodove/DiskReader.h"
#include "Vodove/DiskWriter.h"

#include <chrono>

namespace Vodove {

namespace {
constexpr unsigned kStopWaitMs = 5000;
// Priority class that leaves the system's scheduling alone.
constexpr int kPriorityClass = 4;
}  // namespace

DiskThread::DiskThread(DiskReader* reader, DiskWriter* writer)
    : Util::Thread(String("DiskReader"), kPriorityClass), reader_(reader), writer_(writer) {
  if (reader_) reader_->setDiskThread(this);
  if (writer_) writer_->setDiskThread(this);
}

DiskThread::~DiskThread() {
  stop();
  if (reader_ && reader_->getDiskThread() == this) reader_->setDiskThread(nullptr);
  if (writer_ && writer_->getDiskThread() == this) writer_->setDiskThread(nullptr);
}

bool DiskThread::start() {
  stop_.store(0, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(wakeLock_);
    woken_ = false;
  }
  if (reader_) reader_->start(this);
  if (writer_) writer_->start();
  return Start();
}

void DiskThread::stop() {
  stop_.store(1, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(wakeLock_);
    // Set under the lock, so the wake cannot fall between the pause's check and its wait.
    woken_ = true;
  }
  wake_.notify_all();
  if (reader_) reader_->stop(this);
  if (writer_) writer_->stop();
  if (!Join(checked_value<unsigned>(kStopWaitMs))) Join();
}

void DiskThread::Run() {
  try {
    while (true) {
      if (writer_) writer_->service();
      // Read before the reader's pass, so a stop that arrives during that pass still gets one
      // more.
      const bool stopping = isStopping();
      if (reader_) reader_->service();
      // A stop waits for the removals the engine has not confirmed yet.
      if (stopping && !(isStopping() && reader_ && reader_->hasPendingRemovals())) break;
      pause();
    }
  } catch (...) {
    // Nothing leaves the thread; the disk thread simply ends.
  }
}

void DiskThread::pause() {
  pausesBegun_.fetch_add(1);
  std::unique_lock<std::mutex> lock(wakeLock_);
  const bool woken = wake_.wait_for(lock, std::chrono::milliseconds(kPassMs), [this] { return woken_; });
  // Uses up the wake: while a stop waits for removals, later pauses last the full 100 ms.
  woken_ = false;
  if (!woken && isStopping()) pausesRunOutWhileStopping_.fetch_add(1);
}

}  // namespace Vodove

#include "dsp/element/ElementHost.h"

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/PoolAllocator.h"

namespace DSP {

ElementHost::ElementHost(unsigned poolAllocatorBytes)
    : poolAllocator_(new Util::PoolAllocator(String("ElementHost PoolAllocator"), poolAllocatorBytes)) {}

ElementHost::~ElementHost() = default;

size_t ElementHost::GetPoolMark() const { return poolAllocator_->GetMark(); }

void ElementHost::ReleasePoolToMark(size_t mark) { poolAllocator_->ReleaseToMark(static_cast<unsigned>(mark)); }

ProcessingActivity::ProcessingActivity() : clock_([]() { return Util::GetTimeMs(); }) {}

ProcessingActivity::ProcessingActivity(Clock clock) : clock_(std::move(clock)) {}

void ProcessingActivity::BeginBlock() {
  lastStart_.store(clock_(), std::memory_order_release);
  thread_.store(std::this_thread::get_id(), std::memory_order_release);
  started_.store(true, std::memory_order_release);
  inBlock_.store(true, std::memory_order_release);
}

void ProcessingActivity::EndBlock() {
  inBlock_.store(false, std::memory_order_release);
  thread_.store(std::thread::id(), std::memory_order_release);
}

bool ProcessingActivity::IsProcessing() const {
  if (inBlock_.load(std::memory_order_acquire)) return true;
  if (!started_.load(std::memory_order_acquire)) return false;
  return clock_() - lastStart_.load(std::memory_order_acquire) < kIdleAfterMs;
}

bool ProcessingActivity::IsProcessingThread() const {
  return inBlock_.load(std::memory_order_acquire) && thread_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

}  // namespace DSP

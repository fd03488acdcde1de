#include "Vodove/Hosting/ElementHostImpl.h"

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "TsBase/Util/TaskQueue.h"
#include "math/FFTPool.h"

namespace Vodove {

ElementHostImpl::ElementHostImpl()
    : processLock(new Atomic::CriticalSection("ElementHostImpl")),
      memoryPool(new Util::ScratchAllocator("PluginMemoryPool", 0)),
      fftPool(new Util::FFTPool("PluginFFTPool")),
      taskQueue(std::make_shared<Util::TaskQueue>(false)) {}

ElementHostImpl::~ElementHostImpl() = default;

uint32_t ElementHostImpl::now() const {
  uint32_t (*c)() = clock.load(std::memory_order_relaxed);
  return c ? c() : static_cast<uint32_t>(Util::GetTimeMs());
}

void ElementHostImpl::setClockForTesting(uint32_t (*c)()) { clock.store(c, std::memory_order_relaxed); }

void ElementHostImpl::enter() {
  processing.store(true, std::memory_order_relaxed);
  processingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  processingThreadValid.store(true, std::memory_order_release);
  // 0 reads as "stopped"; a clock that reads 0 counts as 1.
  const uint32_t t = now();
  lastProcessTimeMs.store(t ? t : 1, std::memory_order_release);
}

void ElementHostImpl::lockProcessing() {
  processLock->Lock();
  enter();
}

bool ElementHostImpl::tryLockProcessing() {
  if (!processLock->TryLock()) return false;
  enter();
  return true;
}

void ElementHostImpl::unlockProcessing() {
  processingThreadValid.store(false, std::memory_order_release);
  processingThread.store(std::thread::id(), std::memory_order_relaxed);
  processing.store(false, std::memory_order_release);
  processLock->Unlock();
}

void ElementHostImpl::stopProcessing() {
  processing.store(false, std::memory_order_release);
  lastProcessTimeMs.store(0, std::memory_order_release);
}

void ElementHostImpl::setTransport(const TransportInfo& t) { transport = t; }

TransportInfo ElementHostImpl::getTransport() const { return transport; }

bool ElementHostImpl::consumeDSPSideChange() {
  return dspSideChanged.exchange(0, std::memory_order_acq_rel) != 0;
}

bool ElementHostImpl::IsProcessing() {
  if (processing.load(std::memory_order_acquire)) return true;
  const uint32_t last = lastProcessTimeMs.load(std::memory_order_acquire);
  if (last == 0) return false;
  // Unsigned difference: right across the 32-bit wrap of the clock.
  return now() - last < kProcessingHoldMs;
}

Atomic::CriticalSection* ElementHostImpl::GetProcessingMutex() { return processLock.get(); }

void ElementHostImpl::Notify(unsigned kind) {
  paramChangeCount.fetch_add(1, std::memory_order_relaxed);
  if (kind == DSP::kDSPThread) MarkDirty();
}

void ElementHostImpl::NotifyParamChange(DSP::ElementThreadID thread) {
  paramChangeCount.fetch_add(1, std::memory_order_relaxed);
  if (thread == DSP::kDSPThread) FlagDSPSideChange();
}

void ElementHostImpl::FlagDSPSideChange() { dspSideChanged.store(1, std::memory_order_release); }

void ElementHostImpl::MarkDirty() { dspSideChanged.store(1, std::memory_order_release); }

bool ElementHostImpl::IsOfflineMode() { return offline.load(std::memory_order_relaxed); }

void ElementHostImpl::SetOfflineMode(bool on) { offline.store(on, std::memory_order_relaxed); }

bool ElementHostImpl::IsNotProcessingThread() {
  return !(processingThreadValid.load(std::memory_order_acquire) &&
           processingThread.load(std::memory_order_relaxed) == std::this_thread::get_id());
}

bool ElementHostImpl::CanRunUICommands() {
  if (!IsNotProcessingThread()) return true;
  if (IsOfflineMode()) return true;
  return !IsProcessing();
}

Util::TaskQueue* ElementHostImpl::GetTaskQueue() { return taskQueue.get(); }

void ElementHostImpl::GetTransportInfo(DSP::TransportInfo& info) {
  info = DSP::TransportInfo();
  if (transport.running.valid()) {
    info.kind = 1;
    info.playing = transport.running.get() == 1;
  }
  if (transport.position.valid()) {
    info.valid = 1;
    info.samplePosition = static_cast<int64_t>(transport.position.get());
  }
}

void ElementHostImpl::Reserve(unsigned bytes) { memoryPool->Reserve(bytes); }

void* ElementHostImpl::Allocate(unsigned bytes) { return memoryPool->Allocate(bytes); }

void ElementHostImpl::Free(void* memory, unsigned bytes) { memoryPool->Free(memory, bytes); }

unsigned ElementHostImpl::GetProcessingMemoryUsed() { return memoryPool->GetFill(); }

void ElementHostImpl::PrepareFFT(unsigned order) { fftPool->Prepare(order); }

IPP::FFTState_Float* ElementHostImpl::GetFFT(unsigned order) { return fftPool->Get(order); }

Util::FFTPool* ElementHostImpl::GetFFTPool() { return fftPool.get(); }

}  // namespace Vodove

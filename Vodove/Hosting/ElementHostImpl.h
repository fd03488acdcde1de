#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "TsBase/Util/CriticalSection.h"
#include "Vodove/Hosting/Plugin.h"
#include "dsp/element/ElementHost.h"

namespace Util {
class FFTPool;
class ScratchAllocator;
class TaskQueue;
}  // namespace Util

namespace Vodove {

// The element host of the engine: scratch memory and FFT states from its own
// pools, the processing lock with the thread that holds it, the decision
// whether UI-side commands may run at once, a change counter and flag that
// the application polls, and the transport of the current block.
class ElementHostImpl : public DSP::ElementHost {
 public:
  // Processing counts as running for this long after a block began.
  static constexpr uint32_t kProcessingHoldMs = 2500;

  ElementHostImpl();
  ~ElementHostImpl() override;

  // Blocking; records the calling thread and the time processing began.
  void lockProcessing();
  // The same when the lock is free at once; false and nothing changed
  // otherwise. The device callback uses this form.
  bool tryLockProcessing();
  void unlockProcessing();
  // Audio is no longer running: UI-side commands may run at once again.
  void stopProcessing();
  // Processing thread, once per block; read there by the elements of the block.
  void setTransport(const TransportInfo& transport);
  TransportInfo getTransport() const;
  // True once after a processing-side change.
  bool consumeDSPSideChange();

  // Set around a sample-rate change of the set the host runs.
  void setHold(bool on) { hold.store(on, std::memory_order_relaxed); }
  bool isHeld() const { return hold.load(std::memory_order_relaxed); }
  uint32_t getParamChangeCount() const { return paramChangeCount.load(std::memory_order_relaxed); }
  void setHostValue(uint32_t value) { hostValue.store(value, std::memory_order_relaxed); }
  uint32_t getHostValue() const { return hostValue.load(std::memory_order_relaxed); }
  Util::ScratchAllocator& getMemoryPool() { return *memoryPool; }
  // Injectable clock in milliseconds, for tests; null restores the system's.
  void setClockForTesting(uint32_t (*clock)());

  // DSP::ElementHost
  bool IsProcessing() override;
  Atomic::CriticalSection* GetProcessingMutex() override;
  void OnHostIdle() override {}
  // Counts; kind 0 (processing side) also flags a processing-side change.
  void Notify(unsigned kind) override;
  // Counts; the processing side also flags a processing-side change.
  void NotifyParamChange(DSP::ElementThreadID thread) override;
  // Flags a processing-side change without counting a parameter change.
  void FlagDSPSideChange() override;
  bool IsOfflineMode() override;
  void SetOfflineMode(bool offline) override;
  bool IsNotProcessingThread() override;
  bool CanRunUICommands() override;
  bool GetHostFlagB() override { return true; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override {}
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {}
  void MarkDirty() override;
  Util::TaskQueue* GetTaskQueue() override;
  bool IsMeteringEnabled() override { return true; }
  void GetTransportInfo(DSP::TransportInfo& info) override;
  void BeginParamGesture(DSP::Element*, const String&) override {}
  void EndParamGesture(DSP::Element*, const String&) override {}
  void ParamValueChanged(DSP::Element*, const String&) override {}

  // DSP::ProcessingPools
  void Reserve(unsigned bytes) override;
  void* Allocate(unsigned bytes) override;
  void Free(void* memory, unsigned bytes) override;
  unsigned GetProcessingMemoryUsed() override;
  void PrepareFFT(unsigned order) override;
  IPP::FFTState_Float* GetFFT(unsigned order) override;
  Util::FFTPool* GetFFTPool() override;

 private:
  uint32_t now() const;
  void enter();

  std::atomic<uint32_t> lastProcessTimeMs{0};
  std::atomic<bool> processing{false};
  std::atomic<bool> offline{true};
  std::atomic<std::thread::id> processingThread{};
  std::atomic<bool> processingThreadValid{false};
  std::unique_ptr<Atomic::CriticalSection> processLock;
  std::unique_ptr<Util::ScratchAllocator> memoryPool;
  std::unique_ptr<Util::FFTPool> fftPool;
  // Written on the processing thread, read by elements during the block.
  TransportInfo transport;
  std::shared_ptr<Util::TaskQueue> taskQueue;
  std::atomic<uint32_t> paramChangeCount{0};
  std::atomic<uint32_t> dspSideChanged{0};
  std::atomic<uint32_t> hostValue{0};
  std::atomic<bool> hold{false};
  std::atomic<uint32_t (*)()> clock{nullptr};
};

}  // namespace Vodove

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/kernels/ProcessingPools.h"

namespace Util {
class FFTPool;
class PoolAllocator;
class TaskQueue;
}  // namespace Util

namespace IPP {
struct FFTState_Float;
}

namespace DSP {

class DSPCommand;
class Element;

// What an element needs from whoever runs it.
class ElementHost : public ProcessingPools {
 public:
  // Size of the pool allocator's block, allocated up front so that module
  // scratch memory taken during processing never comes from the heap.
  static constexpr unsigned kDefaultPoolAllocatorSize = 256 * 1024;

  explicit ElementHost(unsigned poolAllocatorBytes = kDefaultPoolAllocatorSize);
  ~ElementHost() override;
  ElementHost(const ElementHost&) = delete;
  ElementHost& operator=(const ElementHost&) = delete;

  // True while a block is processed and for 2500 ms after the last one began.
  virtual bool IsProcessing() = 0;
  // The recursive mutex held for every block.
  virtual Atomic::CriticalSection* GetProcessingMutex() = 0;
  virtual bool GetHostFlagA() { return false; }
  // True restarts the elements' input positions at 0 for the block.
  virtual bool ShouldResetPositions() { return false; }
  virtual void OnHostIdle() = 0;
  // Kind 0: a setting changed on the processing side.
  virtual void Notify(unsigned kind) = 0;
  virtual bool IsOfflineMode() = 0;
  virtual void SetOfflineMode(bool /*offline*/) {}
  // False exactly on the thread that processes a block right now.
  virtual bool IsNotProcessingThread() = 0;
  virtual bool CanRunUICommands() = 0;
  virtual bool GetHostFlagB() = 0;
  virtual void CommandPosted(Element* element, DSPCommand* command) = 0;
  // Called once for every command before it is deleted.
  virtual void CompleteCommand(Element* element, DSPCommand* command) = 0;
  virtual void MarkDirty() {}
  virtual Util::TaskQueue* GetTaskQueue() = 0;
  virtual unsigned GetMaxBlockSize() { return 8192; }
  virtual unsigned GetHostLatency() { return 0; }
  virtual void SetSampleOffset(unsigned /*offset*/) {}
  virtual unsigned GetSampleOffset() { return 0; }
  virtual bool IsMeteringEnabled() = 0;
  virtual void GetTransportInfo(TransportInfo& /*info*/) {}
  virtual std::pair<int64_t, int64_t> GetTransportRange() { return {0, 0}; }
  virtual std::pair<uintptr_t, uintptr_t> GetHostPair() { return {0, 0}; }
  virtual void BeginParamGesture(Element* element, const String& param) = 0;
  virtual void EndParamGesture(Element* element, const String& param) = 0;
  // The parameter's user-interface-side value changed.
  virtual void ParamValueChanged(Element* element, const String& param) = 0;

  // Scratch memory for module code during processing; elements take a mark
  // before each sub-block and release to it afterwards.
  Util::PoolAllocator* GetPoolAllocator() const { return poolAllocator_.get(); }
  size_t GetPoolMark() const;
  void ReleasePoolToMark(size_t mark);

 private:
  std::unique_ptr<Util::PoolAllocator> poolAllocator_;
};

// The block bookkeeping behind IsProcessing and IsNotProcessingThread: a
// block in progress, or one that began less than 2500 ms ago, counts as
// processing. The clock is injectable.
class ProcessingActivity {
 public:
  static constexpr uint64_t kIdleAfterMs = 2500;
  typedef std::function<uint64_t()> Clock;

  ProcessingActivity();
  explicit ProcessingActivity(Clock clock);

  // Called by the processing thread with the processing mutex held.
  void BeginBlock();
  void EndBlock();

  bool IsProcessing() const;
  bool IsProcessingThread() const;

 private:
  Clock clock_;
  std::atomic<bool> inBlock_{false};
  std::atomic<bool> started_{false};
  std::atomic<uint64_t> lastStart_{0};
  std::atomic<std::thread::id> thread_{};
};

}  // namespace DSP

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
#include "dsp/element/StateChanges.h"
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

// What an element needs from whoever runs it. Threads as for Element: an
// entry that the audio side calls allocates nothing, frees nothing and never
// waits on a lock in any host.
class ElementHost : public ProcessingPools {
 public:
  // Size of the pool allocator's block, allocated up front so that module
  // scratch memory taken during processing never comes from the heap.
  static constexpr unsigned kDefaultPoolAllocatorSize = 256 * 1024;

  // UI.
  explicit ElementHost(unsigned poolAllocatorBytes = kDefaultPoolAllocatorSize);
  ~ElementHost() override;
  ElementHost(const ElementHost&) = delete;
  ElementHost& operator=(const ElementHost&) = delete;

  // Any. True while a block is processed and for 2500 ms after the last one
  // began.
  virtual bool IsProcessing() = 0;
  // Any. The recursive mutex held for every block; the audio side only tries
  // it, the UI side may wait for it. Fixed for the host's life (an element
  // reads it once, as it is made).
  virtual Atomic::CriticalSection* GetProcessingMutex() = 0;
  // Any.
  virtual bool GetHostFlagA() { return false; }
  // Audio. True restarts the elements' input positions at 0 for the block.
  virtual bool ShouldResetPositions() { return false; }
  // UI.
  virtual void OnHostIdle() = 0;
  // The side that changed. Kind 0: a setting changed on the processing side
  // (audio, from a parameter callback: no allocation, no waiting lock there);
  // other kinds come from the UI side.
  virtual void Notify(unsigned kind) = 0;
  // Audio: Notify(0), the change noted as a state change too (an element
  // that repeats its short way asks again).
  void NotifyProcessingSideChange() {
    NoteStateChange();
    Notify(0);
  }
  // Either side: a parameter changed on that thread. Hosts that count changes
  // override it; the base passes it on as that side's Notify.
  virtual void NotifyParamChange(ElementThreadID thread) { Notify(thread); }
  // Audio (no allocation, no waiting lock): values changed on the processing
  // side. Hosts with a flag of their own override it; the base passes it on
  // as a processing-side Notify.
  virtual void FlagDSPSideChange() { Notify(kDSPThread); }
  // Any.
  virtual bool IsOfflineMode() = 0;
  // UI.
  virtual void SetOfflineMode(bool /*offline*/) {}
  // Any. False exactly on the thread that processes a block right now.
  virtual bool IsNotProcessingThread() = 0;
  // UI.
  virtual bool CanRunUICommands() = 0;
  // Any.
  virtual bool GetHostFlagB() = 0;
  // UI: a command was posted to the element.
  virtual void CommandPosted(Element* element, DSPCommand* command) = 0;
  // Any: a command was queued for processing for an element of this host
  // with no owner, or for one attached beneath it.
  virtual void CommandQueued() noexcept {}
  // UI. Called once for every command before it is deleted.
  virtual void CompleteCommand(Element* element, DSPCommand* command) = 0;
  // UI.
  virtual void MarkDirty() {}
  // UI.
  virtual Util::TaskQueue* GetTaskQueue() = 0;
  // Any: fixed for the host's life (an element reads it once, as it is
  // made).
  virtual unsigned GetMaxBlockSize() { return 8192; }
  // Any.
  virtual unsigned GetHostLatency() { return 0; }
  // Audio: where the sub-block being processed starts in the host's block.
  virtual void SetSampleOffset(unsigned /*offset*/) {}
  virtual unsigned GetSampleOffset() { return 0; }
  // Any.
  virtual bool IsMeteringEnabled() = 0;
  // Audio: the transport of the block being processed.
  virtual void GetTransportInfo(TransportInfo& /*info*/) {}
  virtual std::pair<int64_t, int64_t> GetTransportRange() { return {0, 0}; }
  virtual std::pair<uintptr_t, uintptr_t> GetHostPair() { return {0, 0}; }
  // UI: a gesture on a parameter begins or ends.
  virtual void BeginParamGesture(Element* element, const String& param) = 0;
  virtual void EndParamGesture(Element* element, const String& param) = 0;
  // UI. The parameter's user-interface-side value changed.
  virtual void ParamValueChanged(Element* element, const String& param) = 0;

  // Audio: scratch memory for module code during processing; elements take a
  // mark before each sub-block and release to it afterwards. Lock-free while
  // the block serves the requests (a release that returns heap pieces takes
  // the allocator's lock).
  Util::PoolAllocator* GetPoolAllocator() const noexcept { return poolAllocator_.get(); }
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

  // UI.
  ProcessingActivity();
  explicit ProcessingActivity(Clock clock);

  // Audio, with the processing mutex held: atomic stores and one clock read.
  void BeginBlock();
  void EndBlock();

  // Any: atomic reads (and one clock read).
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

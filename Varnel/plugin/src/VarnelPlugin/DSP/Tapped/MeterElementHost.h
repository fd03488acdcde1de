#pragma once

// The element host of a meter that runs on the thread on which a tapped
// source's audio is delivered, outside the plug-in's processing. It reports
// no transport and offers no pooled FFT states (the meter gets a pool of its
// own); it counts as processing while a block runs and for 2500 ms after the
// last one began.

#include <atomic>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "dsp/element/ElementHost.h"

namespace Ormelin {
namespace DSP {

class MeterElementHost : public ::DSP::ElementHost {
 public:
  // parent: the host of the plug-in's own element (not owned; may be null),
  // which lends its task queue.
  explicit MeterElementHost(::DSP::ElementHost* parent,
                            ::DSP::ProcessingActivity::Clock clock = ::DSP::ProcessingActivity::Clock());
  ~MeterElementHost() override;

  // Delivering side, around each block, with the processing mutex held.
  void BeginBlock() { activity_.BeginBlock(); }
  void EndBlock() { activity_.EndBlock(); }

  void Reserve(unsigned bytes) override;
  void* Allocate(unsigned bytes) override { return scratch_.Allocate(bytes); }
  void Free(void* memory, unsigned bytes) override { scratch_.Free(memory, bytes); }
  unsigned GetProcessingMemoryUsed() override { return scratch_.GetFill(); }
  void PrepareFFT(unsigned) override {}
  IPP::FFTState_Float* GetFFT(unsigned) override { return nullptr; }
  Util::FFTPool* GetFFTPool() override { return nullptr; }

  bool IsProcessing() override { return activity_.IsProcessing(); }
  Atomic::CriticalSection* GetProcessingMutex() override { return &section_; }
  void OnHostIdle() override {}
  void Notify(unsigned) override {}
  bool IsOfflineMode() override { return false; }
  bool IsNotProcessingThread() override { return !activity_.IsProcessingThread(); }
  bool CanRunUICommands() override { return !activity_.IsProcessing(); }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(::DSP::Element*, ::DSP::DSPCommand*) override {}
  void CompleteCommand(::DSP::Element*, ::DSP::DSPCommand*) override {}
  Util::TaskQueue* GetTaskQueue() override { return parent_ ? parent_->GetTaskQueue() : nullptr; }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(::DSP::Element*, const String&) override {}
  void EndParamGesture(::DSP::Element*, const String&) override {}
  void ParamValueChanged(::DSP::Element*, const String&) override {}

  ::DSP::ElementHost* GetParent() const { return parent_; }

 private:
  ::DSP::ElementHost* parent_;
  Atomic::CriticalSection section_;
  Util::ScratchAllocator scratch_;
  ::DSP::ProcessingActivity activity_;
};

}  // namespace DSP
}  // namespace Ormelin

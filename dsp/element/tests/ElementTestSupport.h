#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/ArenaElementHost.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/PlanarAudio.h"
#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

namespace ElementTest {

// Counts heap allocations made on a thread while counting is switched on there.
using AllocationCounter = TestSupport::HeapCounter;

// A host for tests: processing memory in one block reserved in advance, a
// manual clock for the idle rule, and records of what elements told it.
class TestHost : public TestSupport::ArenaElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 8192)
      : ArenaElementHost(String("TestHost FFTPool")),
        maxBlock_(maxBlock),
        mutex_(String("TestHost Processing Mutex")),
        activity_([this]() { return now_; }) {}

  bool IsProcessing() override { return activity_.IsProcessing(); }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  void OnHostIdle() override {}
  void Notify(unsigned) override {}
  bool IsOfflineMode() override { return offline; }
  bool IsNotProcessingThread() override { return !activity_.IsProcessingThread(); }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }
  void CompleteCommand(DSP::Element*, DSP::DSPCommand* c) override {
    ++completed;
    completedOrder.push_back(c);
  }
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  unsigned GetMaxBlockSize() override { return maxBlock_; }
  void SetSampleOffset(unsigned offset) override { offsets.push_back(offset); }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(DSP::Element*, const String& p) override { gestures.push_back("begin " + p.StdString()); }
  void EndParamGesture(DSP::Element*, const String& p) override { gestures.push_back("end " + p.StdString()); }
  void ParamValueChanged(DSP::Element*, const String& p) override { changed.push_back(p.StdString()); }

  // Runs one block as the engine does: the processing mutex is held and the
  // block start is recorded.
  void ProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedLock lock(mutex_);
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
  }
  // Runs one block as the plug-in's audio entry does: the processing mutex
  // is only tried; false (nothing processed) while another thread holds it.
  bool TryProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedTryLock lock(mutex_);
    if (!lock.IsLocked()) return false;
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
    return true;
  }
  void AdvanceClock(uint64_t ms) { now_ += ms; }

  int posted = 0;
  int completed = 0;
  bool offline = false;
  std::vector<DSP::DSPCommand*> completedOrder;
  std::vector<unsigned> offsets;
  std::vector<std::string> gestures;
  std::vector<std::string> changed;

 private:
  unsigned maxBlock_;
  Atomic::CriticalSection mutex_;
  uint64_t now_ = 1000000;
  DSP::ProcessingActivity activity_;
};

// Deinterleaved test audio.
using Buffers = TestSupport::PlanarAudio;

}  // namespace ElementTest

#pragma once

#include <atomic>
#include <cstdint>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"
#include "tests/support/ArenaElementHost.h"

namespace TestSupport {

// An element host for tests: processing memory from an arena reserved ahead,
// the processing mutex, a manual clock for the idle rule (or the one given)
// and blocks run as an engine runs them. Notifications, commands and
// gestures are ignored; a test's own host overrides what it records.
class TestElementHost : public ArenaElementHost {
 public:
  TestElementHost(const String& name, unsigned maxBlock, DSP::ProcessingActivity::Clock clock = nullptr)
      : ArenaElementHost(String("%1 FFTPool").Arg(name)),
        maxBlock_(maxBlock),
        mutex_(String("%1 Processing Mutex").Arg(name)),
        activity_(clock ? std::move(clock) : DSP::ProcessingActivity::Clock([this]() { return now_.load(); })) {}

  bool IsProcessing() override { return forceProcessing || activity_.IsProcessing(); }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  bool IsNotProcessingThread() override { return !activity_.IsProcessingThread(); }
  unsigned GetMaxBlockSize() override { return maxBlock_; }

  // One block as an engine runs it: the processing mutex held and the block
  // recorded for the idle rule.
  void ProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedLock lock(&mutex_);
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
  }
  // One block as the plug-in's audio entry runs it: the processing mutex only
  // tried; false (nothing processed) while another thread holds it.
  bool TryProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedTryLock lock(&mutex_);
    if (!lock.IsLocked()) return false;
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
    return true;
  }
  // Moves the manual clock on.
  void AdvanceClock(uint64_t ms) { now_ += ms; }

  // Reports processing whatever the clock says.
  bool forceProcessing = false;

 protected:
  DSP::ProcessingActivity& Activity() { return activity_; }

 private:
  unsigned maxBlock_;
  Atomic::CriticalSection mutex_;
  std::atomic<uint64_t> now_{1000000};
  DSP::ProcessingActivity activity_;
};

}  // namespace TestSupport

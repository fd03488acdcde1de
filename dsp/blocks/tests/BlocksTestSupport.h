#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/ArenaElementHost.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/PlanarAudio.h"
#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

namespace BlocksTest {

// Counts heap allocations made on this thread between Begin and End.
using HeapCounter = TestSupport::HeapCounter;

// A host with a processing arena reserved ahead and a shared FFT pool; it
// counts requests the arena could not serve and the pool's balance.
class ScratchHost : public TestSupport::ArenaElementHost {
 public:
  ScratchHost() : ArenaElementHost(String("ScratchHost FFTPool")), mutex_(String("ScratchHost Mutex")) {
    notifications.reserve(64);
  }

  bool IsProcessing() override { return false; }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  void OnHostIdle() override {}
  void Notify(unsigned kind) override { notifications.push_back(kind); }
  bool IsOfflineMode() override { return false; }
  bool IsNotProcessingThread() override { return true; }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override {}
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {}
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(DSP::Element*, const String&) override {}
  void EndParamGesture(DSP::Element*, const String&) override {}
  void ParamValueChanged(DSP::Element*, const String&) override {}

  std::vector<unsigned> notifications;

 private:
  Atomic::CriticalSection mutex_;
};

// Planar test audio.
using Planar = TestSupport::PlanarAudio;

// Deterministic noise in [-1, 1].
struct Noise {
  explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
  float operator()() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state) / 2147483648.0f - 1.0f;
  }
  uint32_t state;
};

}  // namespace BlocksTest

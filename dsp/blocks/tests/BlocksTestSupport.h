#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/TestElementHost.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/PlanarAudio.h"

namespace BlocksTest {

// Counts heap allocations made on this thread between Begin and End.
using HeapCounter = TestSupport::HeapCounter;

// A host with a processing arena reserved ahead and a shared FFT pool; it
// counts requests the arena could not serve and the pool's balance. It never
// processes: everything runs as on the UI side of an idle host.
class ScratchHost : public TestSupport::TestElementHost {
 public:
  ScratchHost() : TestElementHost(String("ScratchHost"), 8192) { notifications.reserve(64); }

  bool IsProcessing() override { return false; }
  bool IsNotProcessingThread() override { return true; }
  void Notify(unsigned kind) override { notifications.push_back(kind); }

  std::vector<unsigned> notifications;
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

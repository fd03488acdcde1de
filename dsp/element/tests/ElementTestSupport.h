#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestElementHost.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/PlanarAudio.h"
#include "dsp/element/ElementDispatcher.h"

namespace ElementTest {

// Counts heap allocations made on a thread while counting is switched on there.
using AllocationCounter = TestSupport::HeapCounter;

// A host for tests: processing memory in one block reserved in advance, a
// manual clock for the idle rule, and records of what elements told it.
class TestHost : public TestSupport::TestElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 8192) : TestElementHost(String("TestHost"), maxBlock) {}

  bool IsOfflineMode() override { return offline; }
  bool IsMeteringEnabled() override { return meteringEnabled; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }
  void CompleteCommand(DSP::Element*, DSP::DSPCommand* c) override {
    ++completed;
    completedOrder.push_back(c);
  }
  void SetSampleOffset(unsigned offset) override { offsets.push_back(offset); }
  void BeginParamGesture(DSP::Element*, const String& p) override { gestures.push_back("begin " + p.StdString()); }
  void EndParamGesture(DSP::Element*, const String& p) override { gestures.push_back("end " + p.StdString()); }
  void ParamValueChanged(DSP::Element*, const String& p) override { changed.push_back(p.StdString()); }

  int posted = 0;
  int completed = 0;
  bool offline = false;
  bool meteringEnabled = true;
  std::vector<DSP::DSPCommand*> completedOrder;
  std::vector<unsigned> offsets;
  std::vector<std::string> gestures;
  std::vector<std::string> changed;
};

// Deinterleaved test audio.
using Buffers = TestSupport::PlanarAudio;

}  // namespace ElementTest

#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/HeapCounter.h"
#include "tests/support/PlanarAudio.h"
#include "tests/support/TestElementHost.h"
#include "dsp/element/ElementImpl.h"

// Shared by every test of this folder.
namespace ModulesTest {

using HeapCounter = TestSupport::HeapCounter;

// A host with a processing arena reserved ahead, an FFT pool, a clock for
// the idle rule and records of notifications and gestures.
class TestHost : public TestSupport::TestElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 4096) : TestElementHost(String("ModulesTestHost"), maxBlock) {}

  void Notify(unsigned kind) override { notifications.push_back(kind); }
  void BeginParamGesture(DSP::Element*, const String& p) override { gestures.push_back("begin " + p.StdString()); }
  void EndParamGesture(DSP::Element*, const String& p) override { gestures.push_back("end " + p.StdString()); }

  std::vector<unsigned> notifications;
  std::vector<std::string> gestures;
};

// Planar test audio.
using Buffers = TestSupport::PlanarAudio;

}  // namespace ModulesTest

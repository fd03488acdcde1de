#pragma once

#include "TsBase/Util/String.h"
#include "dsp/element/ElementDispatcher.h"

namespace TestSupport {

// A stereo element whose latency the test sets; records the thread that
// asked for it last.
class LatencyElement : public DSP::ElementDispatcher {
 public:
  explicit LatencyElement(DSP::ElementHost* host)
      : ElementDispatcher(host, String("Latent"), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    finishParamRegistration();
  }
  unsigned latency = 0;
  unsigned lastThread = 99;

 protected:
  unsigned ComputeLatency(DSP::ElementThreadID thread) override {
    lastThread = thread;
    return latency;
  }
};

}  // namespace TestSupport

#include "dsp/chain/PlaceholderElements.h"


namespace DSP {

namespace {
const char* const kDetectionModes[] = {"Peak Detection", "RMS Detection"};
}

SimpleLevelMeter::SimpleLevelMeter(ElementHost* host, ChannelConfig config, const String& name, unsigned maxDelay,
                                   float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1), maxDelay_(maxDelay) {
  registerBoolParam(0, "Bypass", false, &bypass_).DontSerialize();
  registerEnumParam(1, "Detection Mode", value_range<unsigned>(0, 1), 0, kDetectionModes, &mode_);
  registerFloatParam(2, "RMS Time MS", value_range<float>(10.0f, 2000.0f), 25.0f, &rmsTime_);
  finishParamRegistration();
}

}  // namespace DSP

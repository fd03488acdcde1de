/*
 * Scales each channel by one float parameter and hands extra bytes back and forth. The constructor
 * binds three parameters to public fields, and ProcessDSP reads the first one back by its index.
 * The extra-byte overrides serve whatever the vectors hold, so a test steers them by filling the
 * fields.
 */
#pragma once

#include <cstring>
#include <vector>

#include "dsp/element/ElementDispatcher.h"

namespace hosting_test {

// Parameters whose names sort float, bool, enumeration; gain on the block;
// extra bytes of a variable size (or a fixed one) that the test sets.
class ThreeParamElement : public DSP::ElementDispatcher {
 public:
  ThreeParamElement(DSP::ElementHost* host, DSP::ChannelConfig config = 1, float rate = 48000.0f)
      : ElementDispatcher(host, String("Three"), config, 0, 0, rate, 1) {
    static const char* const modes[] = {"Off", "Low", "Mid", "High"};
    registerFloatParam(0, "A Gain", value_range<float>(0.0f, 4.0f), 1.0f, &gain);
    registerBoolParam(1, "B Switch", true, &on);
    registerEnumParam(2, "C Mode", value_range<unsigned>(0, 3), 1, modes, &mode);
    finishParamRegistration();
    GetParamInfo("A Gain").SetUnits("x");
    GetParamInfo("A Gain").SetFlag(true);
  }

  bool HasExtraBytes() override { return variableExtra; }
  unsigned GetExtraBytesSize() override { return unsigned(extra.size()); }
  void GetExtraBytes(uint8_t* b) override {
    // The buffer must hold the size reported just before. An empty vector may give a null data
    // pointer, which memcpy must not get.
    if (!extra.empty()) std::memcpy(b, extra.data(), extra.size());
  }
  unsigned GetDefaultExtraBytesSize() override { return unsigned(defaultExtra.size()); }
  void GetDefaultExtraBytes(uint8_t* b) override {
    if (!defaultExtra.empty()) std::memcpy(b, defaultExtra.data(), defaultExtra.size());
  }
  // Counts the call even when the bytes are the same, so a test can tell a repeated restore from
  // none.
  void SetExtraBytes(const uint8_t* b, unsigned n) override {
    extra.assign(b, b + n);
    ++extraSets;
  }

  float gain = 1.0f;
  bool on = true;
  unsigned mode = 1;
  bool variableExtra = true;
  std::vector<uint8_t> extra;
  std::vector<uint8_t> defaultExtra;
  int extraSets = 0;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    // Read once a block, so all its samples get the same factor.
    const float g = GetFloatParam(DSP::kDSPThread, 0);
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] *= g;
  }
};

}  // namespace hosting_test

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/element/ElementDispatcher.h"

#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"

namespace ChainTest {

// A host for tests: processing memory reserved in advance (1 MiB unless
// told otherwise), a manual clock for the idle rule, and a count of change
// notifications.
class TestHost : public TestSupport::TestElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 4096, unsigned reservedBytes = 1u << 20)
      : TestElementHost(String("ChainTestHost"), maxBlock) {
    Reserve(reservedBytes);
  }

  bool IsMeteringEnabled() override { return metering; }
  void Notify(unsigned kind) override {
    if (kind == 0) ++notifications;
  }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {
    ++completed;
    if (std::this_thread::get_id() != uiThread) ++completedElsewhere;
  }

  std::atomic<int> posted{0};
  std::atomic<int> completed{0};
  std::atomic<int> notifications{0};
  std::atomic<int> completedElsewhere{0};
  // Off: the meters are read only by their own readers.
  bool metering = true;
  std::thread::id uiThread = std::this_thread::get_id();
};

// y = x * Gain + Offset on every channel, so that the order of two elements
// shows in the output; reports "Latency" samples of latency.
class AffineElement : public DSP::ElementDispatcher {
 public:
  AffineElement(DSP::ElementHost* host, const String& name, float gain = 1.0f, float offset = 0.0f,
                DSP::ChannelConfig config = DSP::kChannelConfigStereo, float rate = 44100.0f)
      : DSP::ElementDispatcher(host, name, config, 0, 0, rate, 1) {
    registerFloatParam(0, "Gain", value_range<float>(-8.0f, 8.0f), gain, &gain_);
    registerFloatParam(1, "Offset", value_range<float>(-8.0f, 8.0f), offset, &offset_);
    registerFloatParam(2, "Latency", value_range<float>(0.0f, 4096.0f), 0.0f, &latency_);
    registerBoolParam(3, "Bypass", false, &bypass_);
    finishParamRegistration();
  }
  bool SupportsAudioConfigurationChange() const override { return true; }
  std::atomic<int> blocks{0};
  std::atomic<int> resets{0};

 protected:
  unsigned ComputeLatency(DSP::ElementThreadID) override { return static_cast<unsigned>(latency_); }
  unsigned ComputeMaxLatency() override { return static_cast<unsigned>(latency_); }
  void ResetDSP() override { ++resets; }
  void ProcessDSP(unsigned frames, float** channels) override {
    ++blocks;
    if (bypass_) return;
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] = channels[c][i] * gain_ + offset_;
  }

 private:
  float gain_ = 1.0f;
  float offset_ = 0.0f;
  float latency_ = 0.0f;
  bool bypass_ = false;
};

// Deinterleaved test signal storage.
struct Block {
  Block(unsigned channels, unsigned frames, float value = 0.0f)
      : data(channels, std::vector<float>(frames, value)), table(channels) {
    for (unsigned c = 0; c < channels; ++c) table[c] = data[c].data();
  }
  void Fill(float value) {
    for (auto& c : data) std::fill(c.begin(), c.end(), value);
  }
  float** Channels() { return table.data(); }
  std::vector<std::vector<float>> data;
  std::vector<float*> table;
};

}  // namespace ChainTest

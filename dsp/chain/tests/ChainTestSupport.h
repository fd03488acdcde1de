#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

#include "tests/support/HeapCounter.h"

namespace ChainTest {

// A host for tests: processing memory reserved in advance, a manual clock for
// the idle rule, and a count of change notifications.
class TestHost : public DSP::ElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 4096)
      : maxBlock_(maxBlock), mutex_(String("ChainTestHost Processing Mutex")), activity_([this]() { return now_.load(); }),
        fftPool_(String("ChainTestHost FFTPool")) {
    arena_.resize(1 << 20);
  }

  void Reserve(unsigned bytes) override {
    if (bytes > arena_.size()) arena_.resize(bytes);
  }
  void* Allocate(unsigned bytes) override {
    if (used_ + bytes <= arena_.size()) {
      void* p = arena_.data() + used_;
      used_ += bytes;
      return p;
    }
    return ::operator new(bytes);
  }
  void Free(void* memory, unsigned bytes) override {
    uint8_t* p = static_cast<uint8_t*>(memory);
    if (p >= arena_.data() && p < arena_.data() + arena_.size()) used_ -= bytes;
    else ::operator delete(memory);
  }
  unsigned GetProcessingMemoryUsed() override { return static_cast<unsigned>(used_); }
  bool IsProcessing() override { return forceProcessing || activity_.IsProcessing(); }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  void OnHostIdle() override {}
  void Notify(unsigned kind) override {
    if (kind == 0) ++notifications;
  }
  bool IsOfflineMode() override { return false; }
  bool IsNotProcessingThread() override { return !activity_.IsProcessingThread(); }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {
    ++completed;
    if (std::this_thread::get_id() != uiThread) ++completedElsewhere;
  }
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  unsigned GetMaxBlockSize() override { return maxBlock_; }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(DSP::Element*, const String&) override {}
  void EndParamGesture(DSP::Element*, const String&) override {}
  void ParamValueChanged(DSP::Element*, const String&) override {}

  void ProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedLock lock(&mutex_);
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
  }
  // The block as a real host's processing thread runs it: the processing
  // mutex only tried. False when the UI side held it and the block passed
  // through unprocessed.
  bool TryProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedTryLock lock(&mutex_);
    if (!lock.IsLocked()) return false;
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
    return true;
  }
  void AdvanceClock(uint64_t ms) { now_ += ms; }

  std::atomic<int> posted{0};
  std::atomic<int> completed{0};
  std::atomic<int> notifications{0};
  std::atomic<int> completedElsewhere{0};
  std::thread::id uiThread = std::this_thread::get_id();
  bool forceProcessing = false;

 private:
  unsigned maxBlock_;
  Atomic::CriticalSection mutex_;
  std::atomic<uint64_t> now_{1000000};
  DSP::ProcessingActivity activity_;
  Util::FFTPool fftPool_;
  std::vector<uint8_t> arena_;
  size_t used_ = 0;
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

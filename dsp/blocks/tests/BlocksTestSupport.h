#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/HeapCounter.h"
#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

namespace BlocksTest {

// Counts heap allocations made on this thread between Begin and End.
using HeapCounter = TestSupport::HeapCounter;

// A host with a processing arena reserved ahead and a shared FFT pool; it
// counts requests the arena could not serve and the pool's balance.
class ScratchHost : public DSP::ElementHost {
 public:
  ScratchHost() : mutex_(String("ScratchHost Mutex")), fftPool_(String("ScratchHost FFTPool")) {
    notifications.reserve(64);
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
    ++heapFallbacks;
    return ::operator new(bytes);
  }
  void Free(void* memory, unsigned bytes) override {
    uint8_t* p = static_cast<uint8_t*>(memory);
    if (p >= arena_.data() && p < arena_.data() + arena_.size()) {
      if (p + bytes != arena_.data() + used_) ++outOfOrderFrees;
      used_ -= bytes;
    } else {
      ::operator delete(memory);
    }
  }
  unsigned GetProcessingMemoryUsed() override { return unsigned(used_); }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }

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

  size_t ArenaSize() const { return arena_.size(); }
  int heapFallbacks = 0;
  int outOfOrderFrees = 0;
  std::vector<unsigned> notifications;

 private:
  Atomic::CriticalSection mutex_;
  Util::FFTPool fftPool_;
  std::vector<uint8_t> arena_;
  size_t used_ = 0;
};

// Planar test audio.
struct Planar {
  Planar(unsigned channels, unsigned frames) : data(channels, std::vector<float>(frames, 0.0f)) {
    for (auto& c : data) ptrs.push_back(c.data());
  }
  float** get() {
    for (size_t c = 0; c < data.size(); ++c) ptrs[c] = data[c].data();
    return ptrs.data();
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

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

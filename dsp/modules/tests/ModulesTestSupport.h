#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/HeapCounter.h"
#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ElementHost.h"
#include "dsp/element/ElementImpl.h"
#include "math/FFTPool.h"

// Shared by every test of this folder.
namespace ModulesTest {

using HeapCounter = TestSupport::HeapCounter;

// A host with a processing arena reserved ahead, an FFT pool, a clock for
// the idle rule and records of notifications and gestures.
class TestHost : public DSP::ElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 4096)
      : maxBlock_(maxBlock), mutex_(String("ModulesTestHost Mutex")), activity_([this]() { return now_; }),
        fftPool_(String("ModulesTestHost FFTPool")) {}

  void Reserve(unsigned bytes) override {
    if (bytes > arena_.size()) arena_.resize(bytes);
  }
  void* Allocate(unsigned bytes) override {
    if (used_ + bytes <= arena_.size()) {
      void* p = arena_.data() + used_;
      used_ += bytes;
      peak_ = used_ > peak_ ? used_ : peak_;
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

  bool IsProcessing() override { return activity_.IsProcessing(); }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  void OnHostIdle() override {}
  void Notify(unsigned kind) override { notifications.push_back(kind); }
  bool IsOfflineMode() override { return false; }
  bool IsNotProcessingThread() override { return !activity_.IsProcessingThread(); }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override {}
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {}
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  unsigned GetMaxBlockSize() override { return maxBlock_; }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(DSP::Element*, const String& p) override { gestures.push_back("begin " + p.StdString()); }
  void EndParamGesture(DSP::Element*, const String& p) override { gestures.push_back("end " + p.StdString()); }
  void ParamValueChanged(DSP::Element*, const String&) override {}

  // One block as an engine runs it: processing mutex held, block recorded.
  void ProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedLock lock(mutex_);
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
  }
  size_t PeakUse() const { return peak_; }

  int heapFallbacks = 0;
  int outOfOrderFrees = 0;
  std::vector<unsigned> notifications;
  std::vector<std::string> gestures;

 private:
  unsigned maxBlock_;
  Atomic::CriticalSection mutex_;
  uint64_t now_ = 1000000;
  DSP::ProcessingActivity activity_;
  Util::FFTPool fftPool_;
  std::vector<uint8_t> arena_;
  size_t used_ = 0;
  size_t peak_ = 0;
};

// Planar test audio.
struct Buffers {
  Buffers(unsigned channels, unsigned frames) : data(channels, std::vector<float>(frames, 0.0f)) {
    for (auto& c : data) ptrs.push_back(c.data());
  }
  float** get() {
    for (size_t c = 0; c < data.size(); ++c) ptrs[c] = data[c].data();
    return ptrs.data();
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

}  // namespace ModulesTest

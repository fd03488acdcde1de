#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/HeapCounter.h"
#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

namespace ElementTest {

// Counts heap allocations made on a thread while counting is switched on there.
using AllocationCounter = TestSupport::HeapCounter;

// A host for tests: processing memory in one block reserved in advance, a
// manual clock for the idle rule, and records of what elements told it.
class TestHost : public DSP::ElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 8192)
      : maxBlock_(maxBlock), mutex_(String("TestHost Processing Mutex")), activity_([this]() { return now_; }),
        fftPool_(String("TestHost FFTPool")) {}

  // Processing memory.
  void Reserve(unsigned bytes) override {
    if (bytes > arena_.size()) arena_.resize(bytes);
    reserved_ = arena_.size();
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
    if (p >= arena_.data() && p < arena_.data() + arena_.size()) used_ -= bytes;
    else ::operator delete(memory);
  }
  unsigned GetProcessingMemoryUsed() override { return static_cast<unsigned>(used_); }

  bool IsProcessing() override { return activity_.IsProcessing(); }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  void OnHostIdle() override {}
  void Notify(unsigned) override {}
  bool IsOfflineMode() override { return offline; }
  bool IsNotProcessingThread() override { return !activity_.IsProcessingThread(); }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }
  void CompleteCommand(DSP::Element*, DSP::DSPCommand* c) override {
    ++completed;
    completedOrder.push_back(c);
  }
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  unsigned GetMaxBlockSize() override { return maxBlock_; }
  void SetSampleOffset(unsigned offset) override { offsets.push_back(offset); }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(DSP::Element*, const String& p) override { gestures.push_back("begin " + p.StdString()); }
  void EndParamGesture(DSP::Element*, const String& p) override { gestures.push_back("end " + p.StdString()); }
  void ParamValueChanged(DSP::Element*, const String& p) override { changed.push_back(p.StdString()); }

  // Runs one block as the engine does: the processing mutex is held and the
  // block start is recorded.
  void ProcessBlock(DSP::Element& e, unsigned frames, float** channels) {
    Atomic::ScopedLock lock(mutex_);
    activity_.BeginBlock();
    e.Process(frames, channels);
    activity_.EndBlock();
  }
  void AdvanceClock(uint64_t ms) { now_ += ms; }

  int posted = 0;
  int completed = 0;
  int heapFallbacks = 0;
  bool offline = false;
  std::vector<DSP::DSPCommand*> completedOrder;
  std::vector<unsigned> offsets;
  std::vector<std::string> gestures;
  std::vector<std::string> changed;

 private:
  unsigned maxBlock_;
  Atomic::CriticalSection mutex_;
  uint64_t now_ = 1000000;
  DSP::ProcessingActivity activity_;
  Util::FFTPool fftPool_;
  std::vector<uint8_t> arena_;
  size_t used_ = 0;
  size_t reserved_ = 0;
};

// Deinterleaved test audio.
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

}  // namespace ElementTest

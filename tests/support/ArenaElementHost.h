#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/element/ElementHost.h"
#include "tests/support/QuietElementHost.h"
#include "math/FFTPool.h"

namespace TestSupport {

// The processing memory and FFTs of a test element host. Memory comes from
// one block reserved ahead and is handed out in stack order; requests the
// block cannot serve go to the heap and are counted, as are frees out of
// stack order.
class ArenaElementHost : public QuietElementHost {
 public:
  explicit ArenaElementHost(const String& fftPoolName) : fftPool_(fftPoolName) {}

  void Reserve(unsigned bytes) override {
    if (bytes > arena_.size()) arena_.resize(bytes);
  }
  void* Allocate(unsigned bytes) override {
    if (used_ + bytes <= arena_.size()) {
      void* p = arena_.data() + used_;
      used_ += bytes;
      if (used_ > peak_) peak_ = used_;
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
  unsigned GetProcessingMemoryUsed() override { return static_cast<unsigned>(used_); }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }

  size_t ArenaSize() const { return arena_.size(); }
  // Most of the arena in use at once.
  size_t PeakUse() const { return peak_; }
  int heapFallbacks = 0;
  int outOfOrderFrees = 0;

 private:
  Util::FFTPool fftPool_;
  std::vector<uint8_t> arena_;
  size_t used_ = 0;
  size_t peak_ = 0;
};

}  // namespace TestSupport

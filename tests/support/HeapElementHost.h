#pragma once

#include <new>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementHost.h"
#include "tests/support/QuietElementHost.h"
#include "math/FFTPool.h"

namespace TestSupport {

// An element host for runs that do not watch the host: processing memory
// from the heap, always processing and on the processing thread, online, no
// task queue, and notifications, commands and gestures ignored.
class HeapElementHost : public QuietElementHost {
 public:
  explicit HeapElementHost(unsigned maxBlock, bool metering = true, const String& name = String("HeapElementHost"))
      : maxBlock_(maxBlock),
        metering_(metering),
        mutex_(String("%1 Processing Mutex").Arg(name)),
        fftPool_(String("%1 FFTPool").Arg(name)) {}

  void Reserve(unsigned) override {}
  void* Allocate(unsigned bytes) override { return ::operator new(bytes); }
  void Free(void* memory, unsigned) override { ::operator delete(memory); }
  unsigned GetProcessingMemoryUsed() override { return 0; }
  bool IsProcessing() override { return true; }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  bool IsNotProcessingThread() override { return false; }
  unsigned GetMaxBlockSize() override { return maxBlock_; }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }
  bool IsMeteringEnabled() override { return metering_; }

 private:
  unsigned maxBlock_;
  bool metering_;
  Atomic::CriticalSection mutex_;
  Util::FFTPool fftPool_;
};

}  // namespace TestSupport

#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "math/IPPFFT.h"

namespace Util {

// A named set of real single-precision FFT states, one per order 1..31,
// created on first demand and shared by all users of the pool. Looking up a
// state that exists takes no lock and allocates nothing, so the audio thread
// may call Get for orders that were prepared; creating one takes the pool's
// critical section. The pool does not guard transforms: one state serves one
// transform at a time.
class FFTPool : noncopyable {
 public:
  static constexpr uint32_t kSlots = 32;

  explicit FFTPool(const String& name);
  ~FFTPool();

  // The state of that order, created on first use; null for order 0 and
  // orders of 32 and more.
  IPP::FFTState_Float* Get(uint32_t order);
  // Makes sure the state of that order exists.
  void Prepare(uint32_t order);
  // How many states Get had to create because no Prepare had made them: each
  // took the lock and the heap, which the audio thread must not.
  uint32_t MadeOnDemand() const { return madeOnDemand_.load(std::memory_order_relaxed); }

  // The shared work buffer, sized for the largest work size of the states
  // made so far; null while that size is 0.
  uint8_t* GetWorkBuffer() const { return workBufferPtr_.load(std::memory_order_acquire); }
  const String& GetName() const { return name_; }

  // floor(log2(length)); 0 for lengths 0 and 1.
  static uint32_t OrderOf(uint32_t length);

 private:
  IPP::FFTState_Float* Create(uint32_t order, bool onDemand);

  String name_;
  Atomic::CriticalSection lock_;
  std::atomic<IPP::FFTState_Float*> slots_[kSlots];
  std::vector<uint8_t> workBuffer_;
  std::atomic<uint8_t*> workBufferPtr_{nullptr};
  std::atomic<uint32_t> madeOnDemand_{0};
};

}  // namespace Util

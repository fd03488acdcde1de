/*
 * Get and Prepare read a slot with an acquire load and enter Create, which takes the lock, only
 * when it is empty. Create stores the work buffer pointer before the state, so a thread that finds
 * a state also finds a buffer large enough for it.
 */
#include "math/FFTPool.h"

namespace Util {

FFTPool::FFTPool(const String& name) : name_(name), lock_(String("%1 Critical Section").Arg(name)) {
  for (auto& slot : slots_) slot.store(nullptr, std::memory_order_relaxed);
}

FFTPool::~FFTPool() {
  for (auto& slot : slots_) IPP::FFTFree_R_32f(slot.exchange(nullptr));
}

IPP::FFTState_Float* FFTPool::Get(uint32_t order) {
  if (order >= kSlots) return nullptr;
  IPP::FFTState_Float* state = slots_[order].load(std::memory_order_acquire);
  return state ? state : Create(order, true);
}

void FFTPool::Prepare(uint32_t order) {
  if (order >= kSlots) return;
  if (!slots_[order].load(std::memory_order_acquire)) Create(order, false);
}

IPP::FFTState_Float* FFTPool::Create(uint32_t order, bool onDemand) {
  Atomic::ScopedLock guard(lock_);
  // Read again under the lock: another thread may have filled the slot since the caller found it
  // empty.
  IPP::FFTState_Float* state = slots_[order].load(std::memory_order_acquire);
  if (state) return state;
  IPP::FFTInitAlloc_R_32f(&state, order);
  if (!state) return nullptr;
  if (onDemand) madeOnDemand_.fetch_add(1, std::memory_order_relaxed);
  int32_t size = 0;
  IPP::FFTGetBufSize_R_32f(state, &size);
  if (size > 0 && size_t(size) > workBuffer_.size()) workBuffer_.resize(size_t(size));
  workBufferPtr_.store(workBuffer_.empty() ? nullptr : workBuffer_.data(), std::memory_order_release);
  slots_[order].store(state, std::memory_order_release);
  return state;
}

// Counts halvings until 1 is left: 1000 takes 9, so order 9.
uint32_t FFTPool::OrderOf(uint32_t length) {
  uint32_t order = 0;
  while (length > 1) {
    length >>= 1;
    ++order;
  }
  return order;
}

}  // namespace Util

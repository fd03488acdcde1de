#include "dsp/element/DSPCommandFIFO.h"

#include <algorithm>

#include "TsBase/Util/Atomic.h"

namespace DSP {

DSPCommandFIFO::DSPCommandFIFO(const String& name, unsigned size, bool growable)
    : name_(name),
      growable_(growable),
      size_(std::max(2u, size)),
      slots_(new DSPCommand*[size_]()),
      readLock_(String("%1 Read Lock").Arg(name)),
      writeLock_(String("%1 Write Lock").Arg(name)) {}

DSPCommandFIFO::~DSPCommandFIFO() { delete[] slots_; }

unsigned DSPCommandFIFO::GetSize() const { return Atomic::Load32(&size_); }

unsigned DSPCommandFIFO::GetCount() const {
  Atomic::ScopedLock lock(const_cast<Atomic::CriticalSection&>(readLock_));
  const uint32_t r = Atomic::Load32(&readIndex_);
  const uint32_t w = Atomic::Load32(&writeIndex_);
  return w >= r ? w - r : size_ - r + w;
}

bool DSPCommandFIFO::Push(DSPCommand* command) {
  Atomic::ScopedLock lock(writeLock_);
  for (;;) {
    const uint32_t w = Atomic::Load32(&writeIndex_);
    const uint32_t next = (w + 1) % size_;
    if (next == Atomic::Load32(&readIndex_)) {
      if (!growable_) return false;
      Grow();
      continue;
    }
    slots_[w] = command;
    Atomic::Store32(&writeIndex_, next);
    return true;
  }
}

bool DSPCommandFIFO::Pop(DSPCommand*& command) {
  Atomic::ScopedLock lock(readLock_);
  for (;;) {
    const uint32_t r = Atomic::Load32(&readIndex_);
    if (r == Atomic::Load32(&writeIndex_)) return false;
    DSPCommand* c = slots_[r];
    if (Atomic::CompareAndSwap32(&readIndex_, (r + 1) % size_, r)) {
      command = c;
      return true;
    }
  }
}

void DSPCommandFIFO::Grow() {
  Atomic::ScopedLock lock(readLock_);
  const uint32_t oldSize = size_;
  const uint32_t r = readIndex_;
  const uint32_t w = writeIndex_;
  DSPCommand** bigger = new DSPCommand*[oldSize * 2]();
  uint32_t n = 0;
  if (w >= r) {
    for (uint32_t i = r; i < w; ++i) bigger[n++] = slots_[i];
  } else {
    for (uint32_t i = r; i < oldSize; ++i) bigger[n++] = slots_[i];
    for (uint32_t i = 0; i < w; ++i) bigger[n++] = slots_[i];
  }
  delete[] slots_;
  slots_ = bigger;
  Atomic::Store32(&size_, oldSize * 2);
  Atomic::Store32(&readIndex_, 0u);
  Atomic::Store32(&writeIndex_, n);
}

}  // namespace DSP

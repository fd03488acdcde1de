#include "TsBase/Util/ScratchAllocator.h"

#include "TsBase/Util/CriticalSection.h"

namespace Util {

ScratchAllocator::ScratchAllocator(const String& name, unsigned size)
    : name_(name), lock_(new Atomic::CriticalSection(String("%1 Critical Section").Arg(name))), block_(size, 0) {}

ScratchAllocator::~ScratchAllocator() = default;

bool ScratchAllocator::Reserve(unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  if (bytes <= block_.size()) return true;
  if (fill_ != 0 && fill_ <= block_.size()) return false;
  block_.resize(bytes, 0);
  fill_ = 0;
  return true;
}

void* ScratchAllocator::Allocate(unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  if (fill_ > block_.size()) fill_ = 0;
  const uint64_t end = uint64_t(fill_) + bytes;
  if (end > block_.size()) return new uint8_t[bytes ? bytes : 1];
  void* piece = block_.data() + fill_;
  fill_ = uint32_t(end);
  return piece;
}

void ScratchAllocator::Free(void* pointer, unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  if (fill_ > block_.size()) {
    fill_ = 0;
    return;
  }
  const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block_.data());
  if (!block_.empty() && p >= begin && p < begin + block_.size()) {
    if (fill_ >= bytes) fill_ -= bytes;
  } else if (pointer) {
    delete[] static_cast<uint8_t*>(pointer);
  }
}

unsigned ScratchAllocator::GetFill() const {
  Atomic::ScopedLock hold(*lock_);
  return fill_;
}

unsigned ScratchAllocator::GetSize() const {
  Atomic::ScopedLock hold(*lock_);
  return unsigned(block_.size());
}

}  // namespace Util

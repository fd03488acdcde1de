#include "TsBase/Util/ScratchAllocator.h"

#include "TsBase/Util/CriticalSection.h"

namespace Util {

ScratchAllocator::ScratchAllocator(const String& name, unsigned size)
    : name_(name), lock_(new Atomic::CriticalSection(String("%1 Critical Section").Arg(name))), block_(size) {}

ScratchAllocator::~ScratchAllocator() = default;

bool ScratchAllocator::Reserve(unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  return block_.Enlarge(bytes);
}

void* ScratchAllocator::Allocate(unsigned bytes) {
  if (void* piece = block_.Take(bytes)) return piece;
  heapFallbacks_.fetch_add(1, std::memory_order_relaxed);
  return new uint8_t[bytes ? bytes : 1];
}

void ScratchAllocator::Free(void* pointer, unsigned bytes) {
  if (!block_.GiveBack(pointer, bytes) && pointer) delete[] static_cast<uint8_t*>(pointer);
}

}  // namespace Util

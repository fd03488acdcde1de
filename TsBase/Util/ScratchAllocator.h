#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "TsBase/Util/BumpBlock.h"
#include "TsBase/Util/String.h"

namespace Atomic {
class CriticalSection;
}

namespace Util {

// Scratch memory from one block allocated in advance, given back in the
// reverse order of allocation (stack order). A request that does not fit is
// served from the heap and deleted again by Free; GetHeapFallbackCount
// counts them, so that a user can tell that its reservation was too small.
//
// Allocate and Free never lock or wait (the audio thread uses them); Reserve
// belongs to the owner and takes the allocator's critical section.
class ScratchAllocator {
 public:
  ScratchAllocator(const String& name, unsigned size);
  ~ScratchAllocator();
  ScratchAllocator(const ScratchAllocator&) = delete;
  ScratchAllocator& operator=(const ScratchAllocator&) = delete;

  // Enlarges the block to at least `bytes` zero bytes. Refused (false)
  // while pieces are handed out, since the block moves.
  bool Reserve(unsigned bytes);
  void* Allocate(unsigned bytes);
  void Free(void* pointer, unsigned bytes);

  unsigned GetFill() const { return block_.GetFill(); }
  unsigned GetSize() const { return block_.GetSize(); }
  unsigned GetHeapFallbackCount() const { return heapFallbacks_.load(std::memory_order_relaxed); }
  const String& GetName() const { return name_; }
  // The owner's lock (Reserve and the heap fallback); the users of the block
  // never take it.
  Atomic::CriticalSection& GetLock() const { return *lock_; }

 private:
  String name_;
  std::unique_ptr<Atomic::CriticalSection> lock_;
  BumpBlock block_;
  std::atomic<unsigned> heapFallbacks_{0};
};

}  // namespace Util

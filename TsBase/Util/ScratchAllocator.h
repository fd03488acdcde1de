#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"

namespace Atomic {
class CriticalSection;
}

namespace Util {

// Scratch memory from one block allocated in advance, given back in the
// reverse order of allocation (stack order). A request that does not fit is
// served from the heap and deleted again by Free.
class ScratchAllocator {
 public:
  ScratchAllocator(const String& name, unsigned size);
  ~ScratchAllocator();
  ScratchAllocator(const ScratchAllocator&) = delete;
  ScratchAllocator& operator=(const ScratchAllocator&) = delete;

  // Enlarges the block to at least `bytes` (new bytes zero). Refused (false)
  // while pieces are handed out, since the block moves.
  bool Reserve(unsigned bytes);
  void* Allocate(unsigned bytes);
  void Free(void* pointer, unsigned bytes);

  unsigned GetFill() const;
  unsigned GetSize() const;
  const String& GetName() const { return name_; }

 private:
  String name_;
  std::unique_ptr<Atomic::CriticalSection> lock_;
  std::vector<uint8_t> block_;
  uint32_t fill_ = 0;
};

}  // namespace Util

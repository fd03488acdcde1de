#pragma once

#include <cstdlib>

namespace Util {

// The allocator interface through which numeric code and DSP elements take
// memory.
class Allocator {
 public:
  virtual ~Allocator() = default;
  // A piece of at least `bytes` bytes.
  virtual void* Allocate(unsigned bytes) = 0;
  // Gives back a piece with its size.
  virtual void Free(void* pointer, unsigned bytes = 0) = 0;
  // The largest request served.
  virtual unsigned GetMaxAllocationSize() const { return 0xFFFFFFFFu; }
  virtual bool IsThreadSafe() const { return true; }
  virtual bool NeedsLocking() const { return !IsThreadSafe(); }
};

// The C heap.
class DefaultAllocator : public Allocator {
 public:
  void* Allocate(unsigned bytes) override { return std::malloc(bytes); }
  void Free(void* pointer, unsigned /*bytes*/ = 0) override { std::free(pointer); }
};

}  // namespace Util

#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "TsBase/Util/Allocator.h"

namespace Util {

// Base of classes that take their memory from a caller-chosen allocator.
// Without one, the object owns a DefaultAllocator of its own. The allocator
// in use is never owned otherwise and must outlive the object.
class HasAllocator {
 public:
  explicit HasAllocator(Allocator* allocator = nullptr);
  // A copy shares a borrowed allocator and makes its own default allocator
  // when the source owned one.
  HasAllocator(const HasAllocator& other);
  HasAllocator& operator=(const HasAllocator& other);
  virtual ~HasAllocator();

  Allocator* GetAllocator() const { return allocator_; }
  bool OwnsAllocator() const { return owned_ != nullptr; }

 protected:
  // Storage for count elements of T from the allocator in use; a count
  // beyond the allocator's largest request throws std::length_error.
  template <typename T>
  T* AllocateArray(uint32_t count) const {
    const unsigned raw = allocator_->GetMaxAllocationSize();
    const int64_t limit = int32_t(raw) < 0 ? int64_t(INT32_MAX) : int64_t(int32_t(raw));
    const uint64_t bytes = uint64_t(count) * sizeof(T);
    if (int64_t(count) > limit || bytes > 0xFFFFFFFFull) throw std::length_error("allocation exceeds the allocator's limit");
    void* p = allocator_->Allocate(unsigned(bytes));
    if (!p && bytes) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  template <typename T>
  void FreeArray(T* p, uint32_t count) const {
    if (p) allocator_->Free(p, unsigned(uint64_t(count) * sizeof(T)));
  }

 private:
  Allocator* allocator_;
  std::unique_ptr<DefaultAllocator> owned_;
};

}  // namespace Util

/*
 * The allocator in use is either borrowed or held by owned_, and copying tells the two cases apart
 * by whether owned_ is set.
 */
#include "math/HasAllocator.h"

namespace Util {

HasAllocator::HasAllocator(Allocator* allocator) {
  if (!allocator) {
    owned_ = std::make_unique<DefaultAllocator>();
    allocator = owned_.get();
  }
  allocator_ = allocator;
}

HasAllocator::HasAllocator(const HasAllocator& other) : HasAllocator(other.owned_ ? nullptr : other.allocator_) {}

// Arrays from the old allocator must be freed first, as FreeArray uses the current one.
HasAllocator& HasAllocator::operator=(const HasAllocator& other) {
  if (this == &other) return *this;
  if (other.owned_) {
    if (!owned_) owned_ = std::make_unique<DefaultAllocator>();
    allocator_ = owned_.get();
  } else {
    owned_.reset();
    allocator_ = other.allocator_;
  }
  return *this;
}

HasAllocator::~HasAllocator() { allocator_ = nullptr; }

}  // namespace Util

#include "TsBase/Util/PoolAllocator.h"

#include <algorithm>

#include "TsBase/Util/Atomic.h"
#include "TsBase/Util/CriticalSection.h"

namespace Util {

PoolAllocator::PoolAllocator(const String& name, unsigned capacity)
    : name_(name), lock_(new Atomic::CriticalSection(String("%1 Critical Section").Arg(name))), block_(capacity, 0) {}

PoolAllocator::~PoolAllocator() { FreeHeapPiecesLocked(); }

void PoolAllocator::FreeHeapPiecesLocked() {
  for (uint8_t* p : heapPieces_) delete[] p;
  heapPieces_.clear();
}

void* PoolAllocator::Allocate(unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  uint32_t fill = fill_;
  if (fill > block_.size()) fill = 0;
  const uint64_t end = uint64_t(fill) + bytes;
  if (end > peak_) peak_ = uint32_t(std::min<uint64_t>(end, 0xFFFFFFFFu));
  if (end > block_.size()) {
    Atomic::Store32(&fill_, fill);
    uint8_t* piece = new uint8_t[bytes ? bytes : 1];
    try {
      heapPieces_.push_back(piece);
    } catch (...) {
      delete[] piece;
      throw;
    }
    return piece;
  }
  Atomic::Store32(&fill_, uint32_t(end));
  return block_.data() + fill;
}

void PoolAllocator::Free(void* pointer, unsigned /*bytes*/) {
  if (!pointer) return;
  Atomic::ScopedLock hold(*lock_);
  auto it = std::find(heapPieces_.begin(), heapPieces_.end(), static_cast<uint8_t*>(pointer));
  if (it == heapPieces_.end()) return;  // a pool piece, or not ours
  delete[] * it;
  heapPieces_.erase(it);
}

unsigned PoolAllocator::GetFill() const { return Atomic::Load32(&fill_); }

void PoolAllocator::SetFill(unsigned fill) {
  Atomic::ScopedLock hold(*lock_);
  const uint32_t value = fill_ > block_.size() ? 0 : fill;
  Atomic::Store32(&fill_, value);
  if (value == 0) FreeHeapPiecesLocked();  // nothing can be in use any more
}

bool PoolAllocator::Reserve(unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  if (bytes <= block_.size()) return true;
  if (fill_ != 0) return false;
  block_.assign(bytes, 0);
  return true;
}

void PoolAllocator::Release(void* /*pointer*/, unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  if (fill_ >= bytes) Atomic::Store32(&fill_, fill_ - bytes);
}

unsigned PoolAllocator::GetCapacity() const {
  Atomic::ScopedLock hold(*lock_);
  return unsigned(block_.size());
}

unsigned PoolAllocator::GetPeakDemand() const {
  Atomic::ScopedLock hold(*lock_);
  return peak_;
}

unsigned PoolAllocator::GetHeapPieceCount() const {
  Atomic::ScopedLock hold(*lock_);
  return unsigned(heapPieces_.size());
}

}  // namespace Util

#include "TsBase/Util/PoolAllocator.h"

#include <algorithm>

#include "TsBase/Util/CriticalSection.h"

namespace Util {

PoolAllocator::PoolAllocator(const String& name, unsigned capacity)
    : name_(name), lock_(new Atomic::CriticalSection(String("%1 Critical Section").Arg(name))), block_(capacity) {}

PoolAllocator::~PoolAllocator() { FreeHeapPiecesLocked(); }

void PoolAllocator::FreeHeapPiecesLocked() {
  for (uint8_t* p : heapPieces_) delete[] p;
  heapPieces_.clear();
  heapPieceCount_.store(0, std::memory_order_release);
}

void* PoolAllocator::Allocate(unsigned bytes) {
  uint64_t end = 0;
  void* piece = block_.Take(bytes, &end);
  const uint32_t demand = uint32_t(std::min<uint64_t>(end, 0xFFFFFFFFu));
  uint32_t peak = peak_.load(std::memory_order_relaxed);
  while (demand > peak && !peak_.compare_exchange_weak(peak, demand, std::memory_order_relaxed)) {
  }
  if (piece) return piece;
  // The slow path of a block too small: the heap, and the lock for its list.
  Atomic::ScopedLock hold(*lock_);
  uint8_t* heap = new uint8_t[bytes ? bytes : 1];
  try {
    heapPieces_.push_back(heap);
  } catch (...) {
    delete[] heap;
    throw;
  }
  heapPieceCount_.store(unsigned(heapPieces_.size()), std::memory_order_release);
  return heap;
}

void PoolAllocator::Free(void* pointer, unsigned /*bytes*/) {
  if (!pointer || GetHeapPieceCount() == 0) return;  // a pool piece, or not ours
  Atomic::ScopedLock hold(*lock_);
  auto it = std::find(heapPieces_.begin(), heapPieces_.end(), static_cast<uint8_t*>(pointer));
  if (it == heapPieces_.end()) return;
  delete[] * it;
  heapPieces_.erase(it);
  heapPieceCount_.store(unsigned(heapPieces_.size()), std::memory_order_release);
}

void PoolAllocator::SetFill(unsigned fill) {
  if (block_.SetFill(fill) != 0 || GetHeapPieceCount() == 0) return;
  Atomic::ScopedLock hold(*lock_);
  FreeHeapPiecesLocked();  // the step is over: nothing can be in use any more
}

bool PoolAllocator::Reserve(unsigned bytes) {
  Atomic::ScopedLock hold(*lock_);
  return block_.Enlarge(bytes);
}

void PoolAllocator::Release(void* /*pointer*/, unsigned bytes) { block_.Lower(bytes); }

}  // namespace Util

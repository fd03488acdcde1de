#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Allocator.h"
#include "TsBase/Util/BumpBlock.h"
#include "TsBase/Util/String.h"

namespace Atomic {
class CriticalSection;
}

namespace Util {

// An allocator over one block allocated in advance. Pieces are handed out
// from the start of the block and never given back one by one: the user saves
// the fill before a processing step and restores it afterwards. Sizes are not
// rounded, so callers keep their pieces aligned by asking for whole samples.
// Allocate, GetFill and SetFill are atomic operations that never lock or
// wait, so the audio thread marks and releases the pool freely.
//
// A request that does not fit is served from the heap so that it never fails.
// Such pieces are given back by Free, or all together once the fill returns
// to 0; GetPeakDemand tells the owner how large a block would have served
// every request, so that it can Reserve that much before processing starts.
// Only that fallback and the owner's calls take the allocator's lock.
class PoolAllocator : public Allocator {
 public:
  PoolAllocator(const String& name, unsigned capacity);
  ~PoolAllocator() override;

  void* Allocate(unsigned bytes) override;
  // Pool pieces return only through SetFill; heap pieces are deleted.
  void Free(void* pointer, unsigned bytes = 0) override;

  unsigned GetFill() const { return block_.GetFill(); }
  // Sets the fill, or 0 when the current fill lies beyond the block.
  void SetFill(unsigned fill);
  unsigned GetMark() const { return GetFill(); }
  void ReleaseToMark(unsigned mark) { SetFill(mark); }

  // Enlarges the block to at least `bytes` zero bytes. Refused (false) while
  // pieces are handed out, since the block moves.
  bool Reserve(unsigned bytes);
  // Lowers the fill by `bytes` when it holds at least that many.
  void Release(void* pointer, unsigned bytes);

  unsigned GetCapacity() const { return block_.GetSize(); }
  // The largest fill any request would have needed.
  unsigned GetPeakDemand() const { return peak_.load(std::memory_order_relaxed); }
  // Heap pieces handed out and not yet given back.
  unsigned GetHeapPieceCount() const { return heapPieceCount_.load(std::memory_order_acquire); }
  const String& GetName() const { return name_; }
  // The owner's lock (Reserve and the heap fallback); the users of the block
  // never take it.
  Atomic::CriticalSection& GetLock() const { return *lock_; }

  // Restores the fill when a processing step ends, however it ends.
  class ScopedFill {
   public:
    explicit ScopedFill(PoolAllocator& pool) : pool_(pool), fill_(pool.GetFill()) {}
    ~ScopedFill() { pool_.SetFill(fill_); }
    ScopedFill(const ScopedFill&) = delete;
    ScopedFill& operator=(const ScopedFill&) = delete;

   private:
    PoolAllocator& pool_;
    unsigned fill_;
  };

 private:
  void FreeHeapPiecesLocked();

  String name_;
  std::unique_ptr<Atomic::CriticalSection> lock_;
  BumpBlock block_;
  std::atomic<uint32_t> peak_{0};
  std::vector<uint8_t*> heapPieces_;  // under the lock
  std::atomic<unsigned> heapPieceCount_{0};
};

}  // namespace Util

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Allocator.h"
#include "TsBase/Util/PoolAllocator.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "tests/support/LockCounter.h"

namespace {
bool Inside(const void* p, const void* base, unsigned size) {
  const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
  return a >= b && a < b + size;
}
}  // namespace

TEST(AllocatorTest, InterfaceDefaults) {
  Util::DefaultAllocator heap;
  Util::Allocator& a = heap;
  EXPECT_EQ(a.GetMaxAllocationSize(), 0xFFFFFFFFu);
  EXPECT_TRUE(a.IsThreadSafe());
  EXPECT_FALSE(a.NeedsLocking());
  void* p = a.Allocate(64);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 64);
  a.Free(p, 64);

  struct Unsafe : Util::DefaultAllocator {
    bool IsThreadSafe() const override { return false; }
  } unsafe;
  EXPECT_TRUE(static_cast<Util::Allocator&>(unsafe).NeedsLocking());
}

TEST(ScratchAllocatorTest, StackOrderAndHeapFallback) {
  Util::ScratchAllocator scratch(String("Meter Scratch"), 64);
  void* a = scratch.Allocate(16);
  void* b = scratch.Allocate(32);
  EXPECT_EQ(static_cast<uint8_t*>(b), static_cast<uint8_t*>(a) + 16);
  EXPECT_EQ(scratch.GetFill(), 48u);
  void* c = scratch.Allocate(32);  // does not fit: from the heap
  EXPECT_FALSE(Inside(c, a, 64));
  std::memset(c, 1, 32);
  EXPECT_EQ(scratch.GetFill(), 48u);
  scratch.Free(c, 32);  // deleted (the sanitizer would see a leak otherwise)
  EXPECT_EQ(scratch.GetFill(), 48u);
  scratch.Free(b, 32);
  scratch.Free(a, 16);
  EXPECT_EQ(scratch.GetFill(), 0u);

  void* big = scratch.Allocate(1000);  // larger than the block, on an empty allocator
  std::memset(big, 2, 1000);
  EXPECT_EQ(scratch.GetFill(), 0u);
  scratch.Free(big, 1000);
  scratch.Free(nullptr, 8);
  EXPECT_EQ(scratch.GetFill(), 0u);
}

TEST(ScratchAllocatorTest, ReserveGrowsOnlyWhileNothingIsHandedOut) {
  Util::ScratchAllocator scratch(String("Host Scratch"), 8);
  EXPECT_TRUE(scratch.Reserve(4));
  EXPECT_EQ(scratch.GetSize(), 8u);
  void* p = scratch.Allocate(8);
  EXPECT_FALSE(scratch.Reserve(64));  // would move the piece in use
  scratch.Free(p, 8);
  EXPECT_TRUE(scratch.Reserve(64));
  EXPECT_EQ(scratch.GetSize(), 64u);
  auto* q = static_cast<uint8_t*>(scratch.Allocate(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], 0) << i;
  scratch.Free(q, 64);
}

TEST(PoolAllocatorTest, MarkAndReleaseReusesTheSameBytes) {
  Util::PoolAllocator pool(String("ElementHost PoolAllocator"), 256);
  Util::Allocator& a = pool;
  void* before = a.Allocate(16);
  const unsigned mark = pool.GetFill();
  EXPECT_EQ(mark, 16u);
  void* first = a.Allocate(64);
  a.Allocate(32);
  a.Free(first, 64);  // pool pieces return only through the fill
  EXPECT_EQ(pool.GetFill(), 112u);
  pool.SetFill(mark);
  EXPECT_EQ(a.Allocate(8), first);
  EXPECT_EQ(static_cast<uint8_t*>(first), static_cast<uint8_t*>(before) + 16);
  EXPECT_EQ(a.GetMaxAllocationSize(), 0xFFFFFFFFu);
  EXPECT_TRUE(a.IsThreadSafe());

  try {
    Util::PoolAllocator::ScopedFill step(pool);
    a.Allocate(100);
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(pool.GetFill(), 24u);
}

TEST(PoolAllocatorTest, HeapFallbackIsNeverLostAndReserveAvoidsIt) {
  Util::PoolAllocator empty(String("ElementHost PoolAllocator"), 0);
  void* p = empty.Allocate(128);  // capacity 0: every request from the heap
  void* q = empty.Allocate(64);
  std::memset(p, 3, 128);
  std::memset(q, 4, 64);
  EXPECT_EQ(empty.GetFill(), 0u);
  EXPECT_EQ(empty.GetHeapPieceCount(), 2u);
  empty.Free(q, 64);
  EXPECT_EQ(empty.GetHeapPieceCount(), 1u);
  empty.SetFill(0);  // the step is over: the rest goes back too
  EXPECT_EQ(empty.GetHeapPieceCount(), 0u);
  EXPECT_EQ(empty.GetPeakDemand(), 128u);

  // The owner reserves the demand before processing; the same requests then
  // come from the block.
  ASSERT_TRUE(empty.Reserve(empty.GetPeakDemand()));
  EXPECT_EQ(empty.GetCapacity(), 128u);
  void* r = empty.Allocate(128);
  EXPECT_EQ(empty.GetHeapPieceCount(), 0u);
  EXPECT_EQ(empty.GetFill(), 128u);
  EXPECT_FALSE(empty.Reserve(1024));  // pieces handed out: the block stays
  empty.Release(r, 100);
  EXPECT_EQ(empty.GetFill(), 28u);
  empty.Release(r, 100);  // more than the fill: unchanged
  EXPECT_EQ(empty.GetFill(), 28u);
}

TEST(PoolAllocatorTest, ThreadsGetDisjointPieces) {
  Util::PoolAllocator pool(String("Shared Pool"), 4 * 1000 * 8);
  std::vector<std::vector<uint8_t*>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) got[t].push_back(static_cast<uint8_t*>(pool.Allocate(8)));
    });
  for (auto& th : threads) th.join();
  std::vector<uint8_t*> all;
  for (auto& v : got) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  for (size_t i = 1; i < all.size(); ++i) ASSERT_GE(all[i] - all[i - 1], 8) << i;
  EXPECT_EQ(pool.GetFill(), 32000u);
  EXPECT_EQ(pool.GetHeapPieceCount(), 0u);
}

// The owner enlarges the block while another thread takes and gives back
// pieces: a piece is never taken from a block that is being replaced (the
// sanitizer sees any use of a freed block), the taking thread makes no lock
// call, and every piece that found the block moving came from the heap and
// went back to it.
TEST(ScratchAllocatorTest, ReserveWhileAnotherThreadAllocatesNeverHandsOutAFreedBlock) {
  Util::ScratchAllocator scratch(String("Host Scratch"), 64);
  std::atomic<bool> stop{false};
  TestSupport::LockCounts locks;
  std::atomic<unsigned> pieces{0};
  std::thread user([&] {
    TestSupport::LockCounter::Begin();
    while (!stop.load(std::memory_order_relaxed)) {
      auto* a = static_cast<uint8_t*>(scratch.Allocate(32));
      auto* b = static_cast<uint8_t*>(scratch.Allocate(16));
      std::memset(a, 1, 32);
      std::memset(b, 2, 16);
      scratch.Free(b, 16);
      scratch.Free(a, 32);
      ++pieces;
    }
    locks = TestSupport::LockCounter::End();
  });
  // The growth starts once the other thread is taking pieces (a loaded
  // machine may start it late), and each enlargement waits for a moment when
  // nothing is handed out.
  while (pieces.load() == 0) std::this_thread::yield();
  unsigned grown = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (unsigned size = 128; grown < 200 && std::chrono::steady_clock::now() < deadline;)
    if (scratch.Reserve(size)) {
      ++grown;
      size += 64;
    }
  const unsigned before = pieces.load();
  while (pieces.load() < before + 2) std::this_thread::yield();  // the new block is used too
  stop = true;
  user.join();
  EXPECT_GT(grown, 0u);
  EXPECT_EQ(locks.blocking + locks.tries, 0u);
  EXPECT_EQ(scratch.GetFill(), 0u);
}

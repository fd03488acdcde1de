#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "TsBase/Util/CommandRing.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

using Atomic::PointerRing;
using Atomic::RingOwner;

namespace {

void* Item(uintptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t Value(void* p) { return reinterpret_cast<uintptr_t>(p); }

// Waits without a system call, so that the lock counter sees only the ring.
inline void Spin() { __builtin_ia32_pause(); }

// What the real-time side of a run did.
struct RealTimeSide {
  TestSupport::LockCounts locks;
  unsigned heapCalls = 99;
};

}  // namespace

// Growth hands a segment over instead of copying: the pointers already
// queued stay where they are, pushes continue in the new segment, and the
// owner frees the old one once the popping side has left it.
TEST(CommandRing, GrowthHandsOverASegmentAndFreesTheOldOneAfterThePopperLeft) {
  for (RingOwner owner : {RingOwner::kPushes, RingOwner::kPops}) {
    SCOPED_TRACE(owner == RingOwner::kPushes ? "owner pushes" : "owner pops");
    PointerRing ring(String("Ring"), 4, true, owner);
    void* p = nullptr;
    for (uintptr_t i = 1; i <= 2; ++i) ASSERT_TRUE(ring.Push(Item(i)));
    ASSERT_TRUE(ring.Pop(p));  // the read index now stands inside the ring
    for (uintptr_t i = 3; i <= 4; ++i) ASSERT_TRUE(ring.Push(Item(i)));
    EXPECT_FALSE(ring.TryPush(Item(99)));  // full; a try never grows
    ASSERT_TRUE(ring.Reserve(5));          // room for 5 in the newest segment
    EXPECT_EQ(ring.GetCapacity(), 8u);
    EXPECT_FALSE(ring.Reserve(7));  // already there
    for (uintptr_t i = 5; i <= 9; ++i) ASSERT_TRUE(ring.Push(Item(i)));
    EXPECT_EQ(ring.GetCount(), 8u);
    EXPECT_EQ(ring.GetSegmentCount(), 2u);
    std::vector<uintptr_t> popped;
    while (ring.Pop(p)) popped.push_back(Value(p));
    EXPECT_EQ(popped, (std::vector<uintptr_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    ring.Reserve(0);  // an owner call collects what the popper left
    EXPECT_EQ(ring.GetSegmentCount(), 1u);
    EXPECT_EQ(ring.GetCount(), 0u);
  }
  // An owner that pushes grows a full growable ring itself; a real-time
  // pusher never does.
  PointerRing uiPushes(String("UI pushes"), 2, true, RingOwner::kPushes);
  EXPECT_TRUE(uiPushes.Push(Item(1)));
  EXPECT_TRUE(uiPushes.Push(Item(2)));
  EXPECT_EQ(uiPushes.GetCapacity(), 4u);
  PointerRing rtPushes(String("RT pushes"), 2, true, RingOwner::kPops);
  EXPECT_TRUE(rtPushes.Push(Item(1)));
  EXPECT_FALSE(rtPushes.Push(Item(2)));
  EXPECT_FALSE(rtPushes.HasRoom());
  EXPECT_EQ(rtPushes.GetCapacity(), 2u);
  rtPushes.Grow();  // handed over: the next push takes it
  EXPECT_TRUE(rtPushes.HasRoom());
  EXPECT_TRUE(rtPushes.Push(Item(2)));
  void* p = nullptr;
  ASSERT_TRUE(rtPushes.Pop(p));
  EXPECT_EQ(Value(p), 1u);
  ASSERT_TRUE(rtPushes.Pop(p));
  EXPECT_EQ(Value(p), 2u);
}

// The owner grows the ring again and again while the real-time side works
// its end on another thread: every pointer arrives once, in order, and the
// real-time side makes no lock call and no heap call. Both directions: the
// process FIFO (the UI side pushes) and the UI FIFO (the UI side pops).
TEST(CommandRing, GrowthDuringTrafficLosesNothingAndKeepsOrder) {
  const uintptr_t kItems = 60000;
  const uintptr_t kGrowEvery = kItems / 14;

  {
    SCOPED_TRACE("owner pushes, real-time side pops");
    PointerRing ring(String("Process FIFO"), 2, true, RingOwner::kPushes);
    RealTimeSide rt;
    uintptr_t next = 1, wrong = 0;
    std::thread audio([&] {
      TestSupport::HeapCounter::Begin();
      TestSupport::LockCounter::Begin();
      void* p = nullptr;
      while (next <= kItems) {
        if (!ring.Pop(p)) {
          Spin();
          continue;
        }
        if (Value(p) != next) ++wrong;
        ++next;
      }
      rt.locks = TestSupport::LockCounter::End();
      rt.heapCalls = TestSupport::HeapCounter::End();
    });
    for (uintptr_t i = 1; i <= kItems; ++i) {
      if (i % kGrowEvery == 0) ring.Grow();
      ASSERT_TRUE(ring.Push(Item(i)));
    }
    audio.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(next, kItems + 1);
    EXPECT_EQ(ring.GetCount(), 0u);
    EXPECT_GE(ring.GetCapacity(), 2u << 14);
    EXPECT_EQ(rt.locks.blocking + rt.locks.tries, 0u);
    EXPECT_EQ(rt.heapCalls, 0u);
  }

  {
    SCOPED_TRACE("real-time side pushes, owner pops");
    PointerRing ring(String("UI FIFO"), 2, true, RingOwner::kPops);
    RealTimeSide rt;
    std::thread audio([&] {
      TestSupport::HeapCounter::Begin();
      TestSupport::LockCounter::Begin();
      for (uintptr_t i = 1; i <= kItems; ++i)
        while (!ring.Push(Item(i))) Spin();  // full: the owner hands a segment over
      rt.locks = TestSupport::LockCounter::End();
      rt.heapCalls = TestSupport::HeapCounter::End();
    });
    uintptr_t expected = 1, wrong = 0;
    void* p = nullptr;
    while (expected <= kItems) {
      if (!ring.Pop(p)) {
        std::this_thread::yield();
        continue;
      }
      if (Value(p) != expected) ++wrong;
      if (expected % kGrowEvery == 0) ring.Grow();
      ++expected;
    }
    audio.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_FALSE(ring.Pop(p));
    EXPECT_GE(ring.GetCapacity(), 2u << 13);
    // One more round takes a segment still on offer; then every segment the
    // popper left has been freed by the owner.
    ASSERT_TRUE(ring.Push(Item(1)));
    ASSERT_TRUE(ring.Pop(p));
    EXPECT_EQ(ring.GetSegmentCount(), 1u);
    EXPECT_EQ(rt.locks.blocking + rt.locks.tries, 0u);
    EXPECT_EQ(rt.heapCalls, 0u);
  }
}

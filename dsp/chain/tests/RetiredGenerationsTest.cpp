// The list of retired generations: each freed whole with its last holder, on
// the thread that reclaims, never on a thread that only lets go.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "dsp/chain/RetiredGenerations.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

using DSP::Generation;
using DSP::RetiredGenerations;

namespace {

// Notes the thread it was freed on, and whether the objects after it in its
// generation were already gone then.
struct Probe {
  Probe(std::thread::id* freed, std::weak_ptr<int> next, bool* nextGoneFirst)
      : freedOn(freed), after(std::move(next)), afterGoneFirst(nextGoneFirst) {}
  std::thread::id* freedOn;
  std::weak_ptr<int> after;
  bool* afterGoneFirst;
  ~Probe() {
    *freedOn = std::this_thread::get_id();
    *afterGoneFirst = after.expired();
  }
};

struct Retired {
  std::thread::id freedOn;
  bool afterGoneFirst = false;
  std::weak_ptr<int> link;
  bool Freed() const { return freedOn != std::thread::id(); }
  // The generation standing in the list: a probe for the elements, then a
  // link that points into them.
  void RetireInto(RetiredGenerations& list) {
    auto pointer = std::make_shared<int>(7);
    link = pointer;
    auto element = std::make_shared<Probe>(&freedOn, link, &afterGoneFirst);
    list.Retire({boost::any(element), boost::any(pointer)});
  }
};

}  // namespace

TEST(RetiredGenerations, AGenerationIsFreedWholeWhenItsLastHolderLetsGoAndNotBefore) {
  const struct {
    const char* what;
    unsigned holders;
  } cases[] = {{"no holder: the next reclaim frees it", 0}, {"one holder", 1}, {"three holders", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RetiredGenerations list;
    Retired g;
    std::vector<Generation::Hold> holds(c.holders, list.Hold());
    g.RetireInto(list);
    EXPECT_FALSE(g.Freed()) << "retiring frees nothing";
    EXPECT_EQ(list.Count(), 1u);
    for (unsigned k = 0; k < c.holders; ++k) {
      EXPECT_EQ(list.Reclaim(), 0u) << "freed with " << c.holders - k << " holders left";
      EXPECT_FALSE(g.Freed());
      holds.pop_back();
      EXPECT_FALSE(g.Freed()) << "freed by a holder's drop";
    }
    EXPECT_EQ(list.Reclaim(), 1u);
    EXPECT_TRUE(g.Freed());
    EXPECT_TRUE(g.afterGoneFirst) << "the link outlived the element it points into";
    EXPECT_EQ(list.Count(), 0u);
  }
}

// Generations go in any order, each with its own holders; a hold of the
// standing generation keeps only what the next retirement puts in it.
TEST(RetiredGenerations, EachGenerationGoesWithItsOwnHolders) {
  RetiredGenerations list;
  Retired first, second, third;
  Generation::Hold editor = list.Hold();
  first.RetireInto(list);
  Generation::Hold window = list.Hold();
  second.RetireInto(list);
  third.RetireInto(list);
  EXPECT_EQ(list.Reclaim(), 1u);
  EXPECT_TRUE(third.Freed());
  EXPECT_FALSE(first.Freed() || second.Freed());
  window.reset();
  EXPECT_EQ(list.Reclaim(), 1u);
  EXPECT_TRUE(second.Freed());
  EXPECT_FALSE(first.Freed());
  Generation::Hold standing = list.Hold();
  editor.reset();
  EXPECT_EQ(list.Reclaim(), 1u);
  EXPECT_TRUE(first.Freed());
  EXPECT_EQ(list.Count(), 0u);
}

// The audio thread, holding the last hold, lets go with neither a heap call
// nor a lock; the generation stays until the UI thread reclaims it, and is
// freed there.
TEST(RetiredGenerations, TheAudioThreadOnlyLetsGo) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  RetiredGenerations list;
  Retired g;
  Generation::Hold audio = list.Hold();
  g.RetireInto(list);
  EXPECT_EQ(list.Reclaim(), 0u);
  unsigned heapCalls = ~0u;
  TestSupport::LockCounts locks;
  std::thread audioThread([&] {
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    audio.reset();
    locks = TestSupport::LockCounter::End();
    heapCalls = TestSupport::HeapCounter::End();
  });
  audioThread.join();
  EXPECT_EQ(heapCalls, 0u);
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_FALSE(g.Freed()) << "freed on the audio thread";
  EXPECT_EQ(list.Reclaim(), 1u);
  EXPECT_EQ(g.freedOn, std::this_thread::get_id());
}

/*
 * Checks large-block handling at three levels: a fixed-size table from address to byte count, the
 * calls that map and unmap blocks within this process, and the figures printed by two probe
 * programs. The table is driven next to a std::map that predicts each result. The mapping test
 * reads the counters before and after its calls and compares the differences. The last test runs
 * one probe with the program's operator new and one with the heap alone, so that the second shows
 * what the first avoids.
 */
#include "TsBase/Util/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TsBase/Util/tests/ProbeFigures.h"

namespace {

// A small table, so that runs collide and wrap past its end: every removal
// in a random order leaves every other entry reachable.
TEST(LargeBlockTable, EveryEntryStaysReachableThroughRemovalsInAnyOrder) {
  // Addresses come from 64 pages, 4096 to 262144, while the table takes at most 8 entries, so both
  // full-table refusals and removals of absent blocks come up often.
  constexpr size_t kSlots = 16;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto table = std::make_unique<Util::detail::BlockTable<kSlots>>();
    std::map<uintptr_t, size_t> model;
    for (int step = 0; step < 400; ++step) {
      const uintptr_t block = uintptr_t(1 + random() % 64) << 12;
      if (random() % 2) {
        // Insertion must succeed only below half full: with 7 entries held the eighth goes in,
        // with 8 held the next is refused and the model stays as it was.
        const bool inserted = !model.count(block) && model.size() < kSlots / 2;
        if (!model.count(block)) {
          ASSERT_EQ(table->insert(block, block * 3), inserted);
          if (inserted) model[block] = block * 3;
        }
      } else {
        const auto it = model.find(block);
        // Each stored size is block * 3 and so never 0, which lets a result of 0 mean that the
        // block was absent.
        ASSERT_EQ(table->remove(block), it == model.end() ? 0u : it->second);
        if (it != model.end()) model.erase(it);
      }
      ASSERT_EQ(table->size(), model.size());
    }
    for (const auto& [block, bytes] : model) ASSERT_EQ(table->remove(block), bytes);
    EXPECT_EQ(table->size(), 0u);
  }
}

// Half of 8 slots is 4: the fifth block is refused until the removal of the second one makes room
// for it.
TEST(LargeBlockTable, RefusesPastHalfFullAndNoAddress) {
  Util::detail::BlockTable<8> table;
  for (uintptr_t k = 1; k <= 4; ++k) EXPECT_TRUE(table.insert(k << 12, 1));
  EXPECT_FALSE(table.insert(5 << 12, 1));
  EXPECT_FALSE(table.insert(0, 1));
  EXPECT_EQ(table.remove(0), 0u);
  EXPECT_EQ(table.remove(9 << 12), 0u);
  EXPECT_EQ(table.remove(2 << 12), 1u);
  EXPECT_TRUE(table.insert(5 << 12, 1));
}

TEST(LargeBlocks, MapsOnlyLargeBlocksAndUnmapsOnlyItsOwn) {
  const Util::LargeBlockCounts before = Util::LargeBlockFigures();
  EXPECT_EQ(Util::MapLargeBlock(Util::kOwnPagesBlock - 1), nullptr);
  void* block = Util::MapLargeBlock(Util::kOwnPagesBlock);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(uintptr_t(block) % 4096, 0u);
  // Writing the last byte shows that the whole requested length is usable, not only the first
  // page.
  static_cast<char*>(block)[Util::kOwnPagesBlock - 1] = 1;
  // Not its own: a heap block and a pointer inside its block.
  void* heap = std::malloc(64);
  EXPECT_FALSE(Util::UnmapLargeBlock(heap));
  // Only the exact start address identifies a block; one page further in is refused.
  EXPECT_FALSE(Util::UnmapLargeBlock(static_cast<char*>(block) + 4096));
  EXPECT_FALSE(Util::UnmapLargeBlock(nullptr));
  std::free(heap);
  EXPECT_TRUE(Util::UnmapLargeBlock(block));
  EXPECT_FALSE(Util::UnmapLargeBlock(block));
  // A size this near SIZE_MAX would overflow when rounded up to whole pages. The call must return
  // null and, as the counts below show, leave the mapped figure alone.
  EXPECT_EQ(Util::MapLargeBlock(SIZE_MAX - 100), nullptr);
  const Util::LargeBlockCounts after = Util::LargeBlockFigures();
  EXPECT_EQ(after.mapped - before.mapped, 1u);
  EXPECT_EQ(after.unmapped - before.unmapped, 1u);
  EXPECT_EQ(after.live, before.live);
}

// Each program built without the sanitizers, whose allocator is their own:
// the program's operator new against the heap alone, which keeps the pages
// under a mostly unwritten buffer resident once it lands in a stretch that
// was written before.
TEST(LargeBlocks, ABufferForALongSettingCostsOnlyItsWrittenPagesOverAFreedStretch) {
  const auto own = ProbeFigures(TAVRO_LARGE_BLOCK_PROBE);
  ASSERT_EQ(own.at("exit"), std::vector<long>{0});
  ASSERT_EQ(own.at("stretch-before-pin"), std::vector<long>{1}) << "no free stretch inside the heap";
  EXPECT_EQ(own.at("capacity"), (std::vector<long>{0, 1}));
  EXPECT_LT(own.at("resident-over-before").at(0), 1024) << "kB resident after the freed pages went back";
  EXPECT_EQ(own.at("gone-after-delete"), std::vector<long>{1});
  EXPECT_EQ(own.at("thread-faults"), std::vector<long>{0});
  ASSERT_EQ(own.at("mapped").size(), 4u);
  // The four figures are, in order, blocks mapped, unmapped, refused and still live.
  const std::vector<long>& counts = own.at("mapped");
  EXPECT_GT(counts[0], 1000) << "blocks mapped by the threads";
  EXPECT_EQ(counts[0], counts[1]) << "every mapped block unmapped";
  EXPECT_EQ(counts[2], 0) << "blocks refused a mapping";
  EXPECT_EQ(counts[3], 0) << "blocks still live";
  EXPECT_EQ(own.at("unmap-failures"), std::vector<long>{0});
  EXPECT_EQ(own.at("form-faults"), std::vector<long>{0});
  EXPECT_EQ(own.at("own-pages"), (std::vector<long>{0, 1}));

  const auto heap = ProbeFigures(TAVRO_PLAIN_HEAP_PROBE);
  ASSERT_EQ(heap.at("exit"), std::vector<long>{0});
  ASSERT_EQ(heap.at("stretch-before-pin"), std::vector<long>{1}) << "no free stretch inside the heap";
  EXPECT_EQ(heap.at("capacity"), (std::vector<long>{1, 0}));
  // More than 5 MB stays resident with the heap alone, against less than 1 MB in the run above.
  EXPECT_GT(heap.at("resident-over-before").at(0), 5 * 1024);
  EXPECT_EQ(heap.at("form-faults"), std::vector<long>{0});
  EXPECT_EQ(heap.at("own-pages"), (std::vector<long>{0, 0}));
}

}  // namespace

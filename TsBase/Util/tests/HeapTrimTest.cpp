#include "TsBase/Util/HeapTrim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TsBase/Util/tests/ProbeFigures.h"

namespace {

// The free bytes the probe's allocator holds after its thread freed its
// blocks; -1 when it did not run or printed no figure.
long heldByProbe(const std::string& argument) {
  const auto figures = ProbeFigures(std::string(TAVRO_HEAP_PROBE) + " " + argument);
  const auto held = figures.find("held");
  if (figures.count("exit") == 0 || figures.at("exit") != std::vector<long>{0}) return -1;
  return held == figures.end() || held->second.empty() ? -1 : held->second[0];
}

// Each case in a process of its own, built without the sanitizers: the
// allocator's bounds are the process's.
TEST(HeapTrimTest, TheLongRunningPolicyLeavesNoLargeFreedBlockInAThreadsArena) {
  struct Case {
    const char* argument;
    long mostHeld;
    long leastHeld;
  };
  // Without the policy the probe sees the 12 MB block kept: it measures
  // what the policy changes. A thread's arena gives its end back only as it
  // frees (a trim of the heap passes it by), so what it may keep there is
  // resident for good in each of some twenty arenas: the allocator's own
  // default of 128 kB beside its padding of 128 kB.
  for (const Case& c : {Case{"none", -1, 12l << 20}, Case{"policy", long(Util::kKeptArenaTop) + (256l << 10), 0},
                        Case{"policy small", 384l << 10, 0}}) {
    SCOPED_TRACE(c.argument);
    const long held = heldByProbe(c.argument);
    ASSERT_GE(held, 0) << "the probe did not run";
    EXPECT_GE(held, c.leastHeld);
    if (c.mostHeld >= 0) {
      EXPECT_LE(held, c.mostHeld);
    }
  }
}

}  // namespace

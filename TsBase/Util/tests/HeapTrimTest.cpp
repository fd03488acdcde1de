#include "TsBase/Util/HeapTrim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The free bytes the probe's allocator holds after its thread freed its
// blocks; -1 when it did not run or printed no figure.
long heldByProbe(const std::string& argument) {
  const std::string command = std::string(TAVRO_HEAP_PROBE) + " " + argument;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return -1;
  long held = -1;
  char line[256];
  while (std::fgets(line, sizeof line, out)) std::sscanf(line, "held %ld", &held);
  return ::pclose(out) == 0 ? held : -1;
}

// Each case in a process of its own, built without the sanitizers: the
// allocator's bounds are the process's.
TEST(HeapTrimTest, TheLongRunningPolicyLeavesNoLargeFreedBlockInAThreadsArena) {
  struct Case {
    const char* argument;
    bool keepsTheBlock;
  };
  // Without the policy the probe sees the 12 MB block kept: it measures
  // what the policy changes.
  for (const Case& c : {Case{"none", true}, Case{"policy", false}}) {
    SCOPED_TRACE(c.argument);
    const long held = heldByProbe(c.argument);
    ASSERT_GE(held, 0) << "the probe did not run";
    if (c.keepsTheBlock)
      EXPECT_GE(held, 12l << 20);
    else
      EXPECT_LE(held, long(Util::kKeptArenaTop) + (256l << 10));
  }
}

}  // namespace

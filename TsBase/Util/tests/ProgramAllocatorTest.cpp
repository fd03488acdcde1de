#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TsBase/Util/tests/ProbeFigures.h"

namespace {

// In a process of its own, set up as the program is and built without the
// sanitizers (whose allocator is their own and reports a mismatch as a
// fault): a hosted library that frees a block of the other family's takes
// nothing down; freed pages go back to the system within 5 s while the
// program waits and calls nothing, so a buffer for a long setting made afterwards costs only
// the page it writes; every form of new and delete keeps its contract,
// from many threads at once.
TEST(ProgramAllocator, HostsALibrarysMismatchedFreesAndGivesFreedPagesBack) {
  const auto probe = ProbeFigures(std::string(TAVRO_PROGRAM_ALLOCATOR_PROBE) + " '" + TAVRO_HOSTED_LIBRARY + "'");
  EXPECT_EQ(probe.at("exit"), std::vector<long>{0});
  ASSERT_EQ(probe.count("settings"), 1u) << "the probe did not run";
  EXPECT_EQ(probe.at("settings"), (std::vector<long>{1, 1000, 0}))
      << "the allocator's background thread and decay times";
  ASSERT_EQ(probe.count("mismatches-survived"), 1u) << "the hosted library's mismatched frees ended the process";
  EXPECT_EQ(probe.at("mismatches-survived"), std::vector<long>{12});
  ASSERT_EQ(probe.count("returned-ms"), 1u);
  EXPECT_GE(probe.at("returned-ms").at(0), 0) << "the freed stretch's pages stayed resident for 5 s";
  ASSERT_EQ(probe.count("capacity-resident-kb"), 1u);
  EXPECT_LT(probe.at("capacity-resident-kb").at(0), 1024) << "kB resident for one written page";
  EXPECT_EQ(probe.at("thread-faults"), std::vector<long>{0});
  EXPECT_EQ(probe.at("form-faults"), std::vector<long>{0});
}

// The program's call that hands freed pages back after a rate change, an
// export or a removed track reaches the program's allocator: with decay
// times that never return pages, a freed 12 MB stretch stays resident
// until the call, and goes at it.
TEST(ProgramAllocator, HandingFreedPagesBackPurgesItsArenas) {
  const auto probe = ProbeFigures("MALLOC_CONF=background_thread:false,dirty_decay_ms:-1,muzzy_decay_ms:-1 " +
                                  std::string(TAVRO_PROGRAM_ALLOCATOR_PROBE) + " --purge");
  EXPECT_EQ(probe.at("exit"), std::vector<long>{0});
  ASSERT_EQ(probe.count("settings"), 1u) << "the probe did not run";
  ASSERT_EQ(probe.at("settings"), (std::vector<long>{0, -1, -1})) << "the environment's settings were not taken";
  ASSERT_EQ(probe.count("purged-kb"), 1u);
  const std::vector<long> purged = probe.at("purged-kb");
  ASSERT_EQ(purged.size(), 2u);
  EXPECT_GT(purged[0], 8 * 1024) << "kB the freed stretch kept resident before the call";
  EXPECT_LT(purged[1], 2048) << "kB the freed stretch kept resident after the call";
}

// The program's own threads allocate from the main thread's arena, and
// others (a plug-in's own) from arenas of their own: a thread that ran the
// program's thread start shares the main thread's, one that did not does not.
TEST(ProgramAllocator, TheProgramsThreadsShareTheMainThreadsArena) {
  const auto probe = ProbeFigures(std::string(TAVRO_PROGRAM_ALLOCATOR_PROBE) + " --arenas");
  EXPECT_EQ(probe.at("exit"), std::vector<long>{0});
  ASSERT_EQ(probe.count("arenas"), 1u) << "the probe did not run";
  const std::vector<long> arenas = probe.at("arenas");
  ASSERT_EQ(arenas.size(), 3u);
  EXPECT_EQ(arenas[1], arenas[0]) << "a thread of the program's";
  EXPECT_NE(arenas[2], arenas[0]) << "a thread that is not the program's";
}

}  // namespace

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

}  // namespace

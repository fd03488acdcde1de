// Importing a file into the empty project and removing its track, again and
// again, with the main window over the project: the heap holds no more after
// many rounds than after the first few.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "app/mainwindow/tests/MainWindowSupport.h"
#include "tests/support/ScopedEnv.h"

// The sanitizers' count of the bytes the program holds; absent without them.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using CyclesTest = main_window_test::Fixture;

TEST_F(CyclesTest, ImportAndRemoveRoundsLeaveTheHeapAsItWas) {
  if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "no heap count without the sanitizers";
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", root);
  project->newUntitledProject();
  size_t settled = 0;
  constexpr int kRounds = 10, kSettle = 3;
  for (int k = 0; k < kRounds; ++k) {
    project->importAudio({source("take" + std::to_string(k) + ".wav")}, {});
    ASSERT_TRUE(pumpUntil([&] {
      turnLoop();
      return project->getTrackCount() == 1 && allReady();
    }));
    for (int i = 0; i < 20; ++i) {
      turnLoop();
      pump();
    }
    project->removeTrack(0);
    engine->setCurrentTrack(project_test::TrackPtr());
    ASSERT_TRUE(pumpUntil(
        [&] {
          turnLoop();
          return engine->getClipSet()->getPendingRemovalCount() == 0;
        },
        60000));
    for (int i = 0; i < 20; ++i) {
      turnLoop();
      pump();
    }
    if (k == kSettle - 1) settled = __sanitizer_get_current_allocated_bytes();
  }
  // A round held about 800 kB (the windows bound their meters anew at a rate
  // change to the rate the project had); a few kB of caches may stay.
  const double perRound =
      (double(__sanitizer_get_current_allocated_bytes()) - double(settled)) / double(kRounds - kSettle);
  EXPECT_LT(perRound, 32.0 * 1024.0) << "each import and removal keeps " << perRound / 1024.0 << " kB";
}

}  // namespace

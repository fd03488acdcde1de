// Importing a file into the empty project and removing its track, again and
// again, with the main window over the project: the heap holds no more after
// many rounds than after the first few. Each import into the empty project
// changes its rate, which binds the module views' meters anew, also those of
// modules outside the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  // A model build of the exciter may be under way at any one reading (a few
  // MB for a moment): the least of a few readings early and late is compared.
  constexpr int kRounds = 12, kWindow = 4;
  std::vector<double> held;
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
    held.push_back(double(__sanitizer_get_current_allocated_bytes()));
  }
  // Rounds 2-5 against the last four: a round held about 800 kB when the
  // views of modules outside the chain kept what came back to them.
  const double early = *std::min_element(held.begin() + 2, held.begin() + 2 + kWindow);
  const double late = *std::min_element(held.end() - kWindow, held.end());
  const double perRound = (late - early) / double(kRounds - kWindow - 2);
  std::string readings;
  for (double h : held) readings += " " + std::to_string(int64_t(h / 1024.0));
  EXPECT_LT(perRound, 32.0 * 1024.0) << "each import and removal keeps " << perRound / 1024.0
                                     << " kB; the heap after each round (kB):" << readings;
}

}  // namespace

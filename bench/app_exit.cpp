// Closing a 192 kHz session as the program closes it, in process on the
// headless platform: the application launched with "-a" on a 192 kHz file
// (the main loop turned until the file is open; the exciter's models for
// the new rate are still building, with an empty model cache as a new user
// has), then what the Quit command and the program's end do: the close
// request (no question: nothing changed), the event loop's stop and the
// application's destruction. Seconds from the close request to the end of
// the destruction, each round in folders of its own; the goal row takes the
// slowest round.
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/engine/AudioEngine.h"
#include "app/project/TavroProject.h"
#include "app/startup/TavroApplication.h"
#include "bench/GoalLine.h"
#include "bench/PrivateFolders.h"
#include "tests/e2e/ToneFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 192000;
constexpr int kSeconds = 30;
constexpr int kRounds = 5;
constexpr double kGoalSeconds = 2.0;

// A stereo 24-bit tone of kSeconds.
bool writeTone(const fs::path& path) {
  e2e::Tone tone;
  tone.rate = kRate;
  tone.seconds = kSeconds;
  return e2e::writeToneFile(path, tone);
}

// One round: the seconds the close took, or a negative figure with the
// reason printed when the session did not open as asked.
double closeOnce(const fs::path& media) {
  const fs::path tone = media / "tone192k.wav";
  if (!writeTone(tone)) {
    std::printf("app_exit: the tone could not be written\n");
    return -1;
  }
  auto app =
      std::make_unique<TavroApplication>(std::vector<String>{String("Tavro7App"), String("-a"), String(tone.c_str())});
  app->handleDidFinishLaunching();
  app->waitForTasks();
  TavroApp::TavroProject* project = app->getProject();
  AudioEngine::AudioEngine* engine = app->getAudioEngine();
  const checked_value<float> rate = engine ? engine->getSampleRate() : checked_value<float>();
  if (!project || project->getTrackCount() != 1 || !rate.valid() || rate.get() != float(kRate)) {
    std::printf("app_exit: the session did not open at 192 kHz (%u tracks, %.0f Hz)\n",
                project ? project->getTrackCount() : 0u, rate.valid() ? double(rate.get()) : 0.0);
    return -1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (app->requestQuit()) app->stop();
  app.reset();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  bench::PrivateFolders folders("tavro-app-exit");
  if (!folders.ok()) return 1;
  std::vector<double> seconds;
  for (int r = 0; r < kRounds; ++r) {
    const double s = closeOnce(folders.startRound(r));
    if (s < 0) {
      BenchGoal::Print("app exit 192 kHz session", "not measured: the session did not open",
                       BenchGoal::Format("%.0f s", kGoalSeconds), false);
      return 1;
    }
    std::printf("app_exit: round %d: %.3f s\n", r + 1, s);
    seconds.push_back(s);
  }
  double load[1] = {-1};
  if (getloadavg(load, 1) != 1) load[0] = -1;
  double worst = 0;
  for (double s : seconds) worst = std::max(worst, s);
  BenchGoal::Print("app exit 192 kHz session",
                   BenchGoal::Format("%.2f s (slowest of %d rounds, median %.2f s, load %.1f)", worst, kRounds,
                                     BenchGoal::Median(seconds), load[0]),
                   BenchGoal::Format("%.0f s", kGoalSeconds), worst <= kGoalSeconds);
  return 0;
}

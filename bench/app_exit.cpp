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

// A user's folders (home, XDG folders, temporary folder, an empty plug-in
// folder), new for each round, under one folder for the run that also
// holds an ALSA configuration without a card; set in the environment.
class Folders {
 public:
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "tavro-app-exit-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    std::ofstream(root_ / "asound.conf") << "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
    setenv("ALSA_CONFIG_PATH", (root_ / "asound.conf").c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TAVRO_PLATFORM", "VST3_PATH", "LADSPA_PATH", "CLAP_PATH"})
      unsetenv(name);
  }
  ~Folders() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  bool ok() const { return !root_.empty(); }

  // The folders of round `r`; the last round's are removed.
  fs::path startRound(int r) {
    std::error_code ec;
    if (!round_.empty()) fs::remove_all(round_, ec);
    round_ = root_ / ("round" + std::to_string(r));
    for (const char* f : {"home", "config", "cache", "data", "state", "tmp", "lv2", "media"})
      fs::create_directories(round_ / f);
    const std::pair<const char*, const char*> set[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
        {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},   {"TMPDIR", "tmp"},
        {"LV2_PATH", "lv2"}};
    for (const auto& [name, folder] : set) setenv(name, (round_ / folder).c_str(), 1);
    return round_ / "media";
  }

 private:
  fs::path root_, round_;
};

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
  Folders folders;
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

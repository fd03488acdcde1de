// A change of the project's sample rate in the real main window, in process
// on the headless platform: the application launched as a user starts it,
// then each round posts a new rate to the engine from the main loop (as a
// file's import does) and turns the loop by hand until the suite panel
// stands again and the loop has been quiet for a while. Meanwhile a 10 ms
// timer runs and the pointer moves over the main window every 2 ms, as a
// user's input comes. Per round: the longest turn, the turn of the engine's
// rebuild with its stages (each module's composite, taken from one
// announcement of the set to the next, so that the first module's share
// holds the retirement of the engine's inserts and the turns that made the
// modules aside before the set's installation; before them the engine's
// stop and the panel's teardown, after them the link maps, the inserts,
// the device's reopening and the other listeners), the
// turn of the panel's rebuild, the longest gap between timer firings and
// between two input deliveries, and the longest wait of a move for its
// delivery. The goal row takes the longest turn of all rounds. A second
// goal row takes the growth of the process's resident size (and of its live
// heap) over the last half of the changes: what a change replaces must go.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/MainWindow.h"
#include "app/startup/TavroApplication.h"
#include "bench/GoalLine.h"
#include "bench/PrivateFolders.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "tests/support/ProcessThreads.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/SimpleTimer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kRates[] = {96000.0f, 44100.0f, 192000.0f,
                            48000.0f, 88200.0f, 48000.0f};
// Both readings come at one rate (48 kHz), after every rate of the cycle has
// been met twice: the first meeting of a rate builds its tube models, the
// second reads them from their files into the cache that the exciters of
// that rate share, and neither is a generation kept.
constexpr unsigned kChanges = 24;
static_assert(kChanges / 2 % (sizeof kRates / sizeof *kRates) == 0 && kChanges / 2 >= 2 * (sizeof kRates / sizeof *kRates),
              "both readings at one rate, after the caches are warm");
constexpr double kGoalMs = 100.0;
// One set generation kept for good is about 125 MB.
constexpr double kGrowthGoalMb = 32.0;
constexpr unsigned kTimerMs = 10;
constexpr double kInputEveryMs = 2.0;
constexpr double kWarmMs = 100.0;
// The loop counts as settled once it has been quiet this long after the panel
// stands again; a round gives up after kRoundLimitS.
constexpr double kQuietS = 0.3;
constexpr double kRoundLimitS = 10.0;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// printf-style formatting without a length limit of its own.
template <typename... A> std::string format(const char *pattern, A... a) {
  std::string text(512, '\0');
  const int n = std::snprintf(text.data(), text.size(), pattern, a...);
  text.resize(n < 0 ? 0 : std::min<size_t>(size_t(n), text.size() - 1));
  return text;
}

// Turns the loop until the exciter's model builds for the new rate have
// ended (their thread is gone), at most kBackgroundLimitS; answers the
// seconds it waited, or a negative number when they did not end. The
// sizes are read after it: a build half done is no generation kept.
constexpr double kBackgroundLimitS = 60.0;
double waitForModelBuilds() {
  UI::Native::MainLoop &loop = UI::Native::getPlatformSupport().getMainLoop();
  const Clock::time_point start = Clock::now();
  // The system keeps 15 bytes of a thread's name.
  const std::string name =
      std::string(DSP::Shared::Exciter::CalculationThread::kName).substr(0, 15);
  while (TestSupport::ThreadNamed(name)) {
    if (ms(Clock::now() - start) > kBackgroundLimitS * 1000.0)
      return -1.0;
    if (!loop.turn(false))
      usleep(2000);
  }
  return ms(Clock::now() - start) / 1000.0;
}

struct Stage {
  std::string name;
  double ms = 0;
};

double residentMb() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double liveHeapMb() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct Round {
  float rate = 0;
  bool settled = false;
  double longestTurnMs = 0;
  double rebuildTurnMs = 0;
  double panelTurnMs = 0;
  // The longest turn but the engine's rebuild: the panel's teardown and
  // build and whatever else the change leaves to later turns.
  double longestOtherTurnMs = 0;
  double longestTimerGapMs = 0;
  double longestInputGapMs = 0;
  // From a move's queueing to the end of the turn that delivered it.
  double longestInputWaitMs = 0;
  int timerFirings = 0;
  int inputDeliveries = 0;
  std::vector<Stage> stages;
};

// What one round watches: the engine's and the set's announcements, the
// timer's firings and the input's deliveries.
class Watch {
public:
  Watch(TavroApplication &app, UI::Native::HostWindow *window)
      : app_(app), window_(window) {
    AudioEngine::AudioEngine *engine = app.getAudioEngine();
    connections_.push_back(engine->sampleRateAboutToChange.connect(
        [this]() { mark("(engine stop, panel teardown)"); }));
    connections_.push_back(engine->sampleRateChanged.connect([this](float) {
      mark("(after the modules: maps, inserts, device, listeners)");
      changed_ = true;
    }));
    if (auto set = app.getDSP()->getDSPSet()) {
      connections_.push_back(set->ElementRegistered().connect(
          [this](const String &name, const std::shared_ptr<DSP::Element> &) {
            mark(name.StdString());
          }));
    }
  }
  ~Watch() {
    for (auto &c : connections_)
      c.disconnect();
  }

  Round run(float rate) {
    Round round;
    round.rate = rate;
    UI::Native::MainLoop &loop = UI::Native::getPlatformSupport().getMainLoop();
    UI::Native::HeadlessPlatformSupport &headless =
        UI::Native::getHeadlessPlatform();
    UI::MainWindow *main = app_.getMainWindow();
    AudioEngine::AudioEngine *engine = app_.getAudioEngine();

    Clock::time_point lastTick = Clock::now();
    UI::SimpleTimer timer(
        [&]() {
          const Clock::time_point now = Clock::now();
          if (round.timerFirings++ > 0)
            round.longestTimerGapMs =
                std::max(round.longestTimerGapMs, ms(now - lastTick));
          lastTick = now;
        },
        kTimerMs);
    // A pointer move over the window, queued before a turn once the last one
    // was delivered and kInputEveryMs have passed since it was queued; it is
    // delivered in the turn after which the script is empty again, and counts
    // at that turn's end. (A mark queued behind the move would come a turn
    // later: the headless backend delivers one scripted event a turn.)
    Clock::time_point lastInput = Clock::now(), queuedAt = Clock::now();
    bool inputPending = false;
    int step = 0;
    auto feedInput = [&]() {
      if (inputPending || ms(Clock::now() - queuedAt) < kInputEveryMs)
        return;
      ++step;
      headless.queueMouse(UI::Native::ScriptedEvent::Move, window_,
                          UI::Point(100 + step % 200, 100 + step % 150));
      inputPending = true;
      queuedAt = Clock::now();
    };
    auto takeInput = [&](Clock::time_point turnEnd) {
      if (!inputPending || headless.getScriptLength() != 0)
        return;
      inputPending = false;
      if (round.inputDeliveries++ > 0)
        round.longestInputGapMs =
            std::max(round.longestInputGapMs, ms(turnEnd - lastInput));
      round.longestInputWaitMs =
          std::max(round.longestInputWaitMs, ms(turnEnd - queuedAt));
      lastInput = turnEnd;
    };
    headless.clearScript();
    // The timer and the input run for a while before the change is asked for.
    const Clock::time_point warm = Clock::now();
    while (ms(Clock::now() - warm) < kWarmMs) {
      feedInput();
      const bool worked = loop.turn(false);
      takeInput(Clock::now());
      if (!worked)
        usleep(500);
    }
    round.inputDeliveries = 0;
    round.longestInputGapMs = round.longestInputWaitMs = 0;

    stages_.clear();
    changed_ = false;
    loop.post([this, engine, rate]() {
      last_ = Clock::now();
      engine->setSampleRate(checked_value<float>(rate));
    });
    const Clock::time_point start = Clock::now();
    Clock::time_point quietSince = start;
    bool panelDown = false;
    for (;;) {
      feedInput();
      const bool wasChanged = changed_;
      const Clock::time_point t0 = Clock::now();
      const bool worked = loop.turn(false);
      const Clock::time_point t1 = Clock::now();
      takeInput(t1);
      const double turnMs = ms(t1 - t0);
      round.longestTurnMs = std::max(round.longestTurnMs, turnMs);
      const bool rebuildTurn = !wasChanged && changed_;
      if (!rebuildTurn)
        round.longestOtherTurnMs = std::max(round.longestOtherTurnMs, turnMs);
      if (rebuildTurn) {
        round.rebuildTurnMs = turnMs;
        stages_.push_back({"(rest of the turn)", ms(t1 - last_)});
        panelDown = main->isTavroMainWindowTornDown();
      } else if (panelDown && !main->isTavroMainWindowTornDown()) {
        round.panelTurnMs = turnMs;
        panelDown = false;
      }
      const bool settled =
          changed_ && !panelDown && main->getTavroMainWindow() != nullptr;
      if (!settled || turnMs > 5.0)
        quietSince = t1;
      if (settled && ms(t1 - quietSince) >= kQuietS * 1000.0) {
        round.settled = true;
        break;
      }
      if (ms(t1 - start) > kRoundLimitS * 1000.0)
        break;
      if (!worked)
        usleep(500);
    }
    headless.clearScript();
    round.stages = stages_;
    return round;
  }

private:
  void mark(const std::string &what) {
    const Clock::time_point now = Clock::now();
    stages_.push_back({what, ms(now - last_)});
    last_ = now;
  }

  TavroApplication &app_;
  UI::Native::HostWindow *window_;
  std::vector<SignalConnection> connections_;
  std::vector<Stage> stages_;
  Clock::time_point last_;
  bool changed_ = false;
};

} // namespace

int main() {
  bench::PrivateFolders folders("tavro-rate-change");
  if (!folders.ok())
    return 1;
  folders.startRound(0);
  auto app = std::make_unique<TavroApplication>(
      std::vector<String>{String("Tavro7App")});
  app->handleDidFinishLaunching();
  app->waitForTasks();
  AudioEngine::AudioEngine *engine = app->getAudioEngine();
  if (!engine || !app->getMainWindow() || !app->getDSP() ||
      !app->getDSP()->getDSPSet() || !app->getHostWindow()) {
    std::printf("app_rate_change: the application did not come up\n");
    BenchGoal::Print("main loop turn on a rate change",
                     "not measured: the application did not come up",
                     BenchGoal::Format("%.0f ms", kGoalMs), false);
    return 1;
  }
  // Launch work left over (the first paint, plug-in scans) settles first.
  for (int i = 0; i < 200; ++i)
    UI::Native::getPlatformSupport().getMainLoop().turn(false);

  std::vector<Round> rounds;
  double resident[2] = {0, 0}, heap[2] = {0, 0};
  {
    Watch watch(*app, app->getHostWindow());
    for (unsigned change = 0; change < kChanges; ++change) {
      const float rate = kRates[change % (sizeof kRates / sizeof *kRates)];
      Round r = watch.run(rate);
      const checked_value<float> now = engine->getSampleRate();
      if (!r.settled || !now.valid() || now.get() != rate) {
        std::printf("app_rate_change: the change to %.0f Hz did not settle\n",
                    double(rate));
        BenchGoal::Print("main loop turn on a rate change",
                         "not measured: a change did not settle",
                         BenchGoal::Format("%.0f ms", kGoalMs), false);
        return 1;
      }
      std::printf("app_rate_change: %6.0f Hz: longest turn %7.1f ms, rebuild "
                  "turn %7.1f ms, panel turn %7.1f ms, longest other turn "
                  "%7.1f ms, timer gap %7.1f ms (%d firings), input gap "
                  "%7.1f ms (%d deliveries, longest wait %.1f ms)\n",
                  double(rate), r.longestTurnMs, r.rebuildTurnMs, r.panelTurnMs,
                  r.longestOtherTurnMs, r.longestTimerGapMs, r.timerFirings,
                  r.longestInputGapMs, r.inputDeliveries,
                  r.longestInputWaitMs);
      std::string line = "  rebuild stages (ms):";
      for (const Stage &s : r.stages)
        line += format(" %s %.1f;", s.name.c_str(), s.ms);
      std::printf("%s\n", line.c_str());
      rounds.push_back(std::move(r));
      // In the first cycle each rate's models are built to their files, as
      // a user's first session at that rate leaves them.
      if (change < sizeof kRates / sizeof *kRates)
        waitForModelBuilds();
      if (change + 1 == kChanges / 2 || change + 1 == kChanges) {
        const double waited = waitForModelBuilds();
        if (waited < 0)
          std::printf("app_rate_change: the model builds did not end within "
                      "%.0f s\n",
                      kBackgroundLimitS);
        else
          std::printf("app_rate_change: model builds ended after %.2f s\n",
                      waited);
        malloc_trim(0);
        const int at = change + 1 == kChanges ? 1 : 0;
        resident[at] = residentMb();
        heap[at] = liveHeapMb();
        std::printf("app_rate_change: after %u changes: resident %.1f MB, "
                    "live heap %.1f MB\n",
                    change + 1, resident[at], heap[at]);
      }
    }
  }
  double load[1] = {-1};
  if (getloadavg(load, 1) != 1)
    load[0] = -1;
  double worst = 0, worstTimer = 0, worstInput = 0;
  std::vector<double> longest;
  for (const Round &r : rounds) {
    worst = std::max(worst, r.longestTurnMs);
    worstTimer = std::max(worstTimer, r.longestTimerGapMs);
    worstInput = std::max(worstInput, r.longestInputGapMs);
    longest.push_back(r.longestTurnMs);
  }
  BenchGoal::Print("main loop turn on a rate change",
                   format("%.1f ms (longest of %zu changes, median %.1f ms; "
                          "timer gap %.1f ms, input gap "
                          "%.1f ms; load %.1f)",
                          worst, rounds.size(), BenchGoal::Median(longest),
                          worstTimer, worstInput, load[0]),
                   BenchGoal::Format("%.0f ms", kGoalMs), worst <= kGoalMs);
  const double growth = resident[1] - resident[0];
  BenchGoal::Print(
      "resident growth over the last rate changes",
      format("%+.1f MB over the last %u of %u changes (%.1f -> %.1f MB; "
             "live heap %+.1f MB)",
             growth, kChanges - kChanges / 2, kChanges, resident[0],
             resident[1], heap[1] - heap[0]),
      BenchGoal::Format("%.0f MB", kGrowthGoalMb), growth <= kGrowthGoalMb);
  if (app->requestQuit())
    app->stop();
  app.reset();
  return 0;
}

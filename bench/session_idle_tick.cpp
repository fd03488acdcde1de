// The main window's 30-ms idle tick as the session view sees it, with 16
// tracks of 10 s open on the free-running null device: the task master
// polled, the engine front pumped, the play head read and the transport
// controller's position report delivered to the transport view and its time
// readout. Stopped, every tick finds the readouts unchanged; playing, the
// current readout changes once per 2048-frame engine block (about two ticks
// in three), while the play head moves on every tick. "text sets" counts the
// readout texts set per tick; "reports" the ticks with a valid play-head
// position, "display moves" those on which it moved, "engine moves" those on
// which the engine's block position (what the readout shows) moved.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/controllers/PlayHeadController.h"
#include "app/session/SessionClipsView.h"
#include "app/session/TrackTimeView.h"
#include "app/session/TransportView.h"
#include "app/session/tests/SessionStage.h"
#include "bench/ProjectStage.h"
#include "ui/widgets/Text.h"

namespace {

constexpr int kTracks = 16;
constexpr double kSeconds = 10.0;

struct Counts {
  long textSets, reports, displayMoves, engineMoves;
};

// The project's tasks run inside the poll.
struct Session : bench_project::ProjectStage, session_test::SessionStage {
  Session() : ProjectStage("session", true) {
    std::vector<Util::FilePath> files;
    for (int i = 0; i < kTracks; ++i) {
      const std::string path = folder + "/track" + std::to_string(i) + ".wav";
      bench_project::writeStereoWav(path, static_cast<size_t>(kSeconds * 44100),
                                    [](size_t at, int) { return 0.25f * std::sin(0.05f * static_cast<float>(at)); });
      files.emplace_back(String(path.c_str()));
    }
    importAndWait(files, 20000);

    buildStage({"Bench", 1200, 200, "com.Tessaly.SessionBench", false}, engine.get(), project.get());
    playHead.reset(new UIControllers::PlayHeadController(engine.get()));
    strip = new UI::SessionClipsView(frame, root, clips.get());
    transportView = new UI::TransportView(frame, root, transport.get());
    strip->rebuildTabs();
    clips->selectTrack(0);
    for (int i = 0; i < 200; ++i) tick();
    for (UI::Text* t : {transportView->getTimeView()->getCurrentReadout(), transportView->getTimeView()->getTotalReadout()})
      t->getPropertyChangedSignal(String("Text")).connect(transportView, [this]() { ++textSets; });
  }
  ~Session() {
    engine->stop();
    tearDownStage();
    playHead.reset();
  }

  Counts counts() const { return Counts{textSets, reports, displayMoves, engineMoves}; }

  // The session view's share of the idle tick.
  void idleTick() {
    tick();
    const checked_value<unsigned long long> shown = playHead ? playHead->getDisplayPosition() : checked_value<unsigned long long>();
    const unsigned long long position = engine->getPlayPosition();
    if (position != lastEnginePosition) ++engineMoves;
    lastEnginePosition = position;
    if (shown.valid()) {
      if (!lastShown.valid() || lastShown.get() != shown.get()) ++displayMoves;
      lastShown = shown;
      ++reports;
      transport->notifyPositionUpdated();
    }
  }

  std::unique_ptr<UIControllers::PlayHeadController> playHead;
  UI::SessionClipsView* strip = nullptr;
  UI::TransportView* transportView = nullptr;
  long textSets = 0;
  // Ticks with a position report, ticks on which the play head's display
  // position moved, and ticks on which the engine's position (what the
  // readout shows) moved.
  long reports = 0;
  long displayMoves = 0;
  long engineMoves = 0;
  checked_value<unsigned long long> lastShown;
  unsigned long long lastEnginePosition = 0;
};

// Per tick: readout texts set, position reports, display and engine moves.
void report(benchmark::State& state, const Counts& before, const Counts& after) {
  const auto perTick = [](long n) { return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations); };
  state.counters["text sets"] = perTick(after.textSets - before.textSets);
  state.counters["reports"] = perTick(after.reports - before.reports);
  state.counters["display moves"] = perTick(after.displayMoves - before.displayMoves);
  state.counters["engine moves"] = perTick(after.engineMoves - before.engineMoves);
}

Session& session() {
  static Session s;
  return s;
}

void BM_IdleTickStopped(benchmark::State& state) {
  Session& s = session();
  s.engine->stop();
  for (int i = 0; i < 50; ++i) s.idleTick();
  state.counters["tracks"] = static_cast<double>(s.project->getTrackCount());
  const Counts before = s.counts();
  for (auto _ : state) s.idleTick();
  report(state, before, s.counts());
}
BENCHMARK(BM_IdleTickStopped)->Unit(benchmark::kMicrosecond);

// Ticks 30 ms apart, as the main window's timer gives them: the position
// moves about 1300 samples each time.
void BM_IdleTickPlaying(benchmark::State& state) {
  Session& s = session();
  s.engine->setPlayPosition(0);
  s.engine->play();
  for (int i = 0; i < 50; ++i) s.idleTick();
  state.counters["tracks"] = static_cast<double>(s.project->getTrackCount());
  const Counts before = s.counts();
  for (auto _ : state) {
    state.PauseTiming();
    ::usleep(30000);
    state.ResumeTiming();
    s.idleTick();
  }
  report(state, before, s.counts());
  state.counters["playing"] = s.engine->isPlaying() ? 1 : 0;
  s.engine->stop();
}
BENCHMARK(BM_IdleTickPlaying)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

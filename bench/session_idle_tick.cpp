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

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/ResourceManager.h"
#include "app-frame/Analytics.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/TavroClipController.h"
#include "app/controllers/PlayHeadController.h"
#include "app/controllers/SessionClipsController.h"
#include "app/controllers/TransportController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TavroProject.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "app/session/SessionClipsView.h"
#include "app/session/TrackTimeView.h"
#include "app/session/TransportView.h"
#include "controller/ParamConfigFile.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"

namespace {

constexpr int kTracks = 16;
constexpr double kSeconds = 10.0;

void writeWav(const std::string& path, int frames) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return;
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = 0.25f * std::sin(0.05f * i);
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

struct Counts {
  long textSets, reports, displayMoves, engineMoves;
};

struct Session {
  Session() {
    char pattern[] = "/tmp/tavro-session-bench-XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    taskMaster.setRunSynchronously();
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo,
                                     TavroApp::TavroDSP::DSPSetFactory(), TavroApp::TavroDSP::HubFactory(), 44100.0f));
    engine.reset(new AudioEngine::AudioEngine(dsp->getElementHost(), dsp->getDSPSet().get(), &taskMaster,
                                              DSP::kChannelConfigStereo, boost::function<void()>()));
    instantiator.reset(
        new TavroPluginInstantiator(dsp->getDSPSet().get(), dsp->getElementHost().get(), nullptr, &taskMaster));
    analytics = std::make_shared<Analytics::AnalyticsManager>(std::shared_ptr<Analytics::AnalyticsDispatcher>());
    project.reset(new TavroApp::TavroProject(
        *engine, *dsp, taskMaster, *instantiator, analytics,
        std::unique_ptr<TavroApp::LegacyProjectHandler>(
            new TavroApp::LegacyProjectHandler(dsp.get(), instantiator->GetPluginManager()))));
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(folder.c_str())), String("Bench"),
                        false);
    std::vector<Util::FilePath> files;
    for (int i = 0; i < kTracks; ++i) {
      const std::string path = folder + "/track" + std::to_string(i) + ".wav";
      writeWav(path, static_cast<int>(kSeconds * 44100));
      files.emplace_back(String(path.c_str()));
    }
    project->importAudio(files, {});
    for (int i = 0; i < 20000 && !allReady(); ++i) {
      tick();
      ::usleep(200);
    }

    canvas.reset(new UI::Canvas("Bench", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 1199, 0, 199));
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 1200, 200);
    preferences.reset(new Util::ConfigFile(String("com.Tessaly.SessionBench")));
    follow.reset(new Controller::BoolParamConfigFile(false, preferences.get(), String("PlayheadFollowsPlayback"), false));
    clips.reset(new UIControllers::SessionClipsController(engine.get(), project.get()));
    transport.reset(new UIControllers::TransportController(engine.get(), clips.get(), follow.get()));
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
    delete root;
    playHead.reset();
    transport.reset();
    clips.reset();
    follow.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
    project.reset();
    for (int i = 0; i < 20; ++i) tick();
    instantiator.reset();
    engine.reset();
    taskMaster.shutdown();
    dsp.reset();
    std::system(("rm -rf '" + folder + "'").c_str());
  }

  Counts counts() const { return Counts{textSets, reports, displayMoves, engineMoves}; }

  bool allReady() const {
    if (project->getTrackCount() != kTracks) return false;
    for (const auto& t : project->getTracks())
      if (!t || !t->isReady()) return false;
    return true;
  }
  void tick() {
    taskMaster.poll();
    engine->update();
  }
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

  std::string folder;
  Tasks::TaskMaster taskMaster;
  std::unique_ptr<TavroApp::TavroDSP> dsp;
  std::unique_ptr<AudioEngine::AudioEngine> engine;
  std::unique_ptr<TavroPluginInstantiator> instantiator;
  std::shared_ptr<Analytics::AnalyticsManager> analytics;
  std::unique_ptr<TavroApp::TavroProject> project;
  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame = nullptr;
  UI::Window* root = nullptr;
  UI::Native::NativeView view{nullptr};
  std::unique_ptr<Util::ConfigFile> preferences;
  std::unique_ptr<Controller::BoolParamConfigFile> follow;
  std::unique_ptr<UIControllers::SessionClipsController> clips;
  std::unique_ptr<UIControllers::TransportController> transport;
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

#pragma once

// A project over a real engine front on the null device, a real DSP holder,
// a plug-in instantiator and a task master that runs every task inside its
// poll, in a temporary folder of its own.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/ResourceManager.h"
#include "app-frame/Analytics.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/ClipSet.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TavroProject.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "Vodove/Hosting/ElementHostImpl.h"

namespace project_test {

using TrackPtr = TavroApp::TavroProject::TrackPtr;

// Keeps every event the analytics manager dispatches.
class RecordingDispatcher : public Analytics::AnalyticsDispatcher {
 public:
  bool Dispatch(const Analytics::Event& event) override {
    events.push_back(event);
    return true;
  }
  std::vector<Analytics::Event> events;
};

// A save reports the number of tracks first.
inline void expectTrackCountReport(const std::vector<Analytics::Event>& events, uint32_t tracks) {
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(String("File Save"), events[0].category);
  EXPECT_EQ(String("Number of Tracks"), events[0].action);
  EXPECT_EQ(tracks, std::get<uint32_t>(events[0].detail));
}

inline void removeTree(const std::string& path) {
  const std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << path;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A short 16-bit sine file of the libsndfile format (WAV unless given).
inline void writeWav(const std::string& path, int channels, int rate, int frames,
                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i) * channels + c] = 0.25f * std::sin(0.05f * static_cast<float>(i + c));
  // In blocks: one long write overflows the stack of the Vorbis encoder.
  for (int at = 0; at < frames; at += 4096) {
    const int n = std::min(4096, frames - at);
    EXPECT_EQ(sf_writef_float(file, samples.data() + static_cast<size_t>(at) * channels, n), n);
  }
  sf_close(file);
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-project-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    sources = root + "/sources";
    ASSERT_EQ(::mkdir(sources.c_str(), 0700), 0);

    // The suite's set is built from the embedded description.
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    if (tasksRunInPoll()) taskMaster.setRunSynchronously();
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo,
                                     TavroApp::TavroDSP::DSPSetFactory(), TavroApp::TavroDSP::HubFactory(),
                                     44100.0f));
    engine.reset(new AudioEngine::AudioEngine(dsp->getElementHost(), dsp->getDSPSet().get(), &taskMaster,
                                              DSP::kChannelConfigStereo, boost::function<void()>()));
    instantiator.reset(new TavroPluginInstantiator(dsp->getDSPSet().get(), dsp->getElementHost().get(), nullptr,
                                                   &taskMaster));
    dispatcher = std::make_shared<RecordingDispatcher>();
    analytics = std::make_shared<Analytics::AnalyticsManager>(dispatcher);
    analytics->SetEnabled(true);
    project.reset(new TavroApp::TavroProject(*engine, *dsp, taskMaster, *instantiator, analytics,
                                   std::unique_ptr<TavroApp::LegacyProjectHandler>(new TavroApp::LegacyProjectHandler(
                                       dsp.get(), instantiator->GetPluginManager()))));
  }

  void TearDown() override {
    // The test's own handlers go first: they capture the test's locals.
    held.clear();
    project.reset();
    pump();
    instantiator.reset();
    engine.reset();
    taskMaster.shutdown();
    dsp.reset();
    removeTree(root);
  }

  // False: the tasks run on the task master's worker threads.
  virtual bool tasksRunInPoll() const { return true; }

  // Connects a handler of the test for the test's duration.
  template <typename S, typename F>
  void listen(S& signal, F handler) {
    held.emplace_back(signal.connect(std::move(handler)));
  }

  // Polls the tasks and the engine until done() or the rounds run out.
  bool pumpUntil(const std::function<bool()>& done, int rounds = 2000) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      taskMaster.poll();
      engine->update();
      ::usleep(200);
    }
    return done();
  }
  void pump() {
    for (int i = 0; i < 20; ++i) {
      taskMaster.poll();
      if (engine) engine->update();
    }
  }

  // A saved project "Mix" in the test's folder.
  void makeProject() {
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Mix"), false);
    ASSERT_EQ(project->getState(), TavroApp::TavroProject::State::Saved);
  }

  Util::FilePath source(const std::string& name, int channels = 2, int rate = 44100) {
    const std::string path = sources + "/" + name;
    writeWav(path, channels, rate, 4410);
    return Util::FilePath(String(path.c_str()));
  }

  bool allReady() const {
    for (const TrackPtr& t : project->getTracks())
      if (!t || !t->isReady()) return false;
    return true;
  }

  // Imports the files and waits until every track is ready.
  void importAndWait(const std::vector<Util::FilePath>& files, size_t expected) {
    project->importAudio(files, {});
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == expected && allReady(); }))
        << project->getTrackCount() << " tracks";
  }

  std::vector<Util::FilePath> sourcesNamed(const std::vector<std::string>& names) {
    std::vector<Util::FilePath> files;
    for (const std::string& n : names) files.push_back(source(n));
    return files;
  }

  std::vector<unsigned> trackNumbers() const {
    std::vector<unsigned> numbers;
    for (const TrackPtr& t : project->getTracks()) numbers.push_back(t->clipInfo.clipTrackNumber.get());
    return numbers;
  }

  std::vector<std::string> trackFiles() const {
    std::vector<std::string> names;
    for (const TrackPtr& t : project->getTracks()) names.push_back(t->getOriginalFilePath().GetFileName().StdString());
    return names;
  }

  std::vector<ScopedConnection> held;
  std::string root;
  std::string sources;
  Tasks::TaskMaster taskMaster;
  std::unique_ptr<TavroApp::TavroDSP> dsp;
  std::unique_ptr<AudioEngine::AudioEngine> engine;
  std::unique_ptr<TavroPluginInstantiator> instantiator;
  std::shared_ptr<RecordingDispatcher> dispatcher;
  std::shared_ptr<Analytics::AnalyticsManager> analytics;
  std::unique_ptr<TavroApp::TavroProject> project;
};

}  // namespace project_test

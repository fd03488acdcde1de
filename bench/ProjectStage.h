#pragma once

// A saved project "Bench" on the null device over the application's DSP
// holder, engine front, plug-in instantiator and task master, in a folder of
// its own ($TMPDIR too), for the benchmarks that run the application's
// project; and the 16-bit stereo WAV files they import.
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "app-frame/Analytics.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TavroProject.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"

namespace bench_project {

// A 16-bit stereo 44.1 kHz WAV file of that many frames, written in blocks;
// sample(frame, channel) gives each value.
template <typename Sample>
void writeStereoWav(const std::string& path, size_t frames, Sample sample) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return;
  constexpr size_t kBlock = 8192;
  std::vector<float> block(kBlock * 2);
  for (size_t at = 0; at < frames; at += kBlock) {
    const size_t n = std::min(kBlock, frames - at);
    for (size_t i = 0; i < n; ++i) {
      block[2 * i] = sample(at + i, 0);
      block[2 * i + 1] = sample(at + i, 1);
    }
    sf_writef_float(file, block.data(), sf_count_t(n));
  }
  sf_close(file);
}

struct ProjectStage {
  // tasksInPoll: every task runs inside the task master's poll; otherwise on
  // its worker threads.
  ProjectStage(const std::string& name, bool tasksInPoll) {
    std::string pattern = "/tmp/tavro-bench-" + name + "-XXXXXX";
    if (::mkdtemp(&pattern[0])) folder = pattern;
    ::setenv("TMPDIR", folder.c_str(), 1);
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    if (tasksInPoll) taskMaster.setRunSynchronously();
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo,
                                     TavroApp::TavroDSP::DSPSetFactory(), TavroApp::TavroDSP::HubFactory(),
                                     44100.0f));
    engine.reset(new AudioEngine::AudioEngine(dsp->getElementHost(), dsp->getDSPSet().get(), &taskMaster,
                                              DSP::kChannelConfigStereo, boost::function<void()>()));
    instantiator.reset(
        new TavroPluginInstantiator(dsp->getDSPSet().get(), dsp->getElementHost().get(), nullptr, &taskMaster));
    project.reset(new TavroApp::TavroProject(
        *engine, *dsp, taskMaster, *instantiator, std::shared_ptr<Analytics::AnalyticsManager>(),
        std::unique_ptr<TavroApp::LegacyProjectHandler>(
            new TavroApp::LegacyProjectHandler(dsp.get(), instantiator->GetPluginManager()))));
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(folder.c_str())), String("Bench"),
                        false);
  }
  ~ProjectStage() {
    project.reset();
    for (int i = 0; i < 20; ++i) tick();
    instantiator.reset();
    engine.reset();
    taskMaster.shutdown();
    dsp.reset();
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }
  ProjectStage(const ProjectStage&) = delete;
  ProjectStage& operator=(const ProjectStage&) = delete;

  void tick() {
    taskMaster.poll();
    engine->update();
  }
  // Whether the project has that many tracks, every one ready.
  bool ready(size_t tracks) const {
    if (project->getTrackCount() != tracks) return false;
    for (const auto& t : project->getTracks())
      if (!t || !t->isReady()) return false;
    return true;
  }
  // Imports the files and ticks, 200 us apart, until their tracks are ready
  // or (rounds >= 0) that many rounds have passed.
  bool importAndWait(const std::vector<Util::FilePath>& files, int rounds = -1) {
    project->importAudio(files, {});
    for (int i = 0; (rounds < 0 || i < rounds) && !ready(files.size()); ++i) {
      tick();
      ::usleep(200);
    }
    return ready(files.size());
  }

  std::string folder;
  Tasks::TaskMaster taskMaster;
  std::unique_ptr<TavroApp::TavroDSP> dsp;
  std::unique_ptr<AudioEngine::AudioEngine> engine;
  std::unique_ptr<TavroPluginInstantiator> instantiator;
  std::unique_ptr<TavroApp::TavroProject> project;
};

}  // namespace bench_project

#pragma once

// A private temporary folder (as $TMPDIR, where session folders and decoded
// files go), an engine without a device, and a task master that runs its
// tasks when polled.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "TsBase/Util/ErrorTrail.h"
#include "TsBase/Util/Path.h"
#include "Vodove/AddClipRequest.h"
#include "Vodove/Engine.h"
#include "app-frame/TaskMaster.h"

namespace ClipsTest {

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class Fixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_FALSE(scratch.Root().empty());
    if (const char* t = getenv("TMPDIR")) {
      hadTmp = true;
      oldTmp = t;
    }
    setenv("TMPDIR", scratch.Root().c_str(), 1);
    engine.reset(new Vodove::Engine(engineChannels, engineOk, &engineOut, &pool, &uiPipe, &diskPipe, nullptr,
                                    engineDevices, false, false));
    ASSERT_TRUE(engineOk);
    master.setRunSynchronously();
  }
  void TearDown() override {
    master.shutdown();
    if (hadTmp)
      setenv("TMPDIR", oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string Path(const std::string& name) const { return scratch.Path(name); }
  Util::FilePath File(const std::string& name) const { return Util::FilePath(String(Path(name).c_str())); }
  Util::FolderPath Folder(const std::string& name) const { return Util::FolderPath(String(Path(name).c_str())); }

  // Mono or stereo float WAV at the rate; each sample tells its frame.
  bool Wav(const std::string& name, uint32_t channels, uint64_t frames, uint32_t rate = 44100) {
    return DecodeTest::WriteWav(
        Path(name), channels, frames,
        [](uint64_t f, uint32_t c) { return float(f % 1000) / 1000.0f - float(c) * 0.5f; }, 4, rate);
  }

  // One pass of the UI side: the task master's signals, the engine's pipes.
  void Tick() {
    master.poll();
    uiPipe->Poll();
    diskPipe->Poll();
    engine->Idle();
  }
  // Ticks until done holds, at most n times; true when it held.
  bool PumpUntil(const std::function<bool()>& done, int n = 2000) {
    for (int i = 0; i < n; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  // The same with a master whose tasks run on its own workers: each round
  // also gives them a millisecond. Gives up after a minute's worth of rounds.
  bool PumpWorkers(Tasks::TaskMaster& workers, const std::function<bool()>& done) {
    for (int i = 0; i < 60000; ++i) {
      if (done()) return true;
      workers.poll();
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  // A clip of the engine that reads the file, or a new one without a file
  // (empty name) of that shape; null when the engine refused.
  std::shared_ptr<Vodove::Clip> AddClip(const std::string& name, unsigned channels = 2, unsigned long long length = 0) {
    ErrorTrail errors{String("test")};
    Vodove::ClipParams params;
    params.errors = &errors;
    params.clipNumber = int(nextTestClipId++);
    params.clipGroup = 0u;
    std::shared_ptr<Vodove::Clip> clip;
    params.clip = &clip;
    if (name.empty()) {
      params.channels = channels;
      params.sampleRate = 48000.0f;
      params.length = length;
      engine->addNewClip(params);
    } else {
      params.file = File(name);
      engine->addFileClip(params);
    }
    return clip;
  }

  unsigned engineChannels = 2;
  bool engineDevices = false;  // with the device pool's null device
  unsigned nextTestClipId = 100000;
  DecodeTest::Scratch scratch;
  bool hadTmp = false;
  std::string oldTmp;
  bool engineOk = false;
  Vodove::Engine* engineOut = nullptr;
  Vodove::DevicePool* pool = nullptr;
  Atomic::CommandPipeLow* uiPipe = nullptr;
  Atomic::CommandPipeLow* diskPipe = nullptr;
  std::unique_ptr<Vodove::Engine> engine;
  Tasks::TaskMaster master;
};

}  // namespace ClipsTest

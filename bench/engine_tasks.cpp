// The application's background work on a track: resampling ten minutes of
// stereo 44.1 kHz audio into a 48 kHz copy, and segmenting five minutes, each
// as a multiple of real time (seconds of audio per second of work).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsBase/Util/ErrorTrail.h"
#include "Vodove/AddClipRequest.h"
#include "Vodove/Engine.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/ClipSet.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/SegmentationTask.h"

namespace {

// A private folder as $TMPDIR, an engine without a device and a task master
// that runs its tasks when polled.
struct Bench {
  // The folder is made and TMPDIR set before the engine, the task master's first task and the clip
  // set can ask for a temporary place.
  Bench() {
    char name[] = "/tmp/tavro-bench-XXXXXX";
    folder = mkdtemp(name);
    setenv("TMPDIR", folder.c_str(), 1);
    bool ok = false;
    Vodove::Engine* out = nullptr;
    Vodove::DevicePool* pool = nullptr;
    engine.reset(new Vodove::Engine(2, ok, &out, &pool, &ui, &disk, nullptr, false, false, false));
    master.setRunSynchronously();
    clips.reset(new Controller::TavroClipSet(engine.get(), &master));
  }
  // The order matters. Closing the clips leaves work on the pipes, so 50 ticks let it drain while
  // everything still exists. The clip set holds pointers to the engine and the task master and
  // goes before both, and the folder is removed once nothing has its files open.
  ~Bench() {
    clips->closeAll();
    for (int i = 0; i < 50; ++i) Tick();
    clips.reset();
    master.shutdown();
    engine.reset();
    std::system(("rm -rf '" + folder + "'").c_str());
  }
  // One turn of what the application's main loop would do. Nothing here advances by itself, so
  // code that waits for a task or a command has to keep calling this.
  void Tick() {
    master.poll();
    ui->Poll();
    disk->Poll();
    engine->Idle();
  }
  // Chords with a change every few seconds, so that the analysis finds sections.
  std::string Write(const std::string& name, unsigned rate, double seconds) {
    const std::string path = folder + "/" + name;
    Audio::StreamFormat format;
    format.numChannels = 2;
    format.bytesPerSample = 4;
    format.sampleRate = rate;
    // Together with 4 bytes per sample this makes the file 32-bit float, matching the WriteFloat
    // calls below.
    format.isFloat = true;
    Audio::Encode::WAV::Encoder encoder(Util::FilePath(String(path)), format);
    encoder.Open();
    const size_t frames = size_t(seconds * rate);
    const size_t block = 8192;
    std::vector<float> left(block), right(block);
    for (size_t at = 0; at < frames; at += block) {
      // The last block is usually short: ten minutes at 44.1 kHz are 26,460,000 frames, which
      // leaves 8032 for the final write.
      const size_t n = std::min(block, frames - at);
      for (size_t i = 0; i < n; ++i) {
        const double t = double(at + i) / rate;
        // The integer division numbers the 7-second stretches. At 44.1 kHz frames 0 to 308699 give
        // 0 and 392 Hz, the next stretch gives 1 and 261.6 Hz, and so on in turn. Five minutes
        // hold 43 stretches, the last one cut short.
        const double f = ((at + i) / (rate * 7)) % 2 ? 261.6 : 392.0;
        left[i] = float(0.3 * std::sin(2 * M_PI * f * t));
        // The right channel sounds a major third (5:4) above the left, so 392 Hz on the left goes
        // with 490 Hz on the right.
        right[i] = float(0.3 * std::sin(2 * M_PI * f * 1.25 * t));
      }
      const float* channels[2] = {left.data(), right.data()};
      encoder.WriteFloat(unsigned(n), channels);
    }
    encoder.Close();
    return path;
  }
  // Opens the file in the engine and wraps the clip in a controller of its own. Returns null if
  // the engine delivered no clip, which the callers must check.
  std::shared_ptr<Controller::TavroClipController> Open(const std::string& path) {
    ErrorTrail errors{String("bench")};
    Vodove::ClipParams params;
    params.errors = &errors;
    // The counter moves on with each call, so clips opened one after another in the same bench get
    // different numbers.
    params.clipNumber = int(nextClip++);
    params.clipGroup = 0u;
    std::shared_ptr<Vodove::Clip> clip;
    // The engine hands the clip back through this pointer. Like errors, it points at a local
    // variable, so both are good for this call alone.
    params.clip = &clip;
    params.file = Util::FilePath(String(path));
    engine->addFileClip(params);
    if (!clip) return nullptr;
    auto track = std::make_shared<Controller::TavroClipController>(Controller::TavroClipController::TavroClipInfo());
    Controller::SourceFiles files;
    files.files.push_back(Util::FilePath(String(path)));
    files.kind = 1;
    track->open(clip, files, Util::FilePath(String(path)));
    return track;
  }
  // Seconds until the task's completion step ran.
  double Run(const std::shared_ptr<Tasks::Task>& task) {
    bool finished = false;
    // Connected before the task is added, so the signal cannot fire unheard. The lambda refers to
    // a local variable, which is why this function does not return until the signal has come.
    task->getFinishedSignal().connect([&finished] { finished = true; });
    // Started before addTask, so the time covers the queueing and all the polling as well as the
    // task's work.
    const auto start = std::chrono::steady_clock::now();
    master.addTask(task);
    while (!finished) Tick();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  std::string folder;
  // The engine's constructor sets both pipe pointers; Tick uses them without a check.
  Atomic::CommandPipeLow* ui = nullptr;
  Atomic::CommandPipeLow* disk = nullptr;
  std::unique_ptr<Vodove::Engine> engine;
  Tasks::TaskMaster master;
  std::unique_ptr<Controller::TavroClipSet> clips;
  unsigned nextClip = 1;
};

void BM_ResampleAndOpenTenMinutes(benchmark::State& state) {
  const double seconds = 600.0;
  Bench bench;
  // Written once, outside the timed part, and reused by every iteration.
  const std::string source = bench.Write("ten minutes.wav", 44100, seconds);
  double total = 0.0;
  unsigned run = 0;
  for (auto _ : state) {
    auto track = bench.Open(source);
    if (!track) {
      state.SkipWithError("the engine did not take the clip");
      break;
    }
    // The running number gives each iteration a new output name. The copy is deleted at the end of
    // the turn, so the copies do not pile up.
    const std::string out = bench.folder + "/copy " + std::to_string(run++) + ".wav";
    auto task = std::make_shared<AudioEngine::ResampleAndOpenTask>(bench.clips.get(), track, String(out), 48000.0f);
    task->setCloseSource(false);
    const double elapsed = bench.Run(task);
    // With manual time, this figure is what the benchmark reports: opening the clip and deleting
    // the copy stay out of it.
    state.SetIterationTime(elapsed);
    total += elapsed;
    if (!task->succeeded()) state.SkipWithError("the resampling failed");
    ::unlink(out.c_str());
  }
  // Seconds of audio over seconds of work: two runs taking 4 s together give 600 * 2 / 4 = 300.
  state.counters["x_realtime"] = seconds * double(state.iterations()) / total;
}
BENCHMARK(BM_ResampleAndOpenTenMinutes)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SegmentationFiveMinutes(benchmark::State& state) {
  const double seconds = 300.0;
  Bench bench;
  const std::string source = bench.Write("five minutes.wav", 44100, seconds);
  double total = 0.0;
  for (auto _ : state) {
    // A new controller for every iteration, so the segments counted below come from this run and
    // not from an earlier one.
    auto track = bench.Open(source);
    if (!track) {
      state.SkipWithError("the engine did not take the clip");
      break;
    }
    auto task = std::make_shared<AudioEngine::SegmentationTask>(track);
    const double elapsed = bench.Run(task);
    state.SetIterationTime(elapsed);
    total += elapsed;
    // Read after Run has returned, that is after the completion step. Each iteration overwrites
    // the counter, so the last run's number is the one reported.
    state.counters["segments"] = double(track->getSegments().size());
  }
  state.counters["x_realtime"] = seconds * double(state.iterations()) / total;
}
BENCHMARK(BM_SegmentationFiveMinutes)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

// RenderBounce of ten minutes of a stereo clip played on one track through
// the disk reader's edit-list readers, in multiples of real time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "Vodove/Engine.h"
#include "Vodove/EngineCommands.h"

using namespace Vodove;

namespace {

constexpr unsigned kRate = 44100;
// 44100 * 600 = 26,460,000 frames. It is a whole number of 44100-frame blocks, so WriteClip writes
// exactly this length without a partial block at the end.
constexpr unsigned kFrames = kRate * 600;

// Returns the clip's path, or an empty string if the encoder did not open or a write failed. The
// first failure ends the loop through ok.
std::string WriteClip(const std::string& folder) {
  Encode::WAV::Encoder::Settings s;
  s.channels = 2;
  s.bytesPerSample = 2;
  s.sampleRate = kRate;
  bool ok = false;
  const std::string path = folder + "/ten-minutes.wav";
  Encode::WAV::Encoder e(s, String(path.c_str()), ok);
  std::vector<float> block(2 * 44100);
  for (unsigned at = 0; ok && at < kFrames; at += 44100) {
    for (unsigned i = 0; i < 44100; ++i) {
      // The remainder runs from 0 to 2000, so the sample lies between -0.5 and 0.5: frame 1 gives
      // 7919 % 2001 = 1916, hence 0.958 - 0.5 = 0.458. The product wraps for later frames, which
      // is defined for unsigned and keeps the sequence repeatable.
      block[2 * i] = 0.5f * float(((at + i) * 7919u) % 2001u) / 1000.0f - 0.5f;
      block[2 * i + 1] = -block[2 * i];
    }
    ok = e.Write(44100, block.data());
  }
  e.Finish();
  return ok ? path : std::string();
}

void BM_RenderBounceTenMinutes(benchmark::State& state) {
  const unsigned blockFrames = unsigned(state.range(0));
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/tavro-bench-bounce-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = WriteClip(folder);
  if (path.empty()) return state.SkipWithError("clip not written");
  bool ok = false;
  Engine* out = nullptr;
  DevicePool* pool = nullptr;
  Atomic::CommandPipeLow* ui = nullptr;
  Atomic::CommandPipeLow* diskUI = nullptr;
  {
    // The engine lives in an inner scope so that it is destroyed before the folder holding its
    // clip is removed.
    Engine engine(2, ok, &out, &pool, &ui, &diskUI, nullptr, false, false, false);
    int status = -1;
    engine.AddClipEx(Util::FilePath(path.c_str()), 1, 0, nullptr, nullptr, &status);
    // The result of the add arrives in status, which starts at -1. Both pipes and the idle step
    // get ten rounds before it is read, and a value other than 0 counts as a failure.
    for (int i = 0; i < 10; ++i) {
      ui->Poll();
      diskUI->Poll();
      engine.Idle();
    }
    if (!ok || status != 0) {
      state.SkipWithError("clip not added");
    } else {
      std::vector<float> left(blockFrames), right(blockFrames);
      float* outs[2] = {left.data(), right.data()};
      double seconds = 0.0;
      bool rendered = true;
      for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rendered = engine.BeginBounce(blockFrames, 0);
        // A failed block ends the pass. The last block is cut to what remains: with 512 frames per
        // block, 352 frames are left at the end.
        for (unsigned at = 0; rendered && at < kFrames; at += blockFrames)
          rendered = engine.RenderBounce(std::min(blockFrames, kFrames - at), outs);
        engine.EndBounce();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(left.data());
      }
      if (!rendered) state.SkipWithError("bounce failed");
      // Audio seconds rendered over seconds spent, with BeginBounce and EndBounce included in the
      // time. Two passes taking 3 s together give 600 * 2 / 3 = 400.
      state.counters["x_realtime"] = double(kFrames) / kRate * double(state.iterations()) / seconds;
    }
  }
  (void)!system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_RenderBounceTenMinutes)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace


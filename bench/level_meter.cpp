// The level meter with loudness and true peak over ten minutes of 48 kHz
// stereo, against libebur128 (integrated, short-term, range, true peak) on
// the same audio. The counter "xRealTime" is audio time over processing time.

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/meters/LevelMeter.h"
#include "tests/support/HeapElementHost.h"

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kFrames = 600 * kRate;
constexpr unsigned kBlock = 512;


// Programme-like audio: coloured noise whose level wanders by +-10 dB.
struct Audio {
  std::vector<float> interleaved;
  std::vector<std::vector<float>> planar;
  Audio() : interleaved(2 * size_t(kFrames)), planar(2, std::vector<float>(kFrames)) {
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    float lp[2] = {0, 0};
    for (unsigned i = 0; i < kFrames; ++i) {
      const double level = std::pow(10.0, (-24.0 + 10.0 * std::sin(2 * M_PI * i / (23.0 * kRate))) / 20.0);
      for (unsigned c = 0; c < 2; ++c) {
        lp[c] += 0.25f * (noise(rng) - lp[c]);
        const float v = float(level * lp[c]);
        interleaved[2 * size_t(i) + c] = v;
        planar[c][i] = v;
      }
    }
  }
};

const Audio& TheAudio() {
  static Audio audio;
  return audio;
}

void BM_LevelMeterLoudnessTruePeak(benchmark::State& state) {
  const Audio& audio = TheAudio();
  std::vector<std::vector<float>> block(2, std::vector<float>(kBlock));
  float* table[2] = {block[0].data(), block[1].data()};
  double integrated = 0, range = 0, truePeak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TestSupport::HeapElementHost host(kBlock);
    DSP::Meter::Level::Settings settings;
    settings.streamCount = 1;
    settings.countClips = true;
    settings.enableLUFSDefault = checked_value<bool>(true);
    settings.detectIntersamplePeaksDefault = checked_value<bool>(true);
    DSP::Meter::Level::Level meter(&host, DSP::kChannelConfigStereo, String("OutputLevel"), settings, float(kRate));
    state.ResumeTiming();
    for (unsigned pos = 0; pos < kFrames; pos += kBlock) {
      const unsigned n = std::min(kBlock, kFrames - pos);
      // The element measures in place and leaves the audio alone; the copy
      // stands for the host's block.
      for (unsigned c = 0; c < 2; ++c) std::copy(&audio.planar[c][pos], &audio.planar[c][pos] + n, table[c]);
      meter.Process(n, table);
    }
    meter.UpdateGatedLoudness();
    std::vector<DSP::Meter::Level::ChannelLevels> records(2);
    meter.FillLevelResult(0, records, 0, true);
    integrated = 20 * std::log10(records[0].integrated);
    range = records[0].loudnessRangeHigh - records[0].loudnessRangeLow;
    truePeak = 20 * std::log10(std::max(records[0].maxTruePeak, records[1].maxTruePeak));
  }
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["LUFS"] = integrated;
  state.counters["LRA"] = range;
  state.counters["dBTP"] = truePeak;
}

void BM_Ebur128(benchmark::State& state) {
  const Audio& audio = TheAudio();
  double integrated = 0, range = 0, truePeak = 0, shortTerm = 0;
  for (auto _ : state) {
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    for (unsigned pos = 0; pos < kFrames; pos += kBlock) {
      const unsigned n = std::min(kBlock, kFrames - pos);
      ebur128_add_frames_float(st, &audio.interleaved[2 * size_t(pos)], n);
      ebur128_loudness_shortterm(st, &shortTerm);
    }
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &range);
    double tp0 = 0, tp1 = 0;
    ebur128_true_peak(st, 0, &tp0);
    ebur128_true_peak(st, 1, &tp1);
    truePeak = 20 * std::log10(std::max(tp0, tp1));
    ebur128_destroy(&st);
  }
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["LUFS"] = integrated;
  state.counters["LRA"] = range;
  state.counters["dBTP"] = truePeak;
  benchmark::DoNotOptimize(shortTerm);
}

}  // namespace

BENCHMARK(BM_LevelMeterLoudnessTruePeak)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Ebur128)->Unit(benchmark::kMillisecond)->Iterations(2);

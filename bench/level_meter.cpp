// The level meter with loudness and true peak over ten minutes of 48 kHz
// stereo (its readings every 128 samples), against libebur128 (integrated,
// short-term, range, true peak) on the same audio with its momentary and
// short-term values read every 100 ms, as a meter display reads them. The
// counter "xRealTime" is audio time over processing time; the library's
// benchmark, run second, also prints "meter_over_ebur128", the meter's
// throughput over the library's in the same run.

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <time.h>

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

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The meter's multiple of real time in this run, for the comparison.
double meterRealTime = 0.0;

void BM_LevelMeterLoudnessTruePeak(benchmark::State& state) {
  const Audio& audio = TheAudio();
  std::vector<std::vector<float>> block(2, std::vector<float>(kBlock));
  float* table[2] = {block[0].data(), block[1].data()};
  double integrated = 0, range = 0, truePeak = 0, seconds = 0;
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
    const double start = ThreadSeconds();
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
    seconds += ThreadSeconds() - start;
  }
  meterRealTime = double(kFrames) / kRate * double(state.iterations()) / seconds;
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["LUFS"] = integrated;
  state.counters["LRA"] = range;
  state.counters["dBTP"] = truePeak;
}

void BM_Ebur128(benchmark::State& state) {
  const Audio& audio = TheAudio();
  double integrated = 0, range = 0, truePeak = 0, shortTerm = 0, momentary = 0, seconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    unsigned sinceRead = 0;
    for (unsigned pos = 0; pos < kFrames; pos += kBlock) {
      const unsigned n = std::min(kBlock, kFrames - pos);
      ebur128_add_frames_float(st, &audio.interleaved[2 * size_t(pos)], n);
      // Each read sums its window: once per 100 ms of audio.
      sinceRead += n;
      if (sinceRead >= kRate / 10) {
        sinceRead -= kRate / 10;
        ebur128_loudness_momentary(st, &momentary);
        ebur128_loudness_shortterm(st, &shortTerm);
      }
    }
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &range);
    double tp0 = 0, tp1 = 0;
    ebur128_true_peak(st, 0, &tp0);
    ebur128_true_peak(st, 1, &tp1);
    truePeak = 20 * std::log10(std::max(tp0, tp1));
    ebur128_destroy(&st);
    seconds += ThreadSeconds() - start;
  }
  if (meterRealTime > 0.0)
    state.counters["meter_over_ebur128"] = meterRealTime / (double(kFrames) / kRate * double(state.iterations()) / seconds);
  state.counters["xRealTime"] =
      benchmark::Counter(double(kFrames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["LUFS"] = integrated;
  state.counters["LRA"] = range;
  state.counters["dBTP"] = truePeak;
  benchmark::DoNotOptimize(shortTerm);
  benchmark::DoNotOptimize(momentary);
}

}  // namespace

BENCHMARK(BM_LevelMeterLoudnessTruePeak)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Ebur128)->Unit(benchmark::kMillisecond)->Iterations(2);

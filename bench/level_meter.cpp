// The level meter with loudness and true peak over ten minutes of 48 kHz
// stereo (its readings every 128 samples), against libebur128 (integrated,
// short-term, range, true peak) on the same audio with its momentary and
// short-term values read every 100 ms, as a meter display reads them. The
// counter "xRealTime" is audio time over processing time; the library's
// benchmark, run second, also prints "meter_over_ebur128", the meter's
// throughput over the library's in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/LoudnessBench.h"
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
    float* table[2] = {planar[0].data(), planar[1].data()};
    bench_loudness::ProgrammeNoise(2, kRate).Next(kFrames, table, interleaved.data());
  }
};

const Audio& TheAudio() {
  static Audio audio;
  return audio;
}

using bench_loudness::ThreadSeconds;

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
    {
      bench_loudness::Ebur128Reference reference(2, kRate);
      for (unsigned pos = 0; pos < kFrames; pos += kBlock)
        reference.Add(&audio.interleaved[2 * size_t(pos)], std::min(kBlock, kFrames - pos));
      reference.Finish();
      integrated = reference.integrated;
      range = reference.range;
      truePeak = reference.truePeak;
      momentary = reference.maxMomentary;
      shortTerm = reference.maxShortTerm;
    }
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

// The waveform preview: the block cache of a 10-minute stereo clip, with and
// without oversampled peaks, beside a plain min/max loop over the same
// samples; columns plus rendering of 1920 x 300 pixels at 1, 64 and 4096
// samples per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/views/audio-canvas/AudioDisplaySource.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/WaveformCalculator.h"

namespace {

constexpr uint32_t kChannels = 2;
// 26,460,000 frames, so the interleaved clip holds 52,920,000 floats, about 212 MB.
constexpr uint64_t kFrames = 44100ull * 600;

// The clip is built on the first call and kept. Benchmarks call this before their timed loop so
// that the building is not measured.
const std::vector<float>& clipSamples() {
  static const std::vector<float> data = [] {
    std::vector<float> d(kFrames * kChannels);
    uint32_t seed = 1;
    for (size_t i = 0; i < d.size(); ++i) {
      // The unsigned product wraps modulo 2^32, which gives the same noise on every run.
      seed = seed * 1664525u + 1013904223u;
      // The shift leaves 23 bits, and dividing by 2^23 maps them to 0 up to just under 1. The
      // noise thus spans about -0.15 to 0.15, and with the sine the signal stays within about 0.65
      // of zero.
      d[i] = 0.5f * std::sin(static_cast<float>(i) * 0.001f) + (static_cast<float>(seed >> 9) / 8388608.0f - 0.5f) * 0.3f;
    }
    return d;
  }();
  return data;
}

// Interleaved samples in memory.
class MemorySource : public UI::AudioDisplaySource {
 public:
  MemorySource() : UI::AudioDisplaySource("bench") {}
  float getSampleRate() override { return 44100.0f; }
  uint32_t getNumChannels() override { return kChannels; }
  uint64_t getLength() override { return kFrames; }
  uint64_t getPosition() override { return position_; }
  // The clamp keeps position_ at or below kFrames; without it the unsigned subtraction in
  // readInterleaved would wrap.
  void setPosition(uint64_t frame) override { position_ = std::min(frame, kFrames); }
  bool readInterleaved(uint32_t count, float* dst) override {
    // Near the end only the remaining frames are copied, the rest of dst is left alone and the
    // result is false. At frame 26,459,900 a request for 256 copies 100.
    const uint64_t n = std::min<uint64_t>(count, kFrames - position_);
    std::copy_n(clipSamples().data() + position_ * kChannels, n * kChannels, dst);
    position_ += n;
    return n == count;
  }
  // Only interleaved float reads are served; the other formats report failure.
  bool readInterleaved(uint32_t, double*) override { return false; }
  bool readDeinterleaved(uint32_t, float* const*) override { return false; }
  bool readDeinterleaved(uint32_t, double* const*) override { return false; }

 private:
  uint64_t position_ = 0;
};

// Both ends are inclusive: the whole clip is 0 to kFrames - 1.
UI::AudioScaleInfo infoFor(uint64_t first, uint64_t last) {
  UI::AudioScaleInfo info;
  info.lanes = kChannels;
  info.length = kFrames;
  info.view = value_range<uint64_t>(first, last);
  info.ampLimits = info.ampRange = value_range<float>(-1, 1);
  return info;
}

void BM_BlockCache(benchmark::State& state) {
  clipSamples();
  UI::WaveformSettings settings;
  settings.oversampledPeaks = state.range(0) != 0;
  auto bitmap = UI::AudioUpdater::createBitmap(1920, 300);
  for (auto _ : state) {
    // A new calculator for each iteration means there is no earlier cache to reuse; its
    // construction is timed too.
    auto calc = std::make_shared<UI::WaveformCalculator>(std::make_shared<MemorySource>(), settings, false);
    value_range<uint64_t> data, view;
    calc->updateScales(infoFor(0, kFrames - 1), data, view, bitmap.get());
    // A range whose first value lies above its last is empty, so only the data range is pending
    // and no view columns are asked for.
    calc->setPendingRanges(data, value_range<uint64_t>(1, 0));
    benchmark::DoNotOptimize(calc->buildBlockCache(bitmap.get()));
  }
  state.SetLabel(settings.oversampledPeaks ? "oversampled peaks" : "min/max");
  state.counters["s_audio_per_s"] =
      benchmark::Counter(600.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlainMinMaxLoop(benchmark::State& state) {
  const std::vector<float>& d = clipSamples();
  // Rounds up to count a partial last block: 26,460,000 / 256 is 103,359.375, so 103,360 blocks
  // per channel.
  std::vector<std::pair<float, float>> out((kFrames + 255) / 256 * kChannels);
  for (auto _ : state) {
    for (uint64_t b = 0; b * 256 < kFrames; ++b)
      for (uint32_t c = 0; c < kChannels; ++c) {
        float lo = d[b * 256 * kChannels + c], hi = lo;
        // Cuts the last block short at the clip's end; it has 96 frames.
        const uint64_t end = std::min<uint64_t>((b + 1) * 256, kFrames);
        for (uint64_t i = b * 256; i < end; ++i) {
          const float v = d[i * kChannels + c];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        out[b * kChannels + c] = {lo, hi};
      }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["s_audio_per_s"] =
      benchmark::Counter(600.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainMinMaxLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColumnsAndRender(benchmark::State& state) {
  clipSamples();
  const uint64_t spp = static_cast<uint64_t>(state.range(0));
  auto bitmap = UI::AudioUpdater::createBitmap(1920, 300);
  auto calc = std::make_shared<UI::WaveformCalculator>(std::make_shared<MemorySource>(), UI::WaveformSettings{}, false);
  value_range<uint64_t> data, view;
  calc->updateScales(infoFor(0, kFrames - 1), data, view, bitmap.get());
  calc->setPendingRanges(data, view);
  calc->compute(bitmap.get(), nullptr, {});  // the block cache
  // Starting a third of the way in leaves room for the widest view: 1920 * 4096 = 7,864,320 frames
  // from 8,820,000 end well before the clip does.
  const uint64_t first = kFrames / 3;
  calc->updateScales(infoFor(first, first + 1920 * spp - 1), data, view, bitmap.get());
  for (auto _ : state) {
    // Marks the whole view as pending again for each pass, with an empty data range so that the
    // cache built above is not requested anew.
    calc->setPendingRanges(value_range<uint64_t>(1, 0), value_range<uint64_t>(first, first + 1920 * spp - 1));
    benchmark::DoNotOptimize(calc->compute(bitmap.get(), nullptr, {}));
  }
}
BENCHMARK(BM_ColumnsAndRender)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

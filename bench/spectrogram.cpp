// The spectrogram calculator's analysis of 60 s of stereo at 44.1 kHz in
// single resolution and multiresolution, beside a plain FFTW r2c, power and
// log loop of the same frame geometry; and painting 1920 x 500 pixels from a
// full column store and in overview.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/views/audio-canvas/SpectrogramCalculator.h"

namespace {

const float kRate = 44100.0f;
const uint64_t kSeconds = 60;
// That makes 2,646,000 frames per channel. The view ranges below include their last frame, hence
// kLength - 1 there.
const uint64_t kLength = kSeconds * 44100;

// Stereo noise held in memory, so no file access enters the timings. Of the four read forms, the
// deinterleaved double one alone delivers samples; the other three return false, so a calculation
// moved to one of them would get no data from this source.
class NoiseSource : public UI::AudioDisplaySource {
 public:
  NoiseSource() : UI::AudioDisplaySource(String("bench")), data_(2, std::vector<float>(kLength)) {
    // The fixed seed gives the same signal in each run. The state runs on from the first channel
    // into the second, so the two do not repeat each other.
    uint32_t state = 12345;
    for (auto& channel : data_)
      for (float& v : channel) {
        // Relies on unsigned arithmetic wrapping modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Dividing by 2^24 gives [0, 1) and the scaling
        // [-1, 1): a shifted state of 8388608 becomes 0.5, then 0.
        v = float(state >> 8) / float(1u << 24) * 2.0f - 1.0f;
      }
  }
  float getSampleRate() override { return kRate; }
  uint32_t getNumChannels() override { return 2; }
  uint64_t getLength() override { return kLength; }
  uint64_t getPosition() override { return position_; }
  void setPosition(uint64_t frame) override { position_ = frame; }
  bool readInterleaved(uint32_t, float*) override { return false; }
  bool readInterleaved(uint32_t, double*) override { return false; }
  bool readDeinterleaved(uint32_t, float* const*) override { return false; }
  // Copies from position_ and advances it by the frames copied. At the end the read is short: from
  // 2,645,000 a request for 2048 frames copies 1000, leaves the rest of dst untouched and returns
  // false.
  bool readDeinterleaved(uint32_t count, double* const* dst) override {
    const uint64_t end = std::min<uint64_t>(position_ + count, kLength);
    for (uint32_t c = 0; c < 2; ++c)
      for (uint64_t f = position_; f < end; ++f) dst[c][f - position_] = data_[c][f];
    const bool whole = end - position_ == count;
    position_ = end;
    return whole;
  }

 private:
  std::vector<std::vector<float>> data_;
  uint64_t position_ = 0;
};

// Built on first use and kept for the later benchmarks, so the noise is generated once. The read
// position is shared as well and carries over between calculations.
NoiseSource& Source() {
  static NoiseSource source;
  return source;
}

UI::AudioScaleInfo WholeTrack() {
  UI::AudioScaleInfo info;
  info.lanes = 2;
  info.length = kLength;
  info.view = {0, kLength - 1};
  info.freqScaleType = 0;
  info.freqLimits = value_range<float>(0.0f, 22050.0f);
  info.freqRange = value_range<float>(0.0f, 22050.0f);
  return info;
}

// The source is a static object, so the deleter does nothing; the default one would call delete on
// memory that new never returned.
std::shared_ptr<UI::AudioDisplaySource> Shared() {
  return std::shared_ptr<UI::AudioDisplaySource>(&Source(), [](UI::AudioDisplaySource*) {});
}

// Each pass makes a new calculator, so no columns are left from the pass before. updateScales
// fills the two ranges and setPendingRanges hands them to compute, which is the only call inside
// the manual timing.
void Analyse(benchmark::State& state) {
  UI::SpectrogramSettings settings;
  // 0, 1, 2: the modes; 3: mode 0 with reassignment.
  settings.mode = int32_t(state.range(0) % 3);
  settings.reassign = state.range(0) == 3;
  settings.autoResolution = false;
  settings.overview = false;
  const auto bitmap = UI::DIBits::create(UI::Size(1920, 501));
  double seconds = 0.0;
  for (auto _ : state) {
    UI::SpectrogramCalculator calc(Shared(), settings, false);
    UI::AudioCalculator::SampleRange data, view;
    calc.updateScales(WholeTrack(), data, view, bitmap.get());
    calc.setPendingRanges(data, view);
    const auto start = std::chrono::steady_clock::now();
    const int result = calc.compute(bitmap.get(), nullptr, nullptr);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) state.SkipWithError("the calculation failed");
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  // Three seconds summed over five passes are 600 ms a pass, or 10 ms for each of the 60 s of
  // audio.
  state.counters["ms per s of audio"] = seconds * 1000.0 / double(state.iterations()) / double(kSeconds);
}
BENCHMARK(Analyse)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frames with FFTW: window, r2c, power, log (mode 0: one 2048-point
// transform per 512 samples; mode 1: four 8192-point transforms per 256).
void PlainFftw(benchmark::State& state) {
  const bool multi = state.range(0) == 1;
  // Per channel, mode 0 fits (2646000 - 2048) / 512 + 1 = 5164 transforms; mode 1 fits 10304
  // positions with four transforms each, 41216 in all.
  const int t = multi ? 8192 : 2048, hop = multi ? 256 : 512, transforms = multi ? 4 : 1;
  std::vector<double> in(static_cast<size_t>(t), 0.0), window(static_cast<size_t>(t));
  // A Hann window; dividing by t - 1 makes both the first and the last point zero.
  for (int i = 0; i < t; ++i) window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (t - 1));
  fftw_complex* out = fftw_alloc_complex(size_t(t / 2 + 1));
  // The plan is tied to these two buffers, so in must not be resized while the plan lives. A real
  // transform of t points yields t / 2 + 1 bins, 1025 for 2048.
  fftw_plan plan = fftw_plan_dft_r2c_1d(t, in.data(), out, FFTW_ESTIMATE);
  std::vector<float> level(size_t(t / 2 + 1));
  std::vector<double> samples(kLength);
  for (uint64_t i = 0; i < kLength; ++i) samples[i] = std::sin(double(i) * 0.01);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int channel = 0; channel < 2; ++channel)
      for (uint64_t s = 0; s + uint64_t(t) <= kLength; s += uint64_t(hop))
        for (int k = 0; k < transforms; ++k) {
          for (int i = 0; i < t; ++i) in[size_t(i)] = samples[s + uint64_t(i)] * window[size_t(i)];
          fftw_execute(plan);
          // The added 1e-30 keeps the logarithm finite: a bin without power gives about -69
          // instead of minus infinity.
          for (int j = 0; j <= t / 2; ++j)
            level[size_t(j)] = float(std::log(out[j][0] * out[j][0] + out[j][1] * out[j][1] + 1e-30));
          benchmark::DoNotOptimize(level.data());
        }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  state.counters["ms per s of audio"] = seconds * 1000.0 / double(state.iterations()) / double(kSeconds);
  fftw_destroy_plan(plan);
  fftw_free(out);
}
BENCHMARK(PlainFftw)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1920 x 500 pixels (two lanes of 250 rows) from the full column store:
// argument 0 takes each pixel's centre frame and bin, 1 the loudest point of
// its box.
void PaintFromStore(benchmark::State& state) {
  UI::SpectrogramSettings settings;
  settings.overview = false;
  settings.maxOverBins = state.range(0) == 1;
  settings.autoResolution = false;
  const auto bitmap = UI::DIBits::create(UI::Size(1920, 501));
  UI::SpectrogramCalculator calc(Shared(), settings, false);
  UI::AudioCalculator::SampleRange data, view;
  calc.updateScales(WholeTrack(), data, view, bitmap.get());
  calc.setPendingRanges(data, view);
  // This untimed call analyses the whole track and fills the column store that the loop then
  // paints from.
  if (calc.compute(bitmap.get(), nullptr, nullptr) != 0) state.SkipWithError("the analysis failed");
  for (auto _ : state) {
    // The data range starts after its end and so is empty: nothing is left to analyse, and the
    // full view range asks for painting alone.
    calc.setPendingRanges(UI::AudioCalculator::SampleRange(1, 0), UI::AudioCalculator::SampleRange(0, kLength - 1));
    if (calc.compute(bitmap.get(), nullptr, nullptr) != 0) state.SkipWithError("painting failed");
    benchmark::DoNotOptimize(bitmap->getPixels());
  }
}
BENCHMARK(PaintFromStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same picture in overview (a view beyond overviewSeconds): one
// 2048-point spectrum per pixel column, no column store.
void PaintOverview(benchmark::State& state) {
  UI::SpectrogramSettings settings;
  settings.autoResolution = false;
  // The 60 s view exceeds this limit, which is what selects overview; updateScales must have seen
  // the view before isOverview is asked.
  settings.overviewSeconds = 30.0f;
  const auto bitmap = UI::DIBits::create(UI::Size(1920, 501));
  UI::SpectrogramCalculator calc(Shared(), settings, false);
  UI::AudioCalculator::SampleRange data, view;
  calc.updateScales(WholeTrack(), data, view, bitmap.get());
  if (!calc.isOverview()) state.SkipWithError("not in overview");
  for (auto _ : state) {
    // No analysis ran beforehand, so each pass includes the spectra of its columns. A column spans
    // 2646000 / 1920, about 1378 frames, less than one 2048-point transform.
    calc.setPendingRanges(UI::AudioCalculator::SampleRange(1, 0), UI::AudioCalculator::SampleRange(0, kLength - 1));
    if (calc.compute(bitmap.get(), nullptr, nullptr) != 0) state.SkipWithError("painting failed");
    benchmark::DoNotOptimize(bitmap->getPixels());
  }
}
BENCHMARK(PaintOverview)->Unit(benchmark::kMillisecond);

}  // namespace

// Biquad cascades: the multichannel IIR filter against a plain loop over the
// same sections, in nanoseconds per sample per channel, and the layouts the
// multiband modules and the equalizer run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/blocks/SmoothIIRFilter.h"

namespace {

// Times four ways of running biquad sections over 512-frame blocks: the IIR filter on two
// channels, a hand-written loop, a batch of single-channel filters, and settled chains of
// smoothing filters. All take their coefficients from one generator and their input from one fixed
// noise sequence, and set up filters and buffers before the timed loop. A section's coefficients
// depend on its index alone, so a longer cascade begins with the sections of a shorter one.
std::vector<double> Sections(unsigned count) {
  std::vector<double> c;
  for (unsigned s = 0; s < count; ++s) {
    DSP::BiquadCoeffs b;
    DSP::ComputePeakingBiquad(b, 48000, 100.0 * (s + 1) * (s + 1), 3, 1.2);
    // Six doubles per section in this order; the plain loop below picks them by offset and skips
    // a0 at offset 3, so it needs sections whose a0 is 1.
    c.insert(c.end(), {b.b0, b.b1, b.b2, b.a0, b.a1, b.a2});
  }
  return c;
}

void FillNoise(std::vector<float>& v) {
  // The same seed on every call, so the left and right rows get identical samples and runs repeat.
  unsigned seed = 12345;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and subtracting a
    // half gives values from -0.5 up to just below 0.5.
    x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
}

void BM_IIRFilterCascade(benchmark::State& state) {
  const unsigned sections = static_cast<unsigned>(state.range(0)), frames = 512, channels = 2;
  std::vector<double> c = Sections(sections);
  DSP::IIRFilter filter(2, c.data(), sections, channels);
  std::vector<float> left(frames), right(frames);
  FillNoise(left);
  FillNoise(right);
  float* data[2] = {left.data(), right.data()};
  for (auto _ : state) {
    filter.ProcessChannelsInPlace(frames, data);
    benchmark::DoNotOptimize(left.data());
  }
  // An inverted rate is elapsed seconds over the count, so a result of 2e-9 means 2 ns. One
  // iteration counts 512 * 2 = 1024 samples.
  state.counters["ns/sample/channel"] =
      benchmark::Counter(static_cast<double>(frames * channels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainCascade(benchmark::State& state) {
  const unsigned sections = static_cast<unsigned>(state.range(0)), frames = 512, channels = 2;
  std::vector<double> c = Sections(sections);
  std::vector<double> s(channels * sections * 2, 0.0);
  std::vector<float> left(frames), right(frames);
  FillNoise(left);
  FillNoise(right);
  float* data[2] = {left.data(), right.data()};
  for (auto _ : state) {
    for (unsigned ch = 0; ch < channels; ++ch) {
      float* x = data[ch];
      double* st = &s[ch * sections * 2];
      for (unsigned i = 0; i < frames; ++i) {
        double v = x[i];
        for (unsigned k = 0; k < sections; ++k) {
          const double* q = &c[6 * k];
          const double y = q[0] * v + st[2 * k];
          // The first delay takes in the second one's old value, so it must be updated before the
          // second is overwritten. From silence an input of 1 gives y = b0 and leaves b1 - a1 * b0
          // and b2 - a2 * b0.
          st[2 * k] = q[1] * v + st[2 * k + 1] - q[4] * y;
          st[2 * k + 1] = q[2] * v - q[5] * y;
          v = y;
        }
        x[i] = static_cast<float>(v);
      }
    }
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["ns/sample/channel"] =
      benchmark::Counter(static_cast<double>(frames * channels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}


// Single-channel filters side by side as the multiband modules hand them
// over: range(0) filters of range(1) sections, range(2) 1 for single
// precision, every two reading one row (a channel's bands), in nanoseconds
// per sample of one filter.
void BM_SideBySide(benchmark::State& state) {
  const unsigned count = unsigned(state.range(0)), sections = unsigned(state.range(1)), frames = 512;
  const int kind = int(state.range(2));
  std::vector<std::unique_ptr<DSP::IIRFilter>> filters;
  std::vector<DSP::IIRFilter*> table;
  for (unsigned k = 0; k < count; ++k) {
    std::vector<double> c = Sections(sections + k % 3);
    c.resize(6 * sections);
    filters.emplace_back(new DSP::IIRFilter(2, c.data(), sections, 1, kind));
    filters.back()->SetCoefficients(c.data());
    table.push_back(filters.back().get());
  }
  std::vector<std::vector<float>> in(2, std::vector<float>(frames)), out(count, std::vector<float>(frames));
  FillNoise(in[0]);
  FillNoise(in[1]);
  std::vector<const float*> from;
  std::vector<float*> to;
  for (unsigned k = 0; k < count; ++k) {
    // Even filters read row 0 and odd ones row 1, so 8 filters share two inputs, four to each.
    // Outputs go to separate rows, which leaves the noise unchanged for the next iteration.
    from.push_back(in[k % 2].data());
    to.push_back(out[k].data());
  }
  for (auto _ : state) {
    DSP::IIRFilter::ProcessSideBySide(table.data(), count, frames, from.data(), to.data());
    benchmark::DoNotOptimize(out[0].data());
  }
  state.counters["ns/sample/filter"] =
      benchmark::Counter(static_cast<double>(frames * count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The equalizer's settled bands of range(0) sections each, range(1) bands,
// two channels in one pass, in nanoseconds per sample per channel.
void BM_SettledChains(benchmark::State& state) {
  const unsigned sections = unsigned(state.range(0)), bands = unsigned(state.range(1)), frames = 512, channels = 2;
  std::vector<std::unique_ptr<DSP::SmoothIIRFilter>> filters;
  std::vector<DSP::SmoothIIRFilter*> table;
  std::vector<float> left(frames), right(frames);
  FillNoise(left);
  FillNoise(right);
  float* data[2] = {left.data(), right.data()};
  for (unsigned b = 0; b < bands; ++b) {
    std::vector<double> c = Sections(sections * (b + 1));
    // Cuts off the sections of the lower bands so that each band has its own: with 2 sections and
    // b = 1, 4 are built, 12 doubles go, and those made with 900 and 1600 remain.
    c.erase(c.begin(), c.begin() + 6 * sections * b);
    for (unsigned ch = 0; ch < channels; ++ch) {
      filters.emplace_back(new DSP::SmoothIIRFilter(2, c.data(), sections, 48000));
      table.push_back(filters.back().get());
    }
  }
  // Settled: every filter has faded in.
  std::vector<double> d(48000, 0.0);
  for (auto& f : filters) f->Process(unsigned(d.size()), d.data());
  for (auto _ : state) {
    if (!DSP::SmoothIIRFilter::ProcessSettledChains(table.data(), bands, channels, frames, data)) {
      state.SkipWithError("not settled");
      break;
    }
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["ns/sample/channel"] =
      benchmark::Counter(static_cast<double>(frames * channels) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_IIRFilterCascade)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK(BM_PlainCascade)->Arg(1)->Arg(4)->Arg(8);
// The crossover's first and second filters, the exciter's pre-filters, the
// equalizer's four bands.
BENCHMARK(BM_SideBySide)->Args({8, 2, 0})->Args({4, 2, 0})->Args({2, 1, 1})->Args({16, 2, 0});
// Total sections per channel are 4, 8 and 8; the last two split the same count over four and eight
// bands.
BENCHMARK(BM_SettledChains)->Args({1, 4})->Args({2, 4})->Args({1, 8});

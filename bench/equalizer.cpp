/*
 * Times an eight-band stereo equalizer element on blocks of 512 frames against a bare filter loop.
 * Both benchmarks configure an element through SetBells and start from the same two noise
 * channels. The second one only borrows the element's designed coefficients before timing starts,
 * then runs them itself, so its figure leaves out the element and its host. Both count frames as
 * items, not frames times channels, which keeps their rates comparable.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Signals.h"
#include "dsp/modules/EqualizerElement.h"
#include "dsp/modules/tests/ModulesTestSupport.h"

namespace {

const unsigned kFrames = 512;
const float kRate = 48000.0f;

std::vector<float> Noise(size_t n, unsigned seed) { return bench_signal::uniform(n, seed, -0.5f, 0.5f); }

void SetBells(DSP::EqualizerCanopy& eq) {
  for (unsigned b = 0; b < 8; ++b) {
    eq.SetEnumParam(DSP::kUIThread, eq.paramIndex(b, DSP::EqualizerCanopy::kShape), 0);
    // One octave per band: band 0 sits at 60 Hz and band 7 at 60 * 128 = 7680 Hz, below half the
    // 48 kHz rate.
    eq.SetFloatParam(DSP::kUIThread, eq.paramIndex(b, DSP::EqualizerCanopy::kFrequency), 60.0f * float(1u << b));
    eq.SetFloatParam(DSP::kUIThread, eq.paramIndex(b, DSP::EqualizerCanopy::kGain), b % 2 ? -4.0f : 4.0f);
    eq.SetFloatParam(DSP::kUIThread, eq.paramIndex(b, DSP::EqualizerCanopy::kQ), 1.5f);
    eq.SetBoolParam(DSP::kUIThread, eq.paramIndex(b, DSP::EqualizerCanopy::kEnable), true);
  }
}

// The equalizer module in its IIR mode, 8 bell bands, stereo blocks.
void BM_EqualizerElement8Bells(benchmark::State& state) {
  ModulesTest::TestHost host(8192);
  DSP::IIRDesignSet designs;
  DSP::EqualizerCanopy eq(&host, kRate, DSP::kChannelConfigStereo, 8, &designs, nullptr);
  SetBells(eq);
  std::vector<float> l = Noise(kFrames, 1), r = Noise(kFrames, 2);
  float* channels[2] = {l.data(), r.data()};
  for (auto _ : state) {
    host.ProcessBlock(eq, kFrames, channels);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EqualizerElement8Bells);

// The same 8 designed sections as a plain double-precision cascade.
void BM_PlainBiquadCascade8(benchmark::State& state) {
  ModulesTest::TestHost host(8192);
  DSP::IIRDesignSet designs;
  DSP::EqualizerCanopy eq(&host, kRate, DSP::kChannelConfigStereo, 8, &designs, nullptr);
  SetBells(eq);
  std::vector<double> c;
  for (unsigned b = 0; b < 8; ++b) {
    const std::vector<double>& s = eq.iir().getBandCoefficients(b);
    // Each band's six values are divided by the fourth, so k[3] becomes 1 and the loop below can
    // leave it out.
    for (unsigned i = 0; i < 6; ++i) c.push_back(s[i] / s[3]);
  }
  std::vector<float> l = Noise(kFrames, 1), r = Noise(kFrames, 2);
  float* channels[2] = {l.data(), r.data()};
  // Two delay values per channel and section, kept across iterations so that successive blocks
  // continue one filter run.
  double z[2][8][2] = {};
  for (auto _ : state) {
    for (unsigned ch = 0; ch < 2; ++ch) {
      float* x = channels[ch];
      for (unsigned i = 0; i < kFrames; ++i) {
        double y = x[i];
        for (unsigned s = 0; s < 8; ++s) {
          const double* k = &c[6 * s];
          double* w = z[ch][s];
          const double out = k[0] * y + w[0];
          // w[0] takes the old w[1], so it has to be updated before w[1] is overwritten.
          w[0] = k[1] * y - k[4] * out + w[1];
          w[1] = k[2] * y - k[5] * out;
          y = out;
        }
        x[i] = float(y);
      }
    }
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainBiquadCascade8);

}  // namespace

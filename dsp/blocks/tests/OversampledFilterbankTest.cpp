#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/kernels/OversampledFilterbank.h"

namespace {

struct Planar {
  Planar(int channels, int frames) : data(channels, std::vector<float>(frames, 0.0f)) {
    for (auto& d : data) ptrs.push_back(d.data());
  }
  float** get() { return ptrs.data(); }
  float** at(int offset) {
    shifted.clear();
    for (auto& d : data) shifted.push_back(d.data() + offset);
    return shifted.data();
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs, shifted;
};

TEST(OversampledFilterbank, SizesFromConfigure) {
  DSP::OversampledFilterbank fb;
  fb.Init(2, 44100, 512);
  fb.Configure(8, -1, 0.05f, -2.0f);
  EXPECT_EQ(2048, fb.fftLength);
  EXPECT_EQ(256, fb.hop);
  EXPECT_EQ(2048, fb.windowLength);
  EXPECT_EQ(1792, fb.latency);
  EXPECT_EQ(1792, DSP::OversampledFilterbank::GetLatencyFor(8, -1, 44100.0f, 0.05f));
  EXPECT_EQ(256, DSP::OversampledFilterbank::GetHopFor(8, 44100.0f, 0.05f));

  ASSERT_EQ(1025u, fb.binLow.size());
  EXPECT_EQ(0.0f, fb.binLow[0]);
  EXPECT_EQ(22050.0f, fb.binHigh[1024]);
  for (int k = 1; k < 1025; ++k) EXPECT_FLOAT_EQ(fb.binHigh[k - 1], fb.binLow[k]);

  DSP::OversampledFilterbank tiny;
  tiny.Init(1, 44100, 64);
  tiny.Configure(2, -1, 1e-6f, -1.0f);
  EXPECT_EQ(8, tiny.fftLength);
  EXPECT_EQ(4, tiny.hop);
}

// Analysis then synthesis of unchanged spectra returns the input delayed by
// the latency, for every window family, with blocks of several hops.
TEST(OversampledFilterbank, ResynthesisIsDelayedInput) {
  struct Case {
    int n, hop, window;
    float shape;
    float tolerance;
  } cases[] = {
      {256, 64, -1, -1.0f, 2e-5f},   // Hann, W/H = 4
      {512, 64, -1, -2.0f, 2e-5f},   // Blackman, W/H = 8
      {256, 128, -1, 4.0f, 2e-5f},   // KBD (Princen-Bradley), W/H = 2
      {512, 64, 256, -1.0f, 2e-5f},  // window shorter than the transform
  };
  for (const Case& c : cases) {
    DSP::OversampledFilterbank fb;
    fb.Init(2, 48000, 512);
    fb.ConfigureSizes(c.n, c.hop, c.window, c.shape);
    const int total = 4096, block = 4 * c.hop;
    Planar in(2, total), out(2, total);
    for (int i = 0; i < total; ++i) {
      in.data[0][i] = float(std::sin(0.013 * i) + 0.25 * std::sin(0.77 * i));
      in.data[1][i] = float(std::cos(0.002 * i));
    }
    const int frames = block / c.hop;
    Planar spectra(2, frames * (c.n + 2));
    for (int b = 0; b < total; b += block) {
      fb.Process(in.get(), block, spectra.get(), b, 0);
      fb.Synthesize(out.get(), block, spectra.get(), b, 0);
    }
    const int lat = fb.latency;
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
      for (int i = lat + c.n; i < total; ++i)
        worst = std::max(worst, std::fabs(out.data[ch][i] - in.data[ch][i - lat]));
    EXPECT_LT(worst, c.tolerance) << "n " << c.n << " shape " << c.shape;
  }
}

TEST(OversampledFilterbank, ShortBlocksOnlyFeedTheHistory) {
  DSP::OversampledFilterbank a, b;
  for (auto* fb : {&a, &b}) {
    fb->Init(1, 48000, 256);
    fb->ConfigureSizes(64, 16, -1, -1.0f);
  }
  std::vector<float> x(64);
  for (int i = 0; i < 64; ++i) x[i] = float(i % 7) - 3.0f;
  std::vector<float> sa(4 * 66, 7.0f), sb(4 * 66, 0.0f);
  float* px = x.data();
  float* psa = sa.data();
  // Blocks of 8 and 8 then 48 analyse like one block of 64 from the second
  // call on; the first short block writes no spectrum.
  a.Process(&px, 8, &psa, 0, 0);
  EXPECT_EQ(7.0f, sa[0]);
  a.Process(&px, 8, &psa, 8, 0);
  a.Process(&px, 48, &psa, 16, 0);
  float* psb = sb.data();
  b.Process(&px, 64, &psb, 0, 0);
  // b's frames 1..3 end at 32, 48, 64 as a's frames 0..2 of the third call.
  for (int f = 0; f < 3; ++f)
    for (int k = 0; k < 66; ++k) ASSERT_NEAR(sb[(f + 1) * 66 + k], sa[f * 66 + k], 1e-4) << f << " " << k;
}

// Analysis and synthesis against the plain windowing loops around the same
// transform, bit for bit: window and hop lengths on and off the vector width,
// windows shorter than the transform, 1, 2 and 6 channels, blocks of one and
// of several hops.
TEST(OversampledFilterbank, WindowingKeepsThePlainLoopsBits) {
  const struct {
    int n, hop, window, channels, hops;
  } cases[] = {{64, 16, -1, 1, 1}, {64, 12, 60, 2, 3}, {32, 5, 21, 6, 2}, {128, 8, -1, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "/" << c.hop << "/" << c.window << ", " << c.channels << " channels");
    DSP::OversampledFilterbank fb;
    fb.Init(c.channels, 48000, 512);
    fb.ConfigureSizes(c.n, c.hop, c.window, -1.0f);
    const int W = fb.windowLength, N = c.n, H = c.hop, block = c.hops * H, total = 12 * block;
    DSP::RealFFT fft{unsigned(N)};
    Planar in(c.channels, total), out(c.channels, total), spectra(c.channels, c.hops * (N + 2));
    std::vector<std::vector<float>> want(c.channels, std::vector<float>(total + W, 0.0f));
    std::vector<float> frame(N), spectrum(N + 2), back(N);
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < total; ++i) in.data[ch][i] = float(std::sin(0.031 * i * (ch + 1)) + 0.1 * std::cos(1.3 * i));
    for (int b = 0; b < total; b += block) {
      fb.Process(in.get(), block, spectra.get(), b, 0);
      for (int ch = 0; ch < c.channels; ++ch)
        for (int f = 0; f < c.hops; ++f) {
          // The frame ends at the hop's last sample; samples before 0 are 0.
          const int end = b + (f + 1) * H;
          for (int i = 0; i < N; ++i) {
            const int t = end - W + i;
            frame[i] = i < W ? (t < 0 ? 0.0f : in.data[ch][t]) * fb.analysisWindow[i] : 0.0f;
          }
          fft.Forward(frame.data(), spectrum.data());
          const float* got = spectra.data[ch].data() + f * (N + 2);
          ASSERT_EQ(0, std::memcmp(spectrum.data(), got, sizeof(float) * (N + 2))) << b << " " << f;
          // Overlap-add of the same frame, in the order synthesis adds it.
          fft.Inverse(spectrum.data(), back.data());
          for (int i = 0; i < W; ++i) want[ch][end - H + i] += back[i] * fb.synthesisWindow[i];
        }
      fb.Synthesize(out.get(), block, spectra.get(), b, 0);
    }
    // A frame adds from its hop's first sample on; each output sample is
    // complete once its block was synthesised.
    for (int ch = 0; ch < c.channels; ++ch)
      for (int t = 0; t < total; ++t) ASSERT_EQ(want[ch][t], out.data[ch][t]) << ch << " " << t;
  }
}

TEST(OversampleInt, TapRuleLatencyAndRoundTrip) {
  struct Case {
    unsigned factor, taps, expectedTaps, latency;
  } cases[] = {{4, 128, 130, 32}, {4, 3, 6, 1}, {2, 64, 64, 31}, {3, 50, 50, 16}};
  for (const Case& c : cases) {
    DSP::OversampleInt os(1, 256, c.factor, c.taps, 48000.0f, 9.0f);
    EXPECT_EQ(c.expectedTaps, os.taps);
    EXPECT_EQ(c.latency, os.GetLatency());
    EXPECT_EQ(int(c.expectedTaps) / 2 - 1, os.up->latency);
  }

  // A low tone through up- and down-sampling comes back delayed by the latency.
  DSP::OversampleInt os(1, 256, 4, 128, 48000.0f, 9.0f);
  const int n = 1024;
  std::vector<float> x(n), hi(4 * n), y(n);
  for (int i = 0; i < n; ++i) x[i] = float(std::sin(2 * M_PI * 1000.0 * i / 48000.0));
  float* px = x.data();
  float* ph = hi.data();
  float* py = y.data();
  os.Upsample(n, &px, &ph);
  os.Downsample(4 * n, &ph, &py);
  const unsigned lat = os.GetLatency();
  for (int i = 200; i < n; ++i) ASSERT_NEAR(x[i - lat], y[i], 2e-3) << i;
}

TEST(FilterbankWindows, DoubleKaiserBesselDerivedAndBlackman) {
  std::vector<double> w(64);
  DSP::KaiserBesselDerivedWindow(w.data(), 64, 4.0);
  for (int i = 0; i < 32; ++i) {
    EXPECT_NEAR(1.0, w[i] * w[i] + w[i + 32] * w[i + 32], 1e-12);
    EXPECT_EQ(w[i], w[63 - i]);
  }
  std::vector<float> b(16);
  DSP::BlackmanWindow(b.data(), 16);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(b[i], b[15 - i], 1e-6);
  EXPECT_NEAR(0.42 - 0.5 * std::cos(M_PI / 16) + 0.08 * std::cos(M_PI / 8), b[0], 1e-6);
}

}  // namespace

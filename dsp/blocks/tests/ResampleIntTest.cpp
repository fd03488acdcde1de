/*
 * Tests an integer-ratio FIR resampler by its taps, its impulse response, its gain for tones and
 * the continuity of its stream. The calls run in a fixed order: SetChannels, then Design, then
 * Process, which carries filter history from one block to the next. Much of the checking is about
 * that history: what must keep it, what must carry it over and what must clear it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "dsp/kernels/ResampleInt.h"

namespace {

// ptrs points into the buffers of data, so resizing a channel or copying the struct would leave
// pointers to other storage.
struct Planar {
  Planar(int channels, int frames) : data(channels, std::vector<float>(frames, 0.0f)) {
    for (auto& d : data) ptrs.push_back(d.data());
  }
  float** get() { return ptrs.data(); }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

// Covers the half-open range [from, to); to must be greater than from, or the division is by zero.
double Rms(const std::vector<float>& v, size_t from, size_t to) {
  double s = 0.0;
  for (size_t i = from; i < to; ++i) s += double(v[i]) * v[i];
  return std::sqrt(s / double(to - from));
}

TEST(ResampleInt, InterpolatorDesignAndImpulse) {
  DSP::ResampleInt r;
  r.SetChannels(2, 48000, 128);
  r.Design(4, 1, 64, 9.0f);
  const auto& taps = r.GetTaps();
  ASSERT_EQ(64u, taps.size());
  // The 64 slots hold a symmetric filter of odd length 63, centred on tap 31, and a zero at the
  // end.
  EXPECT_EQ(0.0f, taps[63]);
  // The taps sum to the upsampling factor, because only one in four samples of the zero-stuffed
  // input is nonzero.
  EXPECT_NEAR(4.0, std::accumulate(taps.begin(), taps.end(), 0.0), 1e-5);
  for (int j = 0; j < 63; ++j) EXPECT_NEAR(taps[j], taps[62 - j], 1e-6) << j;
  EXPECT_EQ(*std::max_element(taps.begin(), taps.end()), taps[31]);
  EXPECT_EQ(31, r.latency);
  // Zero crossings every U taps away from the centre.
  EXPECT_NEAR(0.0, taps[31 + 4], 1e-6);
  EXPECT_NEAR(0.0, taps[31 - 8], 1e-6);

  Planar in(2, 128), out(2, 512);
  in.data[0][0] = 1.0f;
  // One frame later at the input means 4 outputs later, so this channel's response fills outputs 4
  // to 67 at twice the height.
  in.data[1][1] = 2.0f;
  r.Process(in.get(), 128, out.get(), 0);
  for (int k = 0; k < 512; ++k) {
    const float expected0 = k < 64 ? taps[k] : 0.0f;
    const float expected1 = k >= 4 && k < 68 ? 2.0f * taps[k - 4] : 0.0f;
    ASSERT_NEAR(expected0, out.data[0][k], 1e-6) << k;
    ASSERT_NEAR(expected1, out.data[1][k], 1e-6) << k;
  }
}

TEST(ResampleInt, DecimatorCountsAndLevels) {
  DSP::ResampleInt r;
  r.SetChannels(1, 192000, 130);
  r.Design(1, 4, 64, 9.0f);
  EXPECT_NEAR(1.0, std::accumulate(r.GetTaps().begin(), r.GetTaps().end(), 0.0), 1e-5);

  // 130 frames: 32 outputs; the guard beyond them stays untouched.
  Planar in(1, 130), out(1, 40);
  for (float& v : out.data[0]) v = 123.0f;
  for (int i = 0; i < 130; ++i) in.data[0][i] = 1.0f;
  r.Process(in.get(), 130, out.get(), 0);
  EXPECT_EQ(123.0f, out.data[0][32]);
  // By output 31 more than 64 ones have gone in, so the output equals the tap sum.
  EXPECT_NEAR(1.0f, out.data[0][31], 1e-4);

  // A tone in the pass band keeps its level; one above the new Nyquist is rejected.
  struct Case {
    // The new Nyquist limit is 0.125 cycles per input: 0.02 becomes 0.08 per output and passes,
    // while 0.20 becomes 0.8 and would fold to 0.2.
    double cyclesPerInput;
    double minGain, maxGain;
  } cases[] = {{0.02, 0.99, 1.01}, {0.20, 0.0, 1e-3}};
  for (const Case& c : cases) {
    r.Reset();
    const int n = 8192;
    Planar x(1, n), y(1, n / 4);
    for (int i = 0; i < n; ++i) x.data[0][i] = float(std::sin(2 * M_PI * c.cyclesPerInput * i));
    r.Process(x.get(), n, y.get(), 0);
    // Skipping 64 outputs, or 256 inputs, leaves out the filter's start-up; a unit sine has an RMS
    // of 1/sqrt(2).
    const double gain = Rms(y.data[0], 64, n / 4) / (1.0 / std::sqrt(2.0));
    EXPECT_GE(gain, c.minGain) << c.cyclesPerInput;
    EXPECT_LE(gain, c.maxGain) << c.cyclesPerInput;
  }
}

TEST(ResampleInt, HistoryAcrossCallsRedesignAndCopy) {
  const int n = 256;
  std::vector<float> signal(n);
  for (int i = 0; i < n; ++i) signal[i] = float(std::sin(0.05 * i) + 0.3 * std::cos(0.31 * i));

  DSP::ResampleInt whole;
  whole.SetChannels(1, 44100, n);
  whole.Design(2, 1, 32, 6.0f);
  std::vector<float> expected(2 * n);
  whole.Process(0, signal.data(), n, expected.data());

  // Same result block by block, with a repeated identical design in between
  // and a copy taking over halfway.
  DSP::ResampleInt split;
  split.SetChannels(1, 44100, 64);
  split.Design(2, 1, 32, 6.0f);
  std::vector<float> got(2 * n);
  split.Process(0, signal.data(), 64, got.data());
  // Must leave the history alone, or the outputs from 128 on would start from silence.
  split.Design(2, 1, 32, 6.0f);
  split.Process(0, signal.data() + 64, 64, got.data() + 128);
  DSP::ResampleInt copy;
  copy = split;
  float* inPtr = const_cast<float*>(signal.data() + 128);
  float* outPtr = got.data() + 256;
  copy.Process(&inPtr, 128, &outPtr, 0);
  for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(expected[i], got[i], 1e-6) << i;

  // In place (null output) gives the same as out of place.
  DSP::ResampleInt a, b;
  for (auto* r : {&a, &b}) {
    r->SetChannels(1, 48000, 64);
    r->Design(1, 2, 16, 5.0f);
  }
  std::vector<float> buf(signal.begin(), signal.begin() + 64), ref(32);
  float* p = buf.data();
  float* q = ref.data();
  a.Process(&p, 64, nullptr, 0);
  // The in-place run has overwritten the start of buf, so the second converter needs a fresh copy
  // of the input.
  std::vector<float> orig(signal.begin(), signal.begin() + 64);
  float* o = orig.data();
  b.Process(&o, 64, &q, 0);
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(ref[i], buf[i], 1e-6);

  // A real change rebuilds and loses the history; SetChannels with the same
  // values resets.
  split.SetChannels(1, 44100, 64);
  // Silence gives exact zeros only if no history is left, and the fill of ones exposes outputs
  // never written.
  std::vector<float> zero(64, 0.0f), tail(128, 1.0f);
  split.Process(0, zero.data(), 64, tail.data());
  for (float v : tail) EXPECT_EQ(0.0f, v);
}

}  // namespace

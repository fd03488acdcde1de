/*
 * Checks the real transforms against results that can be worked out by hand: an impulse, a
 * constant, a cosine centred on a bin, and a cosine sum evaluated directly. Spectra are read as
 * interleaved real and imaginary pairs, N/2 + 1 of them for N inputs. Each test builds its own
 * objects, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/kernels/RealFFT.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(RealFFT, SizesAndImpulse) {
  DSP::RealFFT none;
  EXPECT_EQ(0u, none.GetSize());
  EXPECT_EQ(0u, none.GetOrder());
  DSP::RealFFT zero(0);
  EXPECT_EQ(0u, zero.GetOrder());
  DSP::RealFFT f(8);
  EXPECT_EQ(3u, f.GetOrder());
  // The order is the base-2 logarithm rounded up: 1000 gives 10, since 2^10 = 1024, while the size
  // stays 1000.
  f.Resize(1000);
  EXPECT_EQ(10u, f.GetOrder());
  EXPECT_EQ(1000u, f.GetSize());

  DSP::RealFFT eight(8);
  // Five bins take ten floats; the -7 fill exposes any slot that Forward leaves unwritten.
  std::vector<float> x(10, 0.0f), X(10, -7.0f);
  x[0] = 1;
  eight.Forward(x.data(), X.data());
  for (int k = 0; k <= 4; ++k) {
    EXPECT_EQ(1.0f, X[2 * k]);
    EXPECT_EQ(0.0f, X[2 * k + 1]);
  }
  std::vector<float> back(8);
  // Eight unit bins must come back as 1, not 8, so Inverse itself has to divide by N.
  eight.Inverse(X.data(), back.data());
  EXPECT_NEAR(1.0f, back[0], 1e-6);
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(0.0f, back[i], 1e-6);
}

TEST(FFTImplWrapper, OrderAndConstant) {
  DSP::FFTImpl<double> w(1000);
  EXPECT_EQ(10, w.order);
  DSP::FFTImpl<float> empty(0);
  EXPECT_EQ(0, empty.order);
  EXPECT_EQ(nullptr, empty.state);
  DSP::FFTImpl<double> d(16);
  std::vector<double> x(18, 0.25), X(18);
  d.Forward(x.data(), X.data());
  EXPECT_DOUBLE_EQ(16 * 0.25, X[0]);
  for (int i = 1; i < 18; ++i) EXPECT_NEAR(0.0, X[i], 1e-14);
}

TEST(WindowedMagnitudeSpectrum, WindowAndSinePeak) {
  DSP::WindowedMagnitudeSpectrum s;
  s.Init(64);
  const auto& w = s.Window();
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(w[i], w[63 - i], 1e-6);
  EXPECT_NEAR(2.0f, *std::max_element(w.begin(), w.end()), 2e-3);
  std::vector<float> frame(64), mag(33);
  for (int i = 0; i < 64; ++i) frame[i] = static_cast<float>(std::cos(2 * kPi * 8 * i / 64));
  s.Compute(frame.data(), mag.data());
  EXPECT_EQ(8, std::max_element(mag.begin(), mag.end()) - mag.begin());
  EXPECT_NEAR(32.0f, mag[8], 1e-3);  // amplitude 1 x window mean 1 x N/2
}

TEST(CosineTransform, MatchesDirectTypeOne) {
  for (unsigned n : {4u, 8u, 32u}) {
    DSP::CosineTransform t;
    t.Init(n + 1);
    std::vector<float> y(n + 1), out(n + 2);
    for (unsigned i = 0; i <= n; ++i) y[i] = std::sin(0.7f * i) + 0.1f * i;
    t.Compute(y.data(), out.data());
    for (unsigned k = 0; k <= n; ++k) {
      // The end samples count half, and cos(pi * k) gives the last one its alternating sign.
      double ref = 0.5 * (y[0] + ((k % 2) ? -1.0 : 1.0) * y[n]);
      for (unsigned j = 1; j < n; ++j) ref += y[j] * std::cos(kPi * j * k / n);
      EXPECT_NEAR(ref, out[k], 1e-4) << "n=" << n << " k=" << k;
    }
  }
}

}  // namespace

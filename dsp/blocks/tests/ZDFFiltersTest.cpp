/*
 * Checks stateful filter kernels that take their parameters on each sample against closed-form
 * responses of separately computed coefficients. With parameters held, a kernel is fed a unit
 * impulse, its output is summed into a magnitude at one probe frequency, and that is compared in
 * decibels with the reference. Other tests sweep the gain, push parameters to their bounds, or
 * compare the block forms with the per-sample calls. Kernels keep state between calls, so one that
 * is reused needs a Reset before the next impulse measurement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/kernels/Windows.h"
#include "dsp/blocks/ZDFFilters.h"

namespace {

const double kPi = 3.14159265358979323846;
typedef std::complex<double> cd;

double Db(double x) { return 20 * std::log10(x); }

// Evaluates the transfer function at z = e^(jw), with w in radians per sample. Dividing by the
// full denominator, a0 included, means the coefficients need not be normalized. At w = 0 it
// reduces to the sum of the b's over the sum of the a's.
cd BiquadResponse(const DSP::BiquadCoeffs& c, double w) {
  const cd z1 = std::exp(cd(0, -w)), z2 = z1 * z1;
  return (c.b0 + c.b1 * z1 + c.b2 * z2) / (c.a0 + c.a1 * z1 + c.a2 * z2);
}

// Magnitude of a kernel's impulse response at frequency f.
double KernelMagnitude(const std::function<double(double)>& step, double f, double fs, unsigned length = 1 << 16) {
  // Accumulates one term of the Fourier sum per sample. Each step call advances the filter, so the
  // state must be zero on entry, and length must outlast the ringing or the cut-off tail shows up
  // as error.
  cd sum = 0;
  for (unsigned n = 0; n < length; ++n) sum += step(n == 0 ? 1.0 : 0.0) * std::exp(cd(0, -2 * kPi * f * n / fs));
  return std::abs(sum);
}

TEST(TanApprox, AccuracyOverItsRange) {
  EXPECT_EQ(0.0, DSP::TanApprox(0.0));
  EXPECT_NEAR(1.0, DSP::TanApprox(kPi / 4), 2e-5);
  // The error is relative, so the loop starts above zero to avoid 0/0 and stops short of the pole
  // at pi/2, about 1.571.
  for (double x = 0.01; x < 1.55; x += 0.01) EXPECT_NEAR(1.0, DSP::TanApprox(x) / std::tan(x), 3e-5) << x;
}

TEST(ZdfFilter4, BellMatchesFourthOrderBiquads) {
  const struct {
    double fs, f, gainDb, q, B;
  } cases[] = {
      {48000, 1000, 6, 1 / std::sqrt(2.0), 1},
      {48000, 1000, -9, 2.0, 1},
      {44100, 8000, 12, 0.7, 0.5},
      {96000, 80, -4, 1.0, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f << " Hz " << c.gainDb << " dB");
    DSP::BiquadCoeffs ref[2];
    DSP::ComputeBellFourthOrder(ref, c.fs, c.f, c.gainDb, c.q, c.B);
    // A is the square root of the centre gain: 6 dB gives 10^(6/40) = 1.413, and 1.413 squared is
    // 1.995, which is 6 dB again.
    const double A = std::pow(10.0, c.gainDb / 40);
    DSP::ZdfFilter4 zdf(1, c.fs);
    auto step = [&](double x) { return zdf.ProcessSample(0, x, c.f, c.q, A, c.B); };
    for (double ratio : {0.25, 0.5, 0.7071, 1.0, 1.414, 2.0, 4.0}) {
      const double f = c.f * ratio;
      // Probes at or above Nyquist are skipped: the 8000 Hz case at ratio 4 would be 32000 Hz
      // against a limit of 22050.
      if (f >= c.fs / 2) continue;
      zdf.Reset();
      const double w = 2 * kPi * f / c.fs;
      // The reference is two biquads in series, so their complex responses multiply.
      const double expected = Db(std::abs(BiquadResponse(ref[0], w) * BiquadResponse(ref[1], w)));
      EXPECT_NEAR(expected, Db(KernelMagnitude(step, f, c.fs)), 1e-3) << f;
    }
  }
  // The values of the reference case, by hand: 6 dB at the centre.
  DSP::ZdfFilter4 zdf(1, 48000);
  auto step = [&](double x) { return zdf.ProcessSample(0, x, 1000, 1 / std::sqrt(2.0), std::pow(10.0, 6 / 40.0), 1); };
  EXPECT_NEAR(6.0, Db(KernelMagnitude(step, 1000, 48000)), 1e-3);
  zdf.Reset();
  EXPECT_NEAR(4.745, Db(KernelMagnitude(step, 707, 48000)), 0.01);
  zdf.Reset();
  EXPECT_NEAR(1.03, Db(KernelMagnitude(step, 500, 48000)), 0.01);
}

TEST(ZdfFilter4, UnityGainAndModulation) {
  DSP::ZdfFilter4 zdf(2, 44100);
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> d(-1, 1);
  // Random state in both channels shows that at A = 1 the output equals the input whatever the
  // history, even while the frequency climbs from 300 to 5250 Hz.
  for (auto* s : {&zdf.state.s1, &zdf.state.s2, &zdf.state.s3, &zdf.state.s4})
    for (double& v : *s) v = d(gen);
  for (int i = 0; i < 100; ++i) {
    const double x = d(gen);
    EXPECT_NEAR(x, zdf.ProcessSample(1, x, 300 + 50 * i, 0.8, 1.0, 1.5), 1e-12);
  }

  // The gain swept on every sample, then held: the output settles on the
  // static response for a sine.
  zdf.Reset();
  const double fs = 44100, f = 2000, tone = 2000;
  DSP::BiquadCoeffs ref[2];
  DSP::ComputeBellFourthOrder(ref, fs, f, 12, 1.0, 1.0);
  const double w = 2 * kPi * tone / fs;
  const double gain = std::abs(BiquadResponse(ref[0], w) * BiquadResponse(ref[1], w));
  double peak = 0;
  for (int n = 0; n < 40000; ++n) {
    // The ramp is linear in decibels: n = 10000 gives 6 dB, and from n = 20000 on it stays at 12
    // dB, where A is 1.995.
    const double A = n < 20000 ? std::pow(10.0, (12.0 * n / 20000) / 40) : std::pow(10.0, 12 / 40.0);
    const double y = zdf.ProcessSample(0, std::sin(w * n), f, 1.0, A, 1.0);
    ASSERT_TRUE(std::isfinite(y));
    // Measuring only after 36000 leaves 16000 samples at constant gain for the sweep's transients
    // to die out. The tone repeats every 441 samples, so its sampled peak falls very close to the
    // true one.
    if (n > 36000) peak = std::max(peak, std::fabs(y));
  }
  EXPECT_NEAR(gain, peak, 1e-3 * gain);
}

TEST(ZdfFilter2, CircuitLowShelfMatchesBiquad) {
  const double fs = 48000, f = 200, cMin = 0.25, cMax = 4;
  for (double c : {0.5, 1.5, 3.0}) {
    SCOPED_TRACE(c);
    DSP::BiquadCoeffs ref;
    DSP::ComputeCircuitLowShelfBiquad(ref, fs, f, c, cMin, cMax);
    DSP::ZdfFilter2 zdf(1, fs);
    auto step = [&](double x) { return zdf.ProcessCircuitLowShelf(0, x, f, c, cMin, cMax); };
    // Checks the reference itself first: c = 3 must give a gain of 9 at zero frequency, about 19.1
    // dB.
    EXPECT_NEAR(Db(c * c), Db(std::abs(BiquadResponse(ref, 0))), 1e-3);
    for (double probe : {10.0, 100.0, 200.0, 400.0, 2000.0, 20000.0}) {
      zdf.Reset();
      const double expected = Db(std::abs(BiquadResponse(ref, 2 * kPi * probe / fs)));
      EXPECT_NEAR(expected, Db(KernelMagnitude(step, probe, fs, 1 << 17)), 0.02) << probe;
    }
    // Gain c^2 at zero frequency, 1 at high frequencies.
    zdf.Reset();
    double dc = 0;
    // Feeds a constant 1, so the last output, once settled, is the gain at zero frequency.
    for (int n = 0; n < 200000; ++n) dc = zdf.ProcessCircuitLowShelf(0, 1.0, f, c, cMin, cMax);
    EXPECT_NEAR(c * c, dc, 1e-3 * c * c);
    zdf.Reset();
    EXPECT_NEAR(0.0, Db(KernelMagnitude(step, 23000, fs)), 0.05);
  }
}

TEST(ZdfFilter2, CircuitLowShelfIdentityAndBounds) {
  DSP::ZdfFilter2 zdf(1, 44100);
  std::mt19937 gen(2);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int i = 0; i < 200; ++i) {
    const double x = d(gen);
    EXPECT_NEAR(x, zdf.ProcessCircuitLowShelf(0, x, 150, 1.0, 0.5, 2.0), 1e-12);
  }
  // At the bound and beyond it: the bound's gain, finite.
  DSP::ZdfFilter2 atBound(1, 44100), beyond(1, 44100);
  // The gain parameter is expected to be held within the last two arguments. 5.0 must give bit for
  // bit the output of 2.0, settling at 2.0 squared = 4, and 0.1 must act as 0.5, settling at 0.25.
  double a = 0, b = 0;
  for (int n = 0; n < 300000; ++n) {
    a = atBound.ProcessCircuitLowShelf(0, 1.0, 150, 2.0, 0.5, 2.0);
    b = beyond.ProcessCircuitLowShelf(0, 1.0, 150, 5.0, 0.5, 2.0);
  }
  EXPECT_NEAR(4.0, a, 1e-3);
  EXPECT_EQ(a, b);
  DSP::ZdfFilter2 cut(1, 44100);
  for (int n = 0; n < 300000; ++n) a = cut.ProcessCircuitLowShelf(0, 1.0, 150, 0.1, 0.5, 2.0);
  EXPECT_NEAR(0.25, a, 1e-3);
}

TEST(ZdfFilter1, CircuitHighShelfMatchesFirstOrderShelf) {
  const double fs = 44100, f = 3000;
  for (double G : {0.5, 2.0, 3.5}) {
    SCOPED_TRACE(G);
    DSP::FirstOrderCoeffs ref;
    DSP::ComputeCircuitHighShelfFirstOrder(ref, fs, f, G);
    auto response = [&](double w) {
      const cd z1 = std::exp(cd(0, -w));
      return std::abs((ref.b0 + ref.b1 * z1) / (ref.a0 + ref.a1 * z1));
    };
    DSP::ZdfFilter1 zdf(1, fs);
    auto step = [&](double x) { return zdf.ProcessCircuitHighShelf(0, x, f, G); };
    // Both ends of the band are probed, 0 and exactly fs / 2.
    for (double probe : {0.0, 500.0, 3000.0, 10000.0, 22050.0}) {
      zdf.Reset();
      EXPECT_NEAR(Db(response(2 * kPi * probe / fs)), Db(KernelMagnitude(step, probe, fs, 1 << 14)), 1e-3) << probe;
    }
    // 1 at zero frequency; at Nyquist the analog circuit's gain there.
    DSP::AnalogFirstOrderCoeffs circuit;
    // This function takes its gain in decibels, while the kernel takes G as a linear factor. The G
    // values used here are exact in float, so the cast loses nothing.
    DSP::AnalogCircuitHighShelf(circuit, f, DSP::LinearToDb(static_cast<float>(G)));
    // Nyquist in radians per second: 2 * pi * (fs / 2). The analog response at this finite
    // frequency is not yet G, which tells the kernel apart from a plain bilinear design, where
    // Nyquist takes the gain of infinite frequency.
    const double wn = kPi * fs;
    const double analogNyquist = std::abs((circuit.n0 + cd(0, circuit.n1 * wn)) / (circuit.d0 + cd(0, circuit.d1 * wn)));
    zdf.Reset();
    EXPECT_NEAR(0.0, Db(KernelMagnitude(step, 0, fs, 1 << 14)), 1e-6);
    zdf.Reset();
    EXPECT_NEAR(Db(analogNyquist), Db(KernelMagnitude(step, fs / 2, fs, 1 << 14)), 1e-6);
  }
  DSP::ZdfFilter1 unity(1, fs);
  for (double x : {0.3, -0.7, 1.0, 0.0, 0.25}) EXPECT_NEAR(x, unity.ProcessCircuitHighShelf(0, x, f, 1.0), 1e-15);
}

TEST(ZdfFilters, ResetBlockFormsAndRates) {
  const unsigned C = 3, frames = 64;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> d(-1, 1);
  std::vector<float> in(C * frames), gains(frames);
  for (auto& v : in) v = d(gen);
  // One gain per frame, shared by its channels, rising from 0.5 to about 2.47, so it stays inside
  // the 0.25 to 4 limits used below.
  for (unsigned i = 0; i < frames; ++i) gains[i] = 0.5f + 2.0f * i / frames;

  DSP::ZdfFilter2 low(C, 48000), lowRef(C, 48000);
  DSP::ZdfFilter1 high(C, 48000), highRef(C, 48000);
  std::vector<float> buffer(in);
  // Runs in place, with the same buffer as input and output; the high shelf below uses separate
  // buffers.
  low.ProcessCircuitLowShelfInterleaved(frames, buffer.data(), buffer.data(), gains.data(), 300, 0.25, 4);
  std::vector<float> hi(C * frames);
  high.ProcessCircuitHighShelfInterleaved(frames, in.data(), hi.data(), gains.data(), 5000);
  for (unsigned i = 0; i < frames; ++i)
    for (unsigned j = 0; j < C; ++j) {
      // Equality is exact: the block form must match the per-sample double result rounded to
      // float. The reference must see each channel's samples in frame order, since its state
      // carries over.
      EXPECT_EQ(static_cast<float>(lowRef.ProcessCircuitLowShelf(j, in[i * C + j], 300, gains[i], 0.25, 4)),
                buffer[i * C + j]);
      EXPECT_EQ(static_cast<float>(highRef.ProcessCircuitHighShelf(j, in[i * C + j], 5000, gains[i])), hi[i * C + j]);
    }
  std::vector<float> mono(frames), monoOut(frames);
  for (unsigned i = 0; i < frames; ++i) mono[i] = in[i * C];
  DSP::ZdfFilter2 lowMono(1, 48000);
  lowMono.ProcessCircuitLowShelfBlock(frames, mono.data(), monoOut.data(), gains.data(), 300, 0.25, 4);
  // Channel 0 of the three-channel run must equal a mono run of the same samples, so no state
  // leaks between channels.
  for (unsigned i = 0; i < frames; ++i) EXPECT_EQ(buffer[i * C], monoOut[i]);

  // Re-rating keeps the two- and one-state holders, zeroes the four-state one.
  DSP::ZdfFilter4 bell(C, 48000);
  // Gives channel 0 some history, so that the zero expected after the rate change means something.
  for (unsigned i = 0; i < frames; ++i) bell.ProcessSample(0, in[i], 1000, 1, 2, 1);
  const double s1 = low.state.s1[0], h1 = high.state.s1[0];
  low.SetSampleRate(44100);
  high.SetSampleRate(44100);
  bell.SetSampleRate(44100);
  EXPECT_EQ(s1, low.state.s1[0]);
  EXPECT_EQ(h1, high.state.s1[0]);
  EXPECT_EQ(0.0, bell.state.s1[0]);
  // The cached rate factors must follow the new rate, or later calls would tune to the wrong
  // frequency.
  EXPECT_DOUBLE_EQ(kPi / 44100, bell.piOverFs);
  EXPECT_DOUBLE_EQ(1 / 44100.0, high.invFs);

  // After Reset every kernel maps zeros to zeros.
  for (unsigned i = 0; i < frames; ++i) bell.ProcessSample(1, in[i], 1000, 1, 2, 1);
  low.Reset();
  high.Reset();
  bell.Reset();
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(0.0, low.ProcessCircuitLowShelf(0, 0.0, 300, 2.0, 0.25, 4));
    EXPECT_EQ(0.0, high.ProcessCircuitHighShelf(1, 0.0, 5000, 2.0));
    EXPECT_EQ(0.0, bell.ProcessSample(1, 0.0, 1000, 1, 2, 1));
  }
}

TEST(ZdfFilters, FrequenciesAtOrAboveNyquistStayStable) {
  DSP::ZdfFilter4 bell(1, 32000);
  DSP::ZdfFilter2 low(1, 32000);
  DSP::ZdfFilter1 high(1, 32000);
  double energy = 0;
  for (int n = 0; n < 5000; ++n) {
    const double x = std::sin(0.3 * n);
    // Nyquist is 16000 Hz here, where tan(pi * f / fs) has its pole; above it the tangent turns
    // negative. Both frequencies alternate on the same state, so each kernel is also modulated on
    // every call.
    for (double f : {16000.0, 20000.0}) {
      const double a = bell.ProcessSample(0, x, f, 1, 2, 1);
      const double b = low.ProcessCircuitLowShelf(0, x, f, 2, 0.5, 3);
      const double c = high.ProcessCircuitHighShelf(0, x, f, 2);
      ASSERT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) << n;
      // Holds the largest absolute output of the three kernels, not a sum of squares. Static gains
      // reach 4 for a unit sine (2 squared), so the limit of 20 leaves room for transients while
      // catching growth.
      energy = std::max({energy, std::fabs(a), std::fabs(b), std::fabs(c)});
    }
  }
  EXPECT_LT(energy, 20.0);
}

TEST(ZdfFilters, BellFromAmplitude) {
  DSP::BiquadCoeffs a[2], b[2];
  // The amplitude argument is the square root of the centre gain: 10^(3/20) equals 10^(6/40), so 3
  // dB here matches a 6 dB bell.
  DSP::ComputeBellFourthOrderFromAmplitude(a, 48000, 1000, 0.7, std::pow(10.0, 3.0 / 20), 1.0);
  DSP::ComputeBellFourthOrder(b, 48000, 1000, 6.0, 0.7, 1.0);
  for (int s = 0; s < 2; ++s) {
    EXPECT_NEAR(b[s].b0, a[s].b0, 1e-6);
    EXPECT_NEAR(b[s].b1, a[s].b1, 1e-6);
    EXPECT_NEAR(b[s].a2, a[s].a2, 1e-6);
  }
  // Zero amplitude has no finite decibel value; it is expected to give exactly the coefficients of
  // -400 dB, an amplitude of 1e-10.
  DSP::ComputeBellFourthOrderFromAmplitude(a, 48000, 1000, 0.7, 0.0, 1.0);
  DSP::ComputeBellFourthOrder(b, 48000, 1000, -400.0, 0.7, 1.0);
  EXPECT_EQ(b[0].b0, a[0].b0);
  EXPECT_EQ(b[1].b2, a[1].b2);
}

}  // namespace

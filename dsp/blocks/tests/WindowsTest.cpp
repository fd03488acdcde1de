/*
 * Checks window functions, level conversions and analog shelf designs against closed forms, the
 * standard library's Bessel function, and properties such as symmetry or unit mean. Each test
 * builds its own buffers and coefficients, so they share no state and can run in any order. The
 * shelf tests turn coefficients into a frequency response through Magnitude, then into decibels
 * through Db.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/kernels/Windows.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(BesselI0, ApproximationAndSeriesAgreeWithLibrary) {
  EXPECT_EQ(1.0, DSP::BesselI0(0.0));
  for (double x : {0.1, 1.0, 2.5, 5.0, 8.0, 12.0, 15.0}) {
    const double ref = std::cyl_bessel_i(0.0, x);
    // The tolerance scales with the reference because I0 grows roughly exponentially, to about
    // 3.4e5 at x = 15.
    EXPECT_NEAR(ref, DSP::BesselI0(x), ref * 1e-12) << x;
    std::pair<int, double> s = DSP::BesselI0Series(x);
    EXPECT_NEAR(ref, s.second, ref * 1e-9) << x;
    // A count below 49 shows that the series converged before reaching its term limit.
    EXPECT_LT(s.first, 49);
  }
  EXPECT_EQ(49, DSP::BesselI0Series(200.0).first);  // stops at 49 terms
}

TEST(Windows, HannPowerNormalisations) {
  const int n = 64;
  std::vector<float> w(n);
  // The third argument picks the scaling: 2 leaves the window raw, 1 gives it mean 1, 0 gives it
  // mean square 1. ApplyKaiserWindow uses the same codes.
  DSP::HannPowerWindow(w.data(), n, 2, 1.0f);
  float peak = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(0.5 * (1 - std::cos(2 * kPi * (i + 0.5) / n)), w[i], 1e-6);
    EXPECT_EQ(w[i], w[n - 1 - i]);
    peak = std::max(peak, w[i]);
  }
  // Samples sit at half steps, so none hits the centre: i = 31 gives 0.5 * (1 + cos(pi / 64)),
  // about 0.9994.
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peak, 0.999f);

  DSP::HannPowerWindow(w.data(), n, 1, 1.0f);
  double mean = 0;
  for (float v : w) mean += v;
  EXPECT_NEAR(1.0, mean / n, 1e-6);

  std::vector<float> odd(33);
  DSP::HannPowerWindow(odd.data(), 33, 0, 2.0f);
  double ms = 0;
  for (float v : odd) ms += double(v) * v;
  EXPECT_NEAR(1.0, ms / 33, 1e-6);
  // p = 2 is the square of p = 1 up to the scale.
  std::vector<float> base(33);
  DSP::HannPowerWindow(base.data(), 33, 2, 1.0f);
  // Dividing by the middle sample cancels the normalisation, so only the shapes are compared.
  EXPECT_NEAR(odd[5] / odd[16], base[5] * base[5] / (base[16] * base[16]), 1e-5);

  float untouched = 7;
  // A length of zero must write nothing.
  DSP::HannPowerWindow(&untouched, 0, 1, 1.0f);
  EXPECT_EQ(7.0f, untouched);
}

TEST(Windows, KaiserMultipliesInPlace) {
  for (int n : {2, 7, 16}) {
    const double beta = 6.0;
    std::vector<float> xf(n, 2.0f);
    std::vector<double> xd(n, 2.0);
    DSP::ApplyKaiserWindow(xf.data(), n, 2, beta);
    DSP::ApplyKaiserWindow(xd.data(), n, 2, beta);
    for (int i = 0; i < n; ++i) {
      // Position runs from -1 at the first sample to 1 at the last; for n = 2 both samples are
      // edges and expect 2 / I0(6).
      const double e = (i - (n - 1) / 2.0) / ((n - 1) / 2.0);
      const double want =
          2.0 * std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1 - e * e))) / std::cyl_bessel_i(0.0, beta);
      EXPECT_NEAR(want, xf[i], 1e-6) << n << " " << i;
      EXPECT_NEAR(want, xd[i], 1e-8) << n << " " << i;
    }
  }
  // beta 0 multiplies by one; normalised to mean 1 it is all ones.
  std::vector<float> ones(9, 3.0f);
  DSP::ApplyKaiserWindow(ones.data(), 9, 2, 0.0);
  for (float v : ones) EXPECT_EQ(3.0f, v);
  std::vector<float> meanOne(9, 1.0f);
  DSP::ApplyKaiserWindow(meanOne.data(), 9, 1, 0.0);
  for (float v : meanOne) EXPECT_FLOAT_EQ(1.0f, v);
  std::vector<double> rms(10, 1.0);
  // The input is all ones, so the buffer ends up holding the scaled window itself.
  DSP::ApplyKaiserWindow(rms.data(), 10, 0, 4.0);
  double ms = 0;
  for (double v : rms) ms += v * v;
  EXPECT_NEAR(1.0, ms / 10, 1e-12);
}

TEST(Windows, KaiserBesselDerivedIsPowerComplementary) {
  const int n = 32;
  std::vector<float> w(n);
  DSP::KaiserBesselDerivedWindow(w.data(), n, 4.0f);
  for (int i = 0; i < n / 2; ++i) {
    // Squares half a window apart must sum to 1, which lets 50% overlapped frames windowed twice
    // add back to unity gain.
    EXPECT_NEAR(1.0f, w[i] * w[i] + w[i + n / 2] * w[i + n / 2], 1e-6f) << i;
    EXPECT_EQ(w[i], w[n - 1 - i]);
    if (i > 0) {
      EXPECT_GT(w[i], w[i - 1]);
    }
  }
}

TEST(LevelHelpers, ConversionsCoefficientMaxAndMix) {
  EXPECT_EQ(-400.0f, DSP::LinearToDb(0.0f));
  EXPECT_EQ(-400.0f, DSP::LinearToDb(-1.0f));
  EXPECT_NEAR(-6.0206f, DSP::LinearToDb(0.5f), 1e-4f);
  // The -400 dB floor converts back to 10^-20, not to zero.
  EXPECT_NEAR(1e-20, DSP::DbToLinear(-400.0f), 1e-23);
  EXPECT_NEAR(2.0f, DSP::DbToLinear(6.0206f), 1e-4f);
  EXPECT_EQ(1.0f, DSP::OnePoleCoefficient(0.0f, 48000.0f));
  // 0.001 s at 48000 Hz is 48 samples, hence 1 - exp(-1 / 48), about 0.0206.
  EXPECT_NEAR(1 - std::exp(-1.0 / 48), DSP::OnePoleCoefficient(0.001f, 48000.0f), 1e-7);

  const float v[] = {1, 3, 3, 2};
  // The range excludes its end, ties go to the earliest index, and indices count from the start of
  // the array. An empty range returns its start.
  EXPECT_EQ(std::make_pair(1, 3.0f), DSP::FindMaxIndex(v, 0, 3));
  EXPECT_EQ(std::make_pair(2, 3.0f), DSP::FindMaxIndex(v, 2, 4));
  EXPECT_EQ(2, DSP::FindMaxIndex(v, 2, 2).first);

  float a[] = {1, 2, 3}, b[] = {3, 2, 1}, c[] = {2, 2, 2};
  float* in[3] = {a, b, c};
  float out[3];
  DSP::MixToMono(3, 3, in, out);
  for (float x : out) EXPECT_FLOAT_EQ(2.0f, x);
  DSP::MixToMono(2, 3, in, a);  // into the first channel
  EXPECT_FLOAT_EQ(2.0f, a[0]);
  // With no channels the output is cleared, overwriting the 2s left by the first mix.
  DSP::MixToMono(0, 3, in, out);
  EXPECT_EQ(0.0f, out[1]);
}

double Magnitude(const DSP::AnalogBiquadCoeffs& c, double f) {
  // Evaluates on the imaginary axis in radians per second; coefficients are in ascending powers of
  // s.
  const std::complex<double> s(0, 2 * kPi * f);
  return std::abs((c.n0 + c.n1 * s + c.n2 * s * s) / (c.d0 + c.d1 * s + c.d2 * s * s));
}

double Magnitude(const DSP::AnalogFirstOrderCoeffs& c, double f) {
  const std::complex<double> s(0, 2 * kPi * f);
  return std::abs((c.n0 + c.n1 * s) / (c.d0 + c.d1 * s));
}

double Db(double x) { return 20 * std::log10(x); }

TEST(CircuitShelves, LowShelfGainsAndIdentity) {
  DSP::AnalogBiquadCoeffs c;
  DSP::AnalogCircuitLowShelf(c, 100, 0, 12, 12);
  EXPECT_EQ(1.0, c.n0);
  EXPECT_EQ(0.0, c.n1);
  EXPECT_EQ(1.0, c.d0);
  struct Case {
    double g, cut, boost;
  } cases[] = {{12, 12, 12}, {6, 12, 12}, {-9, 9, 15}, {-12, 12, 12}};
  for (const Case& k : cases) {
    DSP::AnalogCircuitLowShelf(c, 200, k.g, k.cut, k.boost);
    // The shelf reaches twice the requested gain near DC: g = 12 gives 24 dB.
    EXPECT_NEAR(2 * k.g, Db(Magnitude(c, 0.001)), 1e-3) << k.g;
    EXPECT_NEAR(0.0, Db(Magnitude(c, 2e6)), 1e-2) << k.g;
    // The response at 200 Hz equals g only when g sits at its boost or cut limit, so the 6 dB case
    // is left out.
    if (k.g == k.boost || -k.g == k.cut) {
      EXPECT_NEAR(k.g, Db(Magnitude(c, 200)), 0.05) << k.g;
    }
  }
}

TEST(CircuitShelves, HighShelfPlateauIsExact) {
  DSP::AnalogFirstOrderCoeffs c;
  DSP::AnalogCircuitHighShelf(c, 3000, 0);
  EXPECT_EQ(1.0, c.n0 + c.n1 + c.d0 + c.d1 - 3);
  for (double g : {6.0, -6.0, 12.0}) {
    DSP::AnalogCircuitHighShelf(c, 3000, g);
    EXPECT_NEAR(1.0, Magnitude(c, 0.0), 1e-12);
    // At high frequencies the s terms dominate, so the plateau is n1 / d1: 6 dB gives 10^0.3,
    // about 1.995.
    EXPECT_NEAR(std::pow(10.0, g / 20), c.n1 / c.d1, 1e-9) << g;
    EXPECT_NEAR(g, Db(Magnitude(c, 1e8)), 1e-3);
  }
  DSP::AnalogCircuitHighShelf(c, 3000, 6);
  EXPECT_NEAR(1.995, c.n1 / c.d1, 5e-4);
  DSP::AnalogFirstOrderCoeffs cut;
  DSP::AnalogCircuitHighShelf(cut, 3000, -6);
  EXPECT_NEAR(0.501, cut.n1 / cut.d1, 5e-4);
}

}  // namespace

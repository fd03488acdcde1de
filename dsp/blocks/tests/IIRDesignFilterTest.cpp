/*
 * Checks second-order filter design and playback against references computed here from first
 * principles. Small helpers evaluate a section's response in dB directly from its coefficients,
 * test pole stability and take a numerical phase slope. The design tests compare fitted sections
 * with their analog prototypes, then cover degenerate input, root reflection and the sharing of
 * designers. The filter tests run samples through cascades and compare outputs, kept or cleared
 * state and the closed-form response functions. Coefficients travel between the two halves as flat
 * rows of b0 b1 b2 a0 a1 a2 per second-order section.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dsp/blocks/IIRDesign.h"
#include "dsp/blocks/IIRFilter.h"

namespace {

const double kPi = 3.14159265358979323846;

// Evaluates H at z^-1 = e^(-j 2 pi f / fs). Since a0 stays in the denominator, sections that are
// not normalised work too; at f = 0 the result is the ratio of the coefficient sums.
double Db(const DSP::BiquadCoeffs& c, double fs, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  return 20 * std::log10(std::abs((c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (c.a0 + c.a1 * z1 + c.a2 * z1 * z1)));
}

double AnalogDb(const DSP::AnalogBiquadCoeffs& a, double f) { return 20 * std::log10(DSP::AnalogMagnitude(a, f)); }

// Both poles lie strictly inside the unit circle when a1 and a2 fall within this triangle. It
// assumes a0 = 1. A pole exactly on the circle fails: a1 = -1, a2 = 0 gives 1 < 1.
bool Stable(const DSP::BiquadCoeffs& c) { return std::fabs(c.a2) < 1 && std::fabs(c.a1) < 1 + c.a2; }

TEST(IIRDesign, LowPassHasUnitDcGainEverywhere) {
  DSP::IIRDesign d(48000);
  // The last frequency, 30 kHz, lies above the 24 kHz Nyquist limit of this rate, and the design
  // must still be stable with unit gain at DC.
  for (double f : {50.0, 1000.0, 15000.0, 30000.0}) {
    DSP::BiquadCoeffs c;
    d.DesignLowPass(c, f, 0.7071);
    EXPECT_EQ(1.0, c.a0);
    // At z = 1 the gain is (b0 + b1 + b2) / (1 + a1 + a2). Comparing the two sums avoids dividing
    // by a denominator that becomes tiny for low corners such as 50 Hz.
    EXPECT_NEAR(c.b0 + c.b1 + c.b2, 1 + c.a1 + c.a2, 1e-12) << f;
    EXPECT_TRUE(Stable(c)) << f;
  }
}

// Fitted sections follow the analog prototype up to Nyquist (where the
// bilinear cookbook would force its shape towards fs/2).
TEST(IIRDesign, FittedShapesFollowAnalogPrototypeToNyquist) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    DSP::IIRDesign d(static_cast<float>(fs));
    DSP::BiquadCoeffs c;
    DSP::AnalogBiquadCoeffs a;
    for (double f : {100.0, 1000.0, 10000.0}) {
      d.DesignPeak(c, f, 6, 1);
      DSP::AnalogPeaking(a, f, 6, 1);
      EXPECT_TRUE(Stable(c));
      // The top probe is capped below Nyquist: for f = 10 kHz at 44.1 kHz, 4 f would be 40 kHz, so
      // 19845 Hz is used instead.
      for (double probe : {f / 4, f, std::min(4 * f, fs * 0.45)})
        EXPECT_NEAR(AnalogDb(a, probe), Db(c, fs, probe), 0.3) << fs << " " << f << " @" << probe;

      d.DesignLowShelf(c, f, 6, 1);
      // The shelf's gain argument is the level at its corner, half the plateau in dB: 6 gives 12
      // dB far below f and 6 dB at f.
      EXPECT_NEAR(12, Db(c, fs, 1), 0.1) << fs << " " << f;
      EXPECT_NEAR(6, Db(c, fs, f), 0.3) << fs << " " << f;
      d.DesignShelf(c, f, 6, 1);
      DSP::AnalogHighShelf(a, f, 6, 1);
      EXPECT_NEAR(6, Db(c, fs, f), 0.3) << fs << " " << f;
      // The upper end is compared with the prototype and not with a fixed 12 dB, because a shelf
      // at 10 kHz need not have reached its plateau by 0.45 fs.
      EXPECT_NEAR(AnalogDb(a, fs * 0.45), Db(c, fs, fs * 0.45), 0.3) << fs << " " << f;
    }
  }
}

TEST(IIRDesign, FlatAndDegenerateTargets) {
  DSP::IIRDesign d(48000);
  DSP::BiquadCoeffs c;
  // The fit writes to its last argument: one passed in without a value comes back holding the
  // sample rate.
  checked_value<double> unset;
  d.FitAnalog(c, DSP::AnalogBiquadCoeffs{2, 0, 0, 1, 0, 0}, unset);
  EXPECT_EQ(2.0, c.b0);
  EXPECT_EQ(0.0, c.b1 + c.b2 + c.a1 + c.a2);
  EXPECT_DOUBLE_EQ(48000.0, unset.get());
  checked_value<double> r(1000.0);
  // With numerator and denominator both zero the ratio is undefined, and the fit falls back to a
  // section that passes its input unchanged.
  d.FitAnalog(c, DSP::AnalogBiquadCoeffs{0, 0, 0, 0, 0, 0}, r);
  EXPECT_EQ(1.0, c.b0);
  EXPECT_EQ(0.0, c.b1 + c.b2 + c.a1 + c.a2);
  // At 0 dB the numerator and denominator are equal, and the result must be the plain identity,
  // not a pole pair cancelled by matching zeros.
  d.DesignPeak(c, 1000, 0, 1);
  EXPECT_NEAR(1.0, c.b0, 1e-12);
  EXPECT_NEAR(0.0, std::fabs(c.b1) + std::fabs(c.b2) + std::fabs(c.a1) + std::fabs(c.a2), 1e-12);
  d.DesignLowShelf(c, 1000, 6, 0);  // slope 0: undefined prototype
  EXPECT_EQ(1.0, c.b0);
  EXPECT_EQ(0.0, c.a1);
  // A numerator that is zero everywhere gives a silent section, not a division by zero.
  checked_value<double> r2(2000.0);
  d.FitAnalog(c, DSP::AnalogBiquadCoeffs{0, 0, 0, 1, 1e-3, 1e-7}, r2);
  EXPECT_EQ(0.0, c.b0);
  EXPECT_TRUE(std::isfinite(c.a1));
}

TEST(IIRDesign, Reflections) {
  // Complex pole pair of radius 1.25: 1 - 2 r cos t z^-1 + r^2 z^-2.
  const double r = 1.25, t = 0.3;
  // Here a2 = 1.25^2 = 1.5625. Reflection moves the radius to 1 / 1.25 = 0.8, so a2 becomes 0.64,
  // and b0 is multiplied by the same 0.64 to keep the magnitude response.
  DSP::BiquadCoeffs c{1, 0, 0, 1, -2 * r * std::cos(t), r * r};
  DSP::IIRDesign::ReflectPoles(c);
  EXPECT_NEAR(0.64, c.a2, 1e-12);
  EXPECT_NEAR(0.64, c.b0, 1e-12);
  // A plain reciprocal would leave this pair at radius 0.9999995, too near the circle; the
  // expected radius is limited to 0.999999.
  DSP::BiquadCoeffs edge{1, 0, 0, 1, -2 * 1.0000005 * std::cos(t), 1.0000005 * 1.0000005};
  DSP::IIRDesign::ReflectPoles(edge);
  EXPECT_NEAR(0.999999 * 0.999999, edge.a2, 1e-12);
  // Real zero at 2: b(z) = 1 - 2 z^-1 -> zero at 0.5 with the numerator doubled.
  DSP::BiquadCoeffs z{1, -2, 0, 1, 0, 0};
  DSP::IIRDesign::ReflectZeros(z);
  EXPECT_NEAR(2.0, z.b0, 1e-12);
  EXPECT_NEAR(-1.0, z.b1, 1e-12);
  for (double f : {10.0, 5000.0}) {
    // ReflectZeros edits its argument in place, so the unreflected section is rebuilt here to show
    // that the magnitude did not change.
    const DSP::BiquadCoeffs orig{1, -2, 0, 1, 0, 0};
    EXPECT_NEAR(Db(orig, 48000, f), Db(z, 48000, f), 1e-9);
  }
}

TEST(IIRDesign, DesignersAreDeterministicAndCached) {
  DSP::IIRDesign a(44100), b(44100);
  DSP::BiquadCoeffs ca, cb;
  a.DesignPeak(ca, 3000, -4, 2);
  b.DesignPeak(cb, 3000, -4, 2);
  // Compared byte for byte: two separate designers given the same rate and arguments must agree
  // exactly, not just within rounding.
  EXPECT_EQ(0, std::memcmp(&ca, &cb, sizeof ca));

  std::shared_ptr<DSP::IIRDesign> kept;
  {
    DSP::IIRDesignSet set;
    // This is a reference to the set's own pointer, read again after a design for 44100 has been
    // added, so adding a rate must neither move nor replace the earlier entry.
    auto& first = set.GetDesign(48000);
    EXPECT_EQ(first.get(), set.GetDesign(48000).get());
    EXPECT_NE(first.get(), set.GetSecondaryDesign(48000).get());
    EXPECT_NE(first.get(), set.GetDesign(44100).get());
    EXPECT_EQ(first.get(), set.GetDesign(48000).get());
    // Copying the shared pointer adds an owner, which keeps the design alive when the set is
    // destroyed at the end of this scope.
    kept = set.GetDesign(44100);
  }
  DSP::BiquadCoeffs c;
  kept->DesignLowPass(c, 1000, 0.7);  // still alive after the set is gone
  EXPECT_FLOAT_EQ(44100.0f, kept->SampleRate());
}

TEST(IIRFilter, IdentityRefusedConfigAndNormalisation) {
  DSP::IIRFilter id(2, nullptr, 2, 1);
  std::vector<float> x{1, -2, 3, 0.5f}, y(4, 9.0f);
  id.Process(4, x.data(), y.data());
  EXPECT_EQ(x, y);

  // Order 3 is not accepted. Such a filter writes nothing to the output block, which the fill
  // value 9 makes visible, and its per-sample call returns the input.
  DSP::IIRFilter refused(3, nullptr, 2, 1);
  std::vector<float> untouched(4, 9.0f);
  refused.Process(4, x.data(), untouched.data());
  EXPECT_EQ(std::vector<float>(4, 9.0f), untouched);
  EXPECT_EQ(5.0f, refused.ProcessSample(5.0f));

  DSP::BiquadCoeffs lp;
  DSP::ComputeLowPassBiquad(lp, 48000, 2000, 0.7);
  const double pre[6] = {lp.b0, lp.b1, lp.b2, 1, lp.a1, lp.a2};
  // Doubling is exact in binary floating point, so normalising by a0 = 2 restores the same bits
  // and the loop below can demand equality instead of closeness.
  const double twice[6] = {2 * lp.b0, 2 * lp.b1, 2 * lp.b2, 2, 2 * lp.a1, 2 * lp.a2};
  DSP::IIRFilter a(2, pre, 1, 1), b(2, nullptr, 1, 1);
  b.SetCoefficients(twice);
  for (int i = 0; i < 50; ++i) {
    const double in = std::sin(i * 0.37);
    EXPECT_EQ(a.ProcessSample(in), b.ProcessSample(in));
  }
  // One section needs six values. A vector of another size is left as it is, neither resized nor
  // partly filled.
  std::vector<double> wrong(3, 7.0);
  b.GetCoefficients(wrong);
  EXPECT_EQ(std::vector<double>(3, 7.0), wrong);
  std::vector<double> right(6);
  b.GetCoefficients(right);
  EXPECT_DOUBLE_EQ(lp.b0, right[0]);
}

TEST(IIRFilter, KeepStateAndChunking) {
  DSP::BiquadCoeffs lp, hp;
  DSP::ComputeLowPassBiquad(lp, 48000, 500, 0.7);
  DSP::ComputeHighPassBiquad(hp, 48000, 500, 0.7);
  const double l[6] = {lp.b0, lp.b1, lp.b2, 1, lp.a1, lp.a2};
  const double h[6] = {hp.b0, hp.b1, hp.b2, 1, hp.a1, hp.a2};
  DSP::IIRFilter f(2, l, 1, 1);
  for (int i = 0; i < 100; ++i) f.ProcessSample(1.0);
  // Passing false clears the state, so the first output for an input of 1 is just b0. With true,
  // as for g below, the history of the 100 earlier samples still contributes.
  f.SetCoefficients(h, false);
  EXPECT_DOUBLE_EQ(hp.b0, f.ProcessSample(1.0));  // from zero state
  DSP::IIRFilter g(2, l, 1, 1);
  for (int i = 0; i < 100; ++i) g.ProcessSample(1.0);
  g.SetCoefficients(h, true);
  EXPECT_NE(hp.b0, g.ProcessSample(1.0));

  // Long float blocks through the double states equal the same samples in small pieces.
  DSP::IIRFilter whole(2, l, 1, 1), pieces(2, l, 1, 1);
  std::vector<float> sig(1000), a(1000), b(1000);
  for (int i = 0; i < 1000; ++i) sig[i] = std::sin(i * 0.05f);
  whole.Process(1000, sig.data(), a.data());
  // State must carry over between calls. Since 1000 = 142 * 7 + 6, the last piece is shorter,
  // which the min handles.
  for (int at = 0; at < 1000; at += 7) pieces.Process(std::min(7, 1000 - at), sig.data() + at, b.data() + at);
  EXPECT_EQ(a, b);

  // The float kind runs the same filter in single precision.
  DSP::IIRFilter fl(2, l, 1, 1, 1);
  std::vector<float> c(1000);
  fl.Process(1000, sig.data(), c.data());
  for (int i = 0; i < 1000; ++i) EXPECT_NEAR(a[i], c[i], 1e-4);
}

TEST(IIRFilter, Responses) {
  // A cascade of no sections is an empty product: gain 1, phase 0 and delay 0, and the null
  // pointer is accepted.
  EXPECT_EQ(1.0f, DSP::CascadeMagnitude(nullptr, 2, 0, 1.0f));
  EXPECT_EQ(0.0f, DSP::CascadePhase(nullptr, 2, 0, 1.0f));
  EXPECT_EQ(0.0f, DSP::CascadeGroupDelay(nullptr, 2, 0, 1.0f));
  // First-order low-pass (1 + z^-1)/2-ish: positive phase lag and delay.
  const double lp1[4] = {0.2, 0.2, 1, -0.6};
  // The true argument of H here is about -76 degrees, so the function reports lag as a positive
  // number.
  EXPECT_GT(DSP::CascadePhase(lp1, 1, 1, static_cast<float>(kPi / 2)), 0.0f);
  EXPECT_GT(DSP::CascadeGroupDelay(lp1, 1, 1, static_cast<float>(kPi / 2)), 0.0f);
  // A pure delay of one sample: group delay 1 everywhere.
  const double delay[4] = {0, 1, 1, 0};
  EXPECT_NEAR(1.0f, DSP::CascadeGroupDelay(delay, 1, 1, 0.8f), 1e-3);

  // K-weighting: about +4 dB plateau, high-pass at 38 Hz.
  DSP::BiquadCoeffs shelf, hp;
  DSP::KWeightingShelf(shelf, 48000);
  DSP::KWeightingHighPass(hp, 48000);
  EXPECT_NEAR(4.0, Db(shelf, 48000, 20000), 0.1);
  EXPECT_LT(Db(hp, 48000, 10), -10);
}

// Reference group delay of a cascade of biquads: minus the slope of the
// unwrapped phase of H(e^jw), by a five-point difference of phase steps.
double PhaseSlopeDelay(const std::vector<double>& c, double w) {
  const auto h = [&c](double x) {
    const std::complex<double> z1 = std::polar(1.0, -x), z2 = z1 * z1;
    std::complex<double> r = 1.0;
    for (std::size_t i = 0; i + 6 <= c.size(); i += 6)
      r *= (c[i] + c[i + 1] * z1 + c[i + 2] * z2) / (c[i + 3] + c[i + 4] * z1 + c[i + 5] * z2);
    return r;
  };
  const double step = 1e-6;
  // Taking the argument of a quotient gives the phase step directly, so a wrap at pi between the
  // two points cannot add 2 pi.
  const double near = std::arg(h(w + step) / h(w - step)), far = std::arg(h(w + 2 * step) / h(w - 2 * step));
  // The weights cancel the cubic error term. For a pure one-sample delay, near = -2e-6 and far =
  // -4e-6, so the result is 12e-6 / 12e-6 = 1.
  return -(8 * near - far) / (12 * step);
}

// The scale multiplies numerator and denominator alike, so it changes the stored numbers but not
// the response.
std::vector<double> Sections(std::initializer_list<DSP::BiquadCoeffs> list, double scale = 1.0) {
  std::vector<double> c;
  for (const DSP::BiquadCoeffs& s : list)
    for (double v : {s.b0, s.b1, s.b2, s.a0, s.a1, s.a2}) c.push_back(v * scale);
  return c;
}

// The equalizer's own designs, whose poles sit close to the unit circle at
// low frequencies: the delay is -d(arg H)/dw from 10 Hz to Nyquist, whatever
// the sections' scale, alone and as one cascade.
TEST(IIRFilter, CascadeGroupDelayIsMinusThePhaseSlopeOfEqualizerDesigns) {
  enum Kind { kBell, kLowShelf, kHighShelf, kHighPass, kLowPass };
  struct Case {
    const char* name;
    Kind kind;
    double f, g, q;  // q: the slope of a shelf
    double scale;
  };
  const Case cases[] = {
      {"low shelf 80 Hz +9 dB", kLowShelf, 80, 9, 1, 1},
      {"low shelf 200 Hz -6 dB", kLowShelf, 200, -6, 0.5, 1},
      {"bell 30 Hz +6 dB", kBell, 30, 6, 1, 1},
      {"bell 100 Hz +9 dB", kBell, 100, 9, 2, 1},
      {"bell 300 Hz +9 dB", kBell, 300, 9, 2, 1},
      {"bell 300 Hz +12 dB Q 20", kBell, 300, 12, 20, 1},
      {"bell 60 Hz -12 dB Q 10", kBell, 60, -12, 10, 1},
      {"bell 3 kHz -6 dB", kBell, 3000, -6, 1, 1},
      {"high shelf 8 kHz +4 dB", kHighShelf, 8000, 4, 1, 1},
      {"high-pass 20 Hz", kHighPass, 20, 0, 0.7071, 1},
      {"high-pass 25 Hz Q 2", kHighPass, 25, 0, 2, 1},
      {"low-pass 12 kHz", kLowPass, 12000, 0, 0.7071, 1},
      {"bell 300 Hz +9 dB scaled down", kBell, 300, 9, 2, 1e-3},
      {"high-pass 20 Hz scaled up", kHighPass, 20, 0, 0.7071, 1e3},
  };
  for (const double fs : {44100.0, 48000.0}) {
    DSP::IIRDesign d(static_cast<float>(fs));
    std::vector<std::pair<std::string, std::vector<double>>> filters;
    std::vector<double> all;
    for (const Case& t : cases) {
      DSP::BiquadCoeffs s;
      if (t.kind == kBell) d.DesignPeak(s, t.f, t.g, t.q);
      if (t.kind == kLowShelf) d.DesignLowShelf(s, t.f, t.g, t.q);
      if (t.kind == kHighShelf) d.DesignShelf(s, t.f, t.g, t.q);
      if (t.kind == kHighPass) d.DesignHighPass(s, t.f, t.q);
      if (t.kind == kLowPass) d.DesignLowPass(s, t.f, t.q);
      filters.emplace_back(t.name, Sections({s}, t.scale));
      // Scaled cases repeat sections already present, so the combined cascade leaves them out.
      if (t.scale == 1) all.insert(all.end(), filters.back().second.begin(), filters.back().second.end());
    }
    filters.emplace_back("all unscaled bands", all);
    for (const auto& filter : filters) {
      SCOPED_TRACE(testing::Message() << fs << " Hz, " << filter.first);
      const std::vector<double>& c = filter.second;
      std::vector<double> probes = {fs / 2};
      for (const Case& t : cases) probes.push_back(t.f);
      for (double f = 10; f < fs / 2; f *= 1.02) probes.push_back(f);
      double worst = 0, worstAt = 0;
      for (const double f : probes) {
        // The reference is evaluated at this same rounded float, so rounding of the frequency does
        // not count as an error where the delay changes steeply.
        const float w = static_cast<float>(2 * kPi * f / fs);
        const double expected = PhaseSlopeDelay(c, w) * 1000 / fs;
        const double got = DSP::CascadeGroupDelay(c.data(), 2, unsigned(c.size() / 6), w) * 1000 / fs;
        // The tolerance is 1e-4 ms or 0.01 % of the expected delay, whichever is larger: 20 ms
        // allows 0.002 ms. Only errors beyond it raise worst, which is why the check below expects
        // exactly 0.
        const double excess = std::fabs(got - expected) - std::max(1e-4, 1e-4 * std::fabs(expected));
        if (excess > worst) worst = excess, worstAt = f;
      }
      EXPECT_EQ(0, worst) << "error beyond tolerance " << worst << " ms at " << worstAt << " Hz";
    }
  }
}

// At 0 Hz, on a zero or pole that lies there, the delay is its limit from
// either side: each such root adds half a sample everywhere else.
TEST(IIRFilter, CascadeGroupDelayOnAUnitCircleRootIsItsLimit) {
  DSP::BiquadCoeffs cookbook;
  DSP::ComputeHighPassBiquad(cookbook, 48000, 20, 0.7071);
  struct Case {
    const char* name;
    std::vector<double> sections;
    double limit;  // NaN: the reference just above 0 Hz
  };
  // In the first-order high-pass the zero on the circle adds 0.5 and the pole at 0.9 adds 0.9 / (1
  // - 0.9) = 9. A pole on the circle counts -0.5, so a zero and a pole at the same place cancel to
  // 0.
  const Case cases[] = {
      {"high-pass with a double zero at 0 Hz", Sections({cookbook}), NAN},
      {"two such sections", Sections({cookbook, cookbook}), NAN},
      {"first-order high-pass", {1, -1, 0, 1, -0.9, 0}, 0.5 + 9},
      {"integrator", {1, 0, 0, 1, -1, 0}, -0.5},
      {"zero and pole cancelling", {1, -1, 0, 1, -1, 0}, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // The reference reaches only 2e-6 to either side of 1e-5, so it stays above 0 Hz, where the
    // root would make the phase jump.
    const double limit = std::isnan(t.limit) ? PhaseSlopeDelay(t.sections, 1e-5) : t.limit;
    const float got = DSP::CascadeGroupDelay(t.sections.data(), 2, unsigned(t.sections.size() / 6), 0.0f);
    EXPECT_NEAR(limit, got, 1e-3 * std::max(1.0, std::fabs(limit)));
  }
}

}  // namespace

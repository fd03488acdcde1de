/*
 * Checks the curves that UI::FilterResponse computes for biquad sections and FIR taps: magnitude,
 * group delay, phase and phase delay, plus its static unwrapping and decibel helpers. The fixture
 * connects a response to a FIR engine and gives it logarithmically spaced columns. A test then
 * passes in a buffer with one value per column, and the add calls accumulate into it. Results are
 * compared with a direct evaluation in double precision or with values worked out by hand. Buffers
 * take their size from the current columns, so a test that changes the columns does so before it
 * creates or resizes them.
 */
#include "ui/views/curves/FilterResponse.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/blocks/IIRDesign.h"
#include "dsp/kernels/Fir.h"

namespace {

const double kPi = 3.14159265358979323846;
// A nonzero prefill shows two things that zeros would hide: that a call adds to the buffer instead
// of overwriting it, and that a rejected input leaves it alone.
const float kUntouched = 7.0f;

// The exponent runs from 0 to 1, so the first column is lo and the last is hi, up to rounding. n
// must be at least 2, because the step divides by n - 1.
std::vector<float> logColumns(double lo, double hi, unsigned n) {
  std::vector<float> f(n);
  for (unsigned i = 0; i < n; ++i) f[i] = float(lo * std::pow(hi / lo, double(i) / double(n - 1)));
  return f;
}

// dB of H(e^jw) in double: full sections, then an optional first-order tail.
double referenceDb(const std::vector<double>& c, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs), z2 = z1 * z1;
  std::complex<double> h(1.0);
  std::size_t i = 0;
  for (; i + 6 <= c.size(); i += 6) h *= (c[i] + c[i + 1] * z1 + c[i + 2] * z2) / (c[i + 3] + c[i + 4] * z1 + c[i + 5] * z2);
  if (c.size() - i == 4) h *= (c[i] + c[i + 1] * z1) / (c[i + 2] + c[i + 3] * z1);
  const double m = std::abs(h);
  return m < 1e-20 ? -400.0 : 20.0 * std::log10(m);
}

std::vector<double> sectionsOf(const std::vector<DSP::BiquadCoeffs>& bands) {
  std::vector<double> c;
  // Keeps a0 in the list, so the coefficients need no normalising: the reference divides by the
  // whole denominator.
  for (const DSP::BiquadCoeffs& b : bands) c.insert(c.end(), {b.b0, b.b1, b.b2, b.a0, b.a1, b.a2});
  return c;
}

class FilterResponses : public ::testing::Test {
 protected:
  explicit FilterResponses(float rate = 48000.0f) {
    response.sampleRate = rate;
    // The response only points at the engine, so the fixture owns both. fir is declared before
    // response and is therefore destroyed after it.
    response.fir = &fir;
    response.setColumns(logColumns(20.0, 23000.0, 300));
  }
  std::vector<float> zeros() const { return std::vector<float>(response.columnFrequencies.size(), 0.0f); }
  std::vector<float> filled() const { return std::vector<float>(response.columnFrequencies.size(), kUntouched); }

  Fir fir;
  UI::FilterResponse response;
};

TEST_F(FilterResponses, CascadesOfSectionsAndTheirLengths) {
  struct Case {
    const char* name;
    std::vector<double> coefficients;
    bool evaluated;
  };
  // A list is evaluated when its length is a multiple of six, or four more than one. Ten
  // coefficients make a section and a tail, while eight or eleven leave a remainder of 2 or 5 and
  // the buffer must keep its 7. For the zero numerator the expected value is 7 - 400 = -393.
  const std::vector<Case> cases = {
      {"identity", {1, 0, 0, 1, 0, 0}, true},
      {"zero numerator", {0, 0, 0, 1, 0, 0}, true},
      {"first-order tail alone", {1, 1, 2, 0}, true},
      {"section and first-order tail", {1, -1.6, 0.7, 1, -1.2, 0.5, 1, 1, 2, 0}, true},
      {"two sections", {1, -1.6, 0.7, 1, -1.2, 0.5, 0.5, 0.1, 0.2, 1, 0.3, 0.1}, true},
      {"remainder 2", {1, 0, 0, 1, 0, 0, 1, 0}, false},
      {"remainder 5", {1, 0, 0, 1, 0, 0, 1, 1, 2, 0, 0}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> out = filled();
    response.addSectionsResponse(c.coefficients, out);
    for (std::size_t k = 0; k < out.size(); ++k) {
      const double expected =
          c.evaluated ? kUntouched + referenceDb(c.coefficients, response.columnFrequencies[k], 48000.0) : kUntouched;
      ASSERT_NEAR(out[k], expected, 1e-3) << "column " << k;
    }
  }
  std::vector<float> out = zeros();
  response.addSectionsResponse({1, 0, 0, 1, 0, 0}, out);
  EXPECT_EQ(out.front(), 0.0f);
  out = zeros();
  response.addSectionsResponse({0, 0, 0, 1, 0, 0}, out);
  EXPECT_EQ(out.front(), -400.0f);
  EXPECT_EQ(out.back(), -400.0f);
  // (1 + z^-1) / 2: flat at the bottom, falling steeply towards half the rate.
  out = zeros();
  response.addSectionsResponse({1, 1, 2, 0}, out);
  EXPECT_NEAR(out.front(), 0.0, 1e-3);
  // The magnitude is cos(w / 2). At 23000 Hz and a rate of 48000 that is about 0.065, or roughly
  // -23.7 dB.
  EXPECT_LT(out.back(), -20.0f);
}

TEST_F(FilterResponses, AnEightBandEqualizerMatchesItsExactResponse) {
  for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    response.sampleRate = rate;
    // The top column depends on the rate, so the columns are rebuilt in each pass. It stays just
    // under half the rate, about 22028 Hz for 44100, which keeps it above the highest band at
    // 18000 Hz and off the low pass's zero at half the rate.
    response.setColumns(logColumns(10.0, rate * 0.5 * 0.999, 1000));
    DSP::IIRDesign design(rate);
    std::vector<DSP::BiquadCoeffs> bands(8);
    design.DesignHighPass(bands[0], 30.0, 0.707);
    design.DesignLowShelf(bands[1], 120.0, 4.0, 1.0);
    design.DesignPeak(bands[2], 400.0, -6.0, 2.0);
    design.DesignPeak(bands[3], 1000.0, 12.0, 8.0);
    design.DesignPeak(bands[4], 3150.0, -18.0, 0.5);
    design.DesignShelf(bands[5], 8000.0, -3.0, 0.7);
    design.DesignHighShelfQ(bands[6], 12000.0, 6.0, 0.9);
    design.DesignLowPass(bands[7], 18000.0, 0.9);
    const std::vector<double> c = sectionsOf(bands);
    std::vector<float> out = zeros();
    out.assign(response.columnFrequencies.size(), 0.0f);
    response.addSectionsResponse(c, out);
    double worst = 0.0;
    for (std::size_t k = 0; k < out.size(); ++k)
      worst = std::max(worst, std::fabs(out[k] - referenceDb(c, response.columnFrequencies[k], rate)));
    EXPECT_LE(worst, 0.001);
  }
}

TEST_F(FilterResponses, OneSectionTimesAMultiplier) {
  DSP::IIRDesign design(48000.0f);
  DSP::BiquadCoeffs peak;
  design.DesignPeak(peak, 2000.0, 9.0, 4.0);
  const std::vector<double> c = sectionsOf({peak});
  struct Case {
    const char* name;
    std::vector<double> section;
    unsigned multiplier;
  };
  // The multiplier scales the decibels, as if the section were applied that many times: a 9 dB
  // peak taken three times reaches 27 dB. The floor applies before the multiplication, so the zero
  // numerator taken twice gives -800. The tolerance below grows with the multiplier because the
  // error is scaled too.
  for (const Case& t : std::vector<Case>{{"peak once", c, 1}, {"peak thrice", c, 3}, {"none", c, 0},
                                         {"floor twice", {0, 0, 0, 1, 0, 0}, 2}}) {
    SCOPED_TRACE(t.name);
    std::vector<float> out = zeros();
    response.addSectionResponse(t.section.data(), t.multiplier, out);
    for (std::size_t k = 0; k < out.size(); ++k)
      ASSERT_NEAR(out[k], t.multiplier * referenceDb(t.section, response.columnFrequencies[k], 48000.0),
                  2e-3 * (t.multiplier + 1));
  }
}

TEST_F(FilterResponses, FirMagnitude) {
  struct Case {
    const char* name;
    std::vector<float> taps;
    double dB;
  };
  // A single tap has the same magnitude at every frequency, wherever it sits: 0.5 gives 20
  // log10(0.5) = -6.0206 dB, and two samples of delay change nothing.
  for (const Case& t : std::vector<Case>{{"unit", {1.0f}, 0.0}, {"half", {0.5f}, -6.0206}, {"delayed unit", {0, 0, 1}, 0.0}}) {
    SCOPED_TRACE(t.name);
    std::vector<float> out = zeros();
    response.addFirResponse(t.taps, out);
    for (float v : out) ASSERT_NEAR(v, t.dB, 1e-4);
  }
  // A windowed-sinc low pass against its exact response, where the
  // interpolation between bins is fine enough.
  const unsigned N = 63;
  std::vector<float> taps(N);
  for (unsigned n = 0; n < N; ++n) {
    const double x = double(n) - (N - 1) / 2.0, wc = 2.0 * kPi * 6000.0 / 48000.0;
    // N is odd, so x is exactly zero at n = 31. There the quotient would be 0 / 0, and its limit
    // wc / kPi = 0.25 is used instead.
    const double sinc = x == 0.0 ? wc / kPi : std::sin(wc * x) / (kPi * x);
    taps[n] = float(sinc * (0.54 - 0.46 * std::cos(2.0 * kPi * n / (N - 1))));
  }
  std::vector<float> out = zeros();
  response.addFirResponse(taps, out);
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double f = response.columnFrequencies[k];
    // Columns ascend, so leaving the loop here skips all the higher ones. The comparison stays
    // inside the pass band, below the 6000 Hz cutoff.
    if (f > 4000.0) break;
    std::complex<double> h = 0.0;
    for (unsigned n = 0; n < N; ++n) h += double(taps[n]) * std::polar(1.0, -2.0 * kPi * f / 48000.0 * n);
    ASSERT_NEAR(out[k], 20.0 * std::log10(std::abs(h)), 0.01) << f << " Hz";
  }
}

TEST_F(FilterResponses, FirWithoutEngineOrTapsAddsNothing) {
  const std::vector<float> taps = {0.5f, 0.25f};
  // All eight calls share one buffer that is compared once at the end, so a write by any of them
  // fails the test. The first four have an engine but no taps, the last four taps but no engine.
  std::vector<float> out = filled();
  response.addFirResponse(std::vector<float>(), out);
  response.addFirGroupDelay(std::vector<float>(), 0.0f, out);
  response.addFirPhase(std::vector<float>(), 0.0f, out);
  response.addFirPhaseDelay(std::vector<float>(), 0.0f, out);
  response.fir = nullptr;
  response.addFirResponse(taps, out);
  response.addFirGroupDelay(taps, 0.0f, out);
  response.addFirPhase(taps, 0.0f, out);
  response.addFirPhaseDelay(taps, 0.0f, out);
  EXPECT_EQ(out, filled());
}

TEST_F(FilterResponses, IirAndFirInSeriesAddInDecibels) {
  DSP::IIRDesign design(48000.0f);
  DSP::BiquadCoeffs shelf;
  design.DesignLowShelf(shelf, 300.0, 6.0, 1.0);
  const std::vector<double> c = sectionsOf({shelf});
  // Responses in series multiply, so their decibels add. Running both orders shows that neither
  // call discards what the other has put in the buffer.
  for (int order = 0; order < 2; ++order) {
    std::vector<float> out = zeros();
    if (order == 0) response.addSectionsResponse(c, out);
    response.addFirResponse({0.5f}, out);
    if (order == 1) response.addSectionsResponse(c, out);
    for (std::size_t k = 0; k < out.size(); ++k)
      ASSERT_NEAR(out[k], referenceDb(c, response.columnFrequencies[k], 48000.0) - 6.0206, 1e-3);
  }
}

// Curves of a filter given as sections and as FIR taps, per column of
// angular frequency w: group delay and phase delay in ms, phase in degrees
// per radian of w.
struct DelayCase {
  const char* name;
  std::vector<double> sections;
  std::vector<float> taps;
  float referenceDelay;
  double groupDelaySamples, phaseDelaySamples, phasePerW;
};

TEST_F(FilterResponses, DelaysAndPhasesOfPureDelays) {
  const double fs = 48000.0, ms = 1000.0 / fs;
  const std::vector<DelayCase> cases = {
      // Sections show the phase lag and the negated phase delay.
      {"section delaying one sample", {0, 1, 0, 1, 0, 0}, {}, 0, 1, -1, 1},
      {"section delaying two samples", {0, 0, 1, 1, 0, 0}, {}, 0, 2, -2, 2},
      {"identity section", {1, 0, 0, 1, 0, 0}, {}, 0, 0, 0, 0},
      // FIR curves show arg H + d w and the phase delay minus d.
      {"FIR delaying two samples", {}, {0, 0, 1}, 0, 2, 2, -2},
      {"FIR delay against its latency", {}, {0, 0, 1}, 2, 0, 0, 0},
      {"FIR delaying three, latency one", {}, {0, 0, 0, 0.5f}, 1, 2, 2, -2},
  };
  for (const DelayCase& t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<float> group = zeros(), peak = zeros(), phaseDelay = zeros(), phase = zeros();
    if (!t.sections.empty()) {
      response.addSectionsGroupDelay(t.sections, false, group);
      response.addSectionsGroupDelay(t.sections, true, peak);
      response.addSectionsPhaseDelay(t.sections, phaseDelay);
      response.addSectionsPhase(t.sections, phase);
    } else {
      response.addFirGroupDelay(t.taps, t.referenceDelay, group);
      // The FIR group delay call takes no peak flag, so its result is copied to let the checks
      // below serve both kinds of filter.
      peak = group;
      response.addFirPhaseDelay(t.taps, t.referenceDelay, phaseDelay);
      response.addFirPhase(t.taps, t.referenceDelay, phase);
    }
    for (std::size_t k = 0; k < group.size(); ++k) {
      const double w = 2.0 * kPi * response.columnFrequencies[k] / fs;
      ASSERT_NEAR(group[k], t.groupDelaySamples * ms, 1e-4) << "column " << k;
      ASSERT_NEAR(peak[k], t.groupDelaySamples * ms, 1e-4) << "column " << k;
      ASSERT_NEAR(phaseDelay[k], t.phaseDelaySamples * ms, 1e-4) << "column " << k;
      // Two samples of delay reach about 345 degrees at 23000 Hz, so the phase matches only if it
      // is unwrapped across the columns. The tolerance has a relative part because the expected
      // value grows with w.
      ASSERT_NEAR(phase[k], t.phasePerW * 57.29578 * w, 0.01 + 1e-4 * std::fabs(t.phasePerW * 57.29578 * w))
          << "column " << k;
    }
  }
}

TEST_F(FilterResponses, ALinearPhaseFirAgainstItsCentreShowsNoDelay) {
  for (const unsigned N : {33u, 64u, 255u}) {
    SCOPED_TRACE(N);
    std::vector<float> taps(N);
    // A raised cosine that is symmetric about (N - 1) / 2, with nonzero end taps. Its phase is
    // therefore that of a pure delay to the centre, which for N = 64 lies at 31.5, between two
    // taps.
    for (unsigned n = 0; n < N; ++n) taps[n] = float(0.5 - 0.5 * std::cos(2.0 * kPi * (n + 1) / (N + 1)));
    std::vector<float> group = zeros(), phase = zeros(), phaseDelay = zeros();
    const float centre = float(N - 1) / 2.0f;
    response.addFirGroupDelay(taps, centre, group);
    response.addFirPhase(taps, centre, phase);
    response.addFirPhaseDelay(taps, centre, phaseDelay);
    for (std::size_t k = 0; k < group.size(); ++k) {
      // Inside the main lobe the response keeps one sign once the centre delay is removed. Past
      // its edge the sign can flip, which would show as a jump of 180 degrees.
      if (response.columnFrequencies[k] > 48000.0f / N) break;  // the main lobe
      ASSERT_NEAR(group[k], 0.0, 1e-3) << response.columnFrequencies[k];
      ASSERT_NEAR(phase[k], 0.0, 0.05) << response.columnFrequencies[k];
      ASSERT_NEAR(phaseDelay[k], 0.0, 1e-3) << response.columnFrequencies[k];
    }
  }
}

TEST_F(FilterResponses, DelayAndPhaseOfSectionsNeedWholeSectionsAndAColumnEach) {
  struct Case {
    const char* name;
    std::vector<double> coefficients;
    std::size_t outSize;
  };
  // Unlike addSectionsResponse, these calls reject a first-order tail, even after a complete
  // section. The cases with a wrong buffer size use a one-sample delay, so evaluating any column
  // would change its value.
  const std::size_t columns = response.columnFrequencies.size();
  for (const Case& t : std::vector<Case>{{"empty", {}, columns},
                                         {"first-order tail", {1, 0, 0, 1, 0, 0, 1, 1, 2, 0}, columns},
                                         {"first order alone", {1, 1, 2, 0}, columns},
                                         {"short out", {0, 1, 0, 1, 0, 0}, columns - 1},
                                         {"long out", {0, 1, 0, 1, 0, 0}, columns + 1}}) {
    SCOPED_TRACE(t.name);
    for (int op = 0; op < 4; ++op) {
      std::vector<float> out(t.outSize, kUntouched);
      if (op == 0) response.addSectionsGroupDelay(t.coefficients, false, out);
      if (op == 1) response.addSectionsGroupDelay(t.coefficients, true, out);
      if (op == 2) response.addSectionsPhase(t.coefficients, out);
      if (op == 3) response.addSectionsPhaseDelay(t.coefficients, out);
      EXPECT_EQ(out, std::vector<float>(t.outSize, kUntouched)) << "operation " << op;
    }
  }
}

TEST_F(FilterResponses, PeakGroupDelayFindsANarrowResonanceBetweenColumns) {
  // A resonance about 3 Hz wide at 1062 Hz, between columns 50 Hz apart:
  // the column at 1050 Hz spans 1025..1075 Hz and probes it every 0.5 Hz;
  // columns 0.4 Hz apart probe nothing, so the peak search changes no value.
  const double r = 0.9998, w0 = 2.0 * kPi * 1062.0 / 48000.0;
  // Scaled: the delay does not depend on the sections' scale.
  const double k = 1000.0;
  // Puts a pole pair at radius r and angles of plus and minus w0, with a constant numerator that
  // adds no delay. The delay is about 104 ms at the resonance but only about 1.6 ms at 1050 Hz,
  // which is why the peak must exceed ten times the plain value.
  const std::vector<double> c = {k * (1.0 - r), 0, 0, k, -2.0 * k * r * std::cos(w0), k * r * r};
  response.setColumns({1000.0f, 1050.0f, 1100.0f});
  std::vector<float> plain(3, 0.0f), peak(3, 0.0f);
  response.addSectionsGroupDelay(c, false, plain);
  response.addSectionsGroupDelay(c, true, peak);
  EXPECT_GT(std::fabs(peak[1]), 10.0f * std::fabs(plain[1]));
  EXPECT_GT(std::fabs(peak[1]), 50.0f);

  response.setColumns({1009.6f, 1010.0f, 1010.4f});
  plain.assign(3, 0.0f);
  peak.assign(3, 0.0f);
  response.addSectionsGroupDelay(c, false, plain);
  response.addSectionsGroupDelay(c, true, peak);
  EXPECT_EQ(peak, plain);
}

TEST(FilterResponsePhases, UnwrapInColumnOrderWithABoundedBudget) {
  const float turn = 6.2831855f;
  struct Case {
    const char* name;
    std::vector<float> phases, unwrapped;
  };
  // A jump of more than half a turn is corrected by whole turns, at most fifteen per column, and
  // the correction carries on to later columns. In the last case column 1 goes from 20 turns to 5.
  // Column 2 starts at 40, loses the 15 carried over and 15 of its own, and ends at 10. The first
  // column is compared with zero, so 6.0 becomes about -0.283.
  const std::vector<Case> cases = {
      {"wrap upwards", {3.0f, -3.0f}, {3.0f, 3.2831855f}},
      {"wrap downwards", {-3.0f, 3.0f}, {-3.0f, 3.0f - turn}},
      {"no jump", {0.5f, 1.0f, -1.0f}, {0.5f, 1.0f, -1.0f}},
      {"first column from zero", {6.0f}, {6.0f - turn}},
      {"fifteen turns corrected", {0.0f, 15 * turn + 0.25f}, {0.0f, 0.25f}},
      {"twenty turns not fully", {0.0f, 20 * turn}, {0.0f, 5 * turn}},
      {"budget per column", {0.0f, 20 * turn, 40 * turn}, {0.0f, 5 * turn, 10 * turn}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<float> p = t.phases;
    UI::FilterResponse::unwrapPhases(p);
    ASSERT_EQ(p.size(), t.unwrapped.size());
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], t.unwrapped[i], 1e-4) << i;
  }
}

TEST(FilterResponsePhases, MagnitudeFloor) {
  struct Case {
    float magnitude, dB;
  };
  // Just below the floor, 0.99e-20 would give about -400.09 without the clamp, which is outside
  // the tolerance. Zero and negative magnitudes have no finite real logarithm and must return the
  // floor as well.
  for (const Case& t : {Case{1.0f, 0.0f}, Case{0.5f, -6.0206f}, Case{10.0f, 20.0f}, Case{1e-20f, -400.0f},
                        Case{0.99e-20f, -400.0f}, Case{0.0f, -400.0f}, Case{-1.0f, -400.0f}})
    EXPECT_NEAR(UI::FilterResponse::magnitudeToDb(t.magnitude), t.dB, 1e-3) << t.magnitude;
}

}  // namespace

/*
 * Checks the dynamic equalizer's band filters, section design, FIR-mode helpers, kernel convolver
 * and coefficient joining against references worked out in the tests. Where a reference is
 * analytic, a design's coefficients are evaluated at one frequency and compared with the level of
 * a sine run through the per-sample filter. Where it is procedural, a plainer form of the
 * algorithm gets the same input: band after band, a direct convolution, or a core that divides.
 * Filters and convolver work in place and carry states between calls, so the tests keep a copy of
 * the input and feed both sides in the same order. Random input comes from fixed seeds, which
 * makes runs repeatable.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/modules/DynEqBandFilters.h"
#include "dsp/modules/DynEqFIRMode.h"
#include "dsp/modules/DynEqLevelDetector.h"
#include "dsp/modules/IIRCoefficients.h"

using namespace DSP::Shared::DynamicEQ;

namespace {
const double kPi = 3.14159265358979323846;

// Magnitude in dB of a section list at f.
double sectionsDb(const BandSections& s, double f, double fs) {
  // This is e^(-jw), a delay of one sample, so the values are read as polynomials in rising delay.
  // At f = fs/4 it is -i and its square is -1.
  const std::complex<double> z = std::polar(1.0, -2 * kPi * f / fs);
  double db = 0;
  // A first-order set is one section of four values, two for the numerator and then two for the
  // denominator. It returns early because the loop below reads six values a section.
  if (s.firstOrder) {
    const double* v = s.values;
    db += 20 * std::log10(std::abs((v[0] + v[1] * z) / (v[2] + v[3] * z)));
    return db;
  }
  // Sections in series multiply, so their dB values add. A count of 12 visits k = 0 and 6; an
  // incomplete tail is not read, and a count of 0 gives 0 dB.
  for (unsigned k = 0; k + 6 <= s.count; k += 6) {
    const double* v = s.values + k;
    db += 20 * std::log10(std::abs((v[0] + v[1] * z + v[2] * z * z) / (v[3] + v[4] * z + v[5] * z * z)));
  }
  return db;
}

// Steady-state gain in dB of the per-sample filter for a constant amplitude.
double filterDb(unsigned shape, double fs, double fc, float q, float amp, double f) {
  BandFilterStates st(1, fs);
  // Half a second of signal: at 48 kHz that is 24000 samples, of which the last 12000 are
  // measured, when the start-up transient has decayed.
  const unsigned n = unsigned(fs / 2);
  // Amplitude and Q are constant here, so one shape value serves for the whole run, although the
  // filter takes both per sample.
  std::vector<float> x(n), A(n, amp), m(n, BandFilterStates::shapeValue(shape, q, amp));
  for (unsigned i = 0; i < n; ++i) x[i] = float(std::sin(2 * kPi * f * i / fs));
  st.process(shape, x.data(), n, A.data(), m.data(), fc);
  double peak = 0;
  for (unsigned i = n / 2; i < n; ++i) peak = std::max(peak, double(std::fabs(x[i])));
  // The input sine has a peak of 1, so the output peak is itself the gain.
  return 20 * std::log10(peak);
}
}  // namespace

TEST(DynEqBandFilters, PerSampleFiltersMatchTheBandDesign) {
  const double fs = 48000, fc = 1000;
  const float q = 2.0f;
  for (unsigned shape = 0; shape < kShapeCount; ++shape) {
    for (float gainDb : {-6.0f, 6.0f}) {
      // For 6 dB this is 10^0.15, about 1.413, whose square is about 1.995, which is 6 dB again.
      const float amp = float(std::pow(10.0, gainDb / 40.0));  // A = sqrt(g)
      BandSections s;
      designBandSections(shape, fs, fc, gainDb, q, s);
      for (double f : {200.0, 1000.0, 4000.0}) {
        // The tolerance is wide because one side is the largest sample of a sine, and samples need
        // not fall on its crest.
        EXPECT_NEAR(filterDb(shape, fs, fc, q, amp, f), sectionsDb(s, f, fs), 0.25)
            << "shape " << shape << " gain " << gainDb << " at " << f;
      }
    }
  }
}

TEST(DynEqBandFilters, UnityAmplitudePassesExceptThePassShapes) {
  const double fs = 44100;
  for (unsigned shape = 0; shape < kShapeCount; ++shape) {
    BandFilterStates st(2, fs);
    std::mt19937 rng(shape);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> x(2 * 2048), y;
    for (float& v : x) v = noise(rng);
    // The filter overwrites y, and x stays as the reference for the difference.
    y = x;
    std::vector<float> A(2048, 1.0f), m(2048, BandFilterStates::shapeValue(shape, 2.0f, 1.0f));
    st.process(shape, y.data(), 2048, A.data(), m.data(), 1000.0);
    double diff = 0;
    for (size_t i = 0; i < x.size(); ++i) diff = std::max(diff, double(std::fabs(x[i] - y[i])));
    // Pass shapes have no neutral setting, so here at least one sample must move clearly; every
    // other shape must leave the noise alone to within rounding.
    if (shape == kHighPass || shape == kLowPass) {
      EXPECT_GT(diff, 0.05) << shape;
    } else {
      EXPECT_LT(diff, 1e-5) << shape;
    }
  }
}

TEST(DynEqBandFilters, ShelvesDoubleTheGainAndFrequencyIsLimited) {
  // A high shelf at -6 dB band gain has a -12 dB plateau.
  const float amp = float(std::pow(10.0, -6.0 / 40.0));
  // The amplitude is about 0.708 and its fourth power about 0.251, or -12 dB. 15 kHz lies far
  // enough above the 1 kHz corner to read the plateau.
  EXPECT_NEAR(filterDb(kHighShelf, 44100, 1000, 2.0f, amp, 15000), -12.0, 0.3);
  // At 32 kHz a band at 20 kHz is centred at 0.99 x 16 kHz.
  const float cut = float(std::pow(10.0, -12.0 / 40.0));
  // The probe sits at 0.99 x 16000 = 15840 Hz. The full -12 dB is found there only if the centre
  // was moved down to it from 20 kHz.
  EXPECT_NEAR(filterDb(kPeaking, 32000, 20000, 2.0f, cut, 15840), -12.0, 0.2);
}

// Peaking and proportional-Q bands run as one series against band after
// band, bit for bit: 1, 2 and 6 channels, lengths on and off a vector width,
// series of one to eighteen bands (past one pass), amplitudes that move and
// Qs that glide.
namespace {

// The series against band by band; `unity(j)` bands have an amplitude of 1
// throughout and a settled Q.
template <class Unity>
void CheckPeakingSeries(Unity unity) {
  const double fs = 48000.0;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> signal(-1.0f, 1.0f), amp(0.2f, 3.0f);
  for (unsigned C : {1u, 2u, 6u})
    for (unsigned frames : {1u, 7u, 8u, 9u, 64u, 509u})
      for (unsigned count : {1u, 2u, 6u, 18u}) {
        std::vector<BandFilterStates> byBand, series;
        std::vector<std::vector<float>> amps(count, std::vector<float>(frames));
        std::vector<float> qsByBand(count), qsSeries(count);
        std::vector<BandFilterStates::PeakingBand> bands(count);
        std::vector<float> data(size_t(C) * frames);
        for (float& x : data) x = signal(rng);
        for (unsigned j = 0; j < count; ++j) {
          byBand.emplace_back(C, fs);
          series.emplace_back(C, fs);
          for (float& a : amps[j]) a = amp(rng);
          // Hits bands 4, 9 and 14, so only the longer series contain it. The unity fill further
          // down comes later and wins where both apply.
          if (j % 5 == 4) std::fill(amps[j].begin(), amps[j].end(), 0.0f);  // at the amplitude floor
          // The start rises with j while the target falls, so bands below 7 glide upwards and
          // those above 7 downwards; band 7 starts at about its target of 2.6.
          qsByBand[j] = qsSeries[j] = 0.5f + 0.3f * float(j);
          if (unity(j)) {
            std::fill(amps[j].begin(), amps[j].end(), 1.0f);
            // Must stay the same expression as the glide target below. A start that differs by one
            // rounding would count as still gliding, and the band would not be settled.
            qsByBand[j] = qsSeries[j] = 4.0f - 0.2f * float(j);
          }
        }
        // Warm states first, so that the series starts from history.
        std::vector<float> warm(size_t(C) * 32, 0.25f);
        // An amplitude of 1.5 makes the bands act during the warm-up.
        std::vector<float> ones(32, 1.5f), q(32, 1.0f);
        for (unsigned j = 0; j < count; ++j) {
          // Every third band is proportional-Q, so a longer series mixes both shapes. The same
          // choice is repeated at each later step and has to agree, as the states are looked up by
          // shape.
          const unsigned shape = j % 3 == 2 ? kProportionalQ : kPeaking;
          std::vector<float> w = warm;
          byBand[j].process(shape, w.data(), 32, ones.data(), q.data(), 200.0 * (j + 1));
          w = warm;
          series[j].process(shape, w.data(), 32, ones.data(), q.data(), 200.0 * (j + 1));
        }
        std::vector<float> expected = data, got = data;
        for (unsigned j = 0; j < count; ++j) {
          const unsigned shape = j % 3 == 2 ? kProportionalQ : kPeaking;
          const float target = 4.0f - 0.2f * float(j), glide = 0.01f;
          std::vector<float> m(frames);
          for (unsigned i = 0; i < frames; ++i) {
            // A reference, so the Q reached at the end of the block remains in qsByBand for the
            // comparison with the series.
            float& qc = qsByBand[j];
            // The Q moves before the sample uses it: band 0 goes from 0.5 towards 4.0 and its
            // first sample already has 0.535. Once a step is too small to change the float, Q
            // jumps to the target; otherwise it would stall just short of it.
            if (qc != target) {
              const float next = qc + (target - qc) * glide;
              qc = next == qc ? target : next;
            }
            m[i] = BandFilterStates::shapeValue(shape, qc, amps[j][i]);
          }
          // Filters expected in place, so each band gets the output of the band before it, which
          // is what the series must reproduce.
          byBand[j].process(shape, expected.data(), frames, amps[j].data(), m.data(), 200.0 * (j + 1));
          // The pointers are taken only now that series has its final size; an emplace_back that
          // reallocated would leave them dangling.
          bands[j] = BandFilterStates::PeakingBand{&series[j], shape, amps[j].data(), 200.0 * (j + 1), &qsSeries[j],
                                                   target, glide};
        }
        BandFilterStates::processPeakingSeries(bands.data(), count, got.data(), frames);
        for (size_t k = 0; k < data.size(); ++k)
          ASSERT_EQ(got[k], expected[k]) << C << " " << frames << " " << count << " " << k;
        // The series glides the Q through the pointer it was given, so the value left behind must
        // match as well.
        for (unsigned j = 0; j < count; ++j) ASSERT_EQ(qsSeries[j], qsByBand[j]);
        // Every state to the bit, also of the bands that only moved them.
        for (unsigned j = 0; j < count; ++j) {
          const unsigned shape = j % 3 == 2 ? kProportionalQ : kPeaking;
          const double* a = series[j].peakingStates(shape);
          const double* b = byBand[j].peakingStates(shape);
          // Two states for each channel.
          for (unsigned k = 0; k < 2 * C; ++k)
            ASSERT_EQ(a[k], b[k]) << C << " " << frames << " " << count << " band " << j << " state " << k;
        }
        // The states carry on alike into the next block.
        std::vector<float> more(size_t(C) * 16, 0.5f), moreExpected = more;
        for (unsigned j = 0; j < count; ++j) {
          const unsigned shape = j % 3 == 2 ? kProportionalQ : kPeaking;
          byBand[j].process(shape, moreExpected.data(), 16, ones.data(), q.data(), 200.0 * (j + 1));
          series[j].process(shape, more.data(), 16, ones.data(), q.data(), 200.0 * (j + 1));
        }
        // Shows that the states left by the series are usable by the ordinary per-band call.
        ASSERT_EQ(more, moreExpected) << C << " " << frames << " " << count;
      }
}

}  // namespace

TEST(DynEqBandFilters, PeakingSeriesGivesTheBandByBandBits) {
  // No band is neutral here: amplitudes are random, or zero in every fifth band.
  CheckPeakingSeries([](unsigned) { return false; });
}

// Bands at an amplitude of 1 with a settled Q change nothing but their
// states, alone, in runs, and between bands that act.
TEST(DynEqBandFilters, PeakingSeriesWithUnityBandsGivesTheBandByBandBits) {
  // All bands neutral, then neutral and acting ones in turn, then runs of three neutral bands
  // before each acting one (3, 7, 11, 15).
  CheckPeakingSeries([](unsigned) { return true; });
  CheckPeakingSeries([](unsigned j) { return j % 2 == 0; });
  CheckPeakingSeries([](unsigned j) { return j % 4 != 3; });
}

TEST(DynEqBandDesign, SectionCountsAndNeutralGains) {
  const double fs = 48000;
  // Six values make one second-order section, so the band shelf has two; the treble shape is a
  // single first-order section of four. Shape 9 expects an empty set that still counts as valid.
  struct Case {
    unsigned shape;
    size_t values;
  } cases[] = {{kPeaking, 6},     {kProportionalQ, 6}, {kBandShelf, 12}, {kBaxandallBass, 6}, {kBaxandallTreble, 4},
               {kHighShelf, 6},   {kLowShelf, 6},      {kHighPass, 6},   {kLowPass, 6},       {9, 0}};
  for (const Case& c : cases) {
    DSP::IIRCoefficients set = designBandFilter(c.shape, fs, 1000, 0.0, 2.0f);
    EXPECT_TRUE(set.valid);
    EXPECT_EQ(set.coefficients.size(), c.values) << c.shape;
    BandSections s;
    designBandSections(c.shape, fs, 1000, 0.0, 2.0f, s);
    // Probed half an octave above the centre, where a band that was not neutral would still show.
    const double at = sectionsDb(s, 1000 * 1.4142, fs);
    if (c.shape == kHighPass || c.shape == kLowPass) {
      EXPECT_GT(std::fabs(at), 0.5) << "pass shapes always filter";
    } else if (c.shape < kShapeCount) {
      EXPECT_NEAR(at, 0.0, 1e-6) << c.shape;
    }
  }
}

TEST(DynEqFIRMode, UnitCircleTableLayout) {
  const unsigned L = 32;
  std::vector<float> t = buildUnitCircleTable(L);
  ASSERT_EQ(t.size(), L + 2u);
  for (unsigned k = 0; k < L / 2; ++k) {
    // The table repeats four cosines and then four sines. For k = 5 the cosine is at 1 * 8 + 1 = 9
    // and the sine at 13. The last point, at half the sample rate, does not fill a group, so its
    // pair is stored at L and L + 1.
    EXPECT_NEAR(t[(k / 4) * 8 + k % 4], std::cos(2 * kPi * k / L), 1e-6);
    EXPECT_NEAR(t[(k / 4) * 8 + 4 + k % 4], std::sin(2 * kPi * k / L), 1e-6);
  }
  EXPECT_EQ(t[L], -1.0f);
  EXPECT_EQ(t[L + 1], 0.0f);
}

TEST(DynEqFIRMode, SectionMagnitudeOnTheBins) {
  const unsigned L = 64;
  std::vector<float> t = buildUnitCircleTable(L);
  BandSections s;
  designBandSections(kPeaking, 48000, 3000, -9.0, 1.0f, s);
  // Starting from 2 instead of 1 shows that the section's magnitude is multiplied into what is
  // already there; the check divides the 2 out again.
  std::vector<float> m(L / 2 + 1, 2.0f);
  applySectionMagnitude(m.data(), L, s.values, t.data());
  // Bins are 48000 / 64 = 750 Hz apart, so the 3 kHz centre falls exactly on bin 4. The last bin,
  // L / 2, is included.
  for (unsigned k = 0; k <= L / 2; ++k)
    EXPECT_NEAR(20 * std::log10(m[k] / 2.0), sectionsDb(s, 48000.0 * k / L, 48000), 1e-3) << k;
  // A zero denominator leaves the bin alone.
  const double zero[6] = {1, 0, 0, 0, 0, 0};
  std::vector<float> keep(L / 2 + 1, 3.0f);
  applySectionMagnitude(keep.data(), L, zero, t.data());
  EXPECT_EQ(keep[5], 3.0f);
}

namespace {
// The crossfaded convolution the convolver must produce, computed directly.
std::vector<float> directCrossfade(const std::vector<float>& x, const std::vector<std::vector<float>>& kernels,
                                   unsigned L, unsigned H) {
  std::vector<float> y(x.size(), 0.0f);
  // One output sample of a causal filter with L taps. Samples before the start of x count as zero,
  // matching a convolver with empty history.
  auto conv = [&](const std::vector<float>& h, size_t t) {
    double s = 0;
    for (unsigned j = 0; j < L; ++j)
      if (t >= j) s += double(h[j]) * x[t - j];
    return s;
  };
  for (size_t hop = 0; hop < kernels.size(); ++hop) {
    const std::vector<float>& h = kernels[hop];
    // The first hop has no earlier kernel, so it fades from its own, which amounts to no fade.
    const std::vector<float>& prev = hop ? kernels[hop - 1] : kernels[hop];
    for (unsigned n = 0; n < H; ++n) {
      const size_t t = hop * H + n;
      // With H = 8 the weight is 0 at n = 0, 0.5 at n = 4 and about 0.96 at n = 7. It does not
      // reach 1 within the hop; the next hop starts wholly on this kernel as prev, so the glide
      // has no step.
      const double w = 0.5 - 0.5 * std::cos(kPi * n / H);
      y[t] = float((1 - w) * conv(prev, t) + w * conv(h, t));
    }
  }
  return y;
}
}  // namespace

TEST(DynEqKernelConvolver, EqualsTheCrossfadedConvolution) {
  struct Case {
    unsigned L, H, hops;
  } cases[] = {{32, 8, 12}, {64, 4, 30}, {16, 8, 6}};
  // Kernels span 4, 16 and 2 hops. Each case runs more hops than the history holds, so old blocks
  // are also replaced.
  for (const Case& c : cases) {
    std::mt19937 rng(c.L * 100 + c.H);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(c.H * c.hops), x2(x.size());
    for (float& v : x) v = u(rng);
    for (float& v : x2) v = u(rng);
    std::vector<std::vector<float>> kernels(c.hops, std::vector<float>(c.L));
    for (auto& k : kernels)
      for (float& v : k) v = u(rng);
    KernelConvolver conv(2);
    conv.configure(c.L, c.H);
    // This is (L + H - 1) / H rounded up: the hops needed to cover the current H samples and the L
    // - 1 before them. L = 32 and H = 8 give 46 / 8 = 5.
    EXPECT_EQ(conv.historyCount(), (c.L + 2 * c.H - 2) / c.H);
    std::vector<float> y = x, y2 = x2;
    for (unsigned hop = 0; hop < c.hops; ++hop) {
      // Each call takes one hop per channel and overwrites it. Both channels share the kernel but
      // hold different noise, so mixed-up histories would show.
      float* ch[2] = {y.data() + hop * c.H, y2.data() + hop * c.H};
      conv.process(ch, kernels[hop].data());
    }
    const std::vector<float> want = directCrossfade(x, kernels, c.L, c.H);
    const std::vector<float> want2 = directCrossfade(x2, kernels, c.L, c.H);
    for (size_t i = 0; i < x.size(); ++i) {
      ASSERT_NEAR(y[i], want[i], 2e-4) << "L " << c.L << " H " << c.H << " sample " << i;
      ASSERT_NEAR(y2[i], want2[i], 2e-4) << "second channel, sample " << i;
    }
    // After reset the history is gone and the first hop has no glide.
    conv.reset();
    std::vector<float> z(x.begin(), x.begin() + c.H), other = z;
    float* ch[2] = {z.data(), other.data()};
    std::vector<float> zcopy = z;
    // Kernel 3 is not the one used last in any case, so a kernel or samples surviving the reset
    // would alter this hop.
    conv.process(ch, kernels[3].data());
    const std::vector<float> fresh =
        directCrossfade(std::vector<float>(zcopy), std::vector<std::vector<float>>{kernels[3]}, c.L, c.H);
    for (unsigned i = 0; i < c.H; ++i) EXPECT_NEAR(z[i], fresh[i], 2e-4);
  }
}

TEST(IIRCoefficientsJoin, OrdersSectionsAndPairsFirstOrderOnes) {
  using DSP::IIRCoefficients;
  const IIRCoefficients a({1, 2, 3, 4, 5, 6});
  const IIRCoefficients p({1, 0.5, 1, -0.2});
  const IIRCoefficients q({2, -1, 1, 0.3});
  const IIRCoefficients r({3, 1, 1, 0.1});
  IIRCoefficients invalid;
  // Six values would make a proper section, so only the valid flag, left as constructed, can keep
  // this set out of the join.
  invalid.coefficients = {9, 9, 9, 9, 9, 9};
  // Three values fit neither a first-order set of four nor sections of six.
  const IIRCoefficients odd({1, 2, 3});
  double pq[6];
  IIRCoefficients::combineFirstOrder(p.coefficients.data(), q.coefficients.data(), pq);
  // The middle terms of the two products: (1 + 0.5z)(2 - z) has 1 - 1 = 0, and (1 - 0.2z)(1 +
  // 0.3z) has 0.3 - 0.2 = 0.1.
  EXPECT_DOUBLE_EQ(pq[1], 0.5 * 2 + 1 * -1);
  EXPECT_DOUBLE_EQ(pq[4], -0.2 * 1 + 1 * 0.3);
  // Second-order sets come first, then first-order sets paired into six values, then a leftover
  // first-order set as its four. The leftover must be last, or the values after it could not be
  // read in steps of six.
  struct Case {
    const char* what;
    std::vector<IIRCoefficients> sets;
    std::vector<double> expected;
  } cases[] = {
      {"empty list", {}, {}},
      {"single first order", {p}, p.coefficients},
      {"pair after a second-order set", {p, a, q}, {1, 2, 3, 4, 5, 6, pq[0], pq[1], pq[2], pq[3], pq[4], pq[5]}},
      {"third first-order set goes last",
       {p, q, r},
       {pq[0], pq[1], pq[2], pq[3], pq[4], pq[5], 3, 1, 1, 0.1}},
      {"invalid and odd sets add nothing", {invalid, odd, a}, a.coefficients},
  };
  for (const Case& c : cases) {
    const IIRCoefficients j = IIRCoefficients::join(c.sets);
    // The result is valid even for an empty list or when some sets were skipped.
    EXPECT_TRUE(j.valid) << c.what;
    EXPECT_EQ(j.coefficients, c.expected) << c.what;
  }
}

// The state-variable core takes the reciprocal of its denominator instead of
// dividing by it: against the core that divides (copied here), the side-chain
// filters of every type and the peaking band with a moving amplitude stay
// within a float's rounding of their peak output (their states within a
// double's rounding), from 20 Hz to 20 kHz and Q 0.1 to 10, over 96000
// samples of loud noise.
namespace {
// One step of the filter. The division solves the feedback loop for the current sample, so that hp
// + k * bp + lp equals x; the states move only after the outputs are taken. From zero states, x =
// 3 with g = k = 1 gives 1 for all three outputs and leaves both states at 2.
SvfOutputs DividingTick(double x, double g, double k, double& s1, double& s2) {
  SvfOutputs o;
  o.hp = (x - (g + k) * s1 - s2) / (1.0 + g * (g + k));
  o.bp = g * o.hp + s1;
  o.lp = g * o.bp + s2;
  s1 += 2.0 * g * o.hp;
  s2 += 2.0 * g * o.bp;
  return o;
}

// The largest difference in dB below the largest output.
double DifferenceBelowPeakDb(const std::vector<float>& got, const std::vector<float>& former) {
  double peak = 0.0, worst = 0.0;
  for (size_t i = 0; i < got.size(); ++i) {
    peak = std::max(peak, double(std::fabs(former[i])));
    worst = std::max(worst, std::fabs(double(got[i]) - double(former[i])));
  }
  // Equal signals would need the logarithm of 0, so they report -400 dB, below any limit used
  // here. A difference of 1e-7 on a peak of 1 gives -140 dB.
  return worst > 0.0 ? 20.0 * std::log10(worst / peak) : -400.0;
}
}  // namespace

TEST(DynEqBandFilters, ReciprocalInTheCoreStaysWithinRoundingOfTheDivision) {
  const double fs = 48000;
  const unsigned n = 96000;
  std::mt19937 rng(21);
  std::normal_distribution<float> noise(0.0f, 0.5f);
  std::vector<float> x(n);
  for (float& v : x) v = noise(rng);
  double worstDetector = -400.0, worstBand = -400.0, worstState = 0.0;
  for (double f : {20.0, 300.0, 1000.0, 6000.0, 20000.0})
    for (double q : {0.1, 0.7, 2.0, 10.0}) {
      for (unsigned type : {0u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << f << " Hz, Q " << q << ", type " << type);
        DetectorBandFilter filter(fs, type == 3);
        filter.setType(type);
        std::vector<float> got(n), former(n);
        filter.process(n, x.data(), got.data(), f, q);
        // Uses tanApprox instead of std::tan, so that the comparison shows the effect of the
        // division and not the error of the approximation.
        const double g = tanApprox(3.14159265358979323846 / fs * std::min(f, 0.495 * fs));
        // Only type 0 follows Q. Types 2 and 3 have a fixed damping, so their reference is the
        // same for every q.
        const double k = type == 0 ? 1.0 / q : type == 3 ? 1.0 / std::sqrt(2.0) : std::sqrt(2.0);
        double s1 = 0.0, s2 = 0.0;
        for (unsigned i = 0; i < n; ++i) {
          const SvfOutputs o = DividingTick(x[i], g, k, s1, s2);
          // At its centre bp has a gain of 1 / k, so multiplying by k brings the band-pass peak to
          // 1.
          former[i] = float(type == 0 ? o.bp * k : type == 2 ? o.lp : o.hp);
        }
        const double db = DifferenceBelowPeakDb(got, former);
        // Rounding to float is off by at most about 2^-24 of a value, or -144 dB, so -130 dB
        // leaves a small margin.
        EXPECT_LT(db, -130.0);
        worstDetector = std::max(worstDetector, db);
        // The states, where the two differ, by a double's rounding.
        const double states[2] = {s1, s2};
        for (unsigned j = 0; j < 2; ++j) {
          // The error is relative, with the divisor held at 1e-3 or more so that a state passing
          // near zero does not inflate it: 1e-16 apart at a state of 1e-6 counts as 1e-13, not
          // 1e-10.
          const double apart = std::fabs(filter.states()[j] - states[j]) / std::max(std::fabs(states[j]), 1e-3);
          EXPECT_LT(apart, 1e-12);
          worstState = std::max(worstState, apart);
        }
      }
      // A peaking band whose amplitude swings between -12 and +12 dB.
      SCOPED_TRACE(testing::Message() << "peaking band at " << f << " Hz, Q " << q);
      BandFilterStates band(1, fs);
      std::vector<float> amps(n), m(n, float(q)), got = x, former(n);
      // The exponent runs from -1 to 1, so the amplitude runs from 0.5 to 2 and its square from
      // 0.25 to 4. One swing takes about 12566 samples, so the run holds more than seven.
      for (unsigned i = 0; i < n; ++i) amps[i] = float(std::pow(2.0, std::sin(i * 0.0005)));
      band.process(kPeaking, got.data(), n, amps.data(), m.data(), f);
      const double g = tanApprox(3.14159265358979323846 / fs * std::min(f, 0.99 * fs / 2.0));
      double s1 = 0.0, s2 = 0.0;
      for (unsigned i = 0; i < n; ++i) {
        // The damping depends on the moving amplitude and is worked out anew for each sample. At
        // the centre k * bp equals x, so the output is A * A * x, and an amplitude of 1 returns x
        // itself.
        const double A = amps[i], k = 1.0 / (double(m[i]) * A);
        former[i] = float(x[i] + (A * A - 1.0) * k * DividingTick(x[i], g, k, s1, s2).bp);
      }
      const double db = DifferenceBelowPeakDb(got, former);
      EXPECT_LT(db, -130.0);
      worstBand = std::max(worstBand, db);
    }
  std::printf("largest change below peak: side-chain filters %.1f dB, peaking band %.1f dB; states %.1e apart\n",
              worstDetector, worstBand, worstState);
}

// A band at an amplitude of 1 moves its states as the series' core does, by
// the reciprocal; it used to divide there. Against that dividing form (its
// states moved by DividingTick while neutral), a band neutral for a second
// and then swinging between -12 and +12 dB stays within a float's rounding of
// its peak output, from 20 Hz to 20 kHz and Q 0.1 to 10.
TEST(DynEqBandFilters, NeutralStatesStayWithinRoundingOfTheDividingForm) {
  const double fs = 48000;
  const unsigned half = 48000, block = 512;
  std::mt19937 rng(23);
  std::normal_distribution<float> noise(0.0f, 0.5f);
  std::vector<float> x(2 * half);
  for (float& v : x) v = noise(rng);
  double worst = -400.0;
  for (double f : {20.0, 300.0, 1000.0, 6000.0, 20000.0})
    for (float q : {0.1f, 0.7f, 2.0f, 10.0f}) {
      SCOPED_TRACE(testing::Message() << f << " Hz, Q " << q);
      std::vector<float> amps(2 * half, 1.0f), m(2 * half, q);
      // The sine starts at 0, so the amplitude leaves 1 without a jump.
      for (unsigned i = half; i < 2 * half; ++i) amps[i] = float(std::pow(2.0, std::sin((i - half) * 0.0005)));
      BandFilterStates band(1, fs), former(1, fs);
      std::vector<float> got = x;
      // Equal to the target passed below, so the Q is settled from the first sample and the band
      // counts as neutral.
      float qc = q;
      // 48000 is not a multiple of 512, so the change from neutral to swinging falls inside a
      // block, at its sample 384. The last block has only 256 samples, hence the std::min.
      for (unsigned at = 0; at < 2 * half; at += block) {
        const BandFilterStates::PeakingBand b{&band, kPeaking, amps.data() + at, f, &qc, q, 0.01f};
        BandFilterStates::processPeakingSeries(&b, 1, got.data() + at, std::min(block, 2 * half - at));
      }
      double* s = former.peakingStates(kPeaking);
      const double g = former.peakingG(f), k = 1.0 / (double(q) * 1.0);
      // Moves the reference band's own states through s and drops the outputs, as a neutral band
      // passes its input. The process call below then starts from these states.
      for (unsigned i = 0; i < half; ++i) DividingTick(x[i], g, k, s[0], s[1]);
      std::vector<float> expected(x.begin() + half, x.end());
      former.process(kPeaking, expected.data(), half, amps.data() + half, m.data() + half, f);
      EXPECT_EQ(0, std::memcmp(got.data(), x.data(), half * sizeof(float))) << "the neutral second passes";
      // Only the second half is compared, since any difference in the states can reach the output
      // only once the amplitude leaves 1.
      const double db = DifferenceBelowPeakDb(std::vector<float>(got.begin() + half, got.end()), expected);
      EXPECT_LT(db, -130.0);
      worst = std::max(worst, db);
    }
  std::printf("largest change below peak after a neutral second: %.1f dB\n", worst);
}

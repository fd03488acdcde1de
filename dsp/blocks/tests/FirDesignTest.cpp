/*
 * Checks Fir, which turns magnitude curves and band lists into impulse responses and analyses
 * finished ones, and the hannSmooth helper. A design needs transform state for its length: the
 * tests either prepare it with the Prepare calls or attach a ScratchHost that supplies it together
 * with scratch memory. Flat curves and single impulses serve as inputs where the exact result is
 * known, and DftMagnitude gives an independent reading of a designed response. Where the heap is
 * counted, all preparation is done before the count begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/kernels/Fir.h"
#include "math/HannSmooth.h"

using BlocksTest::HeapCounter;
using BlocksTest::Noise;

namespace {

const double kPi = 3.14159265358979323846;

// |DFT| of x at bin k of an n-point transform.
double DftMagnitude(const std::vector<float>& x, unsigned n, unsigned k) {
  // The sum runs over the samples present, so a vector shorter than n counts as padded with zeros.
  double re = 0, im = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    re += x[i] * std::cos(2 * kPi * k * double(i) / n);
    im -= x[i] * std::sin(2 * kPi * k * double(i) / n);
  }
  return std::sqrt(re * re + im * im);
}

}  // namespace

// ---------------------------------------------------------------- design engine

TEST(FirDesign, FlatMagnitudeGivesCentredImpulse) {
  for (unsigned N : {16u, 64u, 1024u}) {
    Fir fir;
    fir.PrepareRealPair(N);
    std::vector<float> m(N / 2 + 1, 1.0f), out(N, -7.0f);
    fir.DesignFromMagnitude(m.data(), N, out.data(), nullptr, 0, 9.0f);
    // With length 0 the impulse sits at (N - 1) / 2, which is 7 for N = 16. An explicit length L
    // centres on L / 2 instead, as the next test shows.
    for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(out[i], i == (N - 1) / 2 ? 1.0f : 0.0f, 1e-6) << N << " " << i;
  }
}

TEST(FirDesign, OutputLengthPlacement) {
  const unsigned N = 32;
  Fir fir;
  fir.PrepareReal(N);
  std::vector<float> m(N / 2 + 1), ph(N / 2 + 1);
  for (unsigned k = 0; k <= N / 2; ++k) {
    m[k] = 1.0f / (1.0f + 0.1f * k);
    ph[k] = -0.3f * k;
  }
  // Odd length with a phase: still symmetric about L/2.
  std::vector<float> odd(N, 0.0f);
  fir.DesignFromMagnitude(m.data(), N, odd.data(), ph.data(), 9, 0.0f);
  for (unsigned j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(odd[4 - j], odd[4 + j]);

  // Even length without a phase: a rotation of the impulse response.
  std::vector<float> spectrum(N + 2, 0.0f), t(N);
  // The spectrum is stored as real and imaginary pairs, N / 2 + 1 of them in N + 2 floats. The
  // imaginary parts stay 0, so t is symmetric about sample 0.
  for (unsigned k = 0; k <= N / 2; ++k) spectrum[2 * k] = m[k];
  IPP::FFTInv_CCSToR_32f(spectrum.data(), t.data(), fir.GetRealState(N));
  std::vector<float> even(N, 0.0f);
  fir.DesignFromMagnitude(m.data(), N, even.data(), nullptr, 10, 0.0f);
  // With length 10 sample j of the design is t[(j - 5) mod 32]: 5 maps to 0, 4 to 31 and 0 to 27.
  // A window shape of 0 leaves the values untapered, or sample 0 would differ.
  EXPECT_FLOAT_EQ(even[5], t[0]);
  EXPECT_FLOAT_EQ(even[4], t[N - 1]);
  EXPECT_FLOAT_EQ(even[0], t[N - 5]);
}

TEST(FirDesign, OnlyPreparedLengthsDesignWithoutHost) {
  Fir fir;
  fir.PrepareRealPair(64);  // 64 and 128
  std::vector<float> m(129, 1.0f), out(128, -7.0f);
  fir.DesignFromMagnitude(m.data(), 128, out.data(), nullptr, 0, 5.0f);
  EXPECT_NEAR(out[63], 1.0f, 1e-6);
  std::vector<float> untouched(65, -7.0f);
  fir.DesignFromMagnitude(m.data(), 65, untouched.data(), nullptr, 0, 5.0f);
  for (float v : untouched) EXPECT_EQ(v, -7.0f);
  std::vector<double> r(64, 0.0);
  r[3] = 1.0;
  fir.MinimumPhase(r.data(), 64, 256);  // complex length not prepared
  // The impulse still sits at 3. Had the conversion run, it would have moved to the front.
  EXPECT_EQ(r[3], 1.0);
}

TEST(FirDesign, HostServesUnpreparedLengthsAndScratchWithoutHeap) {
  BlocksTest::ScratchHost host;
  Fir fir(512, 1024, &host);
  EXPECT_GE(host.ArenaSize(), 40u * 1024 + 32u * 1024 + 24);
  std::vector<float> m(257, 1.0f), out(512);
  // Caching the window beforehand keeps its allocation out of the heap count below.
  fir.PrepareWindow(512, 8.0f);
  HeapCounter::Begin();
  fir.DesignMinimumPhase(m.data(), 512, out.data(), 1024, 8.0f);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(host.heapFallbacks, 0);
  // Scratch blocks must be given back in reverse order of taking them, and the arena must be empty
  // again after the design.
  EXPECT_EQ(host.outOfOrderFrees, 0);
  EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
  EXPECT_NEAR(out[0], 1.0f, 1e-4);  // the centred impulse moved to the front
  // 256 was never prepared: the host's pool makes the state.
  std::vector<float> m2(129, 1.0f), out2(256, 0.0f);
  fir.DesignFromMagnitude(m2.data(), 256, out2.data(), nullptr, 0, 8.0f);
  EXPECT_NEAR(out2[127], 1.0f, 1e-6);
}

TEST(FirDesign, CachedWindowMatchesComputedWindow) {
  const unsigned N = 128;
  std::vector<float> m(N / 2 + 1);
  for (unsigned k = 0; k <= N / 2; ++k) m[k] = k < 20 ? 1.0f : 0.0f;
  Fir plain, cached;
  plain.PrepareReal(N);
  cached.PrepareReal(N);
  cached.PrepareWindow(N, 7.0f);
  // The window for a design of N samples is N - 1 long, so this is the length to ask for. The
  // shape has to match as well.
  EXPECT_TRUE(cached.HasWindow(N - 1, 7.0f));
  EXPECT_FALSE(cached.HasWindow(N - 1, 3.0f));
  std::vector<float> a(N), b(N), c(N);
  plain.DesignFromMagnitude(m.data(), N, a.data(), nullptr, 0, 7.0f);
  cached.DesignFromMagnitude(m.data(), N, b.data(), nullptr, 0, 7.0f);
  // The cache holds shape 7 only, so a request for shape 3 must not pick it up.
  cached.DesignFromMagnitude(m.data(), N, c.data(), nullptr, 0, 3.0f);
  for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(a[i], b[i], 1e-6);
  EXPECT_GT(std::fabs(c[10] - b[10]), 1e-5);  // another shape, another window
}

TEST(FirDesign, MinimumPhaseRemovesDelayAndKeepsMagnitude) {
  Fir fir;
  fir.PrepareComplex(256);
  for (unsigned d : {0u, 5u, 40u}) {
    std::vector<double> x(64, 0.0);
    x[d] = 1.0;
    fir.MinimumPhase(x.data(), 64, 256);
    for (unsigned i = 0; i < 64; ++i) EXPECT_NEAR(x[i], i == 0 ? 1.0 : 0.0, 1e-9) << d << " " << i;
  }
  // A linear-phase low-pass: same magnitude, energy moved to the front.
  Fir design;
  design.PrepareReal(64);
  std::vector<float> m(33);
  for (unsigned k = 0; k <= 32; ++k) m[k] = k < 8 ? 1.0f : 0.05f;
  std::vector<float> lin(64), mp;
  design.DesignFromMagnitude(m.data(), 64, lin.data(), nullptr, 0, 6.0f);
  mp = lin;
  // Only the first 63 samples are converted, the N - 1 that the window covers; mp[63] stays as
  // copied.
  fir.MinimumPhase(mp.data(), 63, 256);
  double eLin = 0, eMp = 0;
  // The peak of the linear-phase filter is at sample 31, so little of its energy lies in the first
  // 8 samples.
  for (unsigned i = 0; i < 8; ++i) {
    eLin += lin[i] * lin[i];
    eMp += mp[i] * mp[i];
  }
  EXPECT_GT(eMp, 5 * eLin);
  // Bin k of 256 lies at design bin k / 4: bins 0 and 3 are in the pass band, 30 is at 7.5 on the
  // edge, and 100 is at 25 in the stop band.
  for (unsigned k : {0u, 3u, 30u, 100u}) EXPECT_NEAR(DftMagnitude(mp, 256, k), DftMagnitude(lin, 256, k), 2e-3);
}

TEST(FirDesign, AssignmentTakesTheSourcesLengths) {
  Fir source, target;
  source.PrepareReal(512);
  source.PrepareReal(1024);
  source.PrepareComplex(4096);
  target.PrepareReal(256);
  target.PrepareReal(512);
  target.PrepareComplex(128);
  target = source;
  // Assignment replaces the lists instead of merging them: the target loses 256 and its complex
  // length 128.
  EXPECT_EQ(target.GetRealLengths(), (std::vector<unsigned>{512, 1024}));
  EXPECT_EQ(target.GetComplexLengths(), (std::vector<unsigned>{4096}));
  Fir copy(source);
  EXPECT_EQ(copy.GetRealLengths(), (std::vector<unsigned>{512, 1024}));
}

// ---------------------------------------------------------------- band curves

TEST(BandCurveFir, EmptyBandListIsFlat) {
  const unsigned N = 256;
  std::vector<float> db(N / 2 + 1, 5.0f), lin(N / 2 + 1, 5.0f);
  // The curves are filled with 5 beforehand, so even an empty list has to write each bin: 0 in dB,
  // 1 as a linear factor.
  Fir::BandCurve(nullptr, 0, db.data(), N, true, 48000.0f, 1);
  Fir::BandCurve(nullptr, 0, lin.data(), N, false, 48000.0f, 1);
  for (unsigned k = 0; k <= N / 2; ++k) {
    EXPECT_EQ(db[k], 0.0f);
    EXPECT_EQ(lin[k], 1.0f);
  }
  Fir fir;
  fir.PrepareRealPair(N);
  fir.PrepareComplex(4 * N);
  std::vector<float> out(N, -1.0f);
  fir.DesignFromBands(nullptr, 0, N, out.data(), 48000.0f, 9.0f);
  for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(out[i], i == N / 2 - 1 ? 1.0f : 0.0f, 1e-4) << i;
}

TEST(BandCurveFir, BandShapes) {
  const unsigned N = 4096;
  const float fs = 48000.0f, binHz = fs / N;
  std::vector<float> c(N / 2 + 1);

  Fir::Band bell;
  bell.type = Fir::Bell;
  bell.frequency = 100 * binHz;
  bell.gain = 6.0f;
  bell.q = 2.0f;
  Fir::BandCurve(&bell, 1, c.data(), N, true, fs, 1);
  for (unsigned k = 98; k <= 102; ++k) EXPECT_FLOAT_EQ(c[k], 6.0f) << k;
  EXPECT_LT(c[60], 6.0f);
  EXPECT_EQ(c[10], 0.0f);

  Fir::Band lp;
  lp.type = Fir::LowPass;
  lp.frequency = 200 * binHz;
  lp.q = 0.7f;
  Fir::BandCurve(&lp, 1, c.data(), N, true, fs, 1);
  EXPECT_NEAR(c[200], -3.0f, 1e-4);
  // The low-pass is exactly flat up to exp(ln f - q^-1.5). For q = 0.7 this is 200 * 0.181 = bin
  // 36.3, so bin 35 is tested, one bin clear of rounding at the limit.
  const float below = std::exp(std::log(lp.frequency) - std::pow(lp.q, -1.5f)) / binHz;
  EXPECT_EQ(c[unsigned(below) - 1], 0.0f);
  EXPECT_LT(c[400], c[300]);

  Fir::Band shelf;
  shelf.type = Fir::LowShelf;
  shelf.frequency = 300 * binHz;
  shelf.gain = -8.0f;
  shelf.q = 1.0f;
  Fir::BandCurve(&shelf, 1, c.data(), N, true, fs, 1);
  EXPECT_FLOAT_EQ(c[2], -8.0f);
  EXPECT_NEAR(c[300], -4.0f, 1e-3);
  // The shelf ends at 300 * 2.718 = bin 815, so bin 900 must be exactly 0.
  EXPECT_EQ(c[300 * 3], 0.0f);  // above exp(ln f + 1)

  Fir::Band deep;
  deep.type = Fir::HighPass;
  deep.frequency = 20000.0f;
  deep.q = 0.2f;
  deep.amount = 60.0f;
  Fir::BandCurve(&deep, 1, c.data(), N, false, fs, 1);
  EXPECT_EQ(c[1], 0.0f);  // far below -400 dB: exactly 0
}

TEST(BandCurveFir, SlopeAndQAreInverse) {
  for (float q : {0.1f, 0.7f, 1.0f, 4.0f, 12.0f}) EXPECT_NEAR(Fir::QFromSlope(Fir::SlopeFromQ(q)), q, 1e-5f * q);
  EXPECT_NEAR(Fir::SlopeFromQ(1.0f), 5.0202f, 1e-3f);
}

TEST(BandCurveFir, PhaseBlendKeepsMagnitudeAndMovesThePeak) {
  const unsigned N = 1024;
  const float fs = 48000.0f;
  Fir fir;
  fir.PrepareRealPair(N);
  fir.PrepareComplex(4 * N);
  Fir::Band band;
  band.type = Fir::Bell;
  band.frequency = 2000.0f;
  band.gain = 9.0f;
  band.q = 1.0f;
  std::vector<float> curve(N / 2 + 1);
  Fir::BandCurve(&band, 1, curve.data(), N, false, fs, 1);
  for (float blend : {-1.0f, 0.0f, 1.0f}) {
    band.phaseBlend = blend;
    std::vector<float> out(N);
    fir.DesignFromBands(&band, 1, N, out.data(), fs, 9.0f);
    // The last sample lies outside the window of N - 1 samples and must be exactly 0 for each
    // blend.
    EXPECT_EQ(out[N - 1], 0.0f);
    unsigned peak = 0;
    for (unsigned i = 0; i < N; ++i)
      if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
    EXPECT_EQ(peak, N / 2 - 1) << blend;
    // Bins are 46.875 Hz apart, so bin 43 is the one nearest the bell at 2000 Hz. The tolerance is
    // 3 percent of the wanted value.
    for (unsigned k : {0u, 20u, 43u, 100u, 400u})
      EXPECT_NEAR(DftMagnitude(out, N, k), curve[k], 0.03 * curve[k]) << blend << " bin " << k;
    // Linear phase is symmetric about the peak; the other blends are not.
    double asym = 0;
    for (unsigned j = 1; j < 200; ++j) asym += std::fabs(out[peak - j] - out[peak + j]);
    if (blend == 0.0f)
      EXPECT_LT(asym, 1e-3);
    else
      EXPECT_GT(asym, 1e-2);
  }
}

TEST(BandCurveFir, MixedPhaseDesignWithHostUsesOnlyTheArena) {
  const unsigned N = 512;
  BlocksTest::ScratchHost host;
  Fir fir(&host);
  fir.PrepareRealPair(N);
  fir.PrepareComplex(4 * N);
  fir.PrepareWindow(N, 9.0f);
  std::vector<float> flat(N / 2 + 1, 1.0f), out(N);
  HeapCounter::Begin();
  // All three magnitude inputs are the same flat curve, so the parts must add up to one impulse at
  // N / 2 - 1 = 255.
  fir.DesignMixedPhase(flat.data(), flat.data(), flat.data(), N, out.data(), 9.0f);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(host.heapFallbacks, 0);
  EXPECT_EQ(host.outOfOrderFrees, 0);
  for (unsigned i = 0; i < N; ++i) ASSERT_NEAR(out[i], i == N / 2 - 1 ? 1.0f : 0.0f, 1e-4) << i;
}

TEST(BandCurveFir, SectionProducts) {
  const unsigned N = 64;
  std::vector<float> c(N / 2 + 1, 2.0f);
  Fir::ApplyAnalogSections(nullptr, 0, c.data(), N, true, 48000.0f);
  // The flag decides whether the sections multiply the curve or replace it. Without sections the
  // first keeps the 2 and the second writes 1, the empty product.
  EXPECT_EQ(c[5], 2.0f);
  Fir::ApplyAnalogSections(nullptr, 0, c.data(), N, false, 48000.0f);
  EXPECT_EQ(c[5], 1.0f);
  // A digital gain section of 0.5 twice.
  const double sections[12] = {0.5, 0, 0, 1, 0, 0, 0.5, 0, 0, 1, 0, 0};
  std::fill(c.begin(), c.end(), 2.0f);
  // Each section takes six values, numerator first, so these are two gains of 0.5. Multiplied onto
  // the curve they give 2 * 0.5 * 0.5 = 0.5.
  Fir::ApplyDigitalSections(sections, 2, c.data(), N, true);
  for (float v : c) EXPECT_NEAR(v, 0.5f, 1e-6);
  DSP::AnalogBiquadCoeffs gain;
  gain.n0 = 3.0;
  // The flag is false, so the 0.5 left in the curve is dropped and the result is 3, not 1.5.
  Fir::ApplyAnalogSections(&gain, 1, c.data(), N, false, 48000.0f);
  for (float v : c) EXPECT_NEAR(v, 3.0f, 1e-6);
}

// ---------------------------------------------------------------- response analysis

TEST(FilterResponse, DelayedImpulse) {
  const unsigned N = 1024, length = 512, d = 37;
  Fir fir;
  fir.PrepareReal(N);
  std::vector<float> x(length, 0.0f);
  x[d] = 1.0f;
  std::vector<float> mag(N / 2 + 1), ph(N / 2 + 1), pd(N / 2 + 1), gd(N / 2 + 1), gd0(N / 2 + 1);
  fir.AnalyseResponse(x.data(), int(length), N, mag.data(), ph.data(), false, pd.data());
  fir.GroupDelay(x.data(), length, N, gd.data(), 0.0f);
  fir.GroupDelay(x.data(), length, N, gd0.data(), float(d));
  for (unsigned k = 0; k <= N / 2; ++k) {
    ASSERT_NEAR(mag[k], 1.0f, 1e-5);
    // AnalyseResponse takes the delay out of the phase, so a pure delay of 37 samples reads as 0.
    // PhaseResponse keeps it, as the straight line in the next test shows.
    ASSERT_NEAR(ph[k], 0.0f, 1e-3) << k;
    ASSERT_NEAR(pd[k], 0.0f, 1e-3) << k;
    ASSERT_NEAR(gd[k], d / (1 + 1e-6), 1e-3) << k;
    // The last argument of GroupDelay is a reference delay: 37 measured against 37 leaves 0.
    ASSERT_NEAR(gd0[k], 0.0f, 1e-3) << k;
  }
  std::vector<float> zeros(length, 0.0f);
  fir.GroupDelay(zeros.data(), length, N, gd.data(), 25.0f);
  // A silent response must give 0 and not -25, so the reference may not simply be subtracted from
  // a delay of zero.
  for (float v : gd) ASSERT_NEAR(v, 0.0f, 1e-4);
}

TEST(FilterResponse, WrappedAndUnwrappedPhase) {
  const unsigned N = 512;
  Fir fir;
  fir.PrepareReal(N);
  Noise noise(3);
  std::vector<float> x(200);
  for (auto& v : x) v = noise();
  std::vector<float> wrapped(N / 2 + 1), unwrapped(N / 2 + 1);
  fir.AnalyseResponse(x.data(), 200, N, nullptr, wrapped.data(), false, nullptr);
  fir.AnalyseResponse(x.data(), 200, N, nullptr, unwrapped.data(), true, nullptr);
  bool outside = false;
  for (unsigned k = 0; k <= N / 2; ++k) {
    ASSERT_GE(wrapped[k], -kPi - 1e-5);
    ASSERT_LE(wrapped[k], kPi + 1e-5);
    outside |= std::fabs(unwrapped[k]) > kPi + 0.1;
    // remainder folds the difference to the nearest multiple of 2 pi, so the two phases may differ
    // by whole turns only.
    ASSERT_NEAR(std::remainder(wrapped[k] - unwrapped[k], 2 * kPi), 0.0, 1e-3);
  }
  // Without this check an unwrapping that merely copied the wrapped phase would pass.
  EXPECT_TRUE(outside);
  // PhaseResponse unwrapping: a pure delay gives a straight line.
  std::vector<float> impulse(64, 0.0f), line(N / 2 + 1);
  impulse[10] = 1.0f;
  fir.PhaseResponse(impulse.data(), 64, N, line.data(), true);
  // The delay of 10 samples gives -10 pi = -31.4 at the last bin, k = 256, far outside one turn.
  for (unsigned k = 0; k <= N / 2; ++k) ASSERT_NEAR(line[k], -2 * kPi * 10 * k / N, 1e-3) << k;
}

TEST(FilterResponse, PhaseSmoothing) {
  // The response analysis smooths its phase with the double form of hannSmooth.
  std::vector<double> constant(20, 3.5), out(20);
  Math::hannSmooth(constant.data(), out.data(), 20, 4);
  for (double v : out) EXPECT_NEAR(v, 3.5, 1e-6);
  // A half width of 0 must copy the input bit for bit.
  Math::hannSmooth(constant.data(), out.data(), 20, 0);
  EXPECT_EQ(out, constant);
  // count 10, half width 7: the width is limited to j = 4.
  std::vector<double> impulse(10, 0.0), smooth(10);
  impulse[5] = 1.0;
  Math::hannSmooth(impulse.data(), smooth.data(), 10, 7);
  // The limited window covers 9 samples. From position 0 it reaches only as far as 4 and misses
  // the impulse at 5, while from 1 it just touches it.
  EXPECT_EQ(smooth[0], 0.0);
  EXPECT_GT(smooth[1], 0.0);
  // At 9 the window spans 5 .. 13; 10 .. 13 mirror onto 9 .. 6.
  const double w0 = 1.0 - std::cos(kPi / 9);
  // The impulse is the outermost sample of this window and is counted once, since the mirrored
  // part ends at 6. The float quotient matters: it is 8.3e-10 off 1 / 9, and doubled at the centre
  // weight below that exceeds the tolerance.
  EXPECT_NEAR(smooth[9], double(1.0f / 9.0f) * w0, 1e-9);
  EXPECT_NEAR(smooth[5], double(1.0f / 9.0f) * 2.0, 1e-9);
}

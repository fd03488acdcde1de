#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/blocks/PsychoacousticModel.h"
#include "dsp/kernels/RealFFT.h"

namespace {

const double kPi = 3.14159265358979323846;
const unsigned kFFT = 1024;
const float kRate = 44100.0f;

class PsychoacoustTest : public testing::Test {
 protected:
  void SetUp() override { model.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT); }

  // One frame of one channel; returns the thresholds.
  static std::vector<float> Frame(DSP::Psychoacoust& m, const std::vector<float>& power) {
    std::vector<float> out(m.GetNumBands());
    float* p = const_cast<float*>(power.data());
    float* o = out.data();
    m.ComputeThresholds(&p, &o);
    return out;
  }
  std::vector<float> Frame(const std::vector<float>& power) { return Frame(model, power); }
  std::vector<float> Silence() const { return std::vector<float>(model.GetNumBins(), 0.0f); }
  // A spectrum with one loud bin.
  std::vector<float> Tone(unsigned bin, float level) const {
    std::vector<float> p = Silence();
    p[bin] = level;
    return p;
  }
  unsigned BandOfBin(unsigned bin) const {
    const auto& e = model.GetBandEdges();
    for (unsigned b = 0; b < model.GetNumBands(); ++b)
      if (bin >= e[b] && bin < e[b + 1]) return b;
    return model.GetNumBands() - 1;
  }

  DSP::Psychoacoust model;
};

TEST_F(PsychoacoustTest, BandLayoutAndEnergyConservation) {
  const struct {
    float rate;
    unsigned bands;
  } counts[] = {{8000, 71}, {44100, 119}, {48000, 121}, {96000, 140}};
  for (const auto& c : counts) EXPECT_EQ(c.bands, DSP::Psychoacoust::NumBands(c.rate)) << c.rate;

  const unsigned bands = model.GetNumBands(), bins = model.GetNumBins();
  ASSERT_EQ(119u, bands);
  const auto& edges = model.GetBandEdges();
  for (unsigned i = 0; i <= bands; ++i) {
    const double bin = kFFT * 650.0 * std::sinh(i / 28.0) / kRate;
    EXPECT_NEAR(std::min<double>(bin, bins - 1), edges[i], 1e-3 * (1 + bin)) << i;
  }

  // A flat spectrum: each band holds its fractional width in bins, also the
  // narrow low bands that lie inside a single bin.
  std::vector<float> flat(bins, 1.0f), e(bands);
  model.BandEnergies(flat.data(), e.data());
  double total = 0;
  for (unsigned b = 0; b < bands; ++b) {
    EXPECT_NEAR(edges[b + 1] - edges[b], e[b], 1e-4) << b;
    total += e[b];
  }
  EXPECT_NEAR(edges[bands] - edges[0], total, 1e-3);
  EXPECT_LT(e[0], 1.0f);  // 0 .. 23 Hz is about half a bin

  // A single bin is shared out completely between the bands covering it.
  for (unsigned bin : {0u, 1u, 5u, 100u, 400u}) {
    model.BandEnergies(Tone(bin, 1.0f).data(), e.data());
    double sum = 0;
    for (float v : e) sum += v;
    EXPECT_NEAR(1.0, sum, 1e-4) << bin;
  }

  // The absolute threshold weighting is largest (most sensitive) near 3-4 kHz
  // and scales inversely with the reference.
  const auto& w = model.GetBinWeight();
  const size_t best = std::max_element(w.begin(), w.end()) - w.begin();
  EXPECT_GT(best * kRate / kFFT, 3000.0);
  EXPECT_LT(best * kRate / kFFT, 4500.0);
  DSP::Psychoacoust half;
  half.Init(1, 512, kFFT, kRate, 2.0f * kFFT * kFFT);
  EXPECT_NEAR(0.5f * w[50], half.GetBinWeight()[50], 1e-6f * w[50]);
}

TEST(SmoothHann, MatchesMirroredHannSums) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  const struct {
    unsigned n, halfWidth;
  } cases[] = {{40, 3}, {40, 12}, {9, 12}, {4, 5}, {200, 24}, {513, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.halfWidth);
    std::vector<float> x(c.n), y(c.n);
    for (auto& v : x) v = d(gen);
    DSP::SmoothHann(x.data(), y.data(), c.n, c.halfWidth);
    const long n = c.n, j = std::min<long>(c.halfWidth, n / 2 - 1), N = 2 * j + 1;
    for (long p = 0; p < n; ++p) {
      double s = 0;
      for (long k = 0; k < N; ++k) {
        long q = p - j + k;
        if (q < 0) q = -q;
        if (q >= n) q = 2 * n - 1 - q;
        s += (1 - std::cos(kPi * (2 * k + 1) / N)) * x[q];
      }
      EXPECT_NEAR(s / N, y[p], 1e-5) << p;
    }
  }
}

TEST(SmoothHann, ConstantsCopiesAndFlushing) {
  for (unsigned n = 1; n <= 12; ++n) {
    std::vector<float> x(n, 0.75f), y(n, -1.0f);
    DSP::SmoothHann(x.data(), y.data(), n, 4);
    for (float v : y) EXPECT_NEAR(0.75f, v, 1e-6) << n;  // n = 3 has a one-value window
  }
  const std::vector<float> x{1, 5, 2, 8};
  std::vector<float> y(4);
  DSP::SmoothHann(x.data(), y.data(), 4, 0);
  EXPECT_EQ(x, y);
  DSP::SmoothHann(x.data(), y.data(), 2, 3);
  EXPECT_EQ(1.0f, y[0]);
  EXPECT_EQ(5.0f, y[1]);

  std::vector<float> tiny(20, 1e-31f), plain(20), flushed(20);
  DSP::SmoothHann(tiny.data(), plain.data(), 20, 4);
  DSP::SmoothHannFlushed(tiny.data(), flushed.data(), 20, 4);
  EXPECT_NEAR(1e-31f, plain[10], 1e-36f);
  for (float v : flushed) EXPECT_EQ(0.0f, v);
}

TEST_F(PsychoacoustTest, SilenceSettlesAndMaskingOffsets) {
  std::vector<float> last;
  for (int i = 0; i < 40; ++i) last = Frame(Silence());
  const std::vector<float> again = Frame(Silence());
  for (unsigned b = 0; b < model.GetNumBands(); ++b) {
    EXPECT_EQ(last[b], again[b]);
    EXPECT_GT(last[b], 0.0f);
  }
  // The floor alone: louder material only raises the thresholds.
  const std::vector<float> loud = Frame(Tone(200, 1e6f));
  for (unsigned b = 0; b < model.GetNumBands(); ++b) EXPECT_GE(loud[b], last[b]);

  // Masking thresholds: -3 dB up to band 47, then -b/16 dB.
  DSP::Psychoacoust a, b;
  a.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT);
  b.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT);
  std::vector<float> ta(a.GetNumBands()), tb(a.GetNumBands());
  std::vector<float> power = Tone(100, 1e5f);
  float* p = power.data();
  float* pa = ta.data();
  float* pb = tb.data();
  a.ComputeThresholds(&p, &pa);
  b.ComputeMaskingThresholds(&p, &pb);
  for (unsigned k = 0; k < a.GetNumBands(); ++k) {
    const double db = k < 48 ? -3.0 : -static_cast<double>(k) / 16.0;
    EXPECT_NEAR(db, 10 * std::log10(tb[k] / ta[k]), 0.01) << k;
  }
}

TEST_F(PsychoacoustTest, SpreadingSlopes) {
  // A single loud masker high up: below it the thresholds fall by 27 dB per
  // unit (6.75 dB per band); above it they fall more slowly the louder it is.
  const unsigned bin = 186;  // about 8 kHz
  auto settle = [&](float level) {
    DSP::Psychoacoust m;
    m.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT);
    std::vector<float> out(m.GetNumBands());
    std::vector<float> power = Tone(bin, level);
    float* p = power.data();
    float* o = out.data();
    for (int i = 0; i < 30; ++i) m.ComputeThresholds(&p, &o);
    return out;
  };
  const unsigned k = BandOfBin(bin);
  const std::vector<float> soft = settle(1e2f), loud = settle(1e6f);  // 1e6: about full scale
  for (unsigned d = 2; d <= 4; ++d) {
    const double fall = 10 * std::log10(loud[k - d + 1] / loud[k - d]);
    EXPECT_NEAR(6.75, fall, 0.5) << d;
  }
  const double upSoft = 10 * std::log10(soft[k + 2] / soft[k + 5]);
  const double upLoud = 10 * std::log10(loud[k + 2] / loud[k + 5]);
  EXPECT_GT(upSoft, upLoud + 1.0);
  EXPECT_GT(upLoud, 3.0);
}

TEST_F(PsychoacoustTest, RisingEnergyStageDelaysBySixFrames) {
  std::vector<std::vector<float>> off, on;
  for (float factor : {0.0f, 4.0f}) {
    model.Reset();
    model.temporalFactor = factor;
    auto& dst = factor == 0 ? off : on;
    for (int t = 0; t < 30; ++t) dst.push_back(Frame(t == 20 ? Tone(150, 1e9f) : Silence()));
  }
  const unsigned b = BandOfBin(150);
  EXPECT_GT(off[20][b], 100 * off[19][b]);
  for (int t = 14; t <= 25; ++t) EXPECT_EQ(on[19][b], on[t][b]) << t;  // nothing until six frames later
  EXPECT_GT(on[26][b], 100 * on[25][b]);
}

TEST_F(PsychoacoustTest, ReleaseAndOutputSmoothing) {
  const unsigned lowBin = 4, highBin = 300;
  std::vector<float> loud = Silence();
  loud[lowBin] = loud[highBin] = 1e10f;
  const unsigned lo = BandOfBin(lowBin), hi = BandOfBin(highBin);
  std::vector<float> base;
  for (int i = 0; i < 40; ++i) base = Frame(Silence());
  std::vector<float> prev;
  for (int i = 0; i < 20; ++i) prev = Frame(loud);
  const std::vector<float> up = prev;
  // Falls follow the release coefficient of each band; lower bands slower.
  const auto& release = model.GetRelease();
  EXPECT_LT(release[lo], release[hi]);
  for (int i = 0; i < 5; ++i) {
    const std::vector<float> next = Frame(Silence());
    for (unsigned b : {lo, hi})
      EXPECT_NEAR(1.0 - release[b], (next[b] - base[b]) / (prev[b] - base[b]), 1e-3) << b;
    prev = next;
  }

  // With output smoothing a rise closes 10 % of the remaining gap per frame,
  // and falls follow the unsmoothed value (which carries the release).
  model.Reset();
  DSP::Psychoacoust smooth;
  smooth.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT);
  smooth.outputSmoothing = true;
  double expected = 0;
  for (int t = 0; t < 100; ++t) {
    const std::vector<float>& in = (t >= 40 && t < 70) ? loud : Silence();
    const float n = Frame(model, in)[hi];
    const float s = Frame(smooth, in)[hi];
    expected = n > expected ? expected + 0.1 * (n - expected) : n;
    ASSERT_NEAR(expected, s, 1e-5 * std::max(1.0, expected)) << t;
    if (t == 40) {
      EXPECT_LT(s, 0.2f * n);
    }
  }
}

TEST_F(PsychoacoustTest, TonalBandsMaskLessThanNoise) {
  // Same energy in the band around 2 kHz: one bin for the tone, noise over
  // the bins the tonality measure looks at.
  const unsigned centre = 46;
  const unsigned b = BandOfBin(centre);
  const auto& edges = model.GetBandEdges();
  const unsigned from = static_cast<unsigned>(edges[b - 8]), to = static_cast<unsigned>(edges[b + 9]);
  std::mt19937 gen(1);
  std::exponential_distribution<float> d(1.0f);
  DSP::Psychoacoust noiseModel;
  noiseModel.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT);
  std::vector<float> toneOut, noiseOut;
  std::vector<float> band(model.GetNumBands()), bandTone(model.GetNumBands());
  for (int t = 0; t < 30; ++t) {
    std::vector<float> tone = Tone(centre, 1e6f), noise = Silence();
    for (unsigned j = from; j <= to; ++j) noise[j] = d(gen);
    model.BandEnergies(tone.data(), bandTone.data());
    model.BandEnergies(noise.data(), band.data());
    const float scale = bandTone[b] / band[b];
    for (auto& v : noise) v *= scale;
    toneOut = Frame(tone);
    noiseOut = Frame(noiseModel, noise);
  }
  EXPECT_LT(toneOut[b] * 20, noiseOut[b]);
}

TEST_F(PsychoacoustTest, MaskingGains) {
  DSP::Psychoacoust twin;
  twin.Init(1, 512, kFFT, kRate, float(kFFT) * kFFT);
  std::mt19937 gen(2);
  std::exponential_distribution<float> d(1.0f);
  std::vector<float> power(model.GetNumBins()), gains(model.GetNumBins()), thr(model.GetNumBands());
  for (auto& v : power) v = 1e4f * d(gen);
  for (float scale : {1e-6f, 1.0f, 1e6f}) {
    std::vector<float> signal = power;
    for (auto& v : signal) v *= scale;
    float* p = power.data();
    float* s = signal.data();
    float* g = gains.data();
    float* t = thr.data();
    model.ComputeMaskingGains(&p, &s, &g);
    twin.ComputeMaskingThresholds(&p, &t);
    std::vector<float> e(model.GetNumBands());
    twin.WeightedBandEnergies(signal.data(), e.data());
    for (unsigned j = 0; j < model.GetNumBins(); ++j) {
      ASSERT_LE(gains[j], 1.0f);
      ASSERT_GE(gains[j], 0.0f);
    }
    if (scale < 1e-3f) {
      for (float v : gains) ASSERT_EQ(1.0f, v);
    }
    // Bin 300 takes the gain of the band nearest its scale position.
    const unsigned b = static_cast<unsigned>(std::lround(28 * std::asinh(300 * kRate / kFFT / 650) - 0.125));
    EXPECT_NEAR(std::min(1.0f, std::sqrt(thr[b] / (e[b] + 1e-12f))), gains[300], 1e-4);
  }
}

}  // namespace

namespace {
float Power04(float x) {
  float y;
  DSP::PowerLanes(&x, 0.4f, 1, &y);
  return y;
}
float Log10Clamped(float x) {
  float y;
  DSP::Log10Lanes(&x, 1, &y);
  return y;
}
float LibraryPower04(float x) { return std::pow(x, 0.4f); }
float LibraryLog10Clamped(float x) { return std::log10(std::max(1.0f, x)); }

// Spreading one source band at a time, each run added as it is made, with
// the powers and levels of the functions given.
template <typename T, typename Rows>
void PlainSpread(const T* Q, const Rows& lower, const Rows& upper, unsigned bands, T* spread, T (*power)(T),
                 T (*level)(T)) {
  std::fill(spread, spread + bands, T(0));
  for (unsigned k = 0; k < bands; ++k) {
    const T L = level(Q[k]);
    auto I = [&](unsigned m) { return T(lower[k][m]) + (T(upper[k][m]) - T(lower[k][m])) * L; };
    const T diagonal = I(k);
    if (!(diagonal > T(0))) continue;
    const T c = power(diagonal);
    const T down = k > 0 ? power(std::max(T(0), I(k - 1))) / c : T(0);
    const T up = k + 1 < bands ? power(std::max(T(0), I(k + 1))) / c : T(0);
    const T start = c * power(Q[k]);
    T u = start;
    for (unsigned m = k; m-- > 0;) {
      u *= down;
      if (!(u >= T(1e-20))) break;
      spread[m] += u;
    }
    T v = start;
    for (unsigned m = k; m < bands; ++m) {
      if (!(v >= T(1e-20))) break;
      spread[m] += v;
      v *= up;
    }
  }
}
}  // namespace

// The powers and levels against the double-precision library, over every
// binade of the floats, subnormals, the ends of the range and lengths on and
// off the lane width: within one rounding to float of the exact value, and
// the library's results at 0, infinity, NaN and below 0.
TEST(PowerLanes, WithinOneRoundingOfTheLibrary) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<uint32_t> mantissa(0, (1u << 23) - 1);
  std::vector<float> x;
  for (uint32_t e = 0; e < 255; ++e)
    for (int i = 0; i < 40; ++i) {
      const uint32_t bits = (e << 23) | (i == 0 ? 0u : i == 1 ? (1u << 23) - 1 : mantissa(gen));
      float v;
      std::memcpy(&v, &bits, sizeof v);
      x.push_back(v);
    }
  const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, -1.0f, -1e-40f, 1.0f, 1.4142135f, 1.4142137f,
                            std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), 1e-45f, 3.4028235e38f};
  x.insert(x.end(), std::begin(specials), std::end(specials));
  const double kOneRounding = 5.97e-8;  // 2^-24, and the 1e-10 before the rounding
  for (float p : {0.4f, 0.125f, 0.5f}) {
    double worst = 0;
    for (unsigned n : {1u, 7u, 8u, 9u, 17u, unsigned(x.size())}) {
      for (size_t at = 0; at + n <= x.size(); at += std::max<size_t>(n, 997)) {
        std::vector<float> out(n + 1, -7.0f);
        DSP::PowerLanes(x.data() + at, p, n, out.data());
        EXPECT_EQ(-7.0f, out[n]) << "written past the end";
        for (unsigned i = 0; i < n; ++i) {
          const float v = x[at + i];
          const double want = std::pow(double(v), double(p));
          if (!std::isfinite(want) || want == 0.0 || !(v > 0.0f)) {
            const float library = std::pow(v, p);
            EXPECT_TRUE(std::memcmp(&library, &out[i], sizeof(float)) == 0 || (std::isnan(library) && std::isnan(out[i])))
                << v << "^" << p << ": " << out[i] << " against " << library;
            continue;
          }
          const double error = std::fabs(out[i] - want) / want;
          worst = std::max(worst, error);
          EXPECT_LE(error, kOneRounding) << v << "^" << p;
        }
      }
    }
    ::testing::Test::RecordProperty("power_worst_relative_ppb_" + std::to_string(int(p * 1000)), int(worst * 1e9));
  }
  double worst = 0;
  for (unsigned n : {1u, 7u, 8u, 9u, 17u, unsigned(x.size())}) {
    for (size_t at = 0; at + n <= x.size(); at += std::max<size_t>(n, 997)) {
      std::vector<float> out(n + 1, -7.0f);
      DSP::Log10Lanes(x.data() + at, n, out.data());
      EXPECT_EQ(-7.0f, out[n]) << "written past the end";
      for (unsigned i = 0; i < n; ++i) {
        const float v = x[at + i];
        if (!(v > 1.0f) || std::isinf(v)) {
          EXPECT_EQ(std::log10(std::max(1.0f, v)), out[i]) << v;
          continue;
        }
        const double want = std::log10(double(v));
        const double error = std::fabs(out[i] - want) / want;
        worst = std::max(worst, error);
        EXPECT_LE(error, kOneRounding) << "log10 " << v;
      }
    }
  }
  ::testing::Test::RecordProperty("log10_worst_relative_ppb", int(worst * 1e9));
}

// Eight source bands side by side against one at a time with the same
// powers and levels, bit for bit, at band counts on and off the lane width,
// with runs that stop early, rows that vanish, energies of silence and of
// absurd levels, and ratios above 1.
TEST(SpreadBands, MatchesOneBandAtATimeToTheBit) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (unsigned bands : {1u, 2u, 7u, 8u, 9u, 16u, 37u, 100u}) {
    for (unsigned trial = 0; trial < 6; ++trial) {
      std::vector<std::vector<float>> lower(bands, std::vector<float>(bands)), upper = lower;
      std::vector<float> Q(bands);
      for (unsigned k = 0; k < bands; ++k) {
        const float slopeDown = 0.05f + 2.0f * unit(gen), slopeUp = 0.05f + 2.0f * unit(gen);
        for (unsigned m = 0; m < bands; ++m) {
          const float d = float(m) - float(k);
          lower[k][m] = std::exp(-(d < 0 ? slopeDown * -d : slopeUp * d));
          upper[k][m] = lower[k][m] * (0.5f + unit(gen));
        }
        if (trial == 1 && k % 5 == 2) lower[k][k] = upper[k][k] = -1.0f;        // vanished row
        if (trial == 2 && k % 3 == 1) upper[k][std::min(k + 1, bands - 1)] = 3;  // ratio above 1
        const float e = unit(gen);
        Q[k] = trial == 3 ? (k % 2 ? 0.0f : 1e30f) : trial == 4 ? 1e-45f * float(k) : std::pow(10.0f, 12 * e - 4);
      }
      std::vector<const float*> lp(bands), up(bands);
      for (unsigned k = 0; k < bands; ++k) {
        lp[k] = lower[k].data();
        up[k] = upper[k].data();
      }
      std::vector<float> want(bands), got(bands, -1.0f), rows(DSP::SpreadRowsSize(bands));
      PlainSpread(Q.data(), lower, upper, bands, want.data(), Power04, Log10Clamped);
      DSP::SpreadBands(Q.data(), lp.data(), up.data(), bands, got.data(), rows.data());
      for (unsigned m = 0; m < bands; ++m)
        EXPECT_EQ(0, std::memcmp(&want[m], &got[m], sizeof(float)))
            << bands << " bands, trial " << trial << ", band " << m << ": " << want[m] << " vs " << got[m];
    }
  }
}

// The spreading of a 48 kHz model's bands over programme-like material (a
// swelling chord, noise bursts loud and quiet, silence, a passage far over
// full scale) against the same sums in double precision: every band within
// a bound of the double form, as the spreading with the library's float
// powers is.
TEST(SpreadBands, StaysNearTheDoubleFormOverProgramme) {
  const unsigned N = 2048, hop = 512;
  const float fs = 48000.0f;
  DSP::Psychoacoust model;
  model.Init(1, hop, N, fs, float(N) * float(N));
  const unsigned bands = model.GetNumBands(), bins = model.GetNumBins();
  const float* const* lower = model.GetLowerSpread();
  const float* const* upper = model.GetUpperSpread();

  const size_t length = size_t(4.0f * fs);
  std::vector<float> x(length);
  std::mt19937 gen(19);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (size_t i = 0; i < length; ++i) {
    const double t = double(i) / fs;
    const double swell = 0.001 * std::pow(500.0, std::min(1.0, t / 1.5));
    double v = 0;
    for (int h = 1; h <= 6; ++h) v += swell / h * std::sin(2 * kPi * 110.0 * h * t);
    const double phase = std::fmod(t, 0.25);
    if (phase < 0.04) v += (int(t / 0.25) % 2 ? 0.01 : 0.7) * noise(gen);
    if (t > 2.0 && t < 2.3) v = 0;
    if (t > 3.0) v = 30.0 * (0.5 * std::sin(2 * kPi * 1000.0 * t) + 0.5 * noise(gen));
    x[i] = float(v);
  }
  DSP::RealFFT fft(N);
  std::vector<float> frame(N), spectrum(N + 2), power(bins), E(bands), Q(bands), got(bands), old(bands),
      rows(DSP::SpreadRowsSize(bands));
  std::vector<double> Qd(bands), want(bands);
  double worst = 0, worstLibrary = 0;
  unsigned frames = 0, differ = 0;
  for (size_t at = 0; at + N <= length; at += hop, ++frames) {
    for (unsigned i = 0; i < N; ++i) frame[i] = x[at + i] * float(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / N));
    fft.Forward(frame.data(), spectrum.data());
    for (unsigned j = 0; j < bins; ++j) power[j] = spectrum[2 * j] * spectrum[2 * j] + spectrum[2 * j + 1] * spectrum[2 * j + 1];
    model.WeightedBandEnergies(power.data(), E.data());
    for (unsigned b = 0; b < bands; ++b) {
      Q[b] = model.GetBandFloor()[b] + E[b];
      Qd[b] = Q[b];
    }
    DSP::SpreadBands(Q.data(), lower, upper, bands, got.data(), rows.data());
    PlainSpread(Q.data(), lower, upper, bands, old.data(), LibraryPower04, LibraryLog10Clamped);
    PlainSpread<double>(
        Qd.data(), lower, upper, bands, want.data(), [](double v) { return std::pow(v, double(0.4f)); },
        [](double v) { return std::log10(std::max(1.0, v)); });
    for (unsigned b = 0; b < bands; ++b) {
      ASSERT_GT(want[b], 0.0) << "frame " << frames << ", band " << b;
      const double error = std::fabs(got[b] - want[b]) / want[b];
      worst = std::max(worst, error);
      worstLibrary = std::max(worstLibrary, std::fabs(old[b] - want[b]) / want[b]);
      differ += got[b] != old[b];
      EXPECT_LE(error, 1e-6) << "frame " << frames << ", band " << b << ": " << got[b] << " against " << want[b];
    }
  }
  EXPECT_GT(frames, 300u);
  ::testing::Test::RecordProperty("worst_relative_ppb", int(worst * 1e9));
  ::testing::Test::RecordProperty("library_powers_worst_relative_ppb", int(worstLibrary * 1e9));
  std::printf("spreading against double: worst %.3g (library float powers %.3g); %u of %u sums not as with those\n",
              worst, worstLibrary, differ, frames * bands);
}

// The tonality ratios and roots several at a time against one at a time, bit
// for bit: smoothed powers under the floor, zeros, lengths on and off the
// vector widths.
TEST(TonalityRatios, MatchOneBinAtATimeToTheBit) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (unsigned n : {1u, 3u, 4u, 8u, 9u, 1025u}) {
    std::vector<float> power(n), S(n);
    for (unsigned j = 0; j < n; ++j) {
      power[j] = j % 7 == 3 ? 0.0f : std::pow(10.0f, 8 * unit(gen) - 4);
      S[j] = j % 5 == 1 ? 1e-14f : j % 11 == 2 ? 0.0f : std::pow(10.0f, 8 * unit(gen) - 4);
    }
    std::vector<double> ratio(n, -1), root(n, -1), wantRatio(n), wantRoot(n);
    DSP::TonalityRatios(power.data(), S.data(), n, ratio.data(), root.data());
    for (unsigned j = 0; j < n; ++j) {
      wantRatio[j] = power[j] / std::max(S[j], 1e-12f);
      wantRoot[j] = std::sqrt(wantRatio[j]);
    }
    EXPECT_EQ(0, std::memcmp(wantRatio.data(), ratio.data(), n * sizeof(double))) << n;
    EXPECT_EQ(0, std::memcmp(wantRoot.data(), root.data(), n * sizeof(double))) << n;
  }
}

// Eight spectra's band energies side by side against one spectrum at a time,
// bit for bit, for layouts with bands narrower than a bin (at the low end)
// and bands of many bins.
TEST(BandEnergyLanes, MatchOneSpectrumAtATimeToTheBit) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const struct {
    unsigned fft;
    float rate;
  } layouts[] = {{2048, 48000.0f}, {1024, 44100.0f}, {256, 96000.0f}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.fft);
    DSP::Psychoacoust m;
    m.Init(1, l.fft / 4, l.fft, l.rate, float(l.fft) * float(l.fft));
    const unsigned bins = m.GetNumBins(), bands = m.GetNumBands();
    std::vector<float> lanes(8 * bins), got(8 * bands), one(bins), want(bands);
    for (float& v : lanes) v = std::pow(10.0f, 8 * unit(gen) - 4);
    m.BandEnergyLanes(lanes.data(), got.data());
    for (unsigned k = 0; k < 8; ++k) {
      for (unsigned j = 0; j < bins; ++j) one[j] = lanes[8 * j + k];
      m.BandEnergies(one.data(), want.data());
      for (unsigned b = 0; b < bands; ++b) ASSERT_EQ(want[b], got[8 * b + k]) << "band " << b << " lane " << k;
    }
  }
}

// Two rows smoothed in one pass against each row alone, bit for bit, with
// and without flushing: windows clipped by short rows, copies (no window),
// values under the flush level.
TEST(SmoothHann, PairMatchesEachRowAloneToTheBit) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const struct {
    unsigned n, halfWidth;
  } cases[] = {{1, 4}, {2, 3}, {3, 4}, {12, 0}, {9, 12}, {40, 3}, {200, 24}, {1025, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.halfWidth);
    std::vector<float> a(c.n), b(c.n);
    for (unsigned j = 0; j < c.n; ++j) {
      a[j] = j % 9 == 4 ? 1e-32f : std::pow(10.0f, 12 * unit(gen) - 6);
      // The first half of the second row under the flush level.
      b[j] = j % 5 == 2 ? 0.0f : std::pow(10.0f, (j < c.n / 2 ? -40.0f : -6.0f) + 8 * unit(gen));
    }
    for (bool flush : {false, true}) {
      std::vector<float> wantA(c.n), wantB(c.n), gotA(c.n, -1.0f), gotB(c.n, -1.0f);
      const float* in[2] = {a.data(), b.data()};
      float* out[2] = {gotA.data(), gotB.data()};
      if (flush) {
        DSP::SmoothHannFlushed(a.data(), wantA.data(), c.n, c.halfWidth);
        DSP::SmoothHannFlushed(b.data(), wantB.data(), c.n, c.halfWidth);
        DSP::SmoothHannPairFlushed(in, out, c.n, c.halfWidth);
      } else {
        DSP::SmoothHann(a.data(), wantA.data(), c.n, c.halfWidth);
        DSP::SmoothHann(b.data(), wantB.data(), c.n, c.halfWidth);
        DSP::SmoothHannPair(in, out, c.n, c.halfWidth);
      }
      EXPECT_EQ(0, std::memcmp(wantA.data(), gotA.data(), c.n * sizeof(float))) << "first row, flush " << flush;
      EXPECT_EQ(0, std::memcmp(wantB.data(), gotB.data(), c.n * sizeof(float))) << "second row, flush " << flush;
      // With the window's table made once, and with a table of another
      // size (not used): the same bits, pair and single.
      DSP::SmoothHannTable table, other;
      table.Init(c.n, c.halfWidth);
      other.Init(c.n + 2, c.halfWidth + 1);
      for (const DSP::SmoothHannTable* t : {&table, &other}) {
        std::vector<float> pairA(c.n, -1.0f), pairB(c.n, -1.0f), single(c.n, -1.0f);
        float* pairOut[2] = {pairA.data(), pairB.data()};
        if (flush) {
          DSP::SmoothHannPairFlushed(in, pairOut, c.n, c.halfWidth, t);
          DSP::SmoothHannFlushed(a.data(), single.data(), c.n, c.halfWidth, t);
        } else {
          DSP::SmoothHannPair(in, pairOut, c.n, c.halfWidth, t);
          DSP::SmoothHann(a.data(), single.data(), c.n, c.halfWidth, t);
        }
        const bool own = t == &table;
        EXPECT_EQ(0, std::memcmp(wantA.data(), pairA.data(), c.n * sizeof(float))) << "pair, own table " << own;
        EXPECT_EQ(0, std::memcmp(wantB.data(), pairB.data(), c.n * sizeof(float))) << "pair, own table " << own;
        EXPECT_EQ(0, std::memcmp(wantA.data(), single.data(), c.n * sizeof(float))) << "single, own table " << own;
      }
    }
  }
}

// A model of several channels gives each channel the thresholds and gains of
// a model of that channel alone, bit for bit, frame after frame (the channels
// share passes two at a time).
TEST(Psychoacoust, ChannelsMatchOneChannelModelsToTheBit) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const unsigned fft = 2048;
  const float rate = 48000.0f;
  for (unsigned channels : {1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(channels);
    DSP::Psychoacoust all;
    all.Init(channels, fft / 4, fft, rate, float(fft) * fft);
    std::vector<DSP::Psychoacoust> alone(channels);
    for (auto& m : alone) m.Init(1, fft / 4, fft, rate, float(fft) * fft);
    const unsigned bins = all.GetNumBins(), bands = all.GetNumBands();
    std::vector<std::vector<float>> power(channels, std::vector<float>(bins)), signal = power;
    std::vector<std::vector<float>> got(channels, std::vector<float>(std::max(bins, bands))), want = got;
    std::vector<float*> p(channels), s(channels), g(channels);
    for (int frame = 0; frame < 6; ++frame) {
      for (unsigned c = 0; c < channels; ++c) {
        // Noise with a tone per channel, louder frame by frame.
        for (unsigned j = 0; j < bins; ++j) {
          power[c][j] = std::pow(10.0f, 6 * unit(gen) + float(frame));
          signal[c][j] = power[c][j] * unit(gen);
        }
        power[c][40 + 30 * c] *= 1e4f;
        p[c] = power[c].data();
        s[c] = signal[c].data();
        g[c] = got[c].data();
      }
      const bool gains = frame % 2 == 1;
      if (gains)
        all.ComputeMaskingGains(p.data(), s.data(), g.data());
      else
        all.ComputeMaskingThresholds(p.data(), g.data());
      for (unsigned c = 0; c < channels; ++c) {
        float* w = want[c].data();
        if (gains)
          alone[c].ComputeMaskingGains(&p[c], &s[c], &w);
        else
          alone[c].ComputeMaskingThresholds(&p[c], &w);
        const unsigned n = gains ? bins : bands;
        ASSERT_EQ(0, std::memcmp(want[c].data(), got[c].data(), n * sizeof(float)))
            << "frame " << frame << " channel " << c;
      }
    }
  }
}

// The tonality roots several bands at a time against one band at a time, bit
// for bit: flat, noisy and peaky stretches of ratios (all three pieces of the
// measure), band counts on and off the vector width.
TEST(TonalityRoots, MatchOneBandAtATimeToTheBit) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  DSP::Psychoacoust m;
  m.Init(1, 512, 2048, 48000.0f, 2048.0f * 2048.0f);
  const unsigned bins = m.GetNumBins(), all = m.GetNumBands();
  std::vector<int> edges(all + 1);
  for (unsigned b = 0; b <= all; ++b) edges[b] = int(m.GetBandEdges()[b]);
  DSP::TonalityLayout layout;
  layout.Init(edges.data(), all, 4);
  // Running sums of ratios and of their roots.
  std::vector<double> roots(bins), ratios(bins);
  double r1 = 0, r2 = 0;
  for (unsigned j = 0; j < bins; ++j) {
    const unsigned stretch = (j / 40) % 3;
    const double r = stretch == 0 ? 1.0 : stretch == 1 ? 2.0 * unit(gen) : (j % 13 == 0 ? 300.0 : 0.01 * unit(gen));
    r1 += std::sqrt(r);
    r2 += r;
    roots[j] = r1;
    ratios[j] = r2;
  }
  bool low = false, middle = false, high = false;
  for (unsigned bands : {1u, 3u, 4u, 5u, 9u, all}) {
    std::vector<float> got(bands, -1.0f);
    DSP::TonalityRoots(roots.data(), ratios.data(), layout, bands, got.data());
    for (unsigned b = 0; b < bands; ++b) {
      double sum1 = 0, sum2 = 0, count = 0;
      for (int r = 0; r < 3; ++r) {
        const int s = layout.starts[3 * b + r], e = layout.ends[3 * b + r];
        sum1 += roots[e] - roots[s];
        sum2 += ratios[e] - ratios[s];
        count += e - s;
      }
      const double v = layout.scale[b] * (count * sum2 / (sum1 * sum1 + 1e-20));
      double t = (v - 1.3) / 6.7;
      if (v <= 1.3) t = 0, low = true;
      else if (v >= 8) t = 1, high = true;
      else middle = true;
      const float want = static_cast<float>(std::sqrt(t));
      ASSERT_EQ(0, std::memcmp(&want, &got[b], sizeof want)) << "band " << b << " of " << bands;
    }
  }
  EXPECT_TRUE(low && middle && high);
}

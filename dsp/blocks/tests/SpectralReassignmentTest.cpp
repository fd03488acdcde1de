#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "dsp/blocks/SpectralReassignment.h"

namespace {

const double kPi = 3.14159265358979323846;
const unsigned kN = 64, kM = 128, kHop = 8;
const unsigned kReach = 6;  // round(N / (2 hop) + 0.5) + 1

// Output rows of every call, for one channel; `flush` silent hops follow the signal.
std::vector<std::vector<float>> Spectrogram(Reassignment& r, const std::vector<double>& x, unsigned flush, bool precise) {
  std::vector<double> padded(x);
  padded.resize(x.size() + flush * kHop, 0.0);
  std::vector<float> single(padded.begin(), padded.end());
  std::vector<std::vector<float>> rows;
  const unsigned bins = r.GetNumBins();
  for (size_t pos = 0; pos + kHop <= padded.size(); pos += kHop) {
    std::vector<float> row(bins + 3, -1.0f);
    float* out = row.data();
    if (precise) {
      double* in = padded.data();
      r.Process(&in, &out, static_cast<int>(pos), 3);
    } else {
      float* in = single.data();
      r.Process(&in, &out, static_cast<int>(pos), 3);
    }
    rows.emplace_back(row.begin() + 3, row.end());
  }
  return rows;
}

double RowEnergy(const std::vector<float>& row) { return std::accumulate(row.begin(), row.end(), 0.0); }

std::vector<double> Sine(double bin, size_t n) {
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = std::sin(2 * kPi * bin * i / kM + 0.3);
  return x;
}

Reassignment MakeGaussian(unsigned c = kReach, bool precise = true) {
  Reassignment r;
  r.doublePrecision = precise;
  r.SetGaussianWindow(0.16f);
  r.Init(1, kN, kM, kHop, c);
  return r;
}

TEST(Reassignment, GaussianWindowNormalisation) {
  Reassignment r = MakeGaussian();
  const auto& h = r.GetWindow();
  ASSERT_EQ(kN, h.size());
  double ms = 0;
  for (double v : h) ms += v * v;
  EXPECT_NEAR(1.0, ms / kN, 1e-12);
  // exp(-t^2 / (N w)^2) has a standard deviation of N w / sqrt(2).
  EXPECT_NEAR(kN * 0.16 / std::sqrt(2.0), r.GetSigma(), 0.02 * r.GetSigma());
  EXPECT_EQ(65u, r.GetNumBins());
}

TEST(Reassignment, SinusoidsGoToTheirTrueFrequency) {
  const struct {
    double bin;
    bool precise;
  } cases[] = {{16.0, true}, {16.3, true}, {40.75, true}, {16.0, false}, {16.3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bin << (c.precise ? " double" : " float"));
    Reassignment r = MakeGaussian(kReach, c.precise);
    const auto rows = Spectrogram(r, Sine(c.bin, 1600), 0, c.precise);
    const unsigned lo = static_cast<unsigned>(c.bin);
    const double frac = c.bin - lo;
    for (size_t t = 40; t < rows.size(); ++t) {
      const double total = RowEnergy(rows[t]);
      const double pair = rows[t][lo] + rows[t][lo + 1];
      ASSERT_GT(pair, 0.99 * total) << t;
      EXPECT_NEAR(frac, rows[t][lo + 1] / pair, 0.02) << t;
    }
  }
}

TEST(Reassignment, ImpulsesMoveToTheFrameOfTheirCentre) {
  // The frame of call t covers samples [(t + 1) hop - N, (t + 1) hop); an
  // impulse at (t0 + 1) hop - N/2 sits half a sample after its centre.
  const unsigned t0 = 20;
  const struct {
    unsigned late;     // samples after the centre of frame t0
    unsigned reach;
    unsigned frame;    // expected frame
    double share;      // least share of that frame
  } cases[] = {
      {0, kReach, t0, 0.9},
      {kN / 4, kReach, t0 + 2, 0.9},  // a quarter window late: N / (4 hop) frames later
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.late);
    Reassignment r = MakeGaussian(c.reach);
    std::vector<double> x(60 * kHop, 0.0);
    x[(t0 + 1) * kHop - kN / 2 + c.late] = 1.0;
    const auto rows = Spectrogram(r, x, c.reach, true);
    double total = 0;
    for (const auto& row : rows) total += RowEnergy(row);
    EXPECT_GT(RowEnergy(rows[c.frame + c.reach]) / total, c.share);
  }

  // With a reach of one frame no shift of half a hop or more is applied: the
  // late impulse stays spread over the frames that saw it.
  Reassignment near = MakeGaussian(1);
  std::vector<double> x(60 * kHop, 0.0);
  x[(t0 + 1) * kHop - kN / 2 + kN / 4] = 1.0;
  const auto rows = Spectrogram(near, x, 1, true);
  double total = 0, best = 0;
  for (const auto& row : rows) {
    total += RowEnergy(row);
    best = std::max(best, RowEnergy(row));
  }
  EXPECT_LT(best / total, 0.6);
}

TEST(Reassignment, SilenceGivesZeroRows) {
  for (bool precise : {true, false}) {
    Reassignment r = MakeGaussian(kReach, precise);
    const auto rows = Spectrogram(r, std::vector<double>(400, 0.0), 0, precise);
    for (const auto& row : rows)
      for (float v : row) ASSERT_EQ(0.0f, v);
  }
}

// Reassignment only moves power: summed over all output frames it equals the
// power of the plain spectrogram, also where bins are mirrored at DC and
// Nyquist.
TEST(Reassignment, ConservesPowerWithUserWindow) {
  std::vector<double> hann(kN);
  for (unsigned i = 0; i < kN; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / kN);
  std::mt19937 gen(4);
  std::normal_distribution<double> d;
  std::vector<double> x(50 * kHop);
  for (auto& v : x) v = d(gen);
  // Enough silence that the last frames holding signal are output as well.
  const unsigned flush = kN / kHop + 2 * kReach;
  std::vector<double> padded(x);
  padded.resize(x.size() + flush * kHop, 0.0);

  std::vector<double> h(hann);
  double energy = 0;
  for (double v : h) energy += v * v;
  for (double& v : h) v *= std::sqrt(kN / energy);
  double expected = 0;
  for (size_t t = 0; t < padded.size() / kHop; ++t) {
    const long end = static_cast<long>((t + 1) * kHop);
    for (unsigned j = 0; j <= kM / 2; ++j) {
      double re = 0, im = 0;
      for (unsigned i = 0; i < kN; ++i) {
        const long s = end - static_cast<long>(kN) + i;
        const double v = s >= 0 ? padded[s] * h[i] : 0.0;
        re += v * std::cos(2 * kPi * j * i / kM);
        im -= v * std::sin(2 * kPi * j * i / kM);
      }
      expected += re * re + im * im;
    }
  }
  for (bool precise : {true, false}) {
    SCOPED_TRACE(precise);
    Reassignment r;
    r.doublePrecision = precise;
    r.SetWindow(hann.data(), kN);
    r.Init(1, kN, kM, kHop, kReach);
    EXPECT_FALSE(r.IsGaussian());
    const auto rows = Spectrogram(r, x, flush, precise);
    double got = 0;
    for (const auto& row : rows) got += RowEnergy(row);
    EXPECT_NEAR(expected, got, 1e-5 * expected);
  }
}

TEST(Reassignment, WindowChoiceAcrossInit) {
  std::vector<double> hann(kN + 1, 1.0);
  Reassignment a;
  a.doublePrecision = true;
  a.SetGaussianWindow(0.12f);
  a.SetWindow(hann.data(), kN + 1);  // another length: the next Init falls back
  EXPECT_FALSE(a.IsGaussian());
  a.Init(1, kN, kM, kHop, kReach);
  EXPECT_TRUE(a.IsGaussian());
  EXPECT_FLOAT_EQ(0.12f, a.GetWidthFactor());

  Reassignment b;
  b.doublePrecision = true;
  b.SetGaussianWindow(0.12f);
  b.Init(1, kN, kM, kHop, kReach);
  const auto x = Sine(10.4, 800);
  EXPECT_EQ(Spectrogram(a, x, 0, true), Spectrogram(b, x, 0, true));

  // A user window of the right length survives Init.
  Reassignment c;
  c.Init(1, kN, kM, kHop, kReach);
  c.SetWindow(hann.data(), kN);
  c.Init(1, kN, kM, kHop, kReach);
  EXPECT_FALSE(c.IsGaussian());
}

TEST(Reassignment, CopiesShareTransformsAndLock) {
  Reassignment a = MakeGaussian();
  EXPECT_STREQ("Reass FFT CritSec", a.GetCriticalSection()->GetName().CStr());
  Reassignment b(a);
  EXPECT_EQ(a.GetCriticalSection(), b.GetCriticalSection());
  EXPECT_EQ(a.GetFloatFFT(), b.GetFloatFFT());
  const auto x = Sine(7.7, 640);
  EXPECT_EQ(Spectrogram(a, x, 0, true), Spectrogram(b, x, 0, true));

  // Re-sizing one copy gives it a transform of its own; the lock stays shared.
  b.Init(1, kN, 2 * kM, kHop, kReach);
  EXPECT_NE(a.GetFloatFFT(), b.GetFloatFFT());
  EXPECT_EQ(a.GetCriticalSection(), b.GetCriticalSection());
  Reassignment fresh = MakeGaussian();
  a.Reset();
  EXPECT_EQ(Spectrogram(a, x, 0, true), Spectrogram(fresh, x, 0, true));
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/TruePeakInterpolator.h"
#include "dsp/blocks/ZAVLimiter.h"
#include "math/SimdFir.h"

namespace {

const double kPi = 3.14159265358979323846;

uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Config {
  unsigned F, T;
  float beta;
};

std::vector<float> Interpolate(const std::vector<float>& x, unsigned block, const Config& c, unsigned* delay) {
  DSP::TruePeakInterpolator p;
  p.Init(1, c.F, c.T, c.beta, 256);
  *delay = p.Delay();
  std::vector<float> y(x.size() * c.F);
  for (size_t pos = 0; pos < x.size(); pos += block) {
    const unsigned n = unsigned(std::min<size_t>(block, x.size() - pos));
    p.Process(0, x.data() + pos, n, y.data() + pos * c.F);
  }
  return y;
}

}  // namespace

// The interpolated stream passes through the input samples (phase 0, Delay()
// samples late), follows a band-limited sine between them, up to near the
// Nyquist frequency with a long first window, and is the same to the last bit
// however the input is cut into blocks: doublings (8 and 4 points) and one
// direct filter (3 points).
TEST(TruePeakInterpolator, ReproducesSamplesAndSinesWhateverTheBlocks) {
  const struct Case {
    Config c;
    double cycles;  // per sample; 0.5 is the Nyquist frequency
    double tolerance;
  } cases[] = {
      {{8, 64, 8.0f}, 0.23, 2e-4},    {{8, 256, 5.0f}, 0.23, 2e-4}, {{8, 256, 5.0f}, 0.485, 5e-4},
      {{4, 16, 6.0f}, 0.23, 1e-3},    {{3, 32, 8.0f}, 0.23, 2e-4},
  };
  for (const Case& k : cases) {
    const unsigned F = k.c.F, T = k.c.T;
    BlocksTest::Noise noise(3);
    std::vector<float> x(4000);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = i < 1500 ? noise() : float(0.7 * std::sin(2 * kPi * k.cycles * double(i) + 0.4));
    unsigned D = 0;
    const std::vector<float> y = Interpolate(x, 4096, k.c, &D);
    EXPECT_EQ(D, DSP::TruePeakInterpolator::DelayFor(F, T)) << F << " " << T;
    for (size_t i = D; i < x.size(); ++i) ASSERT_EQ(x[i - D], y[i * F]) << F << " " << T << " " << i;
    for (size_t i = 1500 + 2 * T; i < x.size(); ++i)
      for (unsigned p = 0; p < F; ++p) {
        const double t = double(i) - D + double(p) / F;
        ASSERT_NEAR(0.7 * std::sin(2 * kPi * k.cycles * t + 0.4), y[i * F + p], k.tolerance)
            << F << " " << T << " " << k.cycles << ": " << i << " " << p;
      }
    for (unsigned block : {1u, 37u, 256u, 1000u}) EXPECT_EQ(y, Interpolate(x, block, k.c, &D)) << F << " " << block;
  }
}

namespace {

// The plain form of every value in double precision: the direct filter's
// phases, or the doublings stage by stage over the whole signal.
std::vector<double> PlainInterpolation(const DSP::TruePeakInterpolator& p, const std::vector<float>& x) {
  const unsigned F = p.Factor(), T = p.Taps();
  auto at = [](const std::vector<double>& u, long i) { return i >= 0 ? u[size_t(i)] : 0.0; };
  std::vector<double> u(x.begin(), x.end());
  if (p.Stages() == 0) {
    std::vector<double> y(x.size() * F);
    for (size_t m = 0; m < x.size(); ++m)
      for (unsigned ph = 0; ph < F; ++ph) {
        double sum = 0;
        for (unsigned i = 0; i < T; ++i) sum += double(p.Tap(i, ph)) * at(u, long(m) - long(T) + 1 + long(i));
        y[m * F + ph] = sum;
      }
    return y;
  }
  for (unsigned s = 0; s < p.Stages(); ++s) {
    const std::vector<float>& h = p.StageTaps(s);
    const long L = long(h.size());
    std::vector<double> v(u.size() * 2);
    for (size_t m = 0; m < u.size(); ++m) {
      double sum = 0;
      for (long i = 0; i < L; ++i) sum += double(h[size_t(i)]) * at(u, long(m) - L + 1 + i);
      v[2 * m] = at(u, long(m) - L / 2);
      v[2 * m + 1] = sum;
    }
    u.swap(v);
  }
  return u;
}

}  // namespace

// The vector kernels against the plain form in double precision, for the
// limiter's three designs, one of 16 points and direct filters of 9 and 3
// points, with 1, 2 and 6 channels interleaved call by call and block sizes
// that are and are not multiples of the vector width. Tolerance: 1e-6 of the
// largest output the taps allow (the product of the stages' sum |tap|, or the
// largest phase sum); the float sums of up to 256 products, and the long
// window's fast convolution, err by less than 3e-7 of it, a wrong tap or
// position by far more.
TEST(TruePeakInterpolator, KernelMatchesThePlainSum) {
  for (const Config d : {Config{8, 256, 5.0f}, Config{8, 1152, 4.0f}, Config{4, 16, 6.0f}, Config{16, 64, 8.0f},
                         Config{9, 24, 8.0f}, Config{3, 10, 8.0f}})
    for (unsigned channels : {1u, 2u, 6u}) {
      SCOPED_TRACE(testing::Message() << "F " << d.F << " T " << d.T << " channels " << channels);
      DSP::TruePeakInterpolator p;
      p.Init(channels, d.F, d.T, d.beta, 256);
      // The largest output the taps allow for inputs in [-1, 1].
      double scale = 1;
      if (p.Stages() == 0) {
        scale = 0;
        for (unsigned ph = 0; ph < d.F; ++ph) {
          double sum = 0;
          for (unsigned i = 0; i < d.T; ++i) sum += std::fabs(p.Tap(i, ph));
          scale = std::max(scale, sum);
        }
      }
      for (unsigned s = 0; s < p.Stages(); ++s) {
        double sum = 0;
        for (float h : p.StageTaps(s)) sum += std::fabs(h);
        scale *= sum;
      }
      const size_t frames = 2500;
      std::vector<std::vector<float>> x(channels, std::vector<float>(frames)), y(channels);
      BlocksTest::Noise noise(5);
      for (auto& c : x)
        for (float& v : c) v = noise();
      size_t pos = 0;
      for (unsigned b = 0; pos < frames; ++b) {
        const unsigned sizes[] = {1, 8, 13, 256, 300, 64, 7};
        const unsigned n = unsigned(std::min<size_t>(sizes[b % 7], frames - pos));
        for (unsigned c = 0; c < channels; ++c) {
          y[c].resize((pos + n) * d.F);
          p.Process(c, x[c].data() + pos, n, y[c].data() + pos * d.F);
        }
        pos += n;
      }
      for (unsigned c = 0; c < channels; ++c) {
        const std::vector<double> plain = PlainInterpolation(p, x[c]);
        ASSERT_EQ(plain.size(), y[c].size());
        double worst = 0;
        for (size_t j = 0; j < plain.size(); ++j) worst = std::max(worst, std::fabs(y[c][j] - plain[j]));
        EXPECT_LE(worst, 1e-6 * scale) << c;
      }
    }
}

// The values by rows are the interleaved values to the bit, laid out by
// phase, for the limiter's designs and the forms that go through the
// interleaved values (a direct filter), with calls longer than the longest
// block, over enough calls that the window line moves to its front several
// times; nothing written outside each call's columns.
TEST(TruePeakInterpolator, RowsHoldTheInterleavedValues) {
  for (const Config& c :
       {Config{8, 256, 5.0f}, Config{8, 1152, 4.0f}, Config{8, 64, 8.0f}, Config{4, 16, 6.0f}, Config{3, 32, 8.0f}}) {
    BlocksTest::Noise noise(11);
    std::vector<float> x(7000);
    for (float& v : x) v = noise();
    x[700] = 4.0f;
    unsigned D = 0;
    const std::vector<float> y = Interpolate(x, 256, c, &D);
    DSP::TruePeakInterpolator p;
    p.Init(1, c.F, c.T, c.beta, 256);
    for (unsigned block : {1u, 37u, 256u, 600u}) {
      p.Reset();
      const unsigned stride = block + 5;
      std::vector<float> rows(size_t(c.F) * stride);
      for (size_t pos = 0; pos < x.size(); pos += block) {
        const unsigned n = unsigned(std::min<size_t>(block, x.size() - pos));
        std::fill(rows.begin(), rows.end(), -9.0f);
        p.ProcessRows(0, x.data() + pos, n, rows.data() + 1, stride);
        for (unsigned q = 0; q < c.F; ++q)
          for (unsigned m = 0; m <= stride - 1; ++m) {
            const float got = rows[size_t(q) * stride + m];
            if (m == 0 || m > n)
              ASSERT_EQ(-9.0f, got) << "outside the call's columns: " << c.F << " " << block << " " << m;
            else
              ASSERT_EQ(y[(pos + m - 1) * c.F + q], got) << c.F << " " << c.T << " " << block << " " << pos + m - 1;
          }
      }
    }
  }
}

// Where the processor has 512-bit vectors, the kernels' forms for them give
// the values of the forms for 256-bit vectors to the bit: the limiter's
// windows by rows (the long one with its fast convolution), calls of
// changing length.
TEST(TruePeakInterpolator, BothVectorWidthsGiveTheSameBits) {
  if (!Simd::WideVectorsAvailable()) GTEST_SKIP() << "no 512-bit vectors here";
  struct Form {
    explicit Form(bool wide) { Simd::AllowWideVectors(wide); }
    ~Form() { Simd::AllowWideVectors(true); }
  };
  for (const Config& c : {Config{8, 256, 5.0f}, Config{8, 1152, 4.0f}, Config{4, 16, 6.0f}}) {
    BlocksTest::Noise noise(5);
    std::vector<float> x(3000);
    for (float& v : x) v = noise();
    std::vector<float> rows[2];
    for (bool wide : {false, true}) {
      const Form form(wide);
      DSP::TruePeakInterpolator p;
      p.Init(1, c.F, c.T, c.beta, 256);
      const unsigned stride = unsigned(x.size());
      rows[wide].assign(size_t(c.F) * stride, 0.0f);
      const unsigned lengths[] = {256, 37, 200, 1, 130};
      size_t pos = 0;
      for (unsigned call = 0; pos < x.size(); ++call) {
        const unsigned n = unsigned(std::min<size_t>(lengths[call % 5], x.size() - pos));
        p.ProcessRows(0, x.data() + pos, n, rows[wide].data() + pos, stride);
        pos += n;
      }
    }
    EXPECT_EQ(0, std::memcmp(rows[0].data(), rows[1].data(), rows[0].size() * sizeof(float))) << c.T;
  }
}

namespace {

// A long symmetric doubling as the direct form sums it: each half-way value
// one symmetric sum over its whole window, the signal after taps - 1 zeros.
std::vector<float> DirectDoubling(const std::vector<float>& h, const std::vector<float>& x) {
  const unsigned T = unsigned(h.size());
  std::vector<float> line(T - 1 + x.size() + Simd::kReadAhead, 0.0f);
  std::copy(x.begin(), x.end(), line.begin() + (T - 1));
  std::vector<float> y(2 * x.size()), lanes(size_t(Simd::FirScratch(int(T), int(x.size()))));
  Simd::FirSymmetricDoubling(h.data(), int(T), line.data(), int(x.size()), y.data(), lanes.data());
  return y;
}

}  // namespace

// The full-band window (1152 taps) sums its far taps by a fast convolution.
// Against the direct sums it replaces, over hostile full-scale signals and a
// quiet one, two channels cut into changing blocks: the input samples pass
// to the bit, every half-way value lies within 2e-6 of the signal's peak
// (-114 dB; a wrong tap, partition or frame position errs by far more), and
// the values are the same bits however the signal is cut, down to one
// sample a call and calls that end mid-frame.
TEST(TruePeakInterpolator, LongWindowStaysWithinTheDirectSums) {
  const size_t frames = 12000;
  const struct Case {
    const char* name;
    float (*at)(size_t, BlocksTest::Noise&);
  } cases[] = {
      {"full-scale noise", [](size_t, BlocksTest::Noise& n) { return n(); }},
      {"sine at 0.998 of Nyquist", [](size_t i, BlocksTest::Noise&) { return float(std::sin(kPi * 0.998 * double(i))); }},
      {"Nyquist bursts", [](size_t i, BlocksTest::Noise&) { return (i / 300) % 2 ? (i % 2 ? 1.0f : -1.0f) : 0.0f; }},
      {"impulses", [](size_t i, BlocksTest::Noise&) { return i % 97 == 0 ? (i % 2 ? -1.0f : 1.0f) : 0.0f; }},
      {"full-scale DC", [](size_t, BlocksTest::Noise&) { return 1.0f; }},
      {"square of period 7", [](size_t i, BlocksTest::Noise&) { return i % 7 < 3 ? 1.0f : -1.0f; }},
      {"noise at -60 dB", [](size_t, BlocksTest::Noise& n) { return 1e-3f * n(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BlocksTest::Noise noise(17);
    std::vector<std::vector<float>> x(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
      x[0][i] = k.at(i, noise);
      x[1][i] = -0.5f * k.at(i + 5, noise);
    }
    auto run = [&](const std::vector<unsigned>& sizes) {
      DSP::TruePeakInterpolator p;
      p.Init(2, 2, 1152, 4.0f, 256);
      std::vector<std::vector<float>> y(2, std::vector<float>(2 * frames));
      size_t pos = 0;
      for (unsigned b = 0; pos < frames; ++b) {
        const unsigned n = unsigned(std::min<size_t>(sizes[b % sizes.size()], frames - pos));
        for (unsigned c = 0; c < 2; ++c) p.Process(c, x[c].data() + pos, n, y[c].data() + 2 * pos);
        pos += n;
      }
      return std::make_pair(p.StageTaps(0), y);
    };
    const auto changing = run({1, 8, 13, 256, 300, 64, 7, 127, 129, 128});
    const std::vector<float>& h = changing.first;
    ASSERT_EQ(1152u, h.size());
    for (unsigned c = 0; c < 2; ++c) {
      const std::vector<float> direct = DirectDoubling(h, x[c]);
      const std::vector<float>& y = changing.second[c];
      float peak = 0.0f;
      for (float v : x[c]) peak = std::max(peak, std::fabs(v));
      double worst = 0;
      for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(direct[2 * i], y[2 * i]) << c << " " << i;
        worst = std::max(worst, std::fabs(double(direct[2 * i + 1]) - y[2 * i + 1]));
      }
      EXPECT_LE(worst, 2e-6 * peak) << c;
    }
    for (const std::vector<unsigned>& sizes : {std::vector<unsigned>{1}, std::vector<unsigned>{256},
                                               std::vector<unsigned>{100, 28, 129}})
      EXPECT_EQ(changing.second, run(sizes).second);
  }
}

// Where only values over a limit matter, each group's bound holds the peaks
// of its eight windows with their Catmull-Rom refinement, on signals that
// put peaks between the samples (a tone a hair under the Nyquist frequency,
// alternating samples, a square of six samples, lone impulses) and on plain
// ones; the groups over the limit and the last column of each call hold the
// plain rows' values to the bit, through calls of changing length and calls
// of the plain form between.
TEST(TruePeakInterpolator, BoundsHoldThePeaksTheyLeaveOut) {
  const char* const kSignals[] = {"tone at 0.499", "alternating", "square of six", "impulses",
                                  "noise after silence", "slow tone and noise", "tone at 0.25"};
  const unsigned frames = 6000, lengths[] = {256, 37, 8, 200, 1, 256, 255, 64, 9};
  const float limit = 0.5f;
  for (const Config& c : {Config{8, 256, 5.0f}, Config{8, 1152, 4.0f}, Config{8, 64, 8.0f}}) {
    size_t settled = 0, exact = 0;
    for (unsigned s = 0; s < sizeof kSignals / sizeof kSignals[0]; ++s) {
      SCOPED_TRACE(testing::Message() << c.T << " taps, " << kSignals[s]);
      BlocksTest::Noise noise(5 + s);
      std::vector<float> x(frames);
      for (unsigned i = 0; i < frames; ++i) {
        const double t = double(i);
        const float values[] = {float(std::sin(2 * kPi * 0.499 * t + 0.3)), i % 2 ? 0.9f : -0.9f,
                                (i / 3) % 2 ? 0.9f : -0.9f, i % 97 == 0 ? (i % 194 ? 1.0f : -1.0f) : 0.0f,
                                i < 2000 ? 0.0f : noise(), float(0.8 * std::sin(2 * kPi * 0.01 * t)) + 0.05f * noise(),
                                float(0.9 * std::sin(2 * kPi * 0.25 * t + 1.0))};
        x[i] = values[s];
      }
      DSP::TruePeakInterpolator plain, bounded;
      plain.Init(1, c.F, c.T, c.beta, 256);
      bounded.Init(1, c.F, c.T, c.beta, 256);
      const unsigned stride = 256 + 8;
      std::vector<float> rows0(8 * stride, 0.0f), rows1(8 * stride, 0.0f), peaks(256), bounds(32);
      size_t call = 0;
      for (unsigned pos = 0; pos < frames; ++call) {
        const unsigned n = std::min(lengths[call % (sizeof lengths / sizeof lengths[0])], frames - pos);
        // Column 0 holds the last column of the call before.
        for (std::vector<float>* rows : {&rows0, &rows1})
          for (unsigned p = 0; p < 8; ++p) {
            float* row = rows->data() + size_t(p) * stride;
            row[0] = row[stride - 1];
            std::fill(row + 1, row + stride, -7.0f);
          }
        plain.ProcessRows(0, x.data() + pos, n, rows0.data() + 1, stride);
        const bool over = call % 7 != 3;
        if (over)
          bounded.ProcessRowsOver(0, x.data() + pos, n, limit, rows1.data() + 1, stride, bounds.data());
        else
          bounded.ProcessRows(0, x.data() + pos, n, rows1.data() + 1, stride);
        DSP::Shared::ZAV::TruePeaks8(rows0.data(), stride, n, true, peaks.data());
        for (unsigned m = 0; m < n && over; ++m) {
          const unsigned g = m / 8;
          ASSERT_LE(peaks[m], bounds[g]) << "window " << pos + m;
          const bool written = !(bounds[g] < limit);
          (written ? exact : settled) += 1;
          if (!written) continue;
          for (unsigned p = 0; p < 8; ++p)
            for (unsigned col : {m, m + 1}) {
              ASSERT_EQ(Bits(rows0[p * stride + col]), Bits(rows1[p * stride + col])) << pos + m << " " << p;
            }
        }
        for (unsigned p = 0; p < 8; ++p) {
          ASSERT_EQ(Bits(rows0[p * stride + n]), Bits(rows1[p * stride + n])) << "last column, " << pos;
          rows0[p * stride + stride - 1] = rows0[p * stride + n];
          rows1[p * stride + stride - 1] = rows1[p * stride + n];
        }
        pos += n;
      }
    }
    EXPECT_GT(settled, 1000u) << c.T;
    EXPECT_GT(exact, 1000u) << c.T;
  }
}

// The bounds' curvature factor, derived from the later doublings' own taps:
// each value between the first doubling's values x[0] and x[1] is their
// linear interpolation plus weights on the second differences of x (the
// remaining weights on x summed twice), and each second difference of three
// neighbouring values is such a sum too; a Catmull-Rom refinement adds at
// most max over t of t (1 - t)^2 / 2 of two of those to the larger value.
TEST(TruePeakInterpolator, CurvatureFactorCoversTheLaterDoublings) {
  DSP::TruePeakInterpolator ip;
  ip.Init(1, 8, 256, 5.0f, 64);
  ASSERT_EQ(ip.Stages(), 3u);
  // Weights on x[j - kOff] of a value; x[0] is at index kOff.
  const int kOff = 48, kSize = 2 * kOff;
  typedef std::vector<double> W;
  auto unit = [&](int j) {
    W w(kSize, 0.0);
    if (j + kOff >= 0 && j + kOff < kSize) w[size_t(j + kOff)] = 1.0;
    return w;
  };
  auto axpy = [](double a, const W& x, W& y) {
    for (size_t i = 0; i < y.size(); ++i) y[i] += a * x[i];
  };
  // A doubling's half-way value between its inputs u and u + 1.
  auto halfway = [&](unsigned s, const std::function<W(int)>& input, int u) {
    const std::vector<float>& h = ip.StageTaps(s);
    const int half = int(h.size()) / 2;
    W w(kSize, 0.0);
    for (size_t i = 0; i < h.size(); ++i) axpy(h[i], input(u - half + 1 + int(i)), w);
    return w;
  };
  // Second doubling's values z[2 v] = x[v], z[2 v + 1] half-way.
  auto z = [&](int k) { return k % 2 == 0 ? unit(k / 2) : halfway(1, unit, (k - 1) / 2); };
  // Values at quarter steps of x, q from -4 to 8: x[floor(q / 4)] + ...
  auto value = [&](int q) {
    const int v = q >= 0 ? q / 4 : -((3 - q) / 4), r = q - 4 * v;
    if (r == 0) return unit(v);
    if (r == 2) return z(2 * v + 1);
    return halfway(2, z, 2 * v + (r == 1 ? 0 : 1));
  };
  // The sum of the magnitudes of the weights on the second differences of x
  // of a combination that takes no constant and no slope.
  auto onSecondDifferences = [&](W w) {
    double once = 0.0, twice = 0.0, sum = 0.0;
    for (int i = 0; i < kSize; ++i) {
      once += w[size_t(i)];
      twice += once;
      sum += std::fabs(twice);
    }
    EXPECT_NEAR(once, 0.0, 1e-5);
    EXPECT_NEAR(twice, 0.0, 1e-4);
    return sum;
  };
  double rise = 0.0, bend = 0.0;
  for (int q = 1; q < 4; ++q) {
    W w = value(q);
    axpy(-(1.0 - q / 4.0), unit(0), w);
    axpy(-(q / 4.0), unit(1), w);
    rise = std::max(rise, onSecondDifferences(w));
  }
  for (int q = -3; q < 8; ++q) {
    W w = value(q - 1);
    axpy(-2.0, value(q), w);
    axpy(1.0, value(q + 1), w);
    bend = std::max(bend, onSecondDifferences(w));
  }
  double refine = 0.0;
  for (int i = 0; i <= 1000; ++i) {
    const double t = i / 1000.0;
    refine = std::max(refine, t * (1 - t) * (1 - t) / 2);
  }
  const double needed = rise + 2 * refine * bend;
  EXPECT_GT(rise, 0.3);
  EXPECT_GE(double(DSP::TruePeakInterpolator::kCurvature), needed) << rise << " " << bend;
}

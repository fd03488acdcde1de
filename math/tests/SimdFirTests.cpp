#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "math/SimdFir.h"

namespace {

std::vector<double> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

}  // namespace

// Against the plain sum in increasing order: within 1e-13 of sum |a b| (a
// double sum of a few hundred products errs by a few 1e-16 of it), for
// lengths around the eight- and four-wide steps and 1, 2 and 6 channels,
// each channel the same to the last bit whether it runs alone or paired.
TEST(SimdDotDouble, MatchesThePlainSum) {
  for (int n : {0, 1, 3, 4, 5, 15, 16, 17, 20, 64, 124, 127, 266}) {
    const std::vector<double> taps = Noise(size_t(n), unsigned(n) + 1);
    for (int channels : {1, 2, 6}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " channels " << channels);
      std::vector<std::vector<double>> x;
      std::vector<const double*> xp;
      for (int c = 0; c < channels; ++c) x.push_back(Noise(size_t(n), unsigned(100 + c)));
      for (auto& v : x) xp.push_back(v.data());
      std::vector<double> y(size_t(channels), -1.0);
      Simd::DotDouble(taps.data(), n, xp.data(), channels, y.data());
      for (int c = 0; c < channels; ++c) {
        double plain = 0, scale = 0;
        for (int j = 0; j < n; ++j) {
          plain += taps[size_t(j)] * x[size_t(c)][size_t(j)];
          scale += std::fabs(taps[size_t(j)] * x[size_t(c)][size_t(j)]);
        }
        EXPECT_NEAR(y[size_t(c)], plain, 1e-13 * scale) << c;
        double alone = -1.0;
        Simd::DotDouble(taps.data(), n, &xp[size_t(c)], 1, &alone);
        EXPECT_EQ(alone, y[size_t(c)]) << c;
      }
    }
  }
}

// The single-precision dot product against the sum in double precision:
// within 1e-6 of sum |a b| (a float sum of at most 64 products errs by a few
// 1e-7 of it), for lengths around the 8- and 16-wide steps.
TEST(SimdDotFloat, MatchesTheExactSum) {
  for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 24, 33, 45, 64}) {
    const std::vector<double> a = Noise(size_t(n), unsigned(n) + 7), b = Noise(size_t(n), unsigned(n) + 70);
    std::vector<float> af(a.begin(), a.end()), bf(b.begin(), b.end());
    double exact = 0, scale = 0;
    for (int j = 0; j < n; ++j) {
      exact += double(af[size_t(j)]) * bf[size_t(j)];
      scale += std::fabs(double(af[size_t(j)]) * bf[size_t(j)]);
    }
    EXPECT_NEAR(Simd::DotFloat(af.data(), bf.data(), n), exact, 1e-6 * scale + 1e-30) << n;
  }
}

// The many-output form against one DotDouble call per output: the same bits,
// for outputs with their own rows and input positions (in any order), in the
// plain order and by periods, lengths around the kernel's steps and 1, 2, 3
// and 6 channels.
TEST(SimdDotDouble, OutputsInOneCallKeepTheBitsOfSingleCalls) {
  for (int n : {1, 3, 4, 15, 17, 64, 124, 144, 266, 268})
    for (int channels : {1, 2, 3, 6}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " channels " << channels);
      const int outputs = 37, rowsCount = 5;
      std::vector<std::vector<double>> rows;
      for (int r = 0; r < rowsCount; ++r) rows.push_back(Noise(size_t(n), unsigned(7 * r + n)));
      std::vector<std::vector<double>> x;
      std::vector<const double*> xp;
      for (int c = 0; c < channels; ++c) x.push_back(Noise(size_t(n + 3 * outputs), unsigned(50 + c)));
      for (auto& v : x) xp.push_back(v.data());
      std::vector<const double*> rowOf;
      std::vector<uint64_t> at;
      for (int k = 0; k < outputs; ++k) {
        rowOf.push_back(rows[size_t((k * 3) % rowsCount)].data());
        at.push_back(uint64_t((k * 11) % (2 * outputs)));
      }
      std::vector<std::vector<double>> y(size_t(channels), std::vector<double>(size_t(outputs), -1.0));
      std::vector<double*> yp;
      for (auto& v : y) yp.push_back(v.data());
      for (int period : {1, 5, 40}) {
        for (auto& v : y) std::fill(v.begin(), v.end(), -1.0);
        Simd::DotDoubleOutputs(rowOf.data(), at.data(), outputs, period, n, xp.data(), channels, yp.data());
        for (int k = 0; k < outputs; ++k) {
          std::vector<const double*> in;
          for (int c = 0; c < channels; ++c) in.push_back(xp[size_t(c)] + at[size_t(k)]);
          std::vector<double> single(static_cast<size_t>(channels));
          Simd::DotDouble(rowOf[size_t(k)], n, in.data(), channels, single.data());
          for (int c = 0; c < channels; ++c)
            ASSERT_EQ(y[size_t(c)][size_t(k)], single[size_t(c)]) << period << " " << k << " " << c;
        }
      }
    }
}

// The split form against the plain double sum: within 1e-6 of sum |a b|
// over the single-precision taps, and the bits of a call with each output
// alone, for lengths on and off the 8- and 16-wide steps, double spans at
// the ends, inside and empty, and 1, 2 and 6 channels (6: two passes).
TEST(SimdDotSplit, MatchesThePlainSumAndKeepsItsBitsPerOutput) {
  struct Case {
    int n, from, to;
  } cases[] = {{1, 0, 0},     {7, 0, 0},     {8, 0, 8},      {17, 8, 16},     {24, 0, 0},    {45, 16, 32},
               {80, 0, 80},   {144, 40, 104}, {312, 112, 192}, {316, 304, 312}, {268, 0, 8}};
  for (const Case& t : cases)
    for (int channels : {1, 2, 6}) {
      SCOPED_TRACE(testing::Message() << "n " << t.n << " [" << t.from << ", " << t.to << ") channels " << channels);
      const int outputs = 29, rowsCount = 4;
      std::vector<std::vector<float>> rows;
      std::vector<std::vector<double>> wideRows;
      for (int r = 0; r < rowsCount; ++r) {
        const std::vector<double> v = Noise(size_t(t.n), unsigned(5 * r + t.n));
        rows.emplace_back(v.begin(), v.end());
        wideRows.emplace_back(rows.back().begin(), rows.back().end());
      }
      std::vector<std::vector<float>> x;
      std::vector<std::vector<double>> wideX;
      std::vector<const float*> xp;
      std::vector<const double*> wxp;
      for (int c = 0; c < channels; ++c) {
        const std::vector<double> v = Noise(size_t(t.n + 3 * outputs + Simd::kReadAhead), unsigned(90 + c));
        x.emplace_back(v.begin(), v.end());
        wideX.emplace_back(x.back().begin(), x.back().end());
      }
      for (int c = 0; c < channels; ++c) {
        xp.push_back(x[size_t(c)].data());
        wxp.push_back(wideX[size_t(c)].data());
      }
      std::vector<const float*> rowOf;
      std::vector<const double*> wideOf;
      std::vector<uint64_t> at;
      for (int k = 0; k < outputs; ++k) {
        const size_t r = size_t((k * 3) % rowsCount);
        rowOf.push_back(rows[r].data());
        wideOf.push_back(wideRows[r].data());
        at.push_back(uint64_t((k * 7) % (2 * outputs)));
      }
      for (int period : {1, 4, 40}) {
        std::vector<std::vector<float>> y(size_t(channels), std::vector<float>(size_t(outputs), -1.0f));
        std::vector<float*> yp;
        for (auto& v : y) yp.push_back(v.data());
        Simd::DotSplitOutputs(rowOf.data(), wideOf.data(), t.from, t.to, at.data(), outputs, period, t.n, xp.data(),
                              wxp.data(), channels, yp.data());
        for (int k = 0; k < outputs; ++k)
          for (int c = 0; c < channels; ++c) {
            double plain = 0, scale = 0;
            for (int j = 0; j < t.n; ++j) {
              const double p = wideOf[size_t(k)][j] * wxp[size_t(c)][at[size_t(k)] + size_t(j)];
              plain += p;
              if (j < t.from || j >= t.to) scale += std::fabs(p);
            }
            const float value = y[size_t(c)][size_t(k)];
            ASSERT_NEAR(value, plain, 1e-6 * scale + 1e-7 * std::fabs(plain) + 1e-30) << period << " " << k;
            const float* in = xp[size_t(c)] + at[size_t(k)];
            const double* wideIn = wxp[size_t(c)] + at[size_t(k)];
            float alone = -1.0f;
            float* ap = &alone;
            const uint64_t zero = 0;
            Simd::DotSplitOutputs(&rowOf[size_t(k)], &wideOf[size_t(k)], t.from, t.to, &zero, 1, 1, t.n, &in, &wideIn,
                                  1, &ap);
            ASSERT_EQ(alone, value) << period << " " << k << " " << c;
          }
      }
    }
}

// Groups of consecutive outputs as lanes: each lane against the plain double
// sum of its taps (within 1e-6 of sum |a b| over its single-precision taps),
// for every run of lanes the same bits as when all lanes run, and nothing
// read outside the run's inputs (those are NaN); lanes one to two inputs
// apart (interpolation), 2.2 apart (decimation), sharing inputs, with rows
// that start late (the one-table form's leading zeros), double spans inside,
// at an end, everywhere and nowhere, 1, 2 and 3 channels; where the
// processor has 512-bit vectors, both their form and the 256-bit one, which
// give the same bits (an export does not depend on the processor); where
// every tap is in double precision, the all-double entry gives the same bits.
TEST(SimdGroupOutputs, MatchThePlainSumAndKeepTheirBitsInAnyRun) {
  struct Case {
    std::vector<int> start, late;  // per lane: first input, taps it skips
    int n, wideFrom, wideTo;       // row length, taps in double
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, 124, 40, 80},
      {{0, 2, 4, 6, 8, 10, 13}, {0, 0, 0, 0, 0, 0, 0}, 268, 96, 176},
      {{0, 0, 1, 1, 2, 3, 3, 4}, {0, 0, 0, 0, 0, 0, 0, 0}, 37, 0, 0},
      {{0, 1, 1, 2}, {0, 0, 0, 0}, 20, 0, 20},
      {{0, 1, 2, 2, 3, 4, 5, 6}, {3, 0, 2, 1, 3, 0, 1, 2}, 45, 16, 40},
      {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, 30, 22, 30},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int caseIndex = 0;
  for (const Case& t : cases) {
    const int W = int(t.start.size());
    // Lane i applies row[i][j], j in [late[i], n), to input start[i] + j - late[i].
    std::vector<std::vector<double>> row;
    for (int i = 0; i < W; ++i) {
      std::vector<double> r = Noise(size_t(t.n), unsigned(31 * caseIndex + i));
      for (double& v : r) v = double(float(v));
      row.push_back(r);
    }
    std::vector<int> start(t.start), end(static_cast<size_t>(W), 0);
    int length = 0, wideLo = 1 << 20, wideHi = 0, allLo = 0, allHi = 1 << 20;
    for (int i = 0; i < W; ++i) {
      const int late = t.late[size_t(i)];
      end[size_t(i)] = start[size_t(i)] + t.n - late;
      length = std::max(length, end[size_t(i)]);
      const int a = start[size_t(i)] + std::max(t.wideFrom, late) - late;
      const int b = start[size_t(i)] + std::max(t.wideTo, late) - late;
      if (a < b) wideLo = std::min(wideLo, a), wideHi = std::max(wideHi, b);
      allLo = std::max(allLo, a);
      allHi = std::min(allHi, b);
    }
    if (wideLo >= wideHi) wideLo = wideHi = 0;
    std::vector<float> taps(size_t(length) * 8, 0.0f);
    std::vector<double> wide(size_t(wideHi - wideLo) * 8, 0.0);
    for (int i = 0; i < W; ++i)
      for (int j = t.late[size_t(i)]; j < t.n; ++j) {
        const int m = start[size_t(i)] + j - t.late[size_t(i)];
        if (j >= t.wideFrom && j < t.wideTo)
          wide[size_t(m - wideLo) * 8 + size_t(i)] = row[size_t(i)][size_t(j)];
        else
          taps[size_t(m) * 8 + size_t(i)] = float(row[size_t(i)][size_t(j)]);
      }
    Simd::TapGroup g;
    g.taps = taps.data();
    g.wideTaps = wide.data();
    g.start = start.data();
    g.end = end.data();
    g.length = length;
    g.lanes = W;
    g.wideFrom = wideLo;
    g.wideLength = wideHi - wideLo;
    g.skipFrom = allLo < allHi ? allLo : 0;
    g.skipTo = allLo < allHi ? allHi : 0;
    // Both forms where the processor has 512-bit vectors.
    struct Form {
      explicit Form(bool wide) { Simd::AllowWideVectors(wide); }
      ~Form() { Simd::AllowWideVectors(true); }
    };
    std::map<std::vector<int>, float> wideBits;
    for (bool wide : {true, false})
    for (int channels : {1, 2, 3}) {
      if (!wide && !Simd::WideVectorsAvailable()) continue;
      const Form form(wide);
      SCOPED_TRACE(testing::Message() << "case " << caseIndex << " channels " << channels << (wide ? "" : " 256-bit"));
      const int64_t at = 5;  // the group's input row 0
      std::vector<std::vector<float>> x;
      for (int c = 0; c < channels; ++c) {
        const std::vector<double> v = Noise(size_t(at + length + 8), unsigned(70 + c));
        x.emplace_back(v.begin(), v.end());
      }
      std::vector<float> all(size_t(channels) * 8);
      for (int from = 0; from < W; ++from)
        for (int to = W; to > from; --to) {
          // Only the run's inputs are numbers.
          int hi = 0;
          for (int i = from; i < to; ++i) hi = std::max(hi, end[size_t(i)]);
          std::vector<std::vector<float>> xr(x);
          std::vector<std::vector<double>> wx;
          std::vector<const float*> xp;
          std::vector<const double*> wxp;
          for (auto& v : xr) {
            for (int64_t k = 0; k < int64_t(v.size()); ++k)
              if (k < at + start[size_t(from)] || k >= at + hi) v[size_t(k)] = nan;
            wx.emplace_back(v.begin(), v.end());
          }
          for (int c = 0; c < channels; ++c) {
            xp.push_back(xr[size_t(c)].data());
            wxp.push_back(wx[size_t(c)].data());
          }
          std::vector<std::vector<float>> y(size_t(channels), std::vector<float>(8, -1.0f));
          std::vector<float*> yp;
          for (auto& v : y) yp.push_back(v.data());
          Simd::GroupOutputs(g, from, to, at, xp.data(), wxp.data(), channels, yp.data());
          if (t.wideFrom == 0 && t.wideTo == t.n) {
            // Every tap in double precision: the same bits without the
            // single-precision inputs.
            Simd::TapGroup d = g;
            d.skipFrom = 0;
            d.skipTo = length;
            std::vector<std::vector<float>> yd(size_t(channels), std::vector<float>(8, -1.0f));
            std::vector<float*> ydp;
            for (auto& v : yd) ydp.push_back(v.data());
            Simd::GroupOutputsDouble(d, from, to, at, wxp.data(), channels, ydp.data());
            ASSERT_EQ(y, yd) << "all-double entry, lanes [" << from << ", " << to << ")";
          }
          for (int c = 0; c < channels; ++c)
            for (int i = from; i < to; ++i) {
              double plain = 0, scale = 0;
              for (int j = t.late[size_t(i)]; j < t.n; ++j) {
                const double p = row[size_t(i)][size_t(j)] *
                                 double(x[size_t(c)][size_t(at + start[size_t(i)] + j - t.late[size_t(i)])]);
                plain += p;
                if (j < t.wideFrom || j >= t.wideTo) scale += std::fabs(p);
              }
              const float value = y[size_t(c)][size_t(i - from)];
              if (Simd::WideVectorsAvailable()) {
                const std::vector<int> key{channels, from, to, c, i};
                if (wide)
                  wideBits[key] = value;
                else
                  ASSERT_EQ(value, wideBits.at(key)) << "not the 512-bit form's bits: lanes [" << from << ", " << to
                                                     << ") lane " << i;
              }
              ASSERT_NEAR(value, plain, 1e-6 * scale + 1e-7 * std::fabs(plain) + 1e-30)
                  << "lanes [" << from << ", " << to << ") lane " << i;
              if (from == 0 && to == W)
                all[size_t(c) * 8 + size_t(i)] = value;
              else
                ASSERT_EQ(value, all[size_t(c) * 8 + size_t(i)]) << "lanes [" << from << ", " << to << ") lane " << i;
            }
          for (int c = 0; c < channels; ++c)
            for (int i = to - from; i < 8; ++i) ASSERT_EQ(y[size_t(c)][size_t(i)], -1.0f) << "written past the run";
        }
    }
    ++caseIndex;
  }
}

// Window peaks against the loop that keeps the first strictly larger value:
// the same value bits and position, for noise, ties (the first wins), zeros
// of both signs, infinities and NaN anywhere in a window.
TEST(SimdWindowPeaks8, AreTheFirstLargestValues) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::vector<float>> windows = {
      {0, 0, 0, 0, 0, 0, 0, 0},         {-0.0f, 0, -0.0f, 0, 0, 0, 0, 0}, {1, 3, 2, 3, 0, 3, 1, 1},
      {5, 4, 3, 2, 1, 0, -1, -2},       {-2, -1, 0, 1, 2, 3, 4, 5},       {1, inf, 2, inf, 0, 0, 0, 0},
      {nan, 1, 2, 3, 4, 5, 6, 7},       {1, 2, nan, 9, 4, 5, 6, 7},       {1, 2, 3, 4, 5, 6, 7, nan},
      {-inf, -inf, -5, -inf, -1, -1, -3, -inf}};
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  for (int w = 0; w < 200; ++w) {
    std::vector<float> v(8);
    for (float& x : v) x = std::round(d(rng) * 6.0f) / 6.0f;  // many ties
    windows.push_back(v);
  }
  std::vector<float> x;
  for (const auto& w : windows) x.insert(x.end(), w.begin(), w.end());
  // Counts on and off the eight windows taken at a time; nothing written
  // past the count.
  for (int count : {1, 7, 8, 9, 17, int(windows.size())}) {
    SCOPED_TRACE(count);
    std::vector<float> peak(size_t(count) + 1, -1.0f);
    std::vector<unsigned char> position(size_t(count) + 1, 99);
    Simd::WindowPeaks8(x.data(), count, peak.data(), position.data());
    EXPECT_EQ(-1.0f, peak.back());
    EXPECT_EQ(99, position.back());
    for (int j = 0; j < count; ++j) {
      const float* w = x.data() + 8 * j;
      float best = w[0];
      unsigned at = 0;
      for (unsigned i = 1; i < 8; ++i)
        if (w[i] > best) best = w[i], at = i;
      uint32_t a, b;
      std::memcpy(&a, &peak[size_t(j)], 4);
      std::memcpy(&b, &best, 4);
      EXPECT_EQ(a, b) << j;
      EXPECT_EQ(unsigned(position[size_t(j)]), at) << j;
    }
  }
}

namespace {

// The same bits, or both NaN (which NaN an addition passes on depends on the
// order of its operands, which the compiler may swap).
bool SameValues(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i)
    if (std::memcmp(a + i, b + i, sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

}  // namespace

// The lane-form filter against Decimate with D = 1, bit for bit (any NaN for
// a NaN), and against
// the plain sum in increasing order within 1e-6 of sum |h x|: tap counts on
// and off the group of eight, output counts on and off the block of 64,
// infinities and NaNs among the inputs (each output sees only its own
// inputs), and nothing written past the outputs asked for; in vectors of
// eight and, where the processor has them, of sixteen.
TEST(SimdFir, MatchesDecimateToTheBitAndThePlainSum) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Form {
    explicit Form(bool wide) { Simd::AllowWideVectors(wide); }
    ~Form() { Simd::AllowWideVectors(true); }
  };
  for (bool wide : {true, false})
  for (int L : {1, 7, 8, 9, 17, 64, 100, 128, 256})
    for (int outputs : {1, 63, 64, 65, 130, 192, 256, 300})
      for (bool special : {false, true}) {
        const Form form(wide);
        SCOPED_TRACE(testing::Message() << L << " taps, " << outputs << " outputs, special " << special
                                        << (wide ? "" : ", 256-bit"));
        const std::vector<double> t = Noise(size_t(L), unsigned(L) + 3), v = Noise(size_t(outputs + L + 40), 9);
        std::vector<float> taps(t.begin(), t.end()), x(v.begin(), v.end());
        if (special) {
          x[size_t(outputs / 2)] = inf;
          x[size_t(outputs / 3 + L)] = -inf;
          x[size_t(outputs - 1)] = nan;
        }
        std::vector<float> lanes(size_t(Simd::FirScratch(L, outputs)) + 1, -5.0f);
        const float guard = lanes.back();
        std::vector<float> got(size_t(outputs) + 8, 7.0f), want(size_t(outputs), -1.0f);
        Simd::Fir(taps.data(), L, x.data(), outputs, got.data(), lanes.data());
        Simd::Decimate(taps.data(), L, 1, x.data(), outputs, want.data(), nullptr);
        EXPECT_TRUE(SameValues(want.data(), got.data(), outputs));
        for (size_t j = size_t(outputs); j < got.size(); ++j) ASSERT_EQ(7.0f, got[j]) << "written past the end";
        EXPECT_EQ(guard, lanes.back()) << "scratch overrun";
        for (int m = 0; m < outputs; ++m) {
          double plain = 0.0, scale = 0.0;
          for (int i = 0; i < L; ++i) {
            plain += double(taps[size_t(i)]) * x[size_t(m + i)];
            scale += std::fabs(double(taps[size_t(i)]) * x[size_t(m + i)]);
          }
          if (std::isfinite(plain))
            ASSERT_NEAR(plain, got[size_t(m)], 1e-6 * scale) << m;
          else
            ASSERT_FALSE(std::isfinite(got[size_t(m)])) << m;
        }
      }
}

// The symmetric form against the plain sum in double precision within 1e-6
// of sum |h x| (measured: under 2e-7), and the same bits for every output
// whatever the number of outputs asked for and where the call starts (blocks
// of 64 in the lane form, the rest from the inputs as they lie): tap counts
// odd and even, on and off the group of eight, output counts on and off the
// block; infinities and NaNs among the inputs reach only their own outputs;
// nothing written past the outputs or the scratch. The doubling form puts
// each output after the input in the middle of its window; the form by phase
// takes and gives those values laid out by phase. Where the processor has
// 512-bit vectors, their form and the 256-bit one give the same bits.
TEST(SimdFirSymmetric, MatchesThePlainSumAndDoesNotDependOnTheCount) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  double worst = 0.0;
  for (int L : {1, 2, 7, 8, 9, 16, 17, 64, 100, 256, 1152})
    for (bool special : {false, true}) {
      SCOPED_TRACE(testing::Message() << L << " taps, special " << special);
      const std::vector<double> t = Noise(size_t(L), unsigned(L) + 3);
      std::vector<float> taps(static_cast<size_t>(L));
      for (int i = 0; i < L; ++i) taps[size_t(i)] = float(t[size_t(std::min(i, L - 1 - i))]);
      const int most = 300;
      const std::vector<double> v = Noise(size_t(most + L + 40), 9);
      std::vector<float> x(v.begin(), v.end());
      if (special) {
        x[size_t(most / 2)] = inf;
        x[size_t(most / 3 + L)] = -inf;
        x[size_t(most - 1)] = nan;
      }
      std::vector<float> all(static_cast<size_t>(most)), lanes(static_cast<size_t>(Simd::FirScratch(L, most)));
      Simd::FirSymmetric(taps.data(), L, x.data(), most, all.data(), lanes.data());
      if (Simd::WideVectorsAvailable()) {
        // The form for 512-bit vectors (two blocks at a time) and the other.
        std::vector<float> narrow(static_cast<size_t>(most));
        Simd::AllowWideVectors(false);
        Simd::FirSymmetric(taps.data(), L, x.data(), most, narrow.data(), lanes.data());
        Simd::AllowWideVectors(true);
        EXPECT_TRUE(SameValues(all.data(), narrow.data(), most)) << "256-bit form";
      }
      for (int m = 0; m < most; ++m) {
        double plain = 0.0, scale = 0.0;
        for (int i = 0; i < L; ++i) {
          plain += double(taps[size_t(i)]) * x[size_t(m + i)];
          scale += std::fabs(double(taps[size_t(i)]) * x[size_t(m + i)]);
        }
        if (std::isfinite(plain)) {
          ASSERT_NEAR(plain, all[size_t(m)], 1e-6 * scale) << m;
          if (scale > 0) worst = std::max(worst, std::fabs(plain - all[size_t(m)]) / scale);
        } else {
          ASSERT_FALSE(std::isfinite(all[size_t(m)])) << m;
        }
      }
      for (int outputs : {1, 7, 63, 64, 65, 130, 256}) {
        std::vector<float> scratch(size_t(Simd::FirScratch(L, outputs)) + 1, -5.0f);
        const float guard = scratch.back();
        std::vector<float> got(size_t(outputs) + 8, 7.0f);
        Simd::FirSymmetric(taps.data(), L, x.data(), outputs, got.data(), scratch.data());
        EXPECT_TRUE(SameValues(all.data(), got.data(), outputs)) << outputs;
        for (size_t j = size_t(outputs); j < got.size(); ++j) ASSERT_EQ(7.0f, got[j]) << "written past the end";
        EXPECT_EQ(guard, scratch.back()) << "scratch overrun";
        if (L % 2 == 0) {
          // The doubling form: each output after the input in the middle of
          // its window, the same bits.
          std::vector<float> doubled(size_t(2 * outputs) + 8, 7.0f);
          Simd::FirSymmetricDoubling(taps.data(), L, x.data(), outputs, doubled.data(), scratch.data());
          std::vector<float> want(size_t(2 * outputs));
          for (int m = 0; m < outputs; ++m) {
            want[size_t(2 * m)] = x[size_t(m + L / 2 - 1)];
            want[size_t(2 * m + 1)] = all[size_t(m)];
          }
          EXPECT_TRUE(SameValues(want.data(), doubled.data(), 2 * outputs)) << outputs;
          for (size_t j = size_t(2 * outputs); j < doubled.size(); ++j) ASSERT_EQ(7.0f, doubled[j]) << "past the end";
        }
        // A later start: outputs m of a call at x + s are outputs s + m of one at x.
        const int s = 37;
        Simd::FirSymmetric(taps.data(), L, x.data() + s, outputs, got.data(), scratch.data());
        EXPECT_TRUE(SameValues(all.data() + s, got.data(), std::min(outputs, most - s))) << outputs;
      }
      if (L % 2 == 0)
        for (int P : {1, 2, 4, 8})
          for (int first : {0, 1, 3})
            for (int columns : {1, 7, 8, 9, 24, 33}) {
              // The doubling by phase: the input laid out P to a column, the
              // output 2 P to a column, FirSymmetric's bits; nothing written
              // past the columns.
              if (first + P * columns > most) continue;
              const int inColumns = (most + L + 40) / P;
              std::vector<std::vector<float>> in(size_t(P), std::vector<float>(size_t(inColumns), 0.0f));
              for (int c = 0; c < inColumns; ++c)
                for (int r = 0; r < P; ++r) in[size_t(r)][size_t(c)] = x[size_t(P * c + r)];
              std::vector<std::vector<float>> out(size_t(2 * P), std::vector<float>(size_t(columns) + 8, 7.0f));
              std::vector<const float*> inRows;
              std::vector<float*> outRows;
              for (auto& row : in) inRows.push_back(row.data());
              for (auto& row : out) outRows.push_back(row.data());
              Simd::FirSymmetricDoublingPhases(taps.data(), L, inRows.data(), P, first, columns, outRows.data());
              for (int r = 0; r < P; ++r) {
                std::vector<float> odd(size_t(columns) + 8, 7.0f), even(size_t(columns) + 8, 7.0f);
                for (int q = 0; q < columns; ++q) {
                  odd[size_t(q)] = all[size_t(first + P * q + r)];
                  even[size_t(q)] = x[size_t(first + P * q + r + L / 2 - 1)];
                }
                EXPECT_TRUE(SameValues(odd.data(), out[size_t(2 * r + 1)].data(), columns + 8))
                    << "phases " << P << " first " << first << " columns " << columns << " row " << 2 * r + 1;
                EXPECT_TRUE(SameValues(even.data(), out[size_t(2 * r)].data(), columns + 8))
                    << "phases " << P << " first " << first << " columns " << columns << " row " << 2 * r;
              }
            }
    }
  RecordProperty("worst_deviation_ppb", int(worst * 1e9));
}

// Decimation against the plain sum in double precision (within 1e-6 of sum
// |h|), and the same bits with and without 512-bit vectors, for factors
// with and without the de-interleaving by vectors and output counts around
// the passes of 64 and 32.
TEST(SimdDecimate, MatchesThePlainSumAndKeepsItsBitsOnAnyVectorWidth) {
  for (int D : {1, 2, 3, 4})
    for (int L : {1, 4, 21, 84})
      for (int outputs : {1, 31, 64, 65, 200}) {
        SCOPED_TRACE(testing::Message() << "D " << D << " L " << L << " outputs " << outputs);
        const std::vector<double> hd = Noise(size_t(L), unsigned(L * 7 + D));
        const std::vector<float> taps(hd.begin(), hd.end());
        const std::vector<double> xd = Noise(size_t(outputs * D + L + 64), unsigned(outputs + D));
        const std::vector<float> x(xd.begin(), xd.end());
        std::vector<float> lanes(size_t(Simd::DecimateScratch(L, D, outputs)) + 1);
        std::vector<float> wide(size_t(outputs) + 8, 9.0f), narrow(wide);
        Simd::Decimate(taps.data(), L, D, x.data(), outputs, wide.data(), lanes.data());
        Simd::AllowWideVectors(false);
        Simd::Decimate(taps.data(), L, D, x.data(), outputs, narrow.data(), lanes.data());
        Simd::AllowWideVectors(true);
        ASSERT_EQ(0, std::memcmp(wide.data(), narrow.data(), wide.size() * sizeof(float)))
            << "512-bit vectors and the narrower ones differ";
        double sumH = 0;
        for (float h : taps) sumH += std::fabs(h);
        for (int m = 0; m < outputs; ++m) {
          double plain = 0;
          for (int i = 0; i < L; ++i) plain += double(taps[size_t(i)]) * x[size_t(m * D + i)];
          ASSERT_NEAR(wide[size_t(m)], plain, 1e-6 * sumH) << "output " << m;
        }
        for (size_t j = size_t(outputs); j < wide.size(); ++j) ASSERT_EQ(9.0f, wide[j]) << "written past the end";
      }
}

// Interpolation by P phases against each phase run alone (P = 1): the same
// bits in the same places, whatever the phase count (the ones with their own
// interleaving and the others), the first phase and an output count on or
// off the block of positions; within 1e-6 of sum |h| of the plain sum in
// double precision; nothing written past the outputs; the same bits with
// and without 512-bit vectors.
TEST(SimdInterpolatePhases, KeepEachPhasesBitsInSequenceOrder) {
  for (int P : {1, 2, 3, 4, 5, 8, 9, 16, 64})
    for (int L : {1, 5, 24, 32})
      for (int outputs : {1, 7, 16 * P, 16 * P + 3, 5 * 16 * P - 1}) {
        const int firstPhases[] = {0, P / 2, P - 1};
        for (int firstPhase : firstPhases) {
          SCOPED_TRACE(testing::Message() << "P " << P << " L " << L << " outputs " << outputs << " first "
                                          << firstPhase);
          const std::vector<double> hd = Noise(size_t(P * L), unsigned(P * 131 + L));
          const std::vector<float> rows(hd.begin(), hd.end());
          const int positions = (firstPhase + outputs + P - 1) / P;
          const std::vector<double> xd = Noise(size_t(positions + L + 64), unsigned(outputs + 3));
          const std::vector<float> x(xd.begin(), xd.end());
          std::vector<float> out(size_t(outputs) + 8, 9.0f), narrow(out);
          Simd::InterpolatePhases(rows.data(), P, L, x.data(), firstPhase, outputs, out.data());
          Simd::AllowWideVectors(false);
          Simd::InterpolatePhases(rows.data(), P, L, x.data(), firstPhase, outputs, narrow.data());
          Simd::AllowWideVectors(true);
          ASSERT_EQ(0, std::memcmp(out.data(), narrow.data(), out.size() * sizeof(float)))
              << "512-bit vectors and the narrower ones differ";
          for (int p = 0; p < P; ++p) {
            std::vector<float> alone(size_t(positions), 0.0f);
            Simd::InterpolatePhases(rows.data() + size_t(p) * size_t(L), 1, L, x.data(), 0, positions, alone.data());
            double sumH = 0;
            for (int i = 0; i < L; ++i) sumH += std::fabs(rows[size_t(p * L + i)]);
            for (int k = 0; k < positions; ++k) {
              const int j = k * P + p - firstPhase;
              if (j < 0 || j >= outputs) continue;
              ASSERT_EQ(0, std::memcmp(&alone[size_t(k)], &out[size_t(j)], sizeof(float)))
                  << "output " << j << ": " << out[size_t(j)] << " alone " << alone[size_t(k)];
              double plain = 0;
              for (int i = 0; i < L; ++i) plain += double(rows[size_t(p * L + i)]) * x[size_t(k + i)];
              ASSERT_NEAR(out[size_t(j)], plain, 1e-6 * sumH) << "output " << j;
            }
          }
          for (size_t j = size_t(outputs); j < out.size(); ++j) ASSERT_EQ(9.0f, out[j]) << "written past the end";
        }
      }
}

// Interleaving against the plain loop, bit for bit (NaN payloads and signed
// zeros kept: values are moved, not computed), at counts on and off the
// lane width; nothing written past 2 n.
TEST(SimdInterleave2, PutsTheRowsSideBySide) {
  for (int n : {0, 1, 7, 8, 9, 17, 64, 100}) {
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      a[size_t(i)] = float(i) + 0.25f;
      b[size_t(i)] = -float(i) - 0.5f;
    }
    if (n > 3) {
      a[1] = -0.0f;
      uint32_t payload = 0x7FC01234u;
      std::memcpy(&b[2], &payload, sizeof payload);
    }
    std::vector<float> out(size_t(2 * n) + 4, 9.0f);
    Simd::Interleave2(a.data(), b.data(), n, out.data());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(0, std::memcmp(&a[size_t(i)], &out[size_t(2 * i)], sizeof(float))) << n << " " << i;
      EXPECT_EQ(0, std::memcmp(&b[size_t(i)], &out[size_t(2 * i + 1)], sizeof(float))) << n << " " << i;
    }
    for (size_t j = size_t(2 * n); j < out.size(); ++j) EXPECT_EQ(9.0f, out[j]) << "written past the end";
  }
}

// The causal block sums against the plain sum in double precision (within
// 1e-6 of sum |x h|), and the same bits whatever range a call asks for: a
// block of 256 and one of 100 (not a multiple of the group) cut into runs
// of 1, 37 or the whole block, the samples not yet come left at zero; with
// 512-bit vectors and without.
TEST(SimdCausalBlockSums, MatchThePlainSumAndKeepTheirBitsForAnyCut) {
  for (int B : {256, 100}) {
    SCOPED_TRACE(B);
    const int rounded = (B + Simd::kCausalGroup - 1) / Simd::kCausalGroup * Simd::kCausalGroup;
    const std::vector<double> hv = Noise(size_t(B), 21), xv = Noise(size_t(B), 22);
    std::vector<float> padded(size_t(Simd::kCausalPadding + rounded), 0.0f);
    for (int k = 0; k < B; ++k) padded[size_t(Simd::kCausalPadding + k)] = float(hv[size_t(k)]);
    const float* h = padded.data() + Simd::kCausalPadding;
    const auto run = [&](int cut) {
      std::vector<float> x(size_t(rounded), 0.0f), out(size_t(B), -9.0f);
      for (int from = 0; from < B; from += cut) {
        const int to = std::min(B, from + cut);
        for (int m = from; m < to; ++m) x[size_t(m)] = float(xv[size_t(m)]);
        Simd::CausalBlockSums(padded.data(), x.data(), from, to, out.data());
      }
      return out;
    };
    const std::vector<float> whole = run(B);
    for (int p = 0; p < B; ++p) {
      double plain = 0.0, scale = 0.0;
      for (int m = 0; m <= p; ++m) {
        plain += double(float(xv[size_t(m)])) * h[p - m];
        scale += std::fabs(double(float(xv[size_t(m)])) * h[p - m]);
      }
      ASSERT_NEAR(plain, whole[size_t(p)], 1e-6 * scale) << p;
    }
    for (int cut : {1, 37}) EXPECT_EQ(whole, run(cut)) << "runs of " << cut;
    // The 512-bit form, where the processor has it, gives the same bits.
    Simd::AllowWideVectors(false);
    const std::vector<float> narrow = run(B), narrowCut = run(37);
    Simd::AllowWideVectors(true);
    EXPECT_EQ(0, std::memcmp(whole.data(), narrow.data(), whole.size() * sizeof(float))) << "wide and narrow forms";
    EXPECT_EQ(0, std::memcmp(whole.data(), narrowCut.data(), whole.size() * sizeof(float)));
  }
}

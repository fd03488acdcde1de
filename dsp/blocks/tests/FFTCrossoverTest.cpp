/*
 * Checks that Crossover splits a signal into bands that add up to the input delayed by half the
 * filter length less one sample. Split is the common path: it runs a mono signal through Process
 * in calls of chosen sizes and gathers one vector per band, while the crossover keeps its history
 * from call to call. Several tests repeat this for the three engines, which must agree within
 * rounding. Others cover the band curves, redesign while running, buffer layouts, copying,
 * whole-buffer processing and calls above the maximum block size. Init and Configure come before
 * any processing, and a test that picks an engine does so between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/kernels/FFTCrossover.h"

using BlocksTest::HeapCounter;
using BlocksTest::Noise;

namespace {

const int kEngines[] = {Crossover::kNoLockEngine, Crossover::kPartConvEngine, Crossover::kFilterBankEngine};

std::vector<float> NoiseSignal(size_t n, uint32_t seed) {
  Noise noise(seed);
  std::vector<float> v(n);
  for (auto& x : v) x = noise();
  return v;
}

// Runs a crossover over a mono signal in calls of the given sizes and
// returns the band outputs, one vector per band.
std::vector<std::vector<float>> Split(Crossover& x, const std::vector<float>& in, const std::vector<unsigned>& calls) {
  const int bands = x.GetNumBands();
  std::vector<std::vector<float>> outs(size_t(bands), std::vector<float>(in.size()));
  std::vector<float> block;
  size_t pos = 0, call = 0;
  while (pos < in.size()) {
    const unsigned n = unsigned(std::min<size_t>(calls[call++ % calls.size()], in.size() - pos));
    // In-place processing needs room for all bands in one buffer: the input fills the first n
    // samples and band b comes back at b * n. With 2 bands and n = 100, band 1 is read from 100 to
    // 199.
    block.assign(size_t(bands) * n, 0.0f);
    std::copy(in.begin() + long(pos), in.begin() + long(pos + n), block.begin());
    float* ch[1] = {block.data()};
    x.Process(ch, n, nullptr);  // in place
    for (int b = 0; b < bands; ++b)
      std::copy(block.begin() + long(b) * n, block.begin() + long(b + 1) * n, outs[size_t(b)].begin() + long(pos));
    pos += n;
  }
  return outs;
}

}  // namespace

TEST(FFTCrossover, TwoBandsSumToTheDelayedInputOnEveryEngine) {
  const float cutoff = 1000.0f;
  const std::vector<float> in = NoiseSignal(12000, 5);
  std::vector<std::vector<float>> lows;
  for (int engine : kEngines) {
    Crossover x;
    x.Init(1, 44100, 512);
    x.engine = engine;
    x.Configure(2, 2048, &cutoff, true, 44100.0f, 0.9f, 9.0f);
    ASSERT_EQ(x.GetLatency(), 1023);
    const auto outs = Split(x, in, {512, 100, 1, 300, 512, 37});
    for (size_t i = 0; i < in.size(); ++i) {
      // The latency is 2048 / 2 - 1 = 1023, and the output is silent until the first input sample
      // arrives there.
      const float expected = i >= 1023 ? in[i - 1023] : 0.0f;
      ASSERT_NEAR(outs[0][i] + outs[1][i], expected, 1e-6) << "engine " << engine << " at " << i;
    }
    // The low band really is the designed filter.
    std::vector<float> ir;
    x.GetImpulseResponse(ir, 0);
    ASSERT_EQ(ir.size(), 2048u);
    // Starting at 5000 keeps in[i - k] inside the signal for all 2048 taps, so the direct
    // convolution is complete.
    for (size_t i = 5000; i < 5100; ++i) {
      double ref = 0;
      for (size_t k = 0; k < ir.size(); ++k) ref += double(ir[k]) * in[i - k];
      ASSERT_NEAR(outs[0][i], ref, 1e-4) << "engine " << engine << " at " << i;
    }
    lows.push_back(outs[0]);
  }
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(lows[0][i], lows[1][i], 1e-4);
    ASSERT_NEAR(lows[0][i], lows[2][i], 1e-4);
  }
}

// Filters no longer than the block run as one partition and the bands above
// the first read its input spectra.
TEST(FFTCrossover, ShortFiltersShareTheInputSpectra) {
  const float cutoffs[2] = {300.0f, 3000.0f};
  Crossover x;
  x.Init(1, 48000, 1024);
  x.engine = Crossover::kPartConvEngine;
  x.Configure(3, 256, cutoffs, true, 48000.0f, 0.9f, 9.0f);
  const std::vector<float> in = NoiseSignal(5000, 19);
  const auto outs = Split(x, in, {1024, 100, 1, 700, 333});
  for (int band = 0; band < 2; ++band) {
    std::vector<float> ir;
    x.GetImpulseResponse(ir, unsigned(band));
    // From 300 on, all 256 taps have input behind them. The top band is left out here and is
    // covered by the sum below, which lags by 256 / 2 - 1 = 127 samples.
    for (size_t i = 300; i < in.size(); i += 7) {
      double ref = 0;
      for (size_t k = 0; k < ir.size(); ++k) ref += double(ir[k]) * in[i - k];
      ASSERT_NEAR(outs[size_t(band)][i], ref, 1e-4) << band << " at " << i;
    }
  }
  for (size_t i = 127; i < in.size(); ++i)
    ASSERT_NEAR(outs[0][i] + outs[1][i] + outs[2][i], in[i - 127], 1e-6) << i;
}

TEST(FFTCrossover, OneBandCopiesWithoutLatency) {
  Crossover x;
  x.Init(2, 48000, 256);
  // A single band has no cut-offs, so null is passed for them. The filter length of 512 must add
  // no delay either.
  x.Configure(1, 512, nullptr, true, 48000.0f, 1.0f, 9.0f);
  EXPECT_EQ(x.GetLatency(), 0);
  std::vector<float> a = NoiseSignal(100, 1), b = NoiseSignal(100, 2), oa(100), ob(100);
  float* in[2] = {a.data(), b.data()};
  float* out[2] = {oa.data(), ob.data()};
  x.Process(in, 100, out);
  EXPECT_EQ(oa, a);
  EXPECT_EQ(ob, b);
}

TEST(FFTCrossover, BandMagnitudes) {
  const int N = 4096;
  const float fs = 48000.0f, binHz = fs / N;
  std::vector<float> m(N / 2 + 1);
  // Brick-wall: 1 from the lower cut-off to the upper one, bins on a cut-off included.
  const float cuts[3] = {100 * binHz, 400 * binHz, 1200 * binHz};
  Crossover::BandMagnitude(4, N, cuts, fs, 1.0f, 1, m.data());
  // The bin width of 48000 / 4096 = 11.71875 Hz is exact in float, so the cut-offs fall exactly on
  // bins. Bin 100 is therefore 1 in band 1 here and in band 0 below.
  for (int k = 0; k <= N / 2; ++k) ASSERT_EQ(m[size_t(k)], (k >= 100 && k <= 400) ? 1.0f : 0.0f) << k;
  Crossover::BandMagnitude(4, N, cuts, fs, 1.0f, 0, m.data());
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[100], 1.0f);
  EXPECT_EQ(m[101], 0.0f);

  // Width 0.9: the falling edge of band 0 spans 0.1 of the way to the
  // midpoints on the log axis, half amplitude on the cut-off.
  Crossover::BandMagnitude(4, N, cuts, fs, 0.9f, 0, m.data());
  const float M = std::log(cuts[0]), h = std::log(cuts[0] / 2), q = (M + std::log(cuts[1])) / 2;
  // Both distances are ln 2 here, so K = 0.0693 and the edge runs from bin 100 / 1.072 = 93.3 to
  // 107.2. Bins up to 93 must be exactly 1 and bins from 108 on exactly 0.
  const float K = 0.1f * std::min(M - h, q - M);
  EXPECT_NEAR(m[100], 0.5f, 1e-4);
  // Bin 0 is left out because its logarithm is not finite.
  for (int k = 1; k <= N / 2; ++k) {
    const float l = std::log(k * binHz);
    if (l <= M - K) {
      ASSERT_EQ(m[size_t(k)], 1.0f) << k;
    }
    if (l >= M + K) {
      ASSERT_EQ(m[size_t(k)], 0.0f) << k;
    }
  }
  EXPECT_GT(m[99], 0.5f);
  EXPECT_LT(m[101], 0.5f);

  // A first cut-off of 0 Hz: band 0 empty, band 1 reaches down to DC.
  const float low[2] = {0.0f, 2000.0f};
  Crossover::BandMagnitude(3, N, low, fs, 0.9f, 0, m.data());
  for (float v : m) ASSERT_EQ(v, 0.0f);
  Crossover::BandMagnitude(3, N, low, fs, 0.9f, 1, m.data());
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[10], 1.0f);
}

TEST(FFTCrossover, RedesignWithoutRebuildKeepsTheSignalRunning) {
  const float cutoffs[2] = {300.0f, 3000.0f};
  const std::vector<float> in = NoiseSignal(8000, 9);
  for (int engine : kEngines) {
    Crossover ref, x;
    // Both crossovers start out the same; ref is never configured again and shows what an
    // undisturbed run gives.
    for (Crossover* c : {&ref, &x}) {
      c->Init(1, 48000, 256);
      c->engine = engine;
      c->Configure(3, 1024, cutoffs, true, 48000.0f, 0.9f, 9.0f);
    }
    const std::vector<unsigned> calls = {256};
    const auto expected = Split(ref, in, calls);
    // The cut at 4096 is a whole number of 256-sample calls, so both halves of x use the same call
    // boundaries as ref.
    std::vector<float> first(in.begin(), in.begin() + 4096), second(in.begin() + 4096, in.end());
    auto a = Split(x, first, calls);
    x.Configure(3, 1024, cutoffs, false, 48000.0f, 0.9f, 9.0f);
    auto b = Split(x, second, calls);
    for (size_t i = 0; i < second.size(); ++i)
      for (int band = 0; band < 3; ++band)
        ASSERT_NEAR(b[size_t(band)][i], expected[size_t(band)][i + 4096], 1e-5) << engine << " " << band << " " << i;
    // With rebuild the lower band filters restart from silence; the top
    // band keeps the delayed input, so the bands still sum to it.
    x.Configure(3, 1024, cutoffs, true, 48000.0f, 0.9f, 9.0f);
    std::vector<float> silence(600, 0.0f);
    auto c = Split(x, silence, calls);
    for (int band = 0; band < 2; ++band)
      for (float v : c[size_t(band)]) ASSERT_EQ(v, 0.0f) << engine;
    // The latency is 511, so the top band still delivers the last 511 input samples: i = 0 gives
    // in[7489] and i = 510 gives in[7999]. After that only the new silence is left.
    for (size_t i = 0; i < silence.size(); ++i) ASSERT_NEAR(c[2][i], i < 511 ? in[in.size() - 511 + i] : 0.0f, 1e-6);
  }
}

TEST(FFTCrossover, OutputLayoutsAgree) {
  const float cutoffs[2] = {500.0f, 5000.0f};
  const unsigned frames = 256;
  const std::vector<float> l = NoiseSignal(frames, 11), r = NoiseSignal(frames, 12);
  auto make = [&](Crossover& x) {
    x.Init(2, 44100, 256);
    x.Configure(3, 512, cutoffs, true, 44100.0f, 0.9f, 9.0f);
  };
  Crossover a, b, c;
  make(a);
  make(b);
  make(c);
  // Separate outputs.
  std::vector<float> la = l, ra = r, oa(3 * frames), ob(3 * frames);
  float* in[2] = {la.data(), ra.data()};
  float* out[2] = {oa.data(), ob.data()};
  // Each output buffer holds its channel's three bands one after another, with band b at b *
  // frames.
  a.Process(in, frames, out);
  // In place.
  std::vector<float> pl(3 * frames), pr(3 * frames);
  std::copy(l.begin(), l.end(), pl.begin());
  std::copy(r.begin(), r.end(), pr.begin());
  float* io[2] = {pl.data(), pr.data()};
  // Passing the same table as input and output means in place, like the null output in Split. The
  // results must match the separate outputs exactly.
  b.Process(io, frames, io);
  EXPECT_EQ(pl, oa);
  EXPECT_EQ(pr, ob);
  // Band-major tables.
  std::vector<std::vector<float>> bm(6, std::vector<float>(frames + 3));
  float* bands[3][2];
  for (int bnd = 0; bnd < 3; ++bnd)
    for (int ch = 0; ch < 2; ++ch) bands[bnd][ch] = bm[size_t(bnd * 2 + ch)].data();
  float** table[3] = {bands[0], bands[1], bands[2]};
  std::vector<float> lc = l, rc = r;
  float* in2[2] = {lc.data(), rc.data()};
  // The table is indexed as [band][channel], and the last argument is the offset of the first
  // sample written. The buffers are 3 samples longer for that reason, and the results are read
  // from k + 3.
  c.ProcessBandMajor(in2, frames, table, 3);
  for (int bnd = 0; bnd < 3; ++bnd)
    for (unsigned k = 0; k < frames; ++k) {
      ASSERT_EQ(bm[size_t(bnd * 2)][k + 3], oa[bnd * frames + k]);
      ASSERT_EQ(bm[size_t(bnd * 2 + 1)][k + 3], ob[bnd * frames + k]);
    }
}

TEST(FFTCrossover, AssignedCopyContinuesTheSameSplit) {
  const float cutoffs[2] = {400.0f, 4000.0f};
  Crossover a, b;
  a.Init(1, 48000, 256);
  a.Configure(3, 1024, cutoffs, true, 48000.0f, 0.9f, 9.0f);
  const std::vector<float> in = NoiseSignal(2000, 17);
  // 1000 samples run as three calls of 256 and one of 232, so the copy is taken with a partly
  // filled block behind it.
  Split(a, std::vector<float>(in.begin(), in.begin() + 1000), {256});
  b.Init(1, 48000, 256);
  b = a;
  const std::vector<float> rest(in.begin() + 1000, in.end());
  // The source goes on first. If the copy shared buffers with it instead of owning its state, this
  // run would disturb the one for b.
  const auto fromA = Split(a, rest, {256});
  const auto fromB = Split(b, rest, {256});
  for (int band = 0; band < 3; ++band) EXPECT_EQ(fromA[size_t(band)], fromB[size_t(band)]) << band;
}

// The whole signal comes back, its last `latency` samples included.
TEST(FFTCrossover, ProcessBufferRemovesTheLatency) {
  const float cutoffs[2] = {200.0f, 4000.0f};
  Crossover x;
  x.Init(1, 44100, 256);
  x.Configure(3, 1024, cutoffs, true, 44100.0f, 0.9f, 9.0f);
  const int length = 3000;
  std::vector<float> in = NoiseSignal(length, 13);
  std::vector<DSP::DataTail> bands(3, DSP::DataTail(1, length));
  float* ch[1] = {in.data()};
  x.ProcessBuffer(ch, length, bands.data());
  for (int i = 0; i < length; ++i) {
    // Sample i of the sum is compared with sample i of the input, without the shift of 511 that
    // Process would show. The input must still be intact after the call.
    const float sum = bands[0].channelPointers[0][i] + bands[1].channelPointers[0][i] + bands[2].channelPointers[0][i];
    ASSERT_NEAR(sum, in[size_t(i)], 1e-5) << i;
  }
}

TEST(FFTCrossover, OversizedBlocksNeverOverrunTheDelay) {
  const float cutoff = 800.0f;
  const std::vector<float> in = NoiseSignal(3 * 256 + 17, 15);
  for (int engine : kEngines) {
    Crossover x;
    x.Init(1, 44100, 256);
    x.engine = engine;
    x.Configure(2, 512, &cutoff, true, 44100.0f, 0.9f, 9.0f);
    const unsigned n = unsigned(in.size());
    std::vector<float> block(2 * n);
    std::copy(in.begin(), in.end(), block.begin());
    float* ch[1] = {block.data()};
    HeapCounter::Begin();
    // One call of 785 samples exceeds the maximum of 256. It has to work without touching the heap
    // and without enlarging the delay, as the next checks show.
    x.Process(ch, n, nullptr);
    EXPECT_EQ(HeapCounter::End(), 0u) << engine;
    EXPECT_EQ(x.GetMaxBlockSize(), 256);
    EXPECT_EQ(x.GetDelay().capacity, 256);
    for (unsigned i = 0; i < n; ++i) {
      const float expected = i >= 255 ? in[i - 255] : 0.0f;
      ASSERT_NEAR(block[i] + block[n + i], expected, 1e-6) << engine << " " << i;
    }
    // A larger maximum set up front resizes the delay; the split stays exact.
    x.SetMaxBlockSize(1024);
    EXPECT_EQ(x.GetDelay().capacity, 1024);
    std::vector<float> big(2 * 1024);
    std::copy(in.begin(), in.begin() + 1024 > in.end() ? in.end() : in.begin() + 1024, big.begin());
    float* bch[1] = {big.data()};
    x.Process(bch, 700, nullptr);
    // The first 255 outputs must be zero although the crossover has already processed a signal, so
    // the new maximum also restarts the history. Band 1 begins at 700, the length of the call, not
    // at 1024.
    for (unsigned i = 0; i < 700; ++i) {
      const float expected = i >= 255 ? in[i - 255] : 0.0f;
      ASSERT_NEAR(big[i] + big[700 + i], expected, 1e-6) << engine << " " << i;
    }
  }
}

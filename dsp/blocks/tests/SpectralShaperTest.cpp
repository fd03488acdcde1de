/*
 * Drives the spectral shaper with sines and impulses and reads back both the processed audio and
 * the divisor of each band. A divisor of 1 leaves a band alone and a larger one turns it down,
 * since the gain is its reciprocal. Processing is in place, so tests that compare with the input
 * keep a copy. The last test needs no audio: it compares the static gain interpolation with a
 * plain search.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/blocks/SpectralShaper.h"
#include "dsp/blocks/tests/BlocksTestSupport.h"

using DSP::Shared::ZAV::SpectralShaper;

namespace {

// Each channel starts c radians later in phase, so swapped or mixed channels would not go
// unnoticed.
std::vector<std::vector<float>> Sine(unsigned channels, unsigned n, float fs, float hz, float amp) {
  std::vector<std::vector<float>> x(channels, std::vector<float>(n));
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned i = 0; i < n; ++i) x[c][i] = amp * float(std::sin(2.0 * M_PI * hz * i / fs + c));
  return x;
}

// Works in place and leaves a tail shorter than one block unprocessed. There must be at least one
// channel, and block must be above zero or the loop never advances.
void Shape(SpectralShaper& s, std::vector<std::vector<float>>& x, unsigned block) {
  std::vector<float*> p(x.size());
  const unsigned n = unsigned(x[0].size());
  for (unsigned start = 0; start + block <= n; start += block) {
    for (size_t c = 0; c < x.size(); ++c) p[c] = x[c].data() + start;
    s.process(p.data(), block);
  }
}

unsigned BandOf(const SpectralShaper& s, float hz, float fs, unsigned bins) {
  // With bins = N / 2 + 1, 2 * (bins - 1) is the transform size N. For 1000 Hz at 48000 and 513
  // bins, 1000 * 1024 / 48000 = 21.3 gives bin 21.
  const unsigned bin = unsigned(std::lround(hz * float(2 * (bins - 1)) / fs));
  unsigned best = 0;
  for (unsigned k = 1; k < s.bandCount(); ++k)
    if (std::abs(int(s.centreBin(k)) - int(bin)) < std::abs(int(s.centreBin(best)) - int(bin))) best = k;
  return best;
}

}  // namespace

TEST(SpectralShaper, SizesFollowTheSampleRate) {
  struct Case {
    float fs;
    unsigned hop, latency;
  } cases[] = {{44100, 64, 960}, {48000, 64, 960}, {96000, 128, 1920}, {192000, 256, 3840}};
  // Each latency is 15 hops, for example 15 * 64 = 960.
  for (const Case& c : cases) {
    EXPECT_EQ(SpectralShaper::hopFor(c.fs), c.hop) << c.fs;
    EXPECT_EQ(SpectralShaper::latencyFor(c.fs), c.latency) << c.fs;
    SpectralShaper s;
    s.init(2, c.fs);
    EXPECT_EQ(s.hop(), c.hop);
    // Centres must rise strictly, because interpolating between two bands divides by the distance
    // between them.
    for (unsigned k = 1; k < s.bandCount(); ++k) EXPECT_GT(s.centreBin(k), s.centreBin(k - 1)) << c.fs << " " << k;
  }
}

// Below the ceiling the shaper is a pure delay of its latency, without
// allocating while it runs.
TEST(SpectralShaper, TransparentBelowTheCeilingAndDelayedByItsLatency) {
  for (float fs : {44100.0f, 96000.0f}) {
    SpectralShaper s;
    s.init(2, fs);
    s.ceiling = 1.0f;
    const unsigned L = SpectralShaper::latencyFor(fs), n = 8 * 1024;
    auto x = Sine(2, n, fs, 1000.0f, 0.5f);
    // Sparse impulses replace the second sine: a delay wrong by one sample would show clearly
    // here.
    for (unsigned i = 0; i < n; ++i) x[1][i] = (i % 97 == 0) ? 0.9f : 0.0f;
    const auto in = x;
    std::vector<float*> p = {x[0].data(), x[1].data()};
    // The first call runs before counting begins, so only steady running has to be free of
    // allocation.
    s.process(p.data(), 4 * s.hop());
    BlocksTest::HeapCounter::Begin();
    for (unsigned start = 4 * s.hop(); start + 4 * s.hop() <= n; start += 4 * s.hop()) {
      // Assigning two pointers reuses the storage of p, so the loop itself adds nothing to the
      // count.
      p = {x[0].data() + start, x[1].data() + start};
      s.process(p.data(), 4 * s.hop());
    }
    EXPECT_EQ(BlocksTest::HeapCounter::End(), 0u);
    for (unsigned k = 0; k < s.bandCount(); ++k) EXPECT_NEAR(s.bandDivisor(k), 1.0f, 1e-6f);
    float err = 0.0f;
    // Output i belongs to input i - L, and the first 2048 samples of input are skipped to leave
    // out the start.
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = L + 2048; i < n; ++i) err = std::max(err, std::fabs(x[c][i] - in[c][i - L]));
    EXPECT_LT(err, 1e-3f) << fs;
  }
}

// A sine 6 dB over the ceiling turns its own band down by about 1 / 1.5 at
// amount 50; far bands follow only as far as the smoothing spreads it.
TEST(SpectralShaper, OvershootTurnsDownTheLoudBandAndSmoothingSpreadsIt) {
  const float fs = 48000.0f, hz = 1000.0f;
  float near[2], far[2];
  const float smoothing[2] = {0.0f, 1.0f};
  for (int t = 0; t < 2; ++t) {
    SpectralShaper s;
    s.init(1, fs);
    s.setFrequencySmoothing(smoothing[t]);
    s.ceiling = 0.5f;
    auto x = Sine(1, 16384, fs, hz, 1.0f);
    Shape(s, x, s.hop());
    // A hop of 64 gives 8 * 64 + 1 = 513 bins.
    const unsigned k = BandOf(s, hz, fs, 8 * s.hop() + 1);
    near[t] = s.bandDivisor(k);
    far[t] = s.bandDivisor(k + 8);
    EXPECT_GE(near[t], far[t]);
  }
  // 1.5 lies halfway between 1, no change, and 2, which would bring the amplitude of 1.0 right
  // down to the ceiling of 0.5.
  EXPECT_NEAR(near[0], 1.5f, 0.12f);
  EXPECT_LT(far[0], 1.02f);
  EXPECT_LT(near[1], near[0]);
  EXPECT_GT(far[1], far[0] + 0.01f);
}

// Reset returns to the transparent state: the same input gives the same
// output as a fresh instance.
TEST(SpectralShaper, ResetForgetsThePast) {
  const float fs = 44100.0f;
  SpectralShaper a, b;
  a.init(1, fs);
  b.init(1, fs);
  auto loud = Sine(1, 4096, fs, 300.0f, 1.0f);
  Shape(a, loud, a.hop());
  a.reset();
  auto x = Sine(1, 4096, fs, 3000.0f, 0.9f), y = x;
  Shape(a, x, a.hop());
  Shape(b, y, b.hop());
  // Equality is exact, so anything left over from the loud signal would show. Both instances get
  // the same block sizes.
  for (unsigned i = 0; i < x[0].size(); ++i) ASSERT_EQ(x[0][i], y[0][i]) << i;
}

// The per-bin gains against a search from the first band for every bin, to
// the bit, at the band layouts of three rates and of the smallest analysis
// size (neighbouring centres one bin apart) and a layout with a wide gap.
TEST(SpectralShaper, BinGainsMatchASearchFromTheFirstBand) {
  std::vector<std::vector<unsigned>> layouts;
  for (float fs : {8000.0f, 44100.0f, 96000.0f}) {
    SpectralShaper s;
    s.init(1, fs);
    std::vector<unsigned> c;
    for (unsigned k = 0; k < s.bandCount(); ++k) c.push_back(s.centreBin(k));
    layouts.push_back(c);
  }
  layouts.push_back({2, 3, 4, 40, 41, 90});
  for (const std::vector<unsigned>& centres : layouts) {
    // Seven bins from the last centre on check that its divisor is held to the end.
    const unsigned bands = unsigned(centres.size()), bins = centres.back() + 7;
    std::vector<float> divisors(bands);
    // The factor (k * 7) % 5 runs 0, 2, 4, 1, 3, so divisors both rise and fall between
    // neighbours; the small term keeps repeats distinct.
    for (unsigned k = 0; k < bands; ++k) divisors[k] = 1.0f + 0.37f * float((k * 7) % 5) + 1e-3f * float(k);
    // No gain can be negative here, so a bin left unwritten keeps its -1 and fails.
    std::vector<float> plain(bins), fast(bins, -1.0f);
    for (unsigned b = 0; b < bins; ++b) {
      float d;
      if (b < centres[0]) {
        d = divisors[0];
      } else if (b >= centres[bands - 1]) {
        d = divisors[bands - 1];
      } else {
        // The search stops at the first centre above b, which exists because b is below the last
        // one. In the layout with the gap, bin 22 lies between centres 4 and 40, so t = 18 / 36 =
        // 0.5 and d is the mean of 2.482 and 1.373.
        unsigned k = 1;
        while (centres[k] <= b) ++k;
        const float t = float(b - centres[k - 1]) / float(centres[k] - centres[k - 1]);
        d = divisors[k - 1] + (divisors[k] - divisors[k - 1]) * t;
      }
      plain[b] = 1.0f / (d + 1e-12f);
    }
    SpectralShaper::InterpolateGains(centres.data(), divisors.data(), bands, bins, fast.data());
    ASSERT_EQ(plain.size(), fast.size());
    // The match is exact, so InterpolateGains can't reorder its arithmetic in a way that rounds
    // differently.
    for (unsigned b = 0; b < bins; ++b) EXPECT_EQ(plain[b], fast[b]) << "bin " << b << " of " << bins;
  }
}

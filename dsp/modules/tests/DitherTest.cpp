/*
 * Tests the dither code at two levels: SelvarEngine driven directly with raw channel pointers, and
 * the Dither element driven through a test host with parameter settings. Element tests mostly
 * follow one path: build an element, apply a list of settings, run seeded noise through it in
 * blocks, then compare the output with the input, with another run or with a predicted value.
 * Several checks come with a guard that would fail if the effect under test were absent, so that a
 * comparison cannot pass on unprocessed audio or a flat curve. The spectrum tests use the
 * command's two phases, ExecuteDSP before ExecuteUI, with results arriving through a connected
 * callback. Noise depends on draw order and generator state, so tests that compare bits also keep
 * seeds, block sizes and resets aligned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/kernels/RealFFT.h"
#include "dsp/modules/DitherElement.h"

using namespace DSP;
using DE = DSP::Dither::Dither;

namespace {

// One parameter assignment. For switches, zero means off and anything else on; for the other
// parameters the value is the option's position.
struct Setting {
  unsigned index;
  unsigned value;
};

// Picks the setter from the index alone, so it relies on the switch parameters being numbered from
// kAutoBlanking upward and the enum parameters below it. Settings are applied in list order, and
// parameters not listed keep what the element already had.
void Apply(DE& d, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) {
    if (s.index >= DE::kAutoBlanking)
      d.SetBoolParam(kDSPThread, s.index, s.value != 0);
    else
      d.SetEnumParam(kDSPThread, s.index, s.value);
  }
}

// Uniform noise that depends only on its arguments, so a test can rebuild the same signal and give
// the two channels different seeds. The standard fixes the output of mt19937 but not how the
// distribution maps it to floats, so pinned hashes rest on the standard library too.
std::vector<float> Noise(unsigned frames, float amplitude, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-amplitude, amplitude);
  std::vector<float> v(frames);
  for (float& x : v) x = u(gen);
  return v;
}

// Runs a stereo signal through the element in blocks; returns both channels.
std::vector<std::vector<float>> RunBlocks(ModulesTest::TestHost& host, DE& d, const std::vector<float>& left,
                                    const std::vector<float>& right, unsigned block = 512) {
  // Processing is in place, so the work is done on copies and callers can still compare against
  // their inputs. The length is taken from left, so right must be at least as long.
  std::vector<std::vector<float>> out = {left, right};
  for (size_t pos = 0; pos < left.size(); pos += block) {
    // The last block carries the remainder: 2000 frames in blocks of 512 run as 512, 512, 512 and
    // 464.
    const unsigned n = unsigned(std::min<size_t>(block, left.size() - pos));
    float* ptrs[2] = {out[0].data() + pos, out[1].data() + pos};
    host.ProcessBlock(d, n, ptrs);
  }
  return out;
}

// Squared magnitude of the polynomial m at angular frequency w, scaled so that the leading
// coefficient counts as 1. The order is inclusive, so m holds order + 1 values and m[0] must not
// be zero. For m = {1, -1} it gives 0 at w = 0 and 4 at w = pi.
double Magnitude2(const float* m, int order, double w) {
  double re = 0.0, im = 0.0;
  for (int k = 0; k <= order; ++k) {
    re += m[k] * std::cos(w * k);
    im -= m[k] * std::sin(w * k);
  }
  return (re * re + im * im) / (double(m[0]) * m[0]);
}

// Averaged Hann-windowed power spectrum of a signal, 1024 bins per frame.
std::vector<double> PowerSpectrum(const std::vector<float>& x) {
  const unsigned N = 1024;
  RealFFT fft(N);
  // The spectrum is read as interleaved real and imaginary parts for bins 0 to N/2, which takes N
  // + 2 floats.
  std::vector<float> frame(N), spec(N + 2);
  std::vector<double> power(N / 2 + 1, 0.0);
  // Frames overlap by half, so 131072 samples give 255 of them; samples that do not fill a last
  // frame are left out. Powers are summed without dividing by the frame count or undoing the
  // window gain, so the result suits level differences rather than absolute levels.
  for (size_t pos = 0; pos + N <= x.size(); pos += N / 2) {
    for (unsigned i = 0; i < N; ++i) frame[i] = x[pos + i] * float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / N));
    fft.Forward(frame.data(), spec.data());
    for (unsigned b = 0; b <= N / 2; ++b) power[b] += double(spec[2 * b]) * spec[2 * b] + double(spec[2 * b + 1]) * spec[2 * b + 1];
  }
  return power;
}

}  // namespace

// Feeds single samples through an engine with no dither, so the output is the rounding alone. The
// first four cases are exact ties: 1.5 and 2.5 steps both go to 2. The next two are ordinary
// rounding, as 0.3 x 32768 = 9830.4 and -0.7 x 32768 = -22937.6. The last requires full scale to
// come through as exactly 1.0, not one step lower.
TEST(DitherEngine, ZeroOrderWithoutNoiseRoundsToNearestStepTiesToEven) {
  SelvarEngine e;
  e.Init(1, 48000, 64);
  e.SetDitherAmount(0.0f);
  e.SetSilenceHarmonics(false);
  const float L = 1.0f / 32768.0f;
  struct Case {
    float in, expected;
  } cases[] = {{0.5f * L, 0.0f}, {1.5f * L, 2 * L}, {2.5f * L, 2 * L}, {-1.5f * L, -2 * L},
               {0.3f, 9830 * L},  {-0.7f, -22938 * L}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    float x = c.in;
    float* p = &x;
    e.Process(&p, 1, nullptr);
    EXPECT_EQ(x, c.expected) << c.in;
  }
}

// When each rounding error is taken back from the following sample, the output errors telescope
// and their running sum is just the latest rounding error. It therefore stays within a step over
// all 4096 frames, where plain rounding would let the sum wander.
TEST(DitherEngine, FirstOrderShapingKeepsRunningErrorWithinOneStep) {
  SelvarEngine e;
  e.Init(1, 44100, 4096);
  e.SetSilenceHarmonics(false);
  NoiseShapingFilter& simple = e.GetShapeFilter(SelvarEngine::kShapeSimple);
  simple.SetAdaptive(false);
  e.SetNoiseShapingFilter(simple);
  // Dither is turned off so that rounding is the only source of error and the one-step bound can
  // hold.
  e.SetDitherAmount(0.0f);
  std::vector<float> in = Noise(4096, 0.5f, 3), out = in;
  float* p = out.data();
  e.Process(&p, 4096, nullptr);
  double sum = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    // The sum is kept in double so that its own rounding stays far below the 1e-9 allowance.
    sum += double(out[i]) - in[i];
    ASSERT_LE(std::fabs(sum), 1.0 / 32768.0 + 1e-9) << i;
  }
}

TEST(DitherEngine, SettingsTables) {
  struct RowCase {
    int rate, row;
  } rows[] = {{192000, 0}, {96000, 1}, {48000, 2}, {44100, 3}, {32000, 4}, {11025, 5}};
  for (const RowCase& r : rows) EXPECT_EQ(SelvarEngine::RateRow(r.rate), r.row) << r.rate;

  SelvarEngine e;
  e.Init(2, 44100, 64);
  // The amount comes from a pair of options, not from the first alone: level 2 gives 0.65 with
  // second argument 6 but 0.9 with 0. The pair (2, 6) returns in the spectrum cases below as
  // kDitherAmount 2 with kShapingAmount 6, again at 0.65.
  e.SetDitherAmountLevel(2, 6);
  EXPECT_FLOAT_EQ(e.GetDitherAmount(), 0.65f);
  e.SetDitherAmountLevel(2, 0);
  EXPECT_FLOAT_EQ(e.GetDitherAmount(), 0.9f);
  e.SetDitherAmountLevel(1, 3);
  EXPECT_FLOAT_EQ(e.GetDitherAmount(), 0.5f);

  const float L = 1.0f / 32768.0f;
  // Headroom is one step while no shaping filter has been chosen. With the Clear curve it is 9.499
  // steps, and minimizing peaks takes three of those off.
  EXPECT_FLOAT_EQ(e.GetPeakHeadroom(), L);
  e.SetNoiseShapingFilter(e.GetShapeFilter(SelvarEngine::kShapeClear));
  EXPECT_FLOAT_EQ(e.GetPeakHeadroom(), (6.499f + 3.0f) * L);
  e.SetMinimizePeaks(true);
  EXPECT_FLOAT_EQ(e.GetPeakHeadroom(), 6.499f * L);

  // Every extended curve has its stated length, leads positive and is
  // shared only where the table says so.
  const int counts[6][7] = {{1, 16, 24, 24, 32, 32, 32}, {1, 16, 16, 24, 24, 24, 24}, {1, 40, 40, 40, 40, 50, 60},
                            {1, 40, 40, 40, 40, 50, 60}, {1, 61, 61, 61, 61, 61, 61}, {1, 61, 61, 61, 61, 61, 61}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 7; ++c) {
      NoiseShapingFilter& f = e.GetExtendedFilter(r, c);
      // GetOrder counts the coefficients after the leading one, so column 0, with a count of 1, is
      // order 0 and does no shaping.
      EXPECT_EQ(f.GetOrder() + 1, counts[r][c]) << r << "," << c;
      EXPECT_GT(f.GetPolynomial()[0], 0.0f);
    }
  // Compares addresses, not contents: these columns must hand out the same filter object.
  EXPECT_EQ(&e.GetExtendedFilter(0, 6), &e.GetExtendedFilter(0, 4));
  EXPECT_EQ(&e.GetExtendedFilter(4, 6), &e.GetExtendedFilter(4, 1));
  // Rows 2 and 3 list the same lengths, so the count check cannot tell them apart; this requires
  // them to be separate filters.
  EXPECT_NE(&e.GetExtendedFilter(2, 3), &e.GetExtendedFilter(3, 3));
  // Two engines at the same rate choose the same column but end with different dither amounts. The
  // taps must differ, which could not happen if both engines handed out one shared filter object.
  SelvarEngine other;
  other.Init(2, 44100, 64);
  other.SetShapingAmount(5);
  e.SetShapingAmount(5);
  e.SetDitherAmount(0.0f);
  EXPECT_NE(e.GetCurrentFilter().GetTaps()[0], other.GetCurrentFilter().GetTaps()[0]);
}

// The generator's skip lands where that many draws land.
TEST(DitherEngine, NoiseSkipMatchesThatManyDraws) {
  // The counts cover no skip at all, small odd and even values, a power of two, and 2^20 + 5,
  // which has both high and low bits set.
  for (uint64_t n : {0ull, 1ull, 2ull, 3ull, 7ull, 512ull, 1000ull, 1536ull, (1ull << 20) + 5}) {
    DitherRandom skipped, drawn;
    skipped.Seed(99);
    drawn.Seed(99);
    skipped.Discard(n);
    for (uint64_t k = 0; k < n; ++k) drawn.Next();
    // Several draws are compared after the skip, so the generators must agree in state and not
    // merely in one value.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(skipped.Next(), drawn.Next()) << n;
  }
}

// Channels draw their noise one after another, the way blanking (which
// skips draws in silence) still runs them: on a signal that never falls
// silent, blanking on and off give the same bits for any channel count,
// filter kind and block size.
TEST(DitherEngine, ChannelsDrawTheirNoiseInChannelOrder) {
  struct Kind {
    int shape;  // -1: the extended curve of the rate's row, column 5
    bool adaptive, triangular, harmonics;
    float amount;
  } kinds[] = {{-1, true, true, false, 0.8f},
               {SelvarEngine::kShapeClear, false, false, false, 0.5f},
               {SelvarEngine::kShapePsych9, true, true, true, 1.0f},
               {SelvarEngine::kShapeSimple, false, true, true, 0.3f}};
  std::mt19937 gen(5);
  // Magnitudes start at 1e-3, about 33 steps of 1/32768, and the sign is drawn separately. No
  // sample is therefore zero, which is what keeps blanking from ever finding silence.
  std::uniform_real_distribution<float> magnitude(1e-3f, 0.5f);
  std::vector<std::vector<float>> source(5, std::vector<float>(1500));
  for (auto& c : source)
    for (float& x : c) x = (gen() & 1 ? 1.0f : -1.0f) * magnitude(gen);
  for (const Kind& k : kinds)
    for (int channels : {1, 2, 3, 5})
      for (unsigned block : {512u, 100u, 1u}) {
        // Index 0 is the run without blanking and index 1 the run with it. Only runs with the same
        // block size are compared: channels take their draws one after another within a call, so
        // with several channels the split into calls decides which channel gets which value.
        std::vector<std::vector<float>> out[2];
        for (int blank = 0; blank < 2; ++blank) {
          // A new engine with the same seed for each run, so both start from the same filter
          // history and the same point in the noise.
          SelvarEngine e;
          e.Init(channels, 48000, 512);
          NoiseShapingFilter& f = k.shape < 0 ? e.GetExtendedFilter(SelvarEngine::RateRow(48000), 5)
                                              : e.GetShapeFilter(k.shape);
          f.SetAdaptive(k.adaptive);
          e.SetNoiseShapingFilter(f);
          e.SetTriangular(k.triangular);
          e.SetSilenceHarmonics(k.harmonics);
          e.SetDitherAmount(k.amount);
          e.SetAutoBlank(blank != 0);
          e.SeedNoise(17);
          // Uses the first channels of the source and restores them for each run, since Process
          // overwrites its buffers.
          out[blank].assign(source.begin(), source.begin() + channels);
          for (size_t pos = 0; pos < source[0].size(); pos += block) {
            std::vector<float*> ptrs;
            for (auto& c : out[blank]) ptrs.push_back(c.data() + pos);
            e.Process(ptrs.data(), unsigned(std::min<size_t>(block, source[0].size() - pos)), nullptr);
          }
        }
        EXPECT_EQ(ModulesTest::BitsDigest(out[0]), ModulesTest::BitsDigest(out[1]))
            << "shape " << k.shape << ", " << channels << " channels, blocks of " << block;
      }
}

class DitherElementTest : public ::testing::Test {
 protected:
  // Rebuilt for each test, as the framework creates a new fixture object every time; elements
  // within one test share it.
  ModulesTest::TestHost host;
};

// Checks two ways of passing audio through: an element with default settings, and one with a
// dither type selected but bypassed. Comparing bytes also catches a changed sign on a zero, which
// a float comparison would accept.
TEST_F(DitherElementTest, DefaultsAndBypassLeaveAudioBitExact) {
  const std::vector<float> in = Noise(2000, 0.9f, 1);
  for (bool bypass : {false, true}) {
    DE d(&host, 44100.0f, kChannelConfigStereo);
    if (bypass) Apply(d, {{DE::kType, DE::kType2}, {DE::kBypass, 1}});
    auto out = RunBlocks(host, d, in, in);
    EXPECT_EQ(0, std::memcmp(out[0].data(), in.data(), in.size() * sizeof(float))) << bypass;
    EXPECT_EQ(0, std::memcmp(out[1].data(), in.data(), in.size() * sizeof(float))) << bypass;
  }
}

TEST_F(DitherElementTest, OutputIsOnTheTargetGridWithinItsErrorBound) {
  const float P_ultra44 = 30.499f;  // (g + 0.499) of the 44.1 kHz "Ultra" curve
  struct Case {
    std::vector<Setting> settings;
    int bits;
    // For the unshaped types the bound is half a step of rounding plus the dither amount: 0.5 +
    // 0.5 = 1.0 for type 1 and 0.5 + 1.0 = 1.5 for type 2.
    float boundSteps;  // |out - in| in steps; 0 = not checked
  } cases[] = {
      {{{DE::kType, DE::kType1}, {DE::kShape, 0}, {DE::kResolution, 2}}, 16, 1.0f},
      {{{DE::kType, DE::kType1}, {DE::kShape, 0}, {DE::kResolution, 0}}, 8, 1.0f},
      {{{DE::kType, DE::kType2}, {DE::kShape, 0}, {DE::kResolution, 4}}, 24, 1.5f},
      {{{DE::kType, DE::kType2}, {DE::kShape, 2}, {DE::kResolution, 1}}, 12, 0.0f},
      {{{DE::kType, DE::kType1}, {DE::kShape, 4}, {DE::kResolution, 3}}, 20, 0.0f},
      {{{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 6}, {DE::kMinimizePeaks, 1}},
       16, P_ultra44 + 1.0f},
      {{{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 3}, {DE::kSilenceHarmonics, 1}},
       16, 0.0f},
      {{{DE::kType, DE::kType1}, {DE::kShape, 2}, {DE::kNumBits, 1}}, 16, 0.0f},
  };
  // One loud and one very quiet channel. At 8 bits a step is 1/128, so the quiet one spans little
  // more than a step either way.
  const std::vector<float> left = Noise(6000, 0.8f, 11), right = Noise(6000, 0.01f, 12);
  for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n) {
    const Case& c = cases[n];
    DE d(&host, 44100.0f, kChannelConfigStereo);
    Apply(d, c.settings);
    auto out = RunBlocks(host, d, left, right);
    // Steps per unit of amplitude, for example 2^15 = 32768 at 16 bits. As a power of two it
    // scales the float exactly, so the integer test below needs no tolerance.
    const double B = std::ldexp(1.0, c.bits - 1);
    for (int ch = 0; ch < 2; ++ch) {
      const std::vector<float>& in = ch ? right : left;
      for (size_t i = 0; i < in.size(); ++i) {
        const double q = double(out[ch][i]) * B;
        ASSERT_EQ(q, std::nearbyint(q)) << "case " << n << " ch " << ch << " frame " << i;
        if (c.boundSteps > 0) {
          ASSERT_LE(std::fabs(out[ch][i] - in[i]) * B, c.boundSteps + 1e-3) << "case " << n;
        }
      }
    }
  }
}

// Measures the spectrum of output minus input and compares its shape with the response of the
// filter in use, in five frequency bands. Levels are taken relative to the first band, so FFT
// scaling, the window and the step size drop out.
TEST_F(DitherElementTest, ShapedErrorSpectrumFollowsTheCurve) {
  struct Case {
    const char* name;
    std::vector<Setting> settings;
  } cases[] = {
      {"Type 1 Clear", {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapeClear}}},
      {"Type 1 Psych9", {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapePsych9}}},
      {"Selvar+ High", {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 5}}},
  };
  const float rate = 44100.0f;
  const double bands[][2] = {{300, 1500}, {2500, 4500}, {7000, 9000}, {12000, 14000}, {17000, 20000}};
  const std::vector<float> in = Noise(1 << 17, 0.25f, 5);
  for (const Case& c : cases) {
    DE d(&host, rate, kChannelConfigStereo);
    Apply(d, c.settings);
    auto out = RunBlocks(host, d, in, in, 4096);
    std::vector<float> err(in.size());
    for (size_t i = 0; i < in.size(); ++i) err[i] = out[0][i] - in[i];
    const std::vector<double> measured = PowerSpectrum(err);
    const SelvarEngine& e = d.GetEngine();
    const NoiseShapingFilter& f = e.GetCurrentFilter();
    const double a = e.GetDitherAmount();
    std::vector<double> m, p;
    for (const auto& band : bands) {
      double sm = 0.0, sp = 0.0;
      // Converts band edges in Hz to bins, rounding down: 300 to 1500 Hz covers bins 6 to 34.
      for (unsigned b = unsigned(band[0] / rate * 1024); b <= unsigned(band[1] / rate * 1024); ++b) {
        const double w = 2.0 * M_PI * b / 1024.0;
        // Highpassed triangular dither for adaptive curves, white otherwise.
        const double source = f.IsAdaptive() ? a * a * (2.0 - 2.0 * std::cos(w)) + 1.0 : 1.0;
        sm += measured[b];
        // Uses the adapted coefficients, not the plain polynomial that the spectrum command test
        // reads.
        sp += Magnitude2(f.GetAdapted(), f.GetOrder(), w) * source;
      }
      m.push_back(10 * std::log10(sm));
      p.push_back(10 * std::log10(sp));
    }
    // Guards the comparison: a flat prediction would agree with unshaped noise, so the curve must
    // depart from its first band by more than 10 dB somewhere.
    double spread = 0.0;
    for (size_t k = 0; k < m.size(); ++k) spread = std::max(spread, std::fabs(p[k] - p[0]));
    EXPECT_GT(spread, 10.0) << c.name << ": the curve should shape the noise";
    for (size_t k = 1; k < m.size(); ++k)
      EXPECT_NEAR(m[k] - m[0], p[k] - p[0], 1.5) << c.name << " band " << k;
  }
}

// With the option on, the same input must give the same bits both after Reset on one element and
// on a newly built one. Psych5 shaping makes this cover filter history as well as noise, since
// leftover state would change the second run.
TEST_F(DitherElementTest, RepeatableNoiseValuesGiveBitIdenticalRuns) {
  const std::vector<float> left = Noise(3000, 0.5f, 21), right = Noise(3000, 0.5f, 22);
  const std::vector<Setting> settings = {{DE::kType, DE::kType2},
                                         {DE::kShape, SelvarEngine::kShapePsych5},
                                         {DE::kRepeatableNoise, 1}};
  DE a(&host, 48000.0f, kChannelConfigStereo);
  Apply(a, settings);
  auto first = RunBlocks(host, a, left, right);
  a.Reset();
  auto second = RunBlocks(host, a, left, right);
  DE b(&host, 48000.0f, kChannelConfigStereo);
  Apply(b, settings);
  auto third = RunBlocks(host, b, left, right);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(0, std::memcmp(first[ch].data(), second[ch].data(), left.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(first[ch].data(), third[ch].data(), left.size() * sizeof(float)));
  }
  // Without the option the generator runs on across a reset.
  DE c(&host, 48000.0f, kChannelConfigStereo);
  Apply(c, {{DE::kType, DE::kType2}, {DE::kShape, SelvarEngine::kShapePsych5}});
  auto free1 = RunBlocks(host, c, left, right);
  c.Reset();
  auto free2 = RunBlocks(host, c, left, right);
  // Input and settings match across the two runs, so the difference shows that the noise went on
  // from where it was.
  EXPECT_NE(0, std::memcmp(free1[0].data(), free2[0].data(), left.size() * sizeof(float)));
}

TEST_F(DitherElementTest, EnginesRunInterleavedKeepTheirOwnNoise) {
  // Two elements processed block by block in turn, as two tracks are: each
  // must give what it gives alone. Engines that drew from one shared
  // generator would each get every other value.
  const std::vector<float> left = Noise(4096, 0.5f, 31), right = Noise(4096, 0.5f, 32);
  struct Case {
    const char* label;
    std::vector<Setting> settings;
  };
  const Case cases[] = {
      {"repeatable, shaped", {{DE::kType, DE::kType2}, {DE::kShape, SelvarEngine::kShapePsych5}, {DE::kRepeatableNoise, 1}}},
      {"repeatable, unshaped", {{DE::kType, DE::kType1}, {DE::kRepeatableNoise, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DE alone(&host, 48000.0f, kChannelConfigStereo);
    Apply(alone, c.settings);
    const auto reference = RunBlocks(host, alone, left, right);
    // Makes sure dither changes the audio at all; otherwise the comparisons below would hold for
    // elements that merely pass their input through.
    ASSERT_NE(0, std::memcmp(reference[0].data(), left.data(), left.size() * sizeof(float)));

    DE x(&host, 48000.0f, kChannelConfigStereo), y(&host, 48000.0f, kChannelConfigStereo);
    Apply(x, c.settings);
    Apply(y, c.settings);
    std::vector<std::vector<float>> outX = {left, right}, outY = {left, right};
    // The block size has to equal the default of RunBlocks, because the reference was drawn in
    // calls of 512 frames and the split affects which draws each channel gets.
    for (size_t pos = 0; pos < left.size(); pos += 512) {
      const unsigned n = unsigned(std::min<size_t>(512, left.size() - pos));
      float* px[2] = {outX[0].data() + pos, outX[1].data() + pos};
      float* py[2] = {outY[0].data() + pos, outY[1].data() + pos};
      host.ProcessBlock(x, n, px);
      host.ProcessBlock(y, n, py);
    }
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(0, std::memcmp(reference[ch].data(), outX[ch].data(), left.size() * sizeof(float))) << ch;
      EXPECT_EQ(0, std::memcmp(reference[ch].data(), outY[ch].data(), left.size() * sizeof(float))) << ch;
    }
  }
}

// Setting kNumBits to 1 doubles the amount for both plain types, from 0.5 to 1 and from 1 to 2.
// Whether the filter is adaptive follows the type and not the shape, so it is checked with shape 0
// as well.
TEST_F(DitherElementTest, AmountsFollowTypeAndBitCount) {
  struct Case {
    unsigned type, numBits;
    float amount;
    bool triangularAdaptive;
  } cases[] = {{DE::kType1, 0, 0.5f, false}, {DE::kType1, 1, 1.0f, false},
               {DE::kType2, 0, 1.0f, true},  {DE::kType2, 1, 2.0f, true}};
  for (const Case& c : cases)
    for (unsigned shape : {0u, 2u}) {
      DE d(&host, 44100.0f, kChannelConfigStereo);
      Apply(d, {{DE::kType, c.type}, {DE::kShape, shape}, {DE::kNumBits, c.numBits}});
      EXPECT_FLOAT_EQ(d.GetEngine().GetDitherAmount(), c.amount);
      EXPECT_EQ(d.GetEngine().GetCurrentFilter().IsAdaptive(), c.triangularAdaptive) << shape;
      // The extended type never inherits the plain types' highpassed noise.
      Apply(d, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 0}});
      EXPECT_FALSE(d.GetEngine().GetCurrentFilter().IsAdaptive());
    }
}

TEST_F(DitherElementTest, SilenceHarmonicsOnlyWhereTheTypeAllowsIt) {
  const std::vector<float> in = Noise(2000, 0.3f, 8);
  // Renders the left channel with repeatable noise, so two calls can differ only through the
  // harmonics switch. The settings are taken by value, so the additions do not reach the caller's
  // list.
  auto render = [&](std::vector<Setting> settings, bool harmonics) {
    DE d(&host, 44100.0f, kChannelConfigStereo);
    settings.push_back({DE::kRepeatableNoise, 1});
    settings.push_back({DE::kSilenceHarmonics, harmonics ? 1u : 0u});
    Apply(d, settings);
    return RunBlocks(host, d, in, in)[0];
  };
  const std::vector<Setting> type1 = {{DE::kType, DE::kType1}, {DE::kShape, 0}};
  const std::vector<Setting> lowExtended = {
      {DE::kType, DE::kTypeExtended}, {DE::kDitherAmount, 1}, {DE::kShapingAmount, 2}};
  const std::vector<Setting> normalExtended = {
      {DE::kType, DE::kTypeExtended}, {DE::kDitherAmount, 2}, {DE::kShapingAmount, 2}};
  // The switch must have no effect for type 1 or for the extended type at dither amount 2, and
  // must change the output at amount 1.
  EXPECT_EQ(render(type1, false), render(type1, true));
  EXPECT_EQ(render(normalExtended, false), render(normalExtended, true));
  EXPECT_NE(render(lowExtended, false), render(lowExtended, true));
}

// The three runs share one element and depend on its state carrying over: leading silence, then
// 0.1 s of noise, then a second of silence. The threshold is only bracketed: noise must still
// appear within the first 2048 silent samples and be gone by 0.75 s, which is sample 33075.
TEST_F(DitherElementTest, AutoBlankingSilencesSilenceAfterTheThreshold) {
  const float rate = 44100.0f;
  DE d(&host, rate, kChannelConfigStereo);
  Apply(d, {{DE::kType, DE::kTypeExtended}, {DE::kAutoBlanking, 1}});
  // After a reset every channel is blanked: leading silence passes untouched.
  std::vector<float> silence(512, 0.0f);
  auto lead = RunBlocks(host, d, silence, silence);
  for (float v : lead[0]) ASSERT_EQ(v, 0.0f);
  std::vector<float> signal = Noise(4410, 0.2f, 9);
  auto loud = RunBlocks(host, d, signal, signal);
  bool anyNoise = false;
  std::vector<float> quiet(size_t(rate * 1.0f), 0.0f);
  auto tail = RunBlocks(host, d, quiet, quiet);
  for (size_t i = 0; i < 2048; ++i) anyNoise |= tail[0][i] != 0.0f;
  EXPECT_TRUE(anyNoise) << "shaped noise continues into the first silent samples";
  for (size_t i = size_t(rate * 0.75f); i < quiet.size(); ++i) ASSERT_EQ(tail[0][i], 0.0f) << i;
  // Without blanking the shaped noise never stops.
  DE e(&host, rate, kChannelConfigStereo);
  // The same input without blanking must still be noisy in the late part, which shows that the
  // zeros above come from blanking and not from noise dying out by itself.
  Apply(e, {{DE::kType, DE::kTypeExtended}});
  RunBlocks(host, e, signal, signal);
  auto open = RunBlocks(host, e, quiet, quiet);
  bool late = false;
  for (size_t i = size_t(rate * 0.75f); i < quiet.size(); ++i) late |= open[0][i] != 0.0f;
  EXPECT_TRUE(late);
}

TEST_F(DitherElementTest, SpectrumCommandReportsTheCurve) {
  DE d(&host, 44100.0f, kChannelConfigStereo);
  // The second argument makes the command one-shot: with 1 ExecuteUI returns false after
  // delivering, while with 0 it returns true so that the command can run again.
  DSP::Dither::DitherSpectrumCommand flat(&d, 1);
  unsigned size = 0;
  std::vector<float> values;
  flat.result.connect([&](unsigned n, const std::vector<float>& v) {
    size = n;
    values = v;
  });
  EXPECT_TRUE(flat.ExecuteDSP());
  EXPECT_FALSE(flat.ExecuteUI());
  ASSERT_EQ(size, 2048u);
  // A transform of 2048 points has 2048 / 2 + 1 = 1025 bins from zero to half the sample rate.
  ASSERT_EQ(values.size(), 1025u);
  // With default settings the level is 1, so the flat curve lies at 20 log10(1) = 0 dB.
  const float expected = 20.0f * std::log10(0.5f * 1.0f + 0.5f);
  for (float v : values) ASSERT_NEAR(v, expected, 1e-4f);

  Apply(d, {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapeClear}});
  DSP::Dither::DitherSpectrumCommand shaped(&d, 0);
  EXPECT_TRUE(shaped.ExecuteDSP());
  EXPECT_TRUE(shaped.ExecuteUI());
  const std::vector<float>& v = shaped.GetValues();
  // At 44.1 kHz, bin 100 is near 2.15 kHz and bin 1000 near 21.5 kHz.
  EXPECT_GT(v[1000] - v[100], 10.0f) << "Clear lifts the noise toward high frequencies";
}

namespace {

// The shown noise curve in dB at angular frequency w, in double precision
// straight from the filter polynomial c (order K) and the level s:
// 20 log10 |(C(w) - 0.4 e^-jw C'(w)) / c0| + 20 log10(0.5 s + 0.5), where C'
// holds the first K terms of C.
double OracleCurveDb(const float* c, int K, double s, double w) {
  std::complex<double> full(0.0, 0.0), head(0.0, 0.0);
  for (int k = 0; k <= K; ++k) {
    const std::complex<double> e = std::polar(1.0, -w * k);
    full += double(c[k]) * e;
    if (k < K) head += double(c[k]) * e;
  }
  const std::complex<double> h = (full - 0.4 * std::polar(1.0, -w) * head) / double(c[0]);
  return 20.0 * std::log10(std::abs(h)) + 20.0 * std::log10(0.5 * s + 0.5);
}

}  // namespace

// Every kind of curve the element can show, at the rates whose rows differ,
// against the double-precision response; the level s is the dither amount
// that the settings give.
TEST_F(DitherElementTest, SpectrumCommandMatchesTheResponseInDoublePrecision) {
  struct Case {
    float rate;
    std::vector<Setting> settings;
    // Stated by hand and checked against the engine first, so a wrong amount is reported as such
    // and not as a wrong curve.
    double level;
  };
  const Case cases[] = {
      {44100.0f, {}, 1.0},
      {44100.0f, {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapeSimple}}, 0.5},
      {44100.0f, {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapeClear}, {DE::kNumBits, 1}}, 1.0},
      {48000.0f, {{DE::kType, DE::kType2}, {DE::kShape, SelvarEngine::kShapePsych5}}, 1.0},
      {96000.0f, {{DE::kType, DE::kType2}, {DE::kShape, SelvarEngine::kShapePsych9}, {DE::kNumBits, 1}}, 2.0},
      {44100.0f, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 1}, {DE::kDitherAmount, 1}}, 0.5},
      {48000.0f, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 6}, {DE::kDitherAmount, 2}}, 0.65},
      {32000.0f, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 3}, {DE::kDitherAmount, 3}}, 1.0},
      {192000.0f, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 4}, {DE::kDitherAmount, 0}}, 0.0},
  };
  ASSERT_TRUE(ModulesTest::HeapCounter::Active()) << "the zero count below would prove nothing";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", case " << (&c - cases));
    DE d(&host, c.rate, kChannelConfigStereo);
    Apply(d, c.settings);
    const NoiseShapingFilter& filter = d.GetEngine().GetCurrentFilter();
    ASSERT_NEAR(d.GetEngine().GetDitherAmount(), c.level, 1e-6);
    DSP::Dither::DitherSpectrumCommand command(&d, 1);
    unsigned size = 0;
    std::vector<float> values;
    command.result.connect([&](unsigned n, const std::vector<float>& v) {
      size = n;
      values = v;
    });
    // Only ExecuteDSP is counted. The command is built and its callback connected beforehand, and
    // the callback's vector copy happens outside the count.
    ModulesTest::HeapCounter::Begin();
    const bool again = command.ExecuteDSP();
    EXPECT_EQ(ModulesTest::HeapCounter::End(), 0u) << "the processing side allocates nothing";
    ASSERT_TRUE(again);
    EXPECT_FALSE(command.ExecuteUI()) << "a one-shot command ends after its result";
    ASSERT_EQ(size, 2048u);
    ASSERT_EQ(values.size(), 1025u);
    double worst = 0.0;
    for (unsigned b = 0; b <= 1024; ++b) {
      // Bin b of the 2048-point transform lies at angular frequency 2 pi b / 2048. The reference
      // reads the plain polynomial, which the displayed curve is derived from.
      const double expected = OracleCurveDb(filter.GetPolynomial(), filter.GetOrder(), c.level, M_PI * b / 1024.0);
      worst = std::max(worst, std::fabs(values[b] - expected));
      ASSERT_NEAR(values[b], expected, 0.01) << "bin " << b;
    }
    RecordProperty("worst", std::to_string(worst));
  }
}

// A filter too long for the command's transform completes with N = 0 and no
// values, not with the previous curve under a valid size.
TEST_F(DitherElementTest, SpectrumCommandRefusesAFilterLongerThanItsTransform) {
  DE d(&host, 44100.0f, kChannelConfigStereo);
  Apply(d, {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapeClear}});
  DSP::Dither::DitherSpectrumCommand command(&d, 0);
  std::vector<std::pair<unsigned, size_t>> results;
  command.result.connect([&](unsigned n, const std::vector<float>& v) { results.emplace_back(n, v.size()); });
  // A normal run comes first so that the command holds a full curve; without it the refusal could
  // not show that old values are dropped.
  ASSERT_TRUE(command.ExecuteDSP());
  ASSERT_TRUE(command.ExecuteUI());
  // 65 coefficients need 32 x 65 = 2080 bins.
  std::vector<float> coefficients(65, 0.0f);
  coefficients[0] = 1.0f;
  coefficients[64] = 0.5f;
  NoiseShapingFilter longFilter(65, false, coefficients.data(), 1.0f);
  // The engine now uses a filter that lives on this stack frame. It must be detached before the
  // function ends, because longFilter is destroyed before the element d.
  d.GetEngine().SetNoiseShapingFilter(longFilter);
  ASSERT_TRUE(command.ExecuteDSP());
  command.ExecuteUI();
  d.UpdateSettings();  // the engine forgets the local filter
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], std::make_pair(2048u, size_t(1025)));
  EXPECT_EQ(results[1], std::make_pair(0u, size_t(0)));
  EXPECT_EQ(command.GetFFTSize(), 0u);
  EXPECT_TRUE(command.GetValues().empty());
}

TEST_F(DitherElementTest, ProcessingDoesNotAllocate) {
  DE d(&host, 48000.0f, kChannelConfigStereo);
  Apply(d, {{DE::kType, DE::kTypeExtended}, {DE::kAutoBlanking, 1}, {DE::kMakeupGain, 1}});
  ModulesTest::Buffers buf(2, 1024);
  for (int i = 0; i < 1024; ++i) buf.data[0][i] = buf.data[1][i] = 0.1f * std::sin(0.01f * i);
  // The element, its settings and the buffers are set up before counting starts, so the count
  // covers ProcessBlock alone. The same buffer goes through four times, each pass taking the
  // previous one's output.
  ModulesTest::HeapCounter::Begin();
  for (int k = 0; k < 4; ++k) host.ProcessBlock(d, 1024, buf.get());
  EXPECT_EQ(ModulesTest::HeapCounter::End(), 0u);
}

// The output's bits stay what they were when they were pinned, for shaped
// types at several rates, amounts and options: FNV-1a over both channels of
// noise with a silent stretch, in calls of 512 and 100 frames.
TEST_F(DitherElementTest, ShapedOutputBitsPinnedOnAFixedSignal) {
  // No case turns on kRepeatableNoise, so the pinned values also require a new element to start
  // its generator from the same state every time.
  struct Case {
    float fs;
    std::vector<Setting> settings;
    uint64_t hash;
  } cases[] = {
      {48000.0f, {{DE::kType, DE::kTypeExtended}}, 0x199d8e5191a0e025ull},
      {44100.0f, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 3}, {DE::kResolution, 1}}, 0x8481df2f0aec9625ull},
      {96000.0f, {{DE::kType, DE::kTypeExtended}, {DE::kMinimizePeaks, 1}, {DE::kDitherAmount, 3}}, 0xb149a934453c825ull},
      {192000.0f, {{DE::kType, DE::kTypeExtended}, {DE::kShapingAmount, 6}}, 0x153914715aabe225ull},
      {48000.0f, {{DE::kType, DE::kType1}, {DE::kShape, SelvarEngine::kShapeClear}}, 0x896d29b94d52ee25ull},
      {44100.0f,
       {{DE::kType, DE::kType2},
        {DE::kShape, SelvarEngine::kShapePsych9},
        {DE::kAutoBlanking, 1},
        {DE::kSilenceHarmonics, 1}},
       0xc7dd25e0eb8ea25ull},
  };
  std::vector<float> left = Noise(6000, 0.5f, 41), right = Noise(6000, 0.3f, 42);
  // The silent stretches overlap without coinciding: left alone is silent from 3000 to 3200 and
  // from 4400 to 4500, and both channels are from 3200 to 4400.
  std::fill(left.begin() + 3000, left.begin() + 4500, 0.0f);
  std::fill(right.begin() + 3200, right.begin() + 4400, 0.0f);
  for (const Case& c : cases) {
    // One hash runs through both block sizes, so it changes if either of them does. Each size gets
    // a new element, so no state passes between them.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned block : {512u, 100u}) {
      DE d(&host, c.fs, kChannelConfigStereo);
      Apply(d, c.settings);
      for (const auto& ch : RunBlocks(host, d, left, right, block))
        for (float v : ch) {
          uint32_t bits;
          // Hashes the bit pattern of the float, a whole 32-bit word per step and not byte by
          // byte, so zeros of opposite sign count as different.
          std::memcpy(&bits, &v, sizeof bits);
          hash = (hash ^ bits) * 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, c.hash) << c.fs << ": 0x" << std::hex << hash;
  }
}

/*
 * Tests the stereo dynamics element bottom up: first the gain tables and level detectors called
 * directly, then whole elements fed with impulses, sines, level steps and noise. Most element
 * tests build a Fixture, set parameters on its element, push a signal through the host block by
 * block and compare the returned samples with closed formulas or with a second rendering. An
 * element keeps its delay, detector and gain state from one call to the next, so tests that need a
 * known start build a new one. The pool memory has to be reserved from the element's own size
 * before the first processing call. Later tests hold the output to pinned numbers and to
 * independence from the block length.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/kernels/FFTCrossover.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/GainCurves.h"
#include "dsp/modules/LevelDetectors.h"
#include "dsp/modules/TransferCurve.h"

using DSP::Dynamics::Dynamics;
using ModulesTest::Buffers;
using ModulesTest::TestHost;
namespace GC = DSP::Dynamics::GainCurves;

namespace {
const double kPi = 3.14159265358979323846;

// Pairs a host for blocks of up to 512 frames with a stereo element that lives in it. Each
// constructor builds the element first and reserves afterwards, because the pool size is asked of
// the finished element.
struct Fixture {
  explicit Fixture(float fs = 48000.0f) : host(512), d(&host, DSP::kChannelConfigStereo, fs) {
    host.Reserve(d.GetPoolMemorySize());
  }
  // Takes the settings that are fixed at construction, such as whether the band has a gate; the
  // sample rate is then 48 kHz.
  explicit Fixture(const Dynamics::Config& config) : host(512), d(&host, DSP::kChannelConfigStereo, 48000.0f, config) {
    host.Reserve(d.GetPoolMemorySize());
  }
  // The arguments are in the opposite order to BandParamIndex, so that the record can be left out;
  // record 0 is the single-band one.
  unsigned band(unsigned t, unsigned record = 0) const { return d.BandParamIndex(record, t); }
  // Stereo copies of x through bus 0 in blocks; returns channel 0.
  std::vector<float> run(const std::vector<float>& x, unsigned block = 256) {
    // The result is as long as x and includes the element's latency: a sample put in at 100 comes
    // out at 100 plus the latency. State carries over to the next run on the same fixture. The
    // last block may be short: 1200 samples in blocks of 256 end with one of 176.
    std::vector<float> out;
    Buffers b(2, block);
    for (size_t pos = 0; pos < x.size(); pos += block) {
      const unsigned n = unsigned(std::min<size_t>(block, x.size() - pos));
      for (unsigned c = 0; c < 2; ++c) std::copy(x.begin() + pos, x.begin() + pos + n, b.data[c].begin());
      host.ProcessBlock(d, n, b.get());
      out.insert(out.end(), b.data[0].begin(), b.data[0].begin() + n);
    }
    return out;
  }
  // Must stay declared before d: members are built in declaration order and destroyed in reverse,
  // and d is given a pointer to host.
  TestHost host;
  Dynamics d;
};

// Amplitude ratio to decibels; zero gives minus infinity, which fails the near comparisons and
// passes a less-than one.
double Db(double a) { return 20.0 * std::log10(a); }
}  // namespace

TEST(DynamicsGainCurves, TableValues) {
  std::vector<float> t(GC::kTableSize);
  // Lookup takes a linear level and returns a linear gain, so a level in dB is converted on the
  // way in and the result goes through Db on the way out.
  auto at = [&t](double db) { return GC::Lookup(t.data(), float(std::pow(10.0, db / 20.0))); };
  float s1, s2, s3;
  // For ratio 4 the first slope is 1/4, and each further one lies halfway between the one before
  // and 1: (1/4 + 1) / 2 = 5/8, then (5/8 + 1) / 2 = 13/16.
  GC::CompressorSlopes(4.0f, s1, s2, s3);
  EXPECT_FLOAT_EQ(0.25f, s1);
  EXPECT_FLOAT_EQ(5.0f / 8.0f, s2);
  EXPECT_FLOAT_EQ(13.0f / 16.0f, s3);
  // Ratio 1 has slope 1, so the gain has to be unity over the whole table, above and below the
  // threshold. The assert stops at the first bad entry instead of reporting thousands.
  GC::BuildCompressor(t.data(), 0.1f, 1.0f, 1.0f, 0.0f);
  for (float v : t) ASSERT_FLOAT_EQ(1.0f, v);
  GC::BuildCompressor(t.data(), 0.1f, 4.0f, 0.25f, 0.0f);
  // The threshold 0.1 is -20 dB. An input of 0 dB is 20 dB above it and comes out at -20 + 20 / 4
  // = -15 dB, which is also the gain.
  EXPECT_NEAR(-15.0, Db(at(0.0)), 0.01);
  GC::BuildCompressor(t.data(), 0.1f, 4.0f, 0.25f, 6.0f);
  // With a knee of 6 dB the gain is still unity 6 dB below the threshold. At 6 dB above it the
  // hard curve holds again: output -20 + 6 / 4 = -18.5 dB for an input of -14 dB, a gain of -4.5
  // dB.
  EXPECT_NEAR(0.0, Db(at(-26.0)), 0.01);
  EXPECT_NEAR(-20.0 + 1.5 + 14.0, Db(at(-14.0)), 0.01);
  GC::BuildCompressor(t.data(), 0.1f, 0.5f, 2.0f, 0.0f);  // upward below the threshold
  // At -40 dB the input is 20 dB under the threshold; ratio 0.5 halves that distance, so the
  // output is -30 dB and the gain +10 dB.
  EXPECT_NEAR(10.0, Db(at(-40.0)), 0.02);
  GC::BuildCompressor(t.data(), 0.1f, 4.0f, 0.25f, 0.0f);
  // Beyond the table (about +24 dBFS) the last gain holds: extending the
  // last segment would turn the gain negative and flip the polarity.
  EXPECT_FLOAT_EQ(t[4095], GC::Lookup(t.data(), 64.0f));
  EXPECT_GT(GC::Lookup(t.data(), 1e6f), 0.0f);
  // The table is indexed by 1024 times the square root of the level. This level gives index
  // 4094.5, so the result must be the midpoint of the last two entries; the level 64 above gives
  // 8192, past the end.
  EXPECT_FLOAT_EQ(t[4094] + (t[4095] - t[4094]) * 0.5f, GC::Lookup(t.data(), std::pow(4094.5f / 1024.0f, 2.0f)));
  float gain, input;
  // The floor is an output level. At ratio 2 a gate with its threshold at -40 dB turns -50 dB into
  // -40 - 10 * 2 = -60 dB, so the floor is reached at an input of -50 dB with a gain of -10 dB.
  GC::GateFloor(-40.0f, -60.0f, 2.0f, gain, input);
  EXPECT_NEAR(-10.0, Db(gain), 1e-3);
  EXPECT_NEAR(-50.0, Db(input), 1e-3);
  // A time of zero gives coefficient 1: the smoothed value jumps to its target in one sample.
  EXPECT_FLOAT_EQ(1.0f, GC::SmoothingCoefficient(0.0f, 48000.0f));
  // The decay is a factor per sample. For these settings the time constant is 20.5 ms, or 984
  // samples at 48 kHz.
  EXPECT_NEAR(std::exp(-1.0 / (0.0205 * 48000.0)), GC::PeakDecay(10.0f, 1.0f, 100.0f, 4.0f, 48000.0f), 1e-7);
}

TEST(DynamicsDetectors, PeakFollowerAndDualWindow) {
  std::vector<float> x = {0.0f, 1.0f, 0.0f, 0.0f, -0.5f}, y(5);
  float* in[1] = {x.data()};
  float e = 0.0f;
  // Attack 1 and decay 0 make the follower return the plain absolute value: -0.5 comes out as 0.5
  // and nothing is held over.
  DSP::Dynamics::followPeak(5, 1, in, y.data(), e, 1.0f, 0.0f);
  EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f, 0.5f}), y);
  // followPeak keeps its envelope in e across calls, so it has to be cleared before the second
  // setting.
  e = 0.0f;
  DSP::Dynamics::followPeak(5, 1, in, y.data(), e, 0.7f, 0.5f);
  // The pulse lifts the envelope from 0 to 0.7, and the two silent samples after it halve it
  // twice: 0.35, then 0.175.
  EXPECT_FLOAT_EQ(0.7f * 0.25f, y[3]);
  DSP::Dynamics::DualWindowMean w;
  const unsigned lengths[2] = {8, 4};
  w.Init(lengths, 2, 0.0f, 0.9f);
  const float b = std::pow(0.9f, 1.0f / 4.0f);
  std::pair<float, float> r;
  // Twelve pushes are more than the longer window of 8, so both windows are full and the start-up
  // no longer shows.
  for (int i = 0; i < 12; ++i) r = w.Push(1.0f);
  // Over the 4-sample window the weights are 1, b, b^2 and b^3, with b^4 = 0.9. For a constant
  // input of 1 the result is their sum, about 3.85, not a mean scaled to 1.
  EXPECT_NEAR((1 - std::pow(b, 4.0f)) / (1 - b), r.second, 1e-4);
}

TEST(DynamicsElement, ParametersAndLatency) {
  Fixture f;
  EXPECT_EQ(126u, f.d.GetNumParams());
  // Index 125 is the last of the 126 parameters, so this pins the end of the layout. A parameter
  // added, removed or moved shifts the indices and fails here.
  EXPECT_EQ(125u, f.band(Dynamics::kLimSource, 4));
  EXPECT_EQ(String("Band 4 Lim Sidechain Source"), f.d.GetParamName(125));
  EXPECT_EQ(String("Single-band Comp Threshold"), f.d.GetParamName(f.band(Dynamics::kCompThreshold)));
  // One millisecond is 48 samples at 48 kHz, yet the latency is 47, and 479 instead of 480 for 10
  // ms: one sample less than the set time.
  struct Case {
    float ms;
    unsigned latency;
  } cases[] = {{0.0f, 0}, {1.0f, 47}, {10.0f, 479}};
  for (const Case& c : cases) {
    f.d.SetFloatParam(DSP::kDSPThread, Dynamics::kLookahead, c.ms);
    EXPECT_EQ(c.latency, f.d.GetLatency(DSP::kDSPThread));
    // One fixture serves the three settings, so the run must flush the delay. The impulse at 100
    // leaves by sample 579 at the latest, and the remaining zeros outlast the 479 samples of
    // delay, so the next setting starts from silence.
    std::vector<float> x(1200, 0.0f);
    x[100] = 0.25f;
    const auto y = f.run(x);
    EXPECT_EQ(100u + c.latency, unsigned(std::max_element(y.begin(), y.end()) - y.begin())) << c.ms;
  }
  EXPECT_EQ(479u, f.d.GetMaxLatency());
}

// A compressor's static curve measured with steady sines matches the curve.
TEST(DynamicsElement, StaticCurveMatchesTheTransferCurve) {
  // A hard downward curve, a soft knee, and an upward curve whose ratio is below 1.
  struct Curve {
    float threshold, ratio, knee;
  } curves[] = {{-20, 4, 0}, {-30, 2, 6}, {-40, 0.5f, 0}};
  for (const Curve& c : curves) {
    Fixture f;
    // Threshold, ratio and knee shape the gain tables and are set from the user-interface side;
    // run then processes with them.
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompThreshold), c.threshold);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompRatio), c.ratio);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompKnee), c.knee);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kLimThreshold), 0.0f);
    // A smooth detector, so that the measurement shows the static curve.
    f.d.SetEnumParam(DSP::kUIThread, Dynamics::kDetectionMethod, Dynamics::kRMS);
    float s1, s2, s3;
    GC::CompressorSlopes(c.ratio, s1, s2, s3);
    // The fixture is kept from level to level, so each sine starts with the gain the previous
    // level left behind.
    for (double level = -60.0; level <= 0.0; level += 10.0) {
      const float a = float(std::pow(10.0, level / 20.0));
      // Long enough for the slower side of the smoothing to settle.
      std::vector<float> x(19200);
      for (size_t i = 0; i < x.size(); ++i) x[i] = a * float(std::sin(2 * kPi * 997.0 * double(i) / 48000.0));
      const auto y = f.run(x, 512);
      double sumIn = 0.0, sumOut = 0.0;
      // Skips the first 0.3 s and measures the last 0.1 s, about 100 cycles of 997 Hz. A ratio of
      // powers over that many cycles hardly depends on phase, so x and y need not be aligned for
      // latency.
      for (size_t i = 14400; i < y.size(); ++i) {
        sumIn += double(x[i]) * x[i];
        sumOut += double(y[i]) * y[i];
      }
      // The gain is output level less input level. For threshold -20 and ratio 4 at 0 dB that is
      // -15 dB.
      const double expected = GC::CompressorOutputDb(level, c.threshold, c.ratio, s1, c.knee) - level;
      EXPECT_NEAR(expected, 10.0 * std::log10(sumOut / sumIn), 0.1) << c.threshold << " " << c.ratio << " at " << level;
    }
  }
}

// This system's own rule for the drawn curve: it draws what the band's gain
// tables apply. The floor is off at its lowest value, -96 dB, as in the
// gate's table; below the floor point the compressor and limiter still act;
// the gate closes the band (-400 dB) by its own reduction, before the make-up
// gain. The first design drew -100, -108 and -120 dB at these three settings;
// steady sines through a band with a gate come out as the curve says.
TEST(DynamicsElement, TheDrawnCurveIsWhatTheBandApplies) {
  // In the second case the gate line gives -60 - 30 * 2 = -120 dB. A floor at -96 dB would be met
  // at an input of -78 dB with a gain of -18 dB, and holding that gain would give -108 dB instead,
  // so the two readings are 12 dB apart.
  const struct Case {
    const char* what;
    float level, gain, gateThreshold, gateRatio, floor, compThreshold, compRatio;
    double firstDesignDb;
  } cases[] = {
      {"upward compression below the floor point", -100, 0, -60, 1, -80, -30, 0.5f, -100},
      {"the lowest floor is no floor", -90, 0, -60, 2, -96, -20, 1, -108},
      {"the gate closes the band", -50, 0, -20, 12, -96, -20, 1, -120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> drawn;
    // The drawn curve and the element below must get the same settings. The limiter has threshold
    // 0, ratio 1 and knee 0 here, so it changes nothing and the gate and compressor decide the
    // result.
    DSP::Dynamics::computeTransferCurve({c.level}, drawn, c.gain, c.gateThreshold, c.gateRatio, 0, c.compThreshold,
                                        c.compRatio, 0, 0, 1, 0, c.floor);
    Dynamics::Config withGate;
    // The gate is chosen at construction, so it has to be in the record before the fixture is
    // built.
    withGate.hasGate = true;
    Fixture f(withGate);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kGain), c.gain);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompThreshold), c.compThreshold);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompRatio), c.compRatio);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompKnee), 0.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kLimThreshold), 0.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kLimRatio), 1.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kGateThreshold), c.gateThreshold);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kGateRatio), c.gateRatio);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kGateKnee), 0.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kGateFloor), c.floor);
    f.d.SetEnumParam(DSP::kUIThread, Dynamics::kDetectionMethod, Dynamics::kRMS);
    const double a = std::pow(10.0, c.level / 20.0);
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(a * std::sin(2 * kPi * 997.0 * double(i) / 48000.0));
    const auto y = f.run(x, 512);
    double sumIn = 0.0, sumOut = 0.0;
    // Measures the last 0.2 s of one second, after the gain has settled.
    for (size_t i = 38400; i < y.size(); ++i) {
      sumIn += double(x[i]) * x[i];
      sumOut += double(y[i]) * y[i];
    }
    // A fully closed band can give exact zeros, whose logarithm is minus infinity; that case is
    // mapped to -400 dB, the level the curve uses for closed.
    const double heard = sumOut > 0.0 ? c.level + 10.0 * std::log10(sumOut / sumIn) : -400.0;
    if (drawn[0] <= -400.0f)
      EXPECT_LT(heard, -150.0);  // closed: what is left is the gain's smoothing settling
    else
      EXPECT_NEAR(heard, drawn[0], 0.2);
    // Requires more than 10 dB of distance from the other reading of the settings, so agreement
    // between curve and sound on that value does not pass.
    EXPECT_GT(std::fabs(heard - c.firstDesignDb), 10.0);
  }
}

// Attack and release measured on a level step follow the time constants
// (a one-pole of half the set time on the linear gain).
TEST(DynamicsElement, AttackAndReleaseFollowTheTimeConstants) {
  const float fs = 48000.0f;
  struct Case {
    float attack, release;
  } cases[] = {{10, 1000}, {40, 600}};
  for (const Case& c : cases) {
    Fixture f(fs);
    // Peak detection and no look-ahead: the detector sees the level itself, and input and output
    // samples line up, which the division below relies on.
    f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kDetectionMethod, Dynamics::kPeak);
    f.d.SetFloatParam(DSP::kDSPThread, Dynamics::kLookahead, 0.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompThreshold), -40.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompRatio), 4.0f);
    f.d.SetFloatParam(DSP::kDSPThread, f.band(Dynamics::kCompAttack), c.attack);
    f.d.SetFloatParam(DSP::kDSPThread, f.band(Dynamics::kCompRelease), c.release);
    const size_t step = 4800, up = size_t(fs);
    // Constant levels instead of a sine, so that output over input is the gain at each sample: -60
    // dB, then -10 dB from 0.1 s to 1 s, then -60 dB for 1.5 s. No sample is zero, so the division
    // is defined.
    std::vector<float> x(up + size_t(1.5 * fs), 0.001f);
    std::fill(x.begin() + step, x.begin() + up, 0.316f);
    const auto y = f.run(x, 512);
    std::vector<double> g(y.size());
    for (size_t i = 0; i < y.size(); ++i) g[i] = y[i] / x[i];
    const double low = g[up - 1];
    // The loud level is 30 dB above the threshold and comes out at -40 + 30 / 4 = -32.5 dB, a gain
    // of -22.5 dB. It is read at the last loud sample, when the attack has long settled.
    EXPECT_NEAR(-22.5, Db(low), 0.1);
    // A one-pole covers 1 - 1/e, about 63 %, of its way in one time constant. From 1 down to 0.075
    // that point is a gain of about 0.415.
    const double aTarget = 1.0 - (1.0 - low) * (1.0 - std::exp(-1.0));
    size_t i = step;
    while (g[i] > aTarget) ++i;
    // An attack of 10 ms means a time constant of 5 ms, or 240 samples; the tolerance is 6 % plus
    // two samples for the rounding to whole samples.
    EXPECT_NEAR(c.attack / 2 * 0.001 * fs, double(i - step), 0.06 * c.attack / 2 * 0.001 * fs + 2) << c.attack;
    // The release starts once the peak follower has decayed below the
    // threshold (-10 dB down to -40 dB); from there the gain recovers alone.
    const double decay = GC::PeakDecay(0.0f, c.attack, c.release, 4.0f, fs);
    // Solves 0.316 * decay^n = 0.01 for n, rounded up: 0.01 is the -40 dB threshold. Until then
    // the detector still reads above the threshold, and timing from the step itself would add this
    // delay to the release.
    const size_t t0 = up + size_t(std::ceil(std::log(0.316 / 0.01) / -std::log(decay)));
    const double rTarget = g[t0] + (1.0 - g[t0]) * (1.0 - std::exp(-1.0));
    i = t0;
    while (g[i] < rTarget) ++i;
    // A release of 1000 ms gives a time constant of 500 ms, or 24000 samples, with 5 % tolerance.
    EXPECT_NEAR(c.release / 2 * 0.001 * fs, double(i - t0), 0.05 * c.release / 2 * 0.001 * fs) << c.release;
  }
}

// The crossover wrapper's path: bands split, each through its bus, summed:
// with every band at unity the sum is the input, delayed.
TEST(DynamicsElement, MultibandAtUnitySumsBackToTheInput) {
  const float fs = 48000.0f;
  Fixture f(fs);
  f.d.SetBoolParam(DSP::kDSPThread, Dynamics::kEnableMultiband, true);
  Crossover x;
  x.Init(2, int(fs), 256);
  const float cutoffs[3] = {120.0f, 2000.0f, 10000.0f};
  // Three cutoffs split the signal into four bands, one for each bus used below.
  x.Configure(4, 512, cutoffs, true, fs, 0.9f, 9.0f);
  // The two delays are in series, so the sum of the bands lags the input by both.
  const unsigned latency = unsigned(x.GetLatency()) + f.d.GetLatency(DSP::kDSPThread);
  std::vector<float> in(9000);
  uint32_t seed = 7;
  for (size_t i = 0; i < in.size(); ++i) {
    // Unsigned arithmetic wraps, and the fixed seed gives the same noise on each run. Read as
    // signed and divided by 2^31 it lies between -1 and 1, so the whole signal stays within about
    // 0.3.
    seed = seed * 1664525u + 1013904223u;
    in[i] = 0.2f * float(std::sin(2 * kPi * 300 * i / fs)) + 0.1f * float(int32_t(seed)) / 2147483648.0f;
  }
  std::vector<float> out;
  Buffers block(2, 256), bands(2, 4 * 256), sum(2, 256);
  // Only whole blocks are processed: 35 of them cover 8960 of the 9000 samples, and the comparison
  // ends with out.
  for (size_t pos = 0; pos + 256 <= in.size(); pos += 256) {
    for (unsigned c = 0; c < 2; ++c) std::copy(in.begin() + pos, in.begin() + pos + 256, block.data[c].begin());
    x.Process(block.get(), 256, bands.get());
    std::fill(sum.data[0].begin(), sum.data[0].end(), 0.0f);
    for (unsigned b = 0; b < 4; ++b) {
      // The crossover writes the bands one after another in each channel, 256 samples apart;
      // ProcessBus then works on its band in place.
      float* ptr[2] = {bands.data[0].data() + b * 256, bands.data[1].data() + b * 256};
      f.d.ProcessBus(b, 256, ptr);
      for (unsigned i = 0; i < 256; ++i) sum.data[0][i] += ptr[0][i];
    }
    out.insert(out.end(), sum.data[0].begin(), sum.data[0].end());
  }
  double err = 0.0;
  // Starts 100 samples after the full latency, which also keeps the index i - latency from going
  // below zero.
  for (size_t i = latency + 100; i < out.size(); ++i) err = std::max(err, std::fabs(double(out[i]) - in[i - latency]));
  EXPECT_LT(err, 1e-4);
}

// Which record each bus runs: with "Enable Multiband" on bus k runs band
// record k+1, with it off record k (bus 0 the single-band record), whether
// the switch is at the default the construction record gives or set.
TEST(DynamicsElement, BusesRunTheRecordsTheMultibandSwitchChooses) {
  const struct {
    bool byDefault;
    int set;  // -1: left at the default
    unsigned offset;  // record = bus + offset
  } cases[] = {{false, -1, 0}, {true, -1, 1}, {false, 1, 1}, {true, 0, 0}, {true, 1, 1}, {false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "default " << c.byDefault << ", set " << c.set);
    Dynamics::Config config;
    config.multibandByDefault = c.byDefault;
    TestHost host(512);
    Dynamics d(&host, DSP::kChannelConfigStereo, 48000.0f, config);
    host.Reserve(d.GetPoolMemorySize());
    // Read before anything is set, so it shows the default that came from the construction record.
    EXPECT_EQ(d.GetBoolParam(DSP::kUIThread, Dynamics::kEnableMultiband), c.byDefault);
    if (c.set >= 0) d.SetBoolParam(DSP::kDSPThread, Dynamics::kEnableMultiband, c.set == 1);
    std::vector<float> trace;
    Buffers b(2, 64);
    for (unsigned bus = 0; bus < 4; ++bus) {
      // Takes whatever trace is waiting in the five records, so that a true result after
      // ProcessBus can only come from that call.
      for (unsigned r = 0; r < 5; ++r) d.takeGainTrace(trace, r);
      d.ProcessBus(bus, 64, b.get());
      // Exactly one record may report a trace. With offset 1, bus 3 runs record 4, the last one;
      // with offset 0 it runs record 3.
      for (unsigned r = 0; r < 5; ++r) EXPECT_EQ(r == bus + c.offset, d.takeGainTrace(trace, r)) << bus << " " << r;
    }
  }
}

// Every mode and detection runs without heap memory, and a table setting
// made on the user-interface side reaches processing as a prepared table.
TEST(DynamicsElement, ModesProcessWithoutAllocation) {
  Fixture f;
  std::vector<float> x(2048);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * float(std::sin(2 * kPi * 440 * i / 48000.0));
  f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompThreshold), -30.0f);
  f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompRatio), 3.0f);
  // Runs once before the counting starts, so that the new threshold and ratio are already in use
  // and first-time work is not counted.
  f.run(x);
  Buffers b(2, 512);
  // All 27 combinations run on one element, which also covers switching modes while sound is
  // passing.
  for (unsigned mode = 0; mode < 3; ++mode)
    for (unsigned vintage = 0; vintage < 3; ++vintage)
      for (unsigned detection = 0; detection < 3; ++detection) {
        f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kMode, mode);
        f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kVintageMode, vintage);
        f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kDetectionMethod, detection);
        float peak = 0.0f;
        ModulesTest::HeapCounter::Begin();
        // 2048 is four blocks of 512, so the copy never reads past the end of x. The buffers were
        // allocated before the counter started and add nothing to it.
        for (size_t pos = 0; pos < x.size(); pos += 512) {
          for (unsigned c = 0; c < 2; ++c) std::copy(x.begin() + pos, x.begin() + pos + 512, b.data[c].begin());
          f.host.ProcessBlock(f.d, 512, b.get());
          for (float v : b.data[0]) peak = std::max(peak, std::fabs(v));
        }
        EXPECT_EQ(0u, ModulesTest::HeapCounter::End()) << mode << vintage << detection;
        // The input peaks at 0.5, or -6 dB, 24 dB above the threshold. Ratio 3 alone takes that to
        // about -22 dB, or 0.08, so the output has to lie between that region and the input; the
        // lower bound catches a muted output.
        EXPECT_LT(peak, 0.5f) << mode << vintage << detection;  // it compresses
        EXPECT_GT(peak, 0.05f);
      }
  // The reserved pool was large enough for the whole test: the host never had to turn to the heap.
  EXPECT_EQ(0, f.host.heapFallbacks);
}

// An external side-chain signal drives the detector for one processing call.
TEST(DynamicsElement, ExternalSidechainDrivesTheDetector) {
  Fixture f;
  f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kDetectionMethod, Dynamics::kPeak);
  f.d.SetFloatParam(DSP::kDSPThread, Dynamics::kLookahead, 0.0f);
  f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompThreshold), -40.0f);
  f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompRatio), 4.0f);
  // With no attack time the gain drops at once, so one block of 256 frames is enough to reach the
  // static value.
  f.d.SetFloatParam(DSP::kDSPThread, f.band(Dynamics::kCompAttack), 0.0f);
  // The query follows the compressor's source setting: false at the default, true once source 1 is
  // chosen.
  EXPECT_FALSE(f.d.usesSidechainSource(0));
  f.d.SetEnumParam(DSP::kDSPThread, f.band(Dynamics::kCompSource), 1);
  EXPECT_TRUE(f.d.usesSidechainSource(0));
  f.run(std::vector<float>(512, 0.001f));  // settles the tables
  Buffers b(2, 256);
  std::vector<float> key(256, 0.316f);
  // One key channel for a stereo element. The gain it causes is checked on channel 1, so the
  // single key has to act on both outputs.
  const float* source[1] = {key.data()};
  for (int block = 0; block < 2; ++block) {
    // Processing overwrites the buffers, so the quiet input is written again for each block.
    for (auto& c : b.data) std::fill(c.begin(), c.end(), 0.001f);
    // The input is given for the first block only. In the second the detector is back on the
    // band's own signal at -60 dB, below the threshold, and the gain starts to recover.
    if (block == 0) f.d.setCompSidechainInput(0, 256, source, 1);
    f.host.ProcessBlock(f.d, 256, b.get());
    // The key at -10 dB gives the gain of -22.5 dB that a programme at that level would get; the
    // programme itself, at -60 dB, would get no reduction.
    if (block == 0) { EXPECT_NEAR(-22.5, Db(b.data[1][255] / 0.001), 0.2); }  // keyed by the loud side chain
  }
  // One block is only 5.3 ms, so the release is under way but not finished: the gain lies strictly
  // between the keyed value and -1 dB.
  EXPECT_LT(Db(b.data[0][255] / 0.001), -1.0);  // its own quiet input next: releasing
  EXPECT_GT(Db(b.data[0][255] / 0.001), -22.5);
}

// Solo outputs the detection signal: in the pre-emphasised vintage modes it
// carries the +9 dB peak at 3.5 kHz, in "Digital" it is the input.
TEST(DynamicsElement, SoloShowsTheDetectionSignal) {
  struct Case {
    unsigned mode, vintage;
    double f, gainDb;
  } cases[] = {{Dynamics::kVintage, 0, 3500, 9.0}, {Dynamics::kVintage, 1, 3500, 9.0},
               {Dynamics::kVintage, 2, 3500, 0.0}, {Dynamics::kDigital, 0, 3500, 0.0}};
  for (const Case& c : cases) {
    Fixture f;
    f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kMode, c.mode);
    f.d.SetEnumParam(DSP::kDSPThread, Dynamics::kVintageMode, c.vintage);
    f.d.SetBoolParam(DSP::kDSPThread, Dynamics::kSoloSidechain, true);
    // The sine has an amplitude of 0.01, so a +9 dB peak shows as about 0.028. The first half of
    // the run is left out while the filter settles.
    std::vector<float> x(4800);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.01f * float(std::sin(2 * kPi * c.f * i / 48000.0));
    const auto y = f.run(x);
    float peak = 0.0f;
    for (size_t i = 2400; i < y.size(); ++i) peak = std::max(peak, std::fabs(y[i]));
    EXPECT_NEAR(c.gainDb, Db(peak / 0.01), 0.2) << c.mode << " " << c.vintage;
  }
}

// The output does not depend on how the signal is cut into calls: every mode,
// vintage mode and detection method, with compressor, limiter and gate at
// work, look-ahead and auto gain, on two different channels, in calls of 512
// against calls of 1 to 300 frames, to the last bit.
TEST(DynamicsElement, CallLengthsKeepTheOutputBits) {
  const size_t frames = 6000;
  std::vector<std::vector<float>> x(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / 48000.0;
    // The swell starts at 0.3, reaches 0.6 at frame 4000 and ends near 0.51. The level thus moves
    // from about -10 dB up past the limiter threshold of -9 dB and back towards it, and the gain
    // keeps changing across the call borders.
    const double swell = 0.6 * (0.5 + 0.5 * std::sin(2 * kPi * 3.0 * t));
    x[0][i] = float(swell * std::sin(2 * kPi * 220.0 * t) + 0.05 * std::sin(2 * kPi * 5100.0 * t));
    x[1][i] = float(0.8 * swell * std::sin(2 * kPi * 330.0 * t + 1.0) + 0.01 * std::sin(2 * kPi * 70.0 * t));
  }
  const auto render = [&](unsigned mode, unsigned vintage, unsigned detection, const std::vector<unsigned>& calls) {
    // Each rendering builds its own element, so both start from the same state and differ only in
    // how the calls are cut.
    Fixture f;
    f.d.SetEnumParam(DSP::kUIThread, Dynamics::kMode, mode);
    f.d.SetEnumParam(DSP::kUIThread, Dynamics::kVintageMode, vintage);
    f.d.SetEnumParam(DSP::kUIThread, Dynamics::kDetectionMethod, detection);
    f.d.SetBoolParam(DSP::kUIThread, Dynamics::kAutoGain, true);
    f.d.SetFloatParam(DSP::kUIThread, Dynamics::kLookahead, 2.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompThreshold), -24.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kCompRatio), 3.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kLimThreshold), -9.0f);
    f.d.SetFloatParam(DSP::kUIThread, f.band(Dynamics::kGateThreshold), -30.0f);
    std::vector<std::vector<float>> y = x;
    for (size_t pos = 0, k = 0; pos < frames; ++k) {
      // Goes round the list of lengths and clips the last call to what is left. The mixed list
      // adds up to 917 frames, so six rounds give 5502, and the call of 512 in the seventh is cut
      // to 93.
      const unsigned n = unsigned(std::min<size_t>(calls[k % calls.size()], frames - pos));
      float* ch[2] = {y[0].data() + pos, y[1].data() + pos};
      f.host.ProcessBlock(f.d, n, ch);
      pos += n;
    }
    return y;
  };
  for (unsigned mode = 0; mode < 3; ++mode)
    for (unsigned vintage = 0; vintage < (mode == Dynamics::kVintage ? 3u : 1u); ++vintage)
      for (unsigned detection = 0; detection < 3; ++detection) {
        const auto whole = render(mode, vintage, detection, {512});
        const auto cut = render(mode, vintage, detection, {1, 7, 64, 300, 33, 512});
        EXPECT_EQ(whole, cut) << mode << " " << vintage << " " << detection;
        // Two untouched copies would also be equal, so the output must differ from the input as
        // well.
        EXPECT_NE(whole, x) << mode << " " << vintage << " " << detection;
      }
}

namespace {

// Stereo dynamics on a fixed signal with loud bursts, compressing and
// limiting: every 400th sample of each channel and the energy of all.
struct PinnedDynamics {
  std::vector<float> picks;
  double energy = 0;
};

// Renders the fixed signal in place and reduces it to the sums and samples that the table below
// pins. A change to the seed, the signal or the settings here makes the pinned numbers void.
PinnedDynamics RunPinnedDynamics(unsigned mode, unsigned vintage, unsigned detection, bool gate) {
  Dynamics::Config config;
  config.numBands = 1;
  config.hasGate = gate;
  TestHost host(1024);
  Dynamics d(&host, DSP::kChannelConfigStereo, 48000.0f, config);
  // Has to follow the construction and precede the first block, as in Fixture.
  host.Reserve(d.GetPoolMemorySize());
  auto set = [&](unsigned t, float v) { d.SetFloatParam(DSP::kUIThread, d.BandParamIndex(0, t), v); };
  d.SetEnumParam(DSP::kUIThread, Dynamics::kMode, mode);
  d.SetEnumParam(DSP::kUIThread, Dynamics::kVintageMode, vintage);
  d.SetEnumParam(DSP::kUIThread, Dynamics::kDetectionMethod, detection);
  set(Dynamics::kCompThreshold, -24.0f);
  set(Dynamics::kCompRatio, 3.0f);
  set(Dynamics::kLimThreshold, -8.0f);
  // The gate's parameters are set only when the element was built with a gate.
  if (gate) {
    set(Dynamics::kGateThreshold, -30.0f);
    set(Dynamics::kGateRatio, 4.0f);
  }
  const unsigned n = 9000;
  std::vector<std::vector<float>> x(2, std::vector<float>(n));
  uint32_t seed = 11;
  for (unsigned i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly; divided by 2^23 they lie between -1
    // and 1.
    const float noise = float(int32_t(seed) >> 8) / float(1 << 23);
    // Six stretches of 1500 samples with levels 0.1, 0.9, 0.005, 0.9, 0.1 and 0.9, so the gain has
    // to attack and release several times.
    const float burst = (i / 1500) % 2 ? 0.9f : (i / 1500 == 2 ? 0.005f : 0.1f);
    x[0][i] = burst * float(std::sin(0.021 * i)) + 0.05f * noise;
    x[1][i] = burst * float(std::sin(0.0043 * i + 0.5)) - 0.03f * noise;
  }
  unsigned at = 0;
  // The lengths add up to exactly 9000, and the loop has no other limit. None may be above 1024,
  // the size the host was made for.
  for (unsigned block : {512u, 1u, 300u, 1024u, 77u, 1024u, 1000u, 512u, 1024u, 1024u, 1024u, 1024u, 454u}) {
    float* p[2] = {x[0].data() + at, x[1].data() + at};
    host.ProcessBlock(d, block, p);
    at += block;
  }
  PinnedDynamics r;
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < n; ++i) {
      r.energy += double(x[c][i]) * x[c][i];
      // Takes samples 0, 400 and so on up to 8800: 23 for each channel, 46 in all, the second
      // channel starting at index 23.
      if (i % 400 == 0) r.picks.push_back(x[c][i]);
    }
  return r;
}

}  // namespace

// The output of each mode and detector stays what it was when it was pinned
// (to 1e-6 of full scale: vector variants may round apart).
TEST(DynamicsElement, OutputPinnedOnAFixedSignal) {
  // Expected energy and picks for one setting. The energy sums all samples of both channels, so it
  // also notices a change between the picks, while a failing pick shows where the output moved.
  struct Case {
    unsigned mode, vintage, detection;
    bool gate;
    double energy;
    std::vector<float> picks;
  } cases[] = {
      {Dynamics::kDigital, 0, Dynamics::kEnvelope, false, 194.09349060164337,
       {1.00000001e-10f, 0.113786757f, 0.0148223788f, -0.0603731237f, 0.479324967f, -0.0247697402f, -0.107318372f,
        0.124681421f, -0.00559227308f, 0.00442386605f, -0.00129140576f, -0.0162165184f, -0.143490687f, 0.140461072f,
        -0.0520178154f, -0.0701528788f, 0.011757181f, -0.0151998093f, -0.0290735438f, 0.285218537f, -0.0777029768f,
        -0.0649559498f, 0.123325184f, 2.00000003e-10f, 0.053741578f, -0.0547291301f, -0.046481736f, 0.381986141f,
        0.0932206139f, -0.122773089f, -0.0319231488f, 0.00396533078f, -0.00315316813f, 0.000192861582f, 0.0100807911f,
        0.187800154f, -0.0881838799f, -0.0841391534f, 0.0997358114f, 0.00964058656f, -0.0177284125f, 0.00311485282f,
        0.271456599f, -0.0229928102f, -0.128789365f, 0.0557503104f}},
      {Dynamics::kDigital, 0, Dynamics::kEnvelope, true, 194.07743198474711,
       {1.00000001e-10f, 0.113717422f, 0.0148206716f, -0.0603718348f, 0.479321569f, -0.0247695651f, -0.107317604f,
        0.124680504f, -0.0055922335f, 0.00442383438f, -0.00129139668f, -0.0162164029f, -0.143489644f, 0.140460074f,
        -0.0520174429f, -0.0701523721f, 0.0117570981f, -0.0151997032f, -0.0290733371f, 0.28521648f, -0.0777024031f,
        -0.0649555102f, 0.123324297f, 2.00000003e-10f, 0.0537088327f, -0.0547228269f, -0.0464807451f, 0.381983459f,
        0.0932199508f, -0.122772217f, -0.0319229141f, 0.00396530237f, -0.00315314578f, 0.000192860214f, 0.0100807184f,
        0.187798798f, -0.088183254f, -0.0841385499f, 0.0997350886f, 0.00964051858f, -0.0177282877f, 0.0031148307f,
        0.271454662f, -0.0229926426f, -0.128788486f, 0.0557499081f}},
      {Dynamics::kDigital, 0, Dynamics::kPeak, false, 138.53760015189792,
       {1.00000001e-10f, 0.0938132182f, 0.0126831038f, -0.0537254922f, 0.362430334f, -0.0218771286f, -0.109989516f,
        0.130870014f, -0.00576316658f, 0.00371999503f, -0.000959811092f, -0.0129145207f, -0.11575558f, 0.136370674f,
        -0.0533393919f, -0.0716577992f, 0.0112220356f, -0.0128211053f, -0.0241612364f, 0.21057418f, -0.0702490136f,
        -0.0637625307f, 0.125107124f, 2.00000003e-10f, 0.0443080626f, -0.0468302183f, -0.0413636714f, 0.288829863f,
        0.0823343024f, -0.125828907f, -0.0335076638f, 0.00408650655f, -0.0026514749f, 0.000143340396f, 0.00802814588f,
        0.151500538f, -0.0856158584f, -0.0862768143f, 0.101875335f, 0.00920178089f, -0.0149539923f, 0.0025885629f,
        0.200413868f, -0.0207871366f, -0.126423165f, 0.0565558597f}},
      {Dynamics::kPDR, 0, Dynamics::kEnvelope, false, 172.84411262700957,
       {1.00000001e-10f, 0.113735728f, 0.0148001611f, -0.0602119826f, 0.476944715f, -0.0247187633f, -0.107260287f,
        0.124667138f, -0.00548815215f, 0.00379346753f, -0.000987077365f, -0.0117282867f, -0.124170348f, 0.135276511f,
        -0.0515910648f, -0.0698984638f, 0.0109923258f, -0.0126679195f, -0.0224813092f, 0.231808916f, -0.0732671246f,
        -0.064128913f, 0.122982942f, 2.00000003e-10f, 0.0537174791f, -0.0546470955f, -0.0463576727f, 0.380089253f,
        0.0930287689f, -0.122706652f, -0.0319194943f, 0.00389150064f, -0.00270384341f, 0.0001474124f, 0.0072907391f,
        0.162513763f, -0.0849289224f, -0.0834488869f, 0.099374108f, 0.00901342463f, -0.0147753237f, 0.00240858039f,
        0.220624015f, -0.0216802135f, -0.127149597f, 0.0555955991f}},
      {Dynamics::kVintage, 0, Dynamics::kRMS, true, 485.44902581339574,
       {1.00000001e-10f, 0.133860335f, 0.0201714765f, -0.0884542242f, 0.77783978f, -0.0400839634f, -0.247925833f,
        0.273299694f, -0.0124965403f, 0.00734145567f, -0.00151863683f, -0.0148750627f, -0.180668622f, 0.272893399f,
        -0.105220877f, -0.151410192f, 0.023245493f, -0.0229048263f, -0.0344606973f, 0.323122352f, -0.135141313f,
        -0.127372056f, 0.260468066f, 2.00000003e-10f, 0.0632223412f, -0.0744797736f, -0.0681015924f, 0.61988014f,
        0.150855511f, -0.283629179f, -0.0699750409f, 0.0088609606f, -0.00523271877f, 0.000226796838f, 0.0092468923f,
        0.23645851f, -0.171327174f, -0.17019546f, 0.215258703f, 0.0190607086f, -0.0267152172f, 0.00369201601f,
        0.307531536f, -0.0399891846f, -0.252542943f, 0.117747046f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " detection " << c.detection << (c.gate ? " gate" : ""));
    const PinnedDynamics r = RunPinnedDynamics(c.mode, c.vintage, c.detection, c.gate);
    EXPECT_NEAR(r.energy, c.energy, 1e-6 * c.energy);
    // An assert, because the loop below indexes both lists by the same i.
    ASSERT_EQ(r.picks.size(), c.picks.size());
    for (size_t i = 0; i < r.picks.size(); ++i) EXPECT_NEAR(r.picks[i], c.picks[i], 1e-6f) << i;
  }
}

// A band that comes to rest below its thresholds (a quiet passage between
// loud ones) gives in blocks of 512 the bits it gives one frame at a time:
// with and without the gate, closed or open in the passage, peak and
// envelope detection.
TEST(DynamicsElement, RestingBandKeepsTheBitsOfTheSteps) {
  const unsigned frames = 60000;
  std::vector<float> x(frames);
  for (unsigned i = 0; i < frames; ++i) {
    const double t = double(i) / 48000.0;
    // Loud for 0.3 s, then 0.7 s at -60 dB so that the gains can come to rest, then loud again to
    // check that the band leaves its rest with the right state.
    const double level = t < 0.3 ? 0.8 : (t < 1.0 ? 0.001 : 0.6);
    x[i] = float(level * std::sin(2 * kPi * 440.0 * t));
  }
  // The passage lies at -60 dB: a gate threshold of -90 dB leaves the gate open there, one of -40
  // dB has it reduce.
  struct Case {
    bool gate;
    float gateThreshold;
    unsigned detection;
  } cases[] = {{false, 0.0f, Dynamics::kPeak},
               {false, 0.0f, Dynamics::kEnvelope},
               {true, -90.0f, Dynamics::kPeak},
               {true, -40.0f, Dynamics::kEnvelope}};
  for (const Case& c : cases) {
    const auto render = [&](unsigned block) {
      Dynamics::Config config;
      config.numBands = 1;
      config.hasGate = c.gate;
      TestHost host(512);
      Dynamics d(&host, DSP::kChannelConfigStereo, 48000.0f, config);
      host.Reserve(d.GetPoolMemorySize());
      auto set = [&](unsigned t, float v) { d.SetFloatParam(DSP::kUIThread, d.BandParamIndex(0, t), v); };
      d.SetEnumParam(DSP::kUIThread, Dynamics::kMode, Dynamics::kDigital);
      d.SetEnumParam(DSP::kUIThread, Dynamics::kDetectionMethod, c.detection);
      set(Dynamics::kCompThreshold, -24.0f);
      set(Dynamics::kCompRatio, 3.0f);
      set(Dynamics::kLimThreshold, -8.0f);
      if (c.gate) {
        set(Dynamics::kGateThreshold, c.gateThreshold);
        set(Dynamics::kGateRatio, 4.0f);
      }
      std::vector<float> left = x, right = x;
      // The right channel is 3 dB quieter, so the two channels carry different samples.
      for (unsigned i = 0; i < frames; ++i) right[i] *= 0.7f;
      for (unsigned pos = 0; pos < frames; pos += block) {
        // 60000 is not a multiple of 512, so the last block has 96 frames.
        const unsigned n = std::min(block, frames - pos);
        float* ch[2] = {left.data() + pos, right.data() + pos};
        host.ProcessBlock(d, n, ch);
      }
      // Appends the right channel to the left, so that one comparison covers both.
      left.insert(left.end(), right.begin(), right.end());
      return left;
    };
    // With one frame per call no decision can be made for a stretch of samples, so this rendering
    // is the reference for the one in blocks.
    const std::vector<float> whole = render(512), steps = render(1);
    EXPECT_TRUE(whole == steps) << c.gate << " " << c.gateThreshold << " " << c.detection;
  }
}

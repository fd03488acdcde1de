// With intersample prevention on, the maximizer's output read by a 4x
// loudness meter's true peak stays within 0.1 dB of the margin and no
// sample goes over it, in every limiter mode at every common rate. Outside
// measures read it too: libebur128's true peak (it interpolates 4 times
// below 96 kHz, twice below 192 kHz, and reads the samples above), a long
// windowed sinc's 8 times oversampling, which follows the band-limited
// signal to 0.997 of the Nyquist frequency, and libsoxr's.

#include <cstdio>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "MaximizerCeilingRig.h"
#include "PeakMeasures.h"

using namespace CeilingRig;

namespace {

using PeakMeasures::LibraryTruePeak;

class MaximizerTruePeak : public ::testing::TestWithParam<std::tuple<unsigned, float>> {};

std::string CaseName(const ::testing::TestParamInfo<MaximizerTruePeak::ParamType>& info) {
  std::string name = Modes()[std::get<0>(info.param)].name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name + "_" + std::to_string(int(std::get<1>(info.param)));
}

// How far (dB) the outside measures may read the output over the margin.
// libebur128 and the long sinc read every signal within 0.1 dB but noise in
// the top 4 % of the band: the last stage fits its gain to that library's
// interpolators as well as to the broadcast one, and detects through a
// window that follows the band as far as the sinc does. Noise in the top
// 4 % of the band, much of it above what a window of that length follows,
// the sinc reads up to 0.36 dB over (IV Classic and Modern at 44.1 kHz).
// Where libsoxr may read more than 0.1 dB (its 0.1 and 0.3 dB as in the
// older ceiling test), the figure is the largest reading of the limiter
// over every mode and rate before the last stage detected over the whole
// band, rounded up; that stage holds the ceiling on the shorter band too,
// and today's readings lie under them: the 8x reconstruction, flat to 0.99
// of the band and closed at its top, reads full-band noise up to 0.40 dB
// over (III at 44.1 kHz), the bright mix's bursts 0.38 dB (II at 44.1 kHz)
// and noise in the top 4 % of the band up to 1.98 dB (IV Transient).
struct OutsideAllowance {
  CeilingRig::Signal signal;
  double ebur128Db, sincDb, soxrDb;
};

enum class Measure { kEbur128, kSinc, kSoxr };

double Allowance(CeilingRig::Signal s, Measure m) {
  static const OutsideAllowance kTable[] = {
      {CeilingRig::Signal::kNoise, 0.1, 0.1, 0.42},
      {CeilingRig::Signal::kBright, 0.1, 0.1, 0.40},
      {CeilingRig::Signal::kBinary, 0.1, 0.1, 0.3},
      {CeilingRig::Signal::kQuarterRateTone, 0.1, 0.1, 0.1},
      {CeilingRig::Signal::kNoiseNearNyquist, 0.1, 0.4, 2.3},
  };
  for (const OutsideAllowance& a : kTable)
    if (a.signal == s) return m == Measure::kEbur128 ? a.ebur128Db : m == Measure::kSinc ? a.sincDb : a.soxrDb;
  return 0.0;
}

double SincTruePeak(const Stereo& x) {
  return std::max(PeakMeasures::TruePeak8xSinc(x[0]), PeakMeasures::TruePeak8xSinc(x[1]));
}

double SoxrTruePeak(const Stereo& x) {
  return std::max(PeakMeasures::TruePeak8xSoxr(x[0]), PeakMeasures::TruePeak8xSoxr(x[1]));
}

}  // namespace

// Every signal through the mode at the rate: the meter reads the output
// within 0.1 dB of the margin, the outside measures within their
// allowances, no sample lies over the margin, and the final clamp and the
// limiters' clips never act (they would hide overs).
TEST_P(MaximizerTruePeak, HoldsTheCeiling) {
  const ModeCase& mode = Modes()[std::get<0>(GetParam())];
  const float fs = std::get<1>(GetParam());
  const float ceiling = std::pow(10.0f, kMarginDb / 20.0f);
  for (const SignalCase& s : Signals()) {
    const Rendered run = Render(mode, fs, s.thresholdDb, Make(s.signal, fs, size_t(0.5 * fs)));
    const double over = ToDb(TruePeak4x(run.y)) - kMarginDb;
    const float sample = SamplePeak(run.y);
    const std::string what = std::string(mode.name) + " at " + std::to_string(int(fs)) + " Hz, " + s.name;
    const double ebur128 = ToDb(LibraryTruePeak(run.y, unsigned(fs))) - kMarginDb;
    const double sinc = ToDb(SincTruePeak(run.y)) - kMarginDb;
    const double soxr = ToDb(SoxrTruePeak(run.y)) - kMarginDb;
    std::printf("%-46s over the margin: meter %+.3f, libebur128 %+.3f, long sinc 8x %+.3f, libsoxr 8x %+.3f, "
                "sample peak %+.3f dB\n",
                what.c_str(), over, ebur128, sinc, soxr, ToDb(sample) - kMarginDb);
    EXPECT_LE(over, kAllowanceDb) << what;
    EXPECT_LE(ebur128, Allowance(s.signal, Measure::kEbur128)) << what << ", libebur128";
    EXPECT_LE(sinc, Allowance(s.signal, Measure::kSinc)) << what << ", long sinc 8x";
    EXPECT_LE(soxr, Allowance(s.signal, Measure::kSoxr)) << what << ", libsoxr 8x";
    EXPECT_LE(sample, ceiling) << what;
    EXPECT_EQ(0u, run.clamped) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndRates, MaximizerTruePeak,
                         ::testing::Combine(::testing::Range(0u, unsigned(Modes().size())),
                                            ::testing::ValuesIn(Rates())),
                         CaseName);

// The meter agrees with libebur128's true peak (its own 4x interpolator at
// 48 kHz; the two filters' ripples differ by under 0.1 dB in the middle of
// the band) and reads the crests of an fs/4 sine sampled at 45 degrees,
// 3 dB over its samples.
TEST(MaximizerTruePeakMeter, AgreesWithLibebur128) {
  const unsigned fs = 48000;
  const size_t n = fs / 2;
  Stereo sine(2, std::vector<float>(n)), quarter(2, std::vector<float>(n)), noise(2, std::vector<float>(n));
  uint32_t seed = 12345u;
  double lp[2][4] = {};
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / fs;
    // Raised-cosine edges of 20 ms keep the tones' band limits.
    const double w = std::min(1.0, std::min(double(i), double(n - 1 - i)) / (0.02 * fs));
    const double e = 0.5 - 0.5 * std::cos(kPi * w);
    for (unsigned c = 0; c < 2; ++c) {
      sine[c][i] = float(e * 0.5 * std::sin(2 * kPi * 997.0 * t + c));
      quarter[c][i] = float(e * 0.7 * std::sin(kPi / 2 * double(i) + kPi / 4 + c * kPi / 2));
      // Noise through four one-poles: most of it below a tenth of the band.
      seed = seed * 1664525u + 1013904223u;
      double v = double(int32_t(seed)) / 2147483648.0;
      for (auto& s : lp[c]) v = s = 0.7 * s + 0.3 * v;
      noise[c][i] = float(4.0 * v);
    }
  }
  const Stereo maximized = Render(Modes()[0], float(fs), -12.0f, Make(CeilingRig::Signal::kBright, fs, n)).y;
  struct Case {
    const char* name;
    const Stereo* x;
  } cases[] = {{"997 Hz sine", &sine}, {"fs/4 sine at 45 degrees", &quarter}, {"low-passed noise", &noise},
               {"maximized bright mix", &maximized}};
  for (const Case& c : cases) {
    const double ours = ToDb(TruePeak4x(*c.x)), theirs = ToDb(LibraryTruePeak(*c.x, fs));
    std::printf("%-24s meter %+.3f dB, libebur128 %+.3f dB\n", c.name, ours, theirs);
    EXPECT_NEAR(theirs, ours, 0.1) << c.name;
  }
  EXPECT_NEAR(ToDb(0.7), ToDb(TruePeak4x(quarter)), 0.1);
  EXPECT_NEAR(ToDb(0.7) - 3.01, ToDb(SamplePeak(quarter)), 0.01);
}

// With intersample prevention on, programme material through the maximizer
// keeps its ceiling on the ideal band-limited signal through the output
// samples (8 points per sample, through the spectrum) and on libebur128's
// true peak, in every mode at every common rate. The programmes carry a
// tone at 0.9 of the Nyquist frequency, whose peaks between the samples a
// detector sees only when its band reaches that far.

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "MaximizerCeilingRig.h"
#include "PeakMeasures.h"

using namespace CeilingRig;

namespace {

using PeakMeasures::LibraryTruePeak;

// Over the margin (dB) that the ideal reconstruction may read: 0.1 dB less
// a margin of 0.02 dB.
constexpr double kIdealAllowanceDb = 0.08;
// libebur128 reads the output at the margin (its interpolators are among
// those the last stage fits its gain to), and not far under it: headroom
// bought by limiting harder than the ceiling asks is no mend.
constexpr double kLibraryAllowanceDb = 0.0, kLibraryFloorDb = -0.05;

struct Programme {
  const char* name;
  float thresholdDb;
};

// The rig's bright mix (half a second, from full level at once), a mix with
// noise bursts, and a noisier one whose noise is low-passed, each with a
// tone at 0.9 of the Nyquist frequency.
const Programme kProgrammes[] = {{"bright mix", -12.0f}, {"mix with bursts", -12.0f}, {"noisy mix", -12.0f}};

Stereo MakeProgramme(unsigned which, double fs, size_t n) {
  if (which == 0) return Make(CeilingRig::Signal::kBright, fs, size_t(0.5 * fs));
  --which;
  Stereo x(2, std::vector<float>(n, 0.0f));
  uint32_t seed = 0x9E3779B9u;
  auto uniform = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return double(int32_t(seed)) / 2147483648.0;
  };
  double lp[2] = {0.0, 0.0}, last[2] = {0.0, 0.0};
  // Raised-cosine edges of 5 ms.
  const double edge = 0.005 * fs;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / fs;
    const double w = std::min(1.0, std::min(double(i), double(n - 1 - i)) / edge);
    const double e = 0.5 - 0.5 * std::cos(kPi * w);
    const double bed = 0.35 * std::sin(2 * kPi * 55 * t) + 0.2 * std::sin(2 * kPi * 220 * t + 0.3) +
                       0.15 * std::sin(2 * kPi * 277.2 * t) + 0.12 * std::sin(2 * kPi * 329.6 * t + 1.0) +
                       0.1 * std::sin(2 * kPi * 5000 * t);
    const double top = 0.25 * std::sin(2 * kPi * 0.45 * fs * t + 0.7);
    double v[2];
    if (which == 0) {
      // The bursts' noise closes at the Nyquist frequency as a recording's
      // does (46 dB down at 0.997 of it).
      const double burst = std::fmod(t, 0.125) < 0.03 ? 1.0 : 0.0;
      double noise[2];
      for (unsigned c = 0; c < 2; ++c) {
        const double u = uniform();
        noise[c] = 0.5 * (u + last[c]);
        last[c] = u;
      }
      v[0] = bed + top + burst * noise[0];
      v[1] = 0.9 * bed - top + burst * noise[1];
    } else {
      for (unsigned c = 0; c < 2; ++c) lp[c] += 0.3 * (uniform() - lp[c]);
      v[0] = 0.8 * bed + 0.6 * top + 1.2 * lp[0];
      v[1] = 0.7 * bed - 0.6 * top + 1.2 * lp[1];
    }
    x[0][i] = float(e * v[0]);
    x[1][i] = float(e * v[1]);
  }
  return x;
}

// Every limiting mode: the two without look-ahead, and those of the rig.
std::vector<ModeCase> AllModes() {
  std::vector<ModeCase> modes = {{"Soft", Module::kSoft, Module::kClassic}, {"Hard", Module::kHard, Module::kClassic}};
  modes.insert(modes.end(), Modes().begin(), Modes().end());
  return modes;
}

const float kAllRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};

class MaximizerBandLimitedPeak : public ::testing::TestWithParam<std::tuple<unsigned, float>> {};

std::string CaseName(const ::testing::TestParamInfo<MaximizerBandLimitedPeak::ParamType>& info) {
  std::string name = AllModes()[std::get<0>(info.param)].name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name + "_" + std::to_string(int(std::get<1>(info.param)));
}

}  // namespace

// Each programme through the mode at the rate: the ideal reconstruction
// reads the output within its allowance of the margin, libebur128 at it
// within 0.05 dB, and the final clamp and the limiters' clips never act
// ("Soft" reaches its ceiling through the clamp by design). Without the
// last stage's full-band window the ideal signal reads up to 0.27 dB over.
TEST_P(MaximizerBandLimitedPeak, HoldsTheCeilingOnTheIdealSignal) {
  const ModeCase mode = AllModes()[std::get<0>(GetParam())];
  const float fs = std::get<1>(GetParam());
  for (unsigned k = 0; k < sizeof kProgrammes / sizeof kProgrammes[0]; ++k) {
    const Programme& p = kProgrammes[k];
    const Rendered run = Render(mode, fs, p.thresholdDb, MakeProgramme(k, fs, size_t(0.3 * fs)));
    const std::string what = std::string(mode.name) + " at " + std::to_string(int(fs)) + " Hz, " + p.name;
    const double ideal =
        ToDb(std::max(PeakMeasures::TruePeak8x(run.y[0]), PeakMeasures::TruePeak8x(run.y[1]))) - kMarginDb;
    const double library = ToDb(LibraryTruePeak(run.y, unsigned(fs))) - kMarginDb;
    std::printf("%-36s over the margin: ideal 8x %+.3f dB, libebur128 %+.3f dB, clamped %llu\n", what.c_str(), ideal,
                library, (unsigned long long)run.clamped);
    EXPECT_LE(ideal, kIdealAllowanceDb) << what << ", ideal 8x";
    EXPECT_LE(library, kLibraryAllowanceDb) << what << ", libebur128";
    EXPECT_GE(library, kLibraryFloorDb) << what << ", libebur128";
    if (mode.mode != Module::kSoft) {
      EXPECT_EQ(0u, run.clamped) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndRates, MaximizerBandLimitedPeak,
                         ::testing::Combine(::testing::Range(0u, unsigned(AllModes().size())),
                                            ::testing::ValuesIn(kAllRates)),
                         CaseName);

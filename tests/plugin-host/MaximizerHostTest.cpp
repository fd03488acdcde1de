// The maximizer deliverable through its entry: what a change of its mode
// does to "Release", as a host sets it and as a host's saved state puts it
// back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "HostSupport.h"

using namespace HostTest;

namespace {

const double kPi = 3.14159265358979323846;

// Four seconds of programme: a bed of tones under noise bursts of 12 ms every
// 50 ms, loud enough that the limiter works hard at -12 dB.
Audio Programme() {
  const unsigned n = 4 * 48000;
  Audio x(2, std::vector<float>(n));
  uint32_t seed = 2027;
  for (unsigned i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = double(i) / 48000.0;
    const double burst = std::fmod(t, 0.05) < 0.012 ? 0.45 * (double(int32_t(seed)) / 2147483648.0) : 0.0;
    const double bed = 0.15 * std::sin(2 * kPi * 110 * t) + 0.1 * std::sin(2 * kPi * 2750 * t + 1.0);
    x[0][i] = float(bed + burst);
    x[1][i] = float(0.8 * bed - burst);
  }
  return x;
}

// The programme's RMS level out of the instance, in dB, over its last three
// seconds.
double OutputDb(Instance& i) {
  Audio x = Programme();
  i.Process(x);
  double sum = 0.0;
  size_t count = 0;
  for (const auto& channel : x)
    for (size_t n = 48000; n < channel.size(); ++n, ++count) sum += double(channel[n]) * channel[n];
  return 10.0 * std::log10(sum / double(count));
}

// A second of silence: past any crossfade of a mode change.
void Settle(Instance& i) {
  Audio quiet = Silence(48000);
  i.Process(quiet);
  i.Pump();
}

const float kHard = 1.0f, kModern = 1.0f;

}  // namespace

// A mode the host chooses sets "Release" to 100 ms: the host reads 100 back
// and the programme comes out as with 100 ms, not as with the 500 ms set
// before. A saved state with "Hard", "Modern" and 500 ms, put into a fresh
// instance, keeps its 500 ms (this system's own rule: a mode and a style a
// stored state puts back leave the stored release in place) and plays as the
// instance it was saved from.
TEST(MaximizerHost, AChosenModeResetsTheReleaseAndARestoredStateKeepsItsOwn) {
  Library& library = Load("TsTavro7Maximizer");
  const auto made = [&](Instance& i) {
    EXPECT_EQ(i.Set(i.Index("Maximizer Threshold"), -12.0f), kPluginDone);
    Settle(i);
  };

  Instance chosen(library);
  made(chosen);
  const uint32_t release = chosen.Index("Maximizer Release"), mode = chosen.Index("Maximizer Mode");
  const uint32_t style = chosen.Index("Maximizer Spectral Shaping Style");
  ASSERT_EQ(chosen.Set(release, 500.0f), kPluginDone);
  Settle(chosen);
  EXPECT_FLOAT_EQ(chosen.Get(release), 500.0f);
  ASSERT_EQ(chosen.Set(mode, kHard), kPluginDone);
  Settle(chosen);
  EXPECT_FLOAT_EQ(chosen.Get(release), 100.0f);
  const double afterTheChoice = OutputDb(chosen);

  // The same mode with 100 ms and with 500 ms set after it.
  Instance hundred(library);
  made(hundred);
  ASSERT_EQ(hundred.Set(mode, kHard), kPluginDone);
  Settle(hundred);
  EXPECT_FLOAT_EQ(hundred.Get(release), 100.0f);
  const double at100 = OutputDb(hundred);
  Instance saved(library);
  made(saved);
  ASSERT_EQ(saved.Set(mode, kHard), kPluginDone);
  ASSERT_EQ(saved.Set(style, kModern), kPluginDone);
  Settle(saved);
  ASSERT_EQ(saved.Set(release, 500.0f), kPluginDone);
  Settle(saved);
  EXPECT_FLOAT_EQ(saved.Get(release), 500.0f);
  const std::vector<uint8_t> state = saved.Save();
  const double at500 = OutputDb(saved);

  EXPECT_GT(std::fabs(at500 - at100), 0.3) << "the release shows in the level: " << at500 << " and " << at100;
  EXPECT_NEAR(afterTheChoice, at100, 0.01);

  Instance restored(library);
  ASSERT_TRUE(restored.Restore(state));
  Settle(restored);
  EXPECT_FLOAT_EQ(restored.Get(mode), kHard);
  EXPECT_FLOAT_EQ(restored.Get(style), kModern);
  EXPECT_FLOAT_EQ(restored.Get(release), 500.0f);
  EXPECT_NEAR(OutputDb(restored), at500, 0.01);
}

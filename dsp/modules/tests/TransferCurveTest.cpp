#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/modules/GainCurves.h"
#include "dsp/modules/TransferCurve.h"

namespace GC = DSP::Dynamics::GainCurves;
using DSP::Dynamics::computeTransferCurve;

namespace {
struct Settings {
  float gain, gT, gR, gK, cT, cR, cK, lT, lR, lK, floor;
};
std::vector<float> Curve(const Settings& s, const std::vector<float>& in) {
  std::vector<float> out(3, 7.0f);
  computeTransferCurve(in, out, s.gain, s.gT, s.gR, s.gK, s.cT, s.cR, s.cK, s.lT, s.lR, s.lK, s.floor);
  return out;
}
const Settings kEditorGate = {0, -130, 1, 0, -20, 4, 0, 0, 1, 0, -96};
}  // namespace

TEST(DynamicsTransferCurve, DrawnPoints) {
  struct Case {
    Settings s;
    float in, out;
  } cases[] = {
      {{0, -130, 1, 0, -20, 1, 0, 0, 1, 0, -96}, -33.0f, -33.0f},  // unity
      {kEditorGate, -10.0f, -17.5f},
      {{0, -130, 1, 0, -20, 4, 6, 0, 1, 0, -96}, -26.0f, -26.0f},
      {{0, -130, 1, 0, -20, 4, 6, 0, 1, 0, -96}, -14.0f, -18.5f},
      {{0, -130, 1, 0, -20, 0.5f, 0, 0, 1, 0, -96}, -40.0f, -30.0f},
      {{0, -130, 1, 0, -20, 0.5f, 0, 0, 1, 0, -96}, -5.0f, -5.0f},
      {{3, -130, 1, 0, -20, 2, 0, -1, 10, 0, -96}, 9.0f, -10.5f + 1.0f + 3.0f},  // total slope 0.1 above -1
      {{0, -60, 2, 0, -20, 1, 0, 0, 1, 0, -80}, -65.0f, -70.0f},
      {{0, -60, 2, 0, -20, 1, 0, 0, 1, 0, -80}, -90.0f, -100.0f},
      // The gate closes (with the lowest floor, which is no floor).
      {{0, -60, 30, 0, -20, 1, 0, 0, 1, 0, -96}, -64.0f, -400.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.out, Curve(c.s, {c.in})[0], 1e-3) << c.in;
  EXPECT_TRUE(Curve(kEditorGate, {}).empty());
  EXPECT_EQ(2u, Curve(kEditorGate, {1.0f, 2.0f}).size());
}

// This system's own rule: what is drawn is what the gain tables apply, for
// every detector in series, upward compression below the gate floor included
// (the lowest floor is no floor, and the gate closes before the make-up
// gain, as in the tables).
TEST(DynamicsTransferCurve, MatchesTheGainTables) {
  const Settings cases[] = {{0, -130, 1, 0, -20, 4, 0, 0, 1, 0, -96},  {2, -130, 1, 0, -30, 3, 6, -6, 10, 2, -96},
                            {0, -45, 2, 4, -20, 1, 0, 0, 1, 0, -70},   {0, -35, 3, 0, -25, 0.5f, 3, -3, 20, 0, -60},
                            {-4, -130, 1, 0, -12, 0.7f, 0, -1, 10, 0, -96}};
  for (const Settings& s : cases) {
    std::vector<float> comp(GC::kTableSize), lim(GC::kTableSize), gate(GC::kTableSize);
    float s1, s2, s3;
    GC::CompressorSlopes(s.cR, s1, s2, s3);
    GC::BuildCompressor(comp.data(), GC::LinearGain(s.cT), s.cR, s1, s.cK);
    GC::BuildLimiter(lim.data(), GC::LinearGain(s.lT), s.lR, s.lK, true, s1);
    float fg, fi;
    GC::GateFloor(s.gT, s.floor, s.gR, fg, fi);
    GC::BuildGate(gate.data(), GC::LinearGain(s.gT), s.gR, s.gK, s.cR, fg, fi, s.floor != -96.0f);
    std::vector<float> in;
    for (float l = -60.0f; l <= 20.0f; l += 0.5f) in.push_back(l);
    const std::vector<float> out = Curve(s, in);
    for (size_t i = 0; i < in.size(); ++i) {
      const float a = std::pow(10.0f, in[i] / 20.0f);
      const double heard = 20.0 * std::log10(double(GC::Lookup(comp.data(), a)) * GC::Lookup(lim.data(), a) *
                                             GC::Lookup(gate.data(), a)) +
                           s.gain;
      // The table is coarser at low levels, where a hard bend falls between entries.
      EXPECT_NEAR(heard, out[i] - in[i], in[i] < -40.0f ? 0.15 : 0.1) << "settings " << (&s - cases) << " at " << in[i];
    }
  }
}

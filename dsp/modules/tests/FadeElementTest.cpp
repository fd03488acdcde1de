/*
 * Feeds blocks of ones through the fade element at chosen transport positions, so the output
 * samples are the gains themselves, and compares them with each curve's formula. Fade ranges are
 * inclusive sample positions, and a range whose first lies after its last means no fade. The
 * element remembers its position between blocks, so the order of calls matters where the transport
 * is stopped. The range settings are also taken through their saved bytes and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/FadeElement.h"

using namespace DSP;
using namespace DSP::FadeInOut;
// Namespace and class share a name, so with both using directives in force the bare name would be
// ambiguous.
typedef DSP::FadeInOut::FadeInOut Fade;

namespace {
struct FadeEngine {
  FadeEngine() : e(&host, kChannelConfigStereo, 44100.0f) {}
  // One block of ones starting at transport position `at`.
  std::vector<float> block(long long at, unsigned n, bool playing = true, bool valid = true) {
    TransportInfo info;
    info.valid = valid ? 1 : 0;
    info.samplePosition = at;
    info.playing = playing;
    e.SetTransportOverride(info);
    ModulesTest::Buffers b(2, n);
    for (auto& c : b.data) std::fill(c.begin(), c.end(), 1.0f);
    host.ProcessBlock(e, n, b.get());
    EXPECT_EQ(b.data[0], b.data[1]);
    return b.data[0];
  }
  ModulesTest::TestHost host;
  Fade e;
};
}  // namespace

// Gains at the range's ends and middle follow each curve; outside the
// ranges the block is silent or passes.
TEST(FadeElement, CurvesAtEndsAndMiddle) {
  struct Case {
    unsigned type;
    // The curve is read at the middle of each sample: position 100 of the range 100 to 199 has x =
    // 0.5 / 100 = 0.005, and position 199 has x = 0.995.
    double first, middle, last;  // gains at positions 100, 149 (x = 0.5), 199 of a fade-in (100, 199)
  } cases[] = {
      {Fade::kLinear, 0.005, 0.5, 0.995},
      {Fade::kCosine, 0.5 - 0.5 * std::cos(M_PI * 0.005), 0.5, 0.5 - 0.5 * std::cos(M_PI * 0.995)},
      {Fade::kLog, 0.5 - 0.5 * std::cos(M_PI * std::pow(0.005, 1.5)), 0.5 - 0.5 * std::cos(M_PI * std::pow(0.5, 1.5)),
       0.5 - 0.5 * std::cos(M_PI * std::pow(0.995, 1.5))},
      {Fade::kEqualPower, 0.5 - 0.5 * std::cos(M_PI * std::pow(0.005, 0.7)),
       0.5 - 0.5 * std::cos(M_PI * std::pow(0.5, 0.7)), 0.5 - 0.5 * std::cos(M_PI * std::pow(0.995, 0.7))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    FadeEngine f;
    f.e.SetEnumParam(kUIThread, Fade::kFadeInType, c.type);
    f.e.SetEnumParam(kUIThread, Fade::kFadeOutType, c.type);
    f.e.getFadeInRangeParam()->set(SampleRange(100, 199));
    std::vector<float> g = f.block(0, 300);
    EXPECT_EQ(g[99], 0.0f);
    EXPECT_NEAR(g[100], c.first, 1e-6);
    // x = 0.5 falls between positions 149 and 150, so their mean is compared. There the log curve
    // gives about 0.28 and equal power about 0.68.
    EXPECT_NEAR(g[149] * 0.5 + g[150] * 0.5, c.middle, 0.02);
    EXPECT_NEAR(g[199], c.last, 1e-6);
    EXPECT_EQ(g[200], 1.0f);
    // The fade-out mirrors the curve.
    f.e.getFadeInRangeParam()->set(SampleRange(1, 0));
    f.e.getFadeOutRangeParam()->set(SampleRange(1000, 1099));
    g = f.block(1000, 100);
    EXPECT_NEAR(g[0], c.last, 1e-6);
    EXPECT_NEAR(g[99], c.first, 1e-6);
    EXPECT_EQ(f.block(1100, 64)[0], 0.0f);
    EXPECT_EQ(f.block(500, 64)[0], 1.0f);
  }
}

TEST(FadeElement, TransportAndRanges) {
  FadeEngine f;
  std::vector<float> g = f.block(0, 64);
  EXPECT_EQ(g, std::vector<float>(64, 1.0f));  // no fades
  f.e.getFadeInRangeParam()->set(SampleRange(1000, 1999));
  EXPECT_EQ(f.block(0, 64, true, false), std::vector<float>(64, 1.0f));  // no valid position
  EXPECT_EQ(f.block(0, 64), std::vector<float>(64, 0.0f));
  // Stopped transport: positions continue from the previous block.
  g = f.block(0, 1000, false);  // positions 64 .. 1063
  // Index 935 is position 64 + 935 = 999, the last silent one; 936 is the first of the fade-in.
  // The 0 passed to block is ignored while stopped.
  EXPECT_EQ(g[935], 0.0f);
  EXPECT_GT(g[936], 0.0f);
  g = f.block(0, 64, false);  // continues at 1064
  EXPECT_GT(g[0], g[63] - 1.0f);
  EXPECT_GT(g[0], 0.0f);
  // After a reset the host's position counts again.
  f.e.ResetAll();
  EXPECT_EQ(f.block(0, 64, false)[0], 0.0f);
  // Overlapping fades multiply.
  FadeEngine o;
  o.e.SetEnumParam(kUIThread, Fade::kFadeInType, Fade::kLinear);
  o.e.SetEnumParam(kUIThread, Fade::kFadeOutType, Fade::kLinear);
  o.e.getFadeInRangeParam()->set(SampleRange(0, 99));
  o.e.getFadeOutRangeParam()->set(SampleRange(0, 99));
  g = o.block(0, 100);
  // Position 50 has x = 0.505, and the fade-out runs the curve backwards: 1 - 0.505 = 0.495.
  EXPECT_NEAR(g[50], 0.505 * 0.495, 1e-6);
}

TEST(FadeElement, ExtraState) {
  FadeEngine f;
  std::vector<uint8_t> bytes(Fade::kExtraStateSize);
  f.e.GetDefaultExtraBytes(bytes.data());
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[4], 1);  // fade-in first = 1, last = 0
  f.e.getFadeInRangeParam()->set(SampleRange(10, 20));
  f.e.getFadeOutRangeParam()->set(SampleRange(30, 40));
  f.e.GetExtraBytes(bytes.data());
  FadeEngine g;
  g.e.SetExtraBytes(bytes.data(), unsigned(bytes.size()));
  EXPECT_EQ(g.e.getFadeInRangeParam()->get(), SampleRange(10, 20));
  EXPECT_EQ(g.e.getFadeOutRangeParam()->get(), SampleRange(30, 40));
  // Another version, or too few bytes, change nothing.
  FadeEngine h;
  bytes[0] = 1;
  h.e.SetExtraBytes(bytes.data(), unsigned(bytes.size()));
  // Restores the accepted version, so the short length alone can make the next call change
  // nothing.
  bytes[0] = 0;
  h.e.SetExtraBytes(bytes.data(), 20);
  EXPECT_EQ(h.e.getFadeInRangeParam()->get(), SampleRange(1, 0));
}

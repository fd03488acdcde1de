/*
 * Runs noise through the stereo imager and compares the output with values worked out in the test
 * from the input: mid/side width, a delay on one channel, the antiphase cap and the stereoizer.
 * MakeSignal produces repeatable input, RunImager feeds a copy of it through in blocks, and the
 * tests then compare samples or side power. The imager keeps state between blocks, so whether a
 * parameter is set before the first block, between two runs or after Reset decides what the output
 * should be. Further tests cover inactive and mono instances, heap use and independence from the
 * block size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/StereoImager.h"

using namespace DSP;
using Im = DSP::Imager::Imager;

namespace {

struct Stereo {
  std::vector<float> l, r;
};

// Just the exact values 1.0 and -1.0 tie the channels together; any other correlation gives
// independent noise. Both random numbers are drawn for every frame even if b goes unused, so one
// seed yields the same left channel for all correlations.
Stereo MakeSignal(unsigned frames, double correlation, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> n(0.0f, 0.1f);
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  for (unsigned i = 0; i < frames; ++i) {
    const float a = n(gen), b = n(gen);
    s.l[i] = a;
    if (correlation == -1.0)
      s.r[i] = -a;
    else if (correlation == 1.0)
      s.r[i] = a;
    else
      s.r[i] = b;
  }
  return s;
}

// Works on a copy, so the caller's input stays available for comparison. Bus 0 goes through the
// host's block call and the other buses straight to ProcessBus. The last block may be short: 9600
// frames in blocks of 512 make 18 full blocks and one of 384.
Stereo RunImager(ModulesTest::TestHost& host, Im& im, const Stereo& in, unsigned bus = 0, unsigned block = 512) {
  Stereo out = in;
  for (size_t pos = 0; pos < in.l.size(); pos += block) {
    const unsigned n = unsigned(std::min<size_t>(block, in.l.size() - pos));
    float* p[2] = {out.l.data() + pos, out.r.data() + pos};
    if (bus == 0)
      host.ProcessBlock(im, n, p);
    else
      im.ProcessBus(bus, n, p);
  }
  return out;
}

// Sums the squared channel difference without dividing by the frame count, so results are
// meaningful as ratios over the same range. Starting at a later frame leaves the settling time
// out.
double SidePower(const Stereo& s, size_t from) {
  double p = 0.0;
  for (size_t i = from; i < s.l.size(); ++i) p += double(s.l[i] - s.r[i]) * (s.l[i] - s.r[i]);
  return p;
}

}  // namespace

class ImagerTest : public ::testing::Test {
 protected:
  ModulesTest::TestHost host;
  // The seed is fixed and the fixture is rebuilt for each test, so all of them start from the same
  // 9600 frames.
  Stereo in = MakeSignal(9600, 0.0, 1);
};

TEST_F(ImagerTest, UnitySettingsAreTransparent) {
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  im.SetBoolParam(kDSPThread, Im::kEnableStereoizer, true);  // no effect at factor 1
  for (unsigned bus = 0; bus < 4; ++bus) {
    Stereo out = RunImager(host, im, in, bus);
    for (size_t i = 0; i < in.l.size(); ++i) {
      ASSERT_NEAR(out.l[i], in.l[i], 1e-6f) << bus << " " << i;
      ASSERT_NEAR(out.r[i], in.r[i], 1e-6f) << bus << " " << i;
    }
  }
}

TEST_F(ImagerTest, WidthFactorsAndBandSelection) {
  // The expected factor is 1 + (width / 100) * (amount / 100), limited to 2. Amount 200 with width
  // 60 would give 2.2 and is held at 2.0; amount 50 with width -100 gives 0.5; amount 0 always
  // leaves 1.0.
  struct Case {
    float amount, width;
    float factor;
  } cases[] = {{100, -100, 0.0f}, {100, 0, 1.0f}, {100, 100, 2.0f}, {200, 60, 2.0f}, {50, -100, 0.5f},
               {0, 100, 1.0f}};
  for (const Case& c : cases) {
    Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
    im.SetFloatParam(kDSPThread, Im::kModuleAmount, c.amount);
    im.SetFloatParam(kDSPThread, im.WidthParam(2), c.width);
    EXPECT_FLOAT_EQ(im.GetWidthFactor(2), c.factor);
    Stereo band2 = RunImager(host, im, in, 2);
    Stereo band0 = RunImager(host, im, in, 0);
    for (size_t i = 0; i < in.l.size(); i += 7) {
      // Half the sum and half the difference rebuild the input exactly as mid + side and mid -
      // side, so scaling the side alone changes the width without touching l + r.
      const float mid = (in.l[i] + in.r[i]) * 0.5f, side = (in.l[i] - in.r[i]) * 0.5f;
      ASSERT_NEAR(band2.l[i], mid + c.factor * side, 1e-6f);
      ASSERT_NEAR(band2.r[i], mid - c.factor * side, 1e-6f);
      ASSERT_NEAR(band0.l[i], in.l[i], 1e-6f) << "other bands keep their own width";
    }
  }
  // Width -100 collapses the band to mono exactly.
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  im.SetFloatParam(kDSPThread, im.WidthParam(0), -100.0f);
  Stereo mono = RunImager(host, im, in);
  for (size_t i = 0; i < in.l.size(); ++i) ASSERT_EQ(mono.l[i], mono.r[i]);
}

TEST_F(ImagerTest, BandDelayDelaysOneChannel) {
  // The sign picks the channel: negative values delay the left one, positive values the right one.
  // At 48 samples per millisecond, 0.5 ms is 24 samples. The delay is set before the first block,
  // so it holds from sample 0 and no crossfade appears.
  struct Case {
    float ms;
    int leftDelay, rightDelay;
  } cases[] = {{-1.0f, 48, 0}, {1.0f, 0, 48}, {0.5f, 0, 24}};
  for (const Case& c : cases) {
    Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
    im.SetFloatParam(kDSPThread, im.DelayParam(0), c.ms);
    Stereo out = RunImager(host, im, in);
    for (size_t i = 0; i < in.l.size(); ++i) {
      const float expL = int(i) >= c.leftDelay ? in.l[i - c.leftDelay] : 0.0f;
      const float expR = int(i) >= c.rightDelay ? in.r[i - c.rightDelay] : 0.0f;
      ASSERT_NEAR(out.l[i], expL, 1e-6f) << c.ms << " " << i;
      ASSERT_NEAR(out.r[i], expR, 1e-6f) << c.ms << " " << i;
    }
  }
}

TEST_F(ImagerTest, DelayChangeWhileRunningCrossfadesWithin128Samples) {
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  Stereo first{std::vector<float>(in.l.begin(), in.l.begin() + 4800), std::vector<float>(in.r.begin(), in.r.begin() + 4800)};
  Stereo second{std::vector<float>(in.l.begin() + 4800, in.l.end()), std::vector<float>(in.r.begin() + 4800, in.r.end())};
  RunImager(host, im, first);
  im.SetFloatParam(kDSPThread, im.DelayParam(0), 1.0f);
  Stereo out = RunImager(host, im, second);
  // The new delay's weight at sample i is (i + 1) / 128, which reaches 1 at i = 127, so from 129
  // on the output must be the pure 48-sample delay. It reaches back into the first run's samples,
  // which the line has to have kept.
  for (size_t i = 128 + 1; i < second.r.size(); ++i) ASSERT_NEAR(out.r[i], in.r[4800 + i - 48], 1e-6f) << i;
  // Halfway through the fade the output must already differ from the undelayed input; otherwise
  // the change would have been a late jump.
  EXPECT_GT(std::fabs(out.r[64] - second.r[64]), 0.0f);
}

// A change asked for while a crossfade runs waits for it: 1 ms, then 2 ms
// 64 samples later, blends 0 -> 48 samples over 127 samples and then
// 48 -> 96 samples over the next 127.
TEST_F(ImagerTest, DelayChangeDuringACrossfadeWaitsForIt) {
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  const size_t start = 4800;
  const Stereo first{std::vector<float>(in.l.begin(), in.l.begin() + start),
                     std::vector<float>(in.r.begin(), in.r.begin() + start)};
  const Stereo early{std::vector<float>(in.l.begin() + start, in.l.begin() + start + 64),
                     std::vector<float>(in.r.begin() + start, in.r.begin() + start + 64)};
  // Splitting 64 samples into the fade places the second request while the first is still running.
  const Stereo late{std::vector<float>(in.l.begin() + start + 64, in.l.end()),
                    std::vector<float>(in.r.begin() + start + 64, in.r.end())};
  RunImager(host, im, first);
  im.SetFloatParam(kDSPThread, im.DelayParam(0), 1.0f);
  Stereo out = RunImager(host, im, early);
  im.SetFloatParam(kDSPThread, im.DelayParam(0), 2.0f);
  const Stereo rest = RunImager(host, im, late);
  // Joins both pieces so that k counts from the first delay change.
  out.r.insert(out.r.end(), rest.r.begin(), rest.r.end());
  // Reads the input directly. With start at 4800 and delays up to 96 the index cannot go below
  // zero.
  const auto x = [&](size_t k, size_t delay) { return in.r[start + k - delay]; };
  for (size_t k = 0; k < 400; ++k) {
    float expected;
    // The weight runs from 1/128 at k = 0 to 127/128 at k = 126. At k = 127 the second fade starts
    // again at 1/128, now from 48 to 96 samples, and from k = 254 the 96-sample delay stands
    // alone.
    if (k < 127) {
      const float f = float(k + 1) / 128.0f;
      expected = x(k, 48) * f + x(k, 0) * (1.0f - f);
    } else if (k < 254) {
      const float f = float(k - 126) / 128.0f;
      expected = x(k, 96) * f + x(k, 48) * (1.0f - f);
    } else {
      expected = x(k, 96);
    }
    ASSERT_NEAR(out.r[k], expected, 1e-6f) << k;
  }
}

// After a reset the line has not run: the next change applies at once.
TEST_F(ImagerTest, DelayChangeAfterAResetAppliesAtOnce) {
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  RunImager(host, im, in);
  im.Reset();
  im.SetFloatParam(kDSPThread, im.DelayParam(0), 1.0f);
  const Stereo out = RunImager(host, im, in);
  // The zeros expected in the first 48 samples show that Reset also clears the delay history;
  // without that, the end of the first run would come out here.
  for (size_t i = 0; i < in.r.size(); ++i) ASSERT_NEAR(out.r[i], i >= 48 ? in.r[i - 48] : 0.0f, 1e-6f) << i;
}

TEST_F(ImagerTest, PreventAntiphaseCapsTheSideGain) {
  // Power goes with the square of the side gain. Width 100 doubles the side, so the uncapped ratio
  // is 4.0. With the cap, uncorrelated noise keeps its side at gain 1, and fully antiphase noise
  // is brought down to gain 0.5, hence 0.25.
  struct Case {
    double correlation;
    double sideRatio;  // output side power / input side power at width +100
  } cases[] = {{0.0, 1.0}, {-1.0, 0.25}};
  for (const Case& c : cases) {
    Stereo s = MakeSignal(48000, c.correlation, 3);
    for (bool prevent : {false, true}) {
      Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
      im.SetFloatParam(kDSPThread, im.WidthParam(0), 100.0f);
      im.SetBoolParam(kDSPThread, Im::kPreventAntiphase, prevent);
      Stereo out = RunImager(host, im, s);
      // Measured over the second half of the signal, after 24000 samples of settling. The capped
      // ratio gets a 10% tolerance because the cap depends on the noise itself, whereas the fixed
      // gain is checked to 1e-3.
      const double ratio = SidePower(out, 24000) / SidePower(s, 24000);
      EXPECT_NEAR(ratio, prevent ? c.sideRatio : 4.0, prevent ? 0.1 * c.sideRatio : 1e-3)
          << c.correlation << " " << prevent;
    }
  }
  // Identical channels have no side signal to cap: output stays identical.
  Stereo same = MakeSignal(4800, 1.0, 4);
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  im.SetFloatParam(kDSPThread, im.WidthParam(0), 100.0f);
  im.SetBoolParam(kDSPThread, Im::kPreventAntiphase, true);
  Stereo out = RunImager(host, im, same);
  for (size_t i = 0; i < same.l.size(); ++i) ASSERT_NEAR(out.l[i], same.l[i], 1e-6f);
}

TEST_F(ImagerTest, StereoizerAddsDelayedMidOnlyWhenWidening) {
  // Identical channels have no side signal, so the width gain alone would change nothing and any
  // difference between the outputs comes from the stereoizer.
  Stereo monoIn = MakeSignal(4800, 1.0, 5);
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  im.SetFloatParam(kDSPThread, im.WidthParam(0), 50.0f);
  im.SetBoolParam(kDSPThread, Im::kEnableStereoizer, true);
  Stereo out = RunImager(host, im, monoIn);
  const int d = 336;  // 7 ms at 48 kHz
  for (size_t i = 0; i < monoIn.l.size(); ++i) {
    // Width 50 makes the added part half of the delayed sample: an input of 0.2 adds 2 * 0.2 * 0.5
    // * 0.5 = 0.1 on the left and takes 0.1 from the right. The sum of the channels therefore
    // stays that of the input.
    const float s = i >= size_t(d) ? 2.0f * monoIn.l[i - d] * 0.5f * 0.5f : 0.0f;
    ASSERT_NEAR(out.l[i], monoIn.l[i] + s, 1e-6f) << i;
    ASSERT_NEAR(out.r[i], monoIn.r[i] - s, 1e-6f) << i;
  }
}

TEST_F(ImagerTest, InactiveOrNonStereoPassesUnchanged) {
  Im bypassed(&host, kChannelConfigStereo, true, 4, 48000.0f);
  // A width of -100 would make both channels equal, so unchanged output proves that the bypass
  // took effect.
  bypassed.SetFloatParam(kDSPThread, bypassed.WidthParam(0), -100.0f);
  EXPECT_FALSE(bypassed.IsActive(kDSPThread));
  Stereo out = RunImager(host, bypassed, in);
  EXPECT_EQ(out.l, in.l);
  // Counted after the earlier parameter writes, so the single new notification belongs to leaving
  // bypass.
  const size_t before = host.notifications.size();
  bypassed.SetBoolParam(kDSPThread, Im::kBypass, false);
  ASSERT_EQ(host.notifications.size(), before + 1);
  EXPECT_EQ(host.notifications.back(), 0u);
  EXPECT_TRUE(bypassed.IsActive(kDSPThread));
  bypassed.SetBoolParam(kDSPThread, Im::kSoloMute, true);
  EXPECT_FALSE(bypassed.IsActive(kDSPThread));

  Im mono(&host, kChannelConfigMono, false, 4, 48000.0f);
  mono.SetFloatParam(kDSPThread, mono.WidthParam(0), 100.0f);
  mono.SetFloatParam(kDSPThread, mono.DelayParam(0), 5.0f);
  ModulesTest::Buffers buf(1, 256);
  for (int i = 0; i < 256; ++i) buf.data[0][i] = in.l[i];
  host.ProcessBlock(mono, 256, buf.get());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(buf.data[0][i], in.l[i]);

  // Nine bands are asked for and four are kept; parameter 15 still belongs to the fourth.
  Im many(&host, kChannelConfigStereo, false, 9, 48000.0f);
  EXPECT_EQ(many.GetNumBuses(), 4u);
  EXPECT_EQ(many.GetParamName(15), String("Band 4 Band Delay"));
}

TEST_F(ImagerTest, ProcessingDoesNotAllocate) {
  Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
  im.SetFloatParam(kDSPThread, im.WidthParam(1), 80.0f);
  im.SetFloatParam(kDSPThread, im.DelayParam(1), -3.0f);
  im.SetBoolParam(kDSPThread, Im::kPreventAntiphase, true);
  im.SetBoolParam(kDSPThread, Im::kEnableStereoizer, true);
  ModulesTest::Buffers buf(2, 1024);
  for (int i = 0; i < 1024; ++i) buf.data[0][i] = in.l[i], buf.data[1][i] = in.r[i];
  // Fetched before counting starts, so whatever get() does is not charged to the processing.
  float** p = buf.get();
  ModulesTest::HeapCounter::Begin();
  for (unsigned bus = 0; bus < 4; ++bus) im.ProcessBus(bus, 1024, p);
  EXPECT_EQ(ModulesTest::HeapCounter::End(), 0u);
}

// The output's bits do not depend on how the host cuts the signal into
// blocks, with every per-sample stage working: the band delay, the
// antiphase cap and the stereoizer, in blocks shorter and longer than the
// stereoizer's runs.
TEST_F(ImagerTest, OutputDoesNotDependOnBlockSize) {
  Stereo signal = MakeSignal(4800, 0.0, 7);
  // Mixing half of the left channel into the right gives partly correlated channels, so both mid
  // and side carry signal for the stages under test.
  for (size_t i = 0; i < signal.l.size(); ++i) signal.r[i] = 0.5f * signal.l[i] + 0.5f * signal.r[i];
  // Each call builds its own imager, so no delay line or cap state carries over from one block
  // size to the next. Single-sample blocks serve as the reference.
  const auto render = [&](unsigned block) {
    Im im(&host, kChannelConfigStereo, false, 4, 48000.0f);
    im.SetFloatParam(kDSPThread, im.WidthParam(0), 40.0f);
    im.SetFloatParam(kDSPThread, im.DelayParam(0), -0.7f);
    im.SetBoolParam(kDSPThread, Im::kPreventAntiphase, true);
    im.SetBoolParam(kDSPThread, Im::kEnableStereoizer, true);
    return RunImager(host, im, signal, 0, block);
  };
  const Stereo reference = render(1);
  for (unsigned block : {37u, 256u, 300u, 1024u}) {
    const Stereo out = render(block);
    EXPECT_EQ(out.l, reference.l) << "blocks of " << block;
    EXPECT_EQ(out.r, reference.r) << "blocks of " << block;
  }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/MultibandCrossoverElement.h"

using namespace DSP;
typedef DSP::CrossoverAdaptation::CrossoverAdaptation Learner;
typedef DSP::CrossOver::CrossOver XO;
using DSP::CrossoverAdaptation::CrossoverSpectrumCommand;

namespace {

const std::array<float, 3> kCutoffs = {1000.0f, 2000.0f, 10000.0f};

// A mono learner beside a crossover of `bands` bands, both at one rate; the
// crossover is the learner's target from construction unless `attach` is
// false.
struct Rig {
  static std::shared_ptr<XO> MakeTarget(ElementHost& host, float fs, unsigned bands,
                                        const std::array<float, 3>& cutoffs) {
    CrossOver::CrossOverSetup setup;
    auto target = std::make_shared<XO>(&host, kChannelConfigMono, setup, cutoffs.data(), fs);
    target->SetEnumParam(kDSPThread, XO::kBandCount, bands);
    return target;
  }
  Rig(float fs, unsigned bands, const std::array<float, 3>& cutoffs = kCutoffs, bool attach = true)
      : target(MakeTarget(host, fs, bands, cutoffs)),
        learn(&host, kChannelConfigMono, attach ? target : nullptr, 4, fs) {}

  ModulesTest::TestHost host{4096};
  std::shared_ptr<XO> target;
  Learner learn;
};

}  // namespace

TEST(SmoothHannBins, WeightsSumToOneAndEndsMirror) {
  const std::vector<float> flat(20, 3.0f);
  std::vector<float> out(20);
  smoothHannBins(flat.data(), out.data(), 20, 4);
  for (float v : out) EXPECT_NEAR(v, 3.0f, 1e-5f);
  std::vector<float> ramp(10);
  for (int i = 0; i < 10; ++i) ramp[i] = float(i);
  smoothHannBins(ramp.data(), out.data(), 10, 2);
  EXPECT_NEAR(out[5], 5.0f, 1e-5f);
  EXPECT_GT(out[0], 0.0f);  // mirrored neighbours 1, 2 pull the first value up
  smoothHannBins(ramp.data(), out.data(), 2, 3);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 1.0f);
}

// With a spectral valley at 1.5 kHz, repeatedly applying the proposals moves
// a two-band crossover from 1 kHz into the valley.
TEST(CrossoverLearning, ProposalsGlideIntoTheValley) {
  const float fs = 22050.0f;
  Rig rig(fs, 2, kCutoffs, false);
  ModulesTest::TestHost& host = rig.host;
  const std::shared_ptr<XO>& target = rig.target;
  Learner& learn = rig.learn;
  EXPECT_EQ(learn.GetTransformLength(), 4096u);
  std::vector<float> proposals{1.0f};
  learn.GetLearnedCutoffs(proposals);
  EXPECT_TRUE(proposals.empty());  // no target: nothing to apply
  learn.SetTarget(target);
  learn.SetBoolParam(kUIThread, Learner::kEnable, true);

  const unsigned block = learn.GetHop();
  std::vector<float> signal(block);
  double phase[200] = {};
  unsigned t = 0;
  auto fill = [&]() {
    std::fill(signal.begin(), signal.end(), 0.0f);
    for (int s = 0; s < 160; ++s) {
      const double f = 100.0 + 50.0 * s;
      if (f > 1250.0 && f < 1750.0) continue;
      for (unsigned i = 0; i < block; ++i) signal[i] += float(0.01 * std::sin(phase[s] + 2 * M_PI * f * i / fs));
      phase[s] += 2 * M_PI * f * block / fs;
    }
    t += block;
  };
  float previous = 1000.0f;
  for (int k = 0; k < 66; ++k) {
    fill();
    float* p[1] = {signal.data()};
    host.ProcessBlock(learn, block, p);
    learn.GetLearnedCutoffs(proposals);
    if (proposals.empty()) continue;
    ASSERT_EQ(proposals.size(), 1u);
    const float h = 1.0f + float(block) / fs;
    EXPECT_LE(proposals[0], previous * h * 1.0001f);
    EXPECT_GE(proposals[0], previous / h * 0.9999f);
    target->SetFloatParam(kDSPThread, XO::kCutoff1, proposals[0]);
    previous = proposals[0];
  }
  EXPECT_NEAR(previous, 1500.0f, 150.0f);
  const checked_value<bool> state = learn.GetLearningState();
  ASSERT_TRUE(state.valid());
  EXPECT_TRUE(state.get());  // 66 hops of 2048 samples exceed six seconds
}

namespace {

// What a spectrum command delivered on the UI side.
struct Delivery {
  int count = 0;
  unsigned transformLength = 0, bins = 0, first = 0;
  bool hasData = false;
  std::vector<float> spectrum;
};

// Listens to a command's result; the command belongs to the element once
// posted.
CrossoverSpectrumCommand* Listen(CrossoverSpectrumCommand* command, Delivery& d) {
  command->result.connect([&d](unsigned n, const std::vector<float>& s, unsigned bins, unsigned first, bool has) {
    ++d.count;
    d.transformLength = n;
    d.bins = bins;
    d.first = first;
    d.hasData = has;
    d.spectrum.assign(s.begin(), s.begin() + bins);
  });
  return command;
}

unsigned Bin(double hz, unsigned n, double fs) { return unsigned(std::floor(hz * n / fs + 0.5)); }

// Equal sines exactly on the centres of bins a and b of an n-point transform.
void FillTwoTones(std::vector<float>& block, unsigned& t, unsigned a, unsigned b, unsigned n) {
  for (float& v : block) {
    v = float(0.1 * std::sin(2 * M_PI * a * t / n) + 0.1 * std::sin(2 * M_PI * b * t / n));
    ++t;
  }
}

}  // namespace

// The command brings the bins that the learner searches for the target's
// crossover points (from the first point's range to the last one's) to the
// UI side, weighted as the search sees them: rising in proportion to
// frequency above 800 Hz.
TEST(CrossoverSpectrumCommand, DeliversTheSearchedBinsOfTheWeightedSpectrum) {
  const float fs = 22050.0f;
  struct Case {
    unsigned bands;
    double lowHz, highHz;  // 0, 0: nothing is searched
  } cases[] = {{1, 0, 0}, {2, 250, 5000}, {3, 80, 6000}, {4, 70, 12000}};
  for (const Case& c : cases) {
    Rig rig(fs, c.bands, {100.0f, 1000.0f, 8000.0f});
    ModulesTest::TestHost& host = rig.host;
    Learner& learn = rig.learn;
    EXPECT_FALSE(learn.IsRenderCapable());
    const unsigned n = learn.GetTransformLength(), hop = learn.GetHop();
    ASSERT_EQ(n, 4096u);
    learn.SetBoolParam(kUIThread, Learner::kEnable, true);
    std::vector<float> block(hop);
    unsigned t = 0;
    const unsigned low = 100, high = 2 * learn.GetWeightingStartBin();  // 538 Hz and 1604 Hz
    for (int k = 0; k < 6; ++k) {
      FillTwoTones(block, t, low, high, n);
      float* p[1] = {block.data()};
      host.ProcessBlock(learn, hop, p);
    }
    Delivery d;
    learn.PostCommand(Listen(new CrossoverSpectrumCommand(&learn, false), d));
    FillTwoTones(block, t, low, high, n);
    float* p[1] = {block.data()};
    host.ProcessBlock(learn, hop, p);
    learn.UpdateUI();
    ASSERT_EQ(d.count, 1) << c.bands << " bands";
    EXPECT_EQ(d.transformLength, n);
    if (c.highHz == 0) {
      EXPECT_EQ(d.bins, 0u);
      EXPECT_FALSE(d.hasData);  // a one-band target is not analysed
      continue;
    }
    EXPECT_TRUE(d.hasData);
    const unsigned first = Bin(c.lowHz, n, fs), last = std::min(Bin(c.highHz, n, fs), n / 2);  // 12 kHz: cut
    EXPECT_EQ(d.first, first) << c.bands << " bands";
    ASSERT_EQ(d.bins, last - first + 1) << c.bands << " bands";
    // Equal tones: the one above 800 Hz, at twice the weighting's start bin,
    // counts twice.
    const float lowPower = d.spectrum[low - first], highPower = d.spectrum[high - first];
    EXPECT_NEAR(highPower / lowPower, 2.0f, 0.02f) << c.bands << " bands";
    EXPECT_LT(d.spectrum[(low + high) / 2 - first], lowPower * 1e-4f);
    EXPECT_EQ(host.heapFallbacks, 0);
  }
}

// Without analysed audio there is nothing to show: the delivery says so,
// at first and after a rate change restarts the accumulation.
TEST(CrossoverSpectrumCommand, ReportsNoDataBeforeAnyAudioIsAnalysed) {
  const float fs = 22050.0f;
  Rig rig(fs, 2);
  ModulesTest::TestHost& host = rig.host;
  Learner& learn = rig.learn;
  Delivery d;
  learn.PostCommand(Listen(new CrossoverSpectrumCommand(&learn, false), d));
  learn.UpdateUI();
  ASSERT_EQ(d.count, 1);
  EXPECT_FALSE(d.hasData);
  EXPECT_EQ(d.bins, Bin(5000, 4096, fs) - Bin(250, 4096, fs) + 1);
  for (float v : d.spectrum) EXPECT_EQ(v, 0.0f);

  learn.SetBoolParam(kUIThread, Learner::kEnable, true);
  std::vector<float> block(learn.GetHop());
  unsigned t = 0;
  FillTwoTones(block, t, 100, 300, learn.GetTransformLength());
  float* p[1] = {block.data()};
  host.ProcessBlock(learn, learn.GetHop(), p);
  host.ProcessBlock(learn, learn.GetHop(), p);
  learn.PostCommand(Listen(new CrossoverSpectrumCommand(&learn, false), d));
  host.ProcessBlock(learn, learn.GetHop(), p);
  learn.UpdateUI();
  ASSERT_EQ(d.count, 2);
  EXPECT_TRUE(d.hasData);

  learn.SetAudioConfiguration(kChannelConfigMono, 44100.0f);
  host.AdvanceClock(3000);  // idle: the command runs at once
  learn.PostCommand(Listen(new CrossoverSpectrumCommand(&learn, false), d));
  ASSERT_EQ(d.count, 3);
  EXPECT_EQ(d.transformLength, 8192u);
  EXPECT_FALSE(d.hasData);
  for (float v : d.spectrum) EXPECT_EQ(v, 0.0f);
}

// A repeating command made for a low rate keeps delivering after the
// learner moves to a rate whose searched range no longer fits: the room is
// made on the UI side and the processing side never allocates.
TEST(CrossoverSpectrumCommand, RepeatingCommandGrowsOnTheUISideAfterARateChange) {
  Rig rig(8000.0f, 4, {100.0f, 1000.0f, 8000.0f});
  ModulesTest::TestHost& host = rig.host;
  Learner& learn = rig.learn;
  ASSERT_EQ(learn.GetTransformLength(), 2048u);
  learn.SetBoolParam(kUIThread, Learner::kEnable, true);
  Delivery d;
  auto* command = Listen(new CrossoverSpectrumCommand(&learn, true), d);

  std::vector<float> block(4096);
  unsigned t = 0;
  auto run = [&](unsigned frames) {
    FillTwoTones(block, t, 30, 300, learn.GetTransformLength());
    float* p[1] = {block.data()};
    ModulesTest::HeapCounter::Begin();
    host.ProcessBlock(learn, frames, p);
    EXPECT_EQ(ModulesTest::HeapCounter::End(), 0u) << "processing side allocated";
    learn.UpdateUI();
  };
  run(1024);
  learn.PostCommand(command);
  run(1024);
  ASSERT_EQ(d.count, 1);
  EXPECT_EQ(d.first, Bin(70, 2048, 8000));
  EXPECT_EQ(d.bins, 1024 - d.first + 1);  // the range is cut at the last bin

  learn.SetAudioConfiguration(kChannelConfigMono, 44100.0f);
  ASSERT_EQ(learn.GetTransformLength(), 8192u);
  for (int k = 0; k < 3; ++k) run(4096);
  EXPECT_EQ(d.count, 3);  // one trip made the room
  EXPECT_EQ(d.transformLength, 8192u);
  EXPECT_EQ(d.first, Bin(70, 8192, 44100));
  EXPECT_EQ(d.bins, Bin(12000, 8192, 44100) - d.first + 1);
  EXPECT_TRUE(d.hasData);
  command->Cancel();
  run(4096);
  run(4096);
  EXPECT_EQ(d.count, 3) << "a cancelled command stops";
}

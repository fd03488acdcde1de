// The input level meter's composite, made with the chain it lines up with:
// its meter reads the input delayed by the chain's latency, while the block
// itself goes on down the series as it came.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChainTestSupport.h"
#include "RealTimeTableSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/meters/LevelMeter.h"
#include "tests/support/FaultySamples.h"

using namespace DSP;
using ChainTest::AffineElement;

namespace {

constexpr float kRate = 44100.0f;
constexpr unsigned kMaxLook = 700;  // the chain's latency when the composite is made

typedef std::vector<std::vector<float>> Audio;

Audio Silence(unsigned frames) { return Audio(2, std::vector<float>(frames, 0.0f)); }

bool SameBits(const Audio& a, const Audio& b) {
  if (a.size() != b.size()) return false;
  for (size_t c = 0; c < a.size(); ++c)
    if (a[c].size() != b[c].size() || std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
      return false;
  return true;
}

// The input meter's composite with the registry's meter as its one child.
ElementDescription MeterDescription(ChainTest::RegistryOwner& owner) {
  ElementDescription d;
  d.Name = String("Level Meter Input");
  ElementDescription::Child m;
  m.Name = d.Name;
  m.Constructor = owner.registry->GetDSPConstructor(m.Name);
  d.Children.push_back(m);
  return d;
}

// The composite as the set makes it, with the registry's input meter as its
// first child and, when asked, an element after it that scales the samples
// by `gain` (so that the children are not all meters); made with a chain
// whose one element reports the latency the test sets.
struct InputMeter {
  ChainTest::RegistryOwner owner;
  ElementChainManager chain{&owner.host, kChannelConfigStereo, 4, kRate};
  std::shared_ptr<AffineElement> look = std::make_shared<AffineElement>(&owner.host, String("Look"));
  std::unique_ptr<CompositeElement> composite;
  Meter::Level::Level* meter = nullptr;
  uint64_t position = 0;  // the samples run so far

  explicit InputMeter(bool scaler = false, float gain = 2.0f) {
    look->SetFloatParam(kUIThread, 2, float(kMaxLook));
    chain.AddElement(kUIThread, look);
    EXPECT_EQ(kMaxLook, chain.GetMaxLatency());
    ElementDescription d = MeterDescription(owner);
    if (scaler) {
      ElementDescription::Child s;
      s.Name = String("Scaler");
      ChainTest::TestHost* host = &owner.host;
      s.Constructor = [host, gain](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
        return std::make_shared<AffineElement>(host, String("Scaler"), gain, 0.0f, config, rate);
      };
      d.Children.push_back(s);
    }
    composite.reset(new CompositeElement(&owner.host, kChannelConfigStereo, d, &chain, kRate));
    meter = dynamic_cast<Meter::Level::Level*>(composite->GetChildren().at(d.Name).element.get());
    if (meter) meter->AddPoller();
    SetLatency(0);
  }
  ~InputMeter() {
    if (meter) meter->RemovePoller();
  }

  // One block as the set runs it, the composite and then the chain; answers
  // the block as it left the composite.
  Audio Run(Audio block) {
    std::vector<float*> table;
    for (auto& c : block) table.push_back(c.data());
    const unsigned frames = static_cast<unsigned>(block[0].size());
    owner.host.ProcessBlock(*composite, frames, table.data());
    Audio out = block;
    owner.host.ProcessBlock(chain, frames, table.data());
    position += frames;
    return out;
  }
  // Sets the chain's latency and runs silence until its processing side
  // reports it.
  void SetLatency(unsigned n) {
    look->SetFloatParam(kUIThread, 2, float(n));
    for (int round = 0; round < 4 && chain.GetLatency(kDSPThread) != n; ++round) Run(Silence(64));
    EXPECT_EQ(n, chain.GetLatency(kDSPThread));
  }
  Meter::Level::ChannelLevels Levels(unsigned channel) {
    std::vector<Meter::Level::ChannelLevels> records(2);
    EXPECT_TRUE(meter->FillLevelResult(0, records, 0, true));
    return records.at(channel);
  }
};

// Impulses, one on each channel, at `at` samples from the start of a run of
// blocks: the meter places each one the chain's latency later, and every
// block leaves the composite bit for bit as it came, also when a child
// scales the samples it is given.
TEST(InputMeter, SeesTheInputDelayedByTheChainsLatencyWhileTheBlockGoesOnAsItCame) {
  struct Case {
    unsigned latency;
    unsigned frames;
    unsigned at;
    bool scaler;
  };
  const Case cases[] = {
      {0, 256, 100, false},  {1, 256, 255, false},  {37, 64, 10, false},  {300, 128, 50, false},
      {300, 512, 400, false}, {kMaxLook, 256, 3, false}, {0, 256, 100, true}, {45, 256, 230, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "latency " << k.latency << ", blocks of " << k.frames << ", at " << k.at
                                    << (k.scaler ? ", with a scaling child" : ""));
    InputMeter f(k.scaler);
    ASSERT_TRUE(f.meter);
    f.SetLatency(k.latency);
    f.Run(Silence(k.frames));
    const uint64_t start = f.position;
    const uint64_t end = start + k.at + 3 + k.latency + k.frames;
    while (f.position < end) {
      Audio in = Silence(k.frames);
      for (unsigned i = 0; i < k.frames; ++i) {
        const uint64_t p = f.position + i;
        if (p == start + k.at) in[0][i] = 0.5f;
        if (p == start + k.at + 3) in[1][i] = -0.25f;
      }
      const Audio out = f.Run(in);
      ASSERT_TRUE(SameBits(in, out)) << "the block changed in the composite at sample " << f.position;
    }
    const Meter::Level::ChannelLevels left = f.Levels(0), right = f.Levels(1);
    EXPECT_EQ(0.5f, left.maxSamplePeak);
    EXPECT_EQ(0.25f, right.maxSamplePeak);
    ASSERT_TRUE(left.maxSamplePeakPosition.valid() && right.maxSamplePeakPosition.valid());
    EXPECT_EQ(start + k.at + k.latency, left.maxSamplePeakPosition.get());
    EXPECT_EQ(start + k.at + 3 + k.latency, right.maxSamplePeakPosition.get());
    // Undelayed, the meter reads the block the composite scanned, and scans
    // none again.
    if (k.latency == 0 && !k.scaler) {
      EXPECT_EQ(0u, f.meter->GetInputScanCount());
    }
  }
}

// The chain's latency goes on and off while running: an impulse in the first
// block at the new latency is placed by it, louder each time so that the
// meter's maximum moves to it.
TEST(InputMeter, FollowsLatencyChangesWhileRunning) {
  struct Step {
    unsigned latency;
    float amplitude;
  };
  const Step steps[] = {{0, 0.1f}, {250, 0.2f}, {0, 0.3f}, {1, 0.4f}, {0, 0.5f}, {kMaxLook, 0.6f}, {64, 0.7f}, {0, 0.8f}};
  for (bool scaler : {false, true}) {
    InputMeter f(scaler, 1.0f);
    ASSERT_TRUE(f.meter);
    const unsigned frames = 128, at = 17;
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << "latency " << s.latency << (scaler ? ", with a child that keeps the samples"
                                                                            : ", meter only"));
      f.SetLatency(s.latency);
      const uint64_t p = f.position + at;
      Audio in = Silence(frames);
      in[0][at] = s.amplitude;
      in[1][at] = -s.amplitude;
      ASSERT_TRUE(SameBits(in, f.Run(in)));
      while (f.position < p + s.latency + frames) f.Run(Silence(frames));
      for (unsigned c = 0; c < 2; ++c) {
        const Meter::Level::ChannelLevels l = f.Levels(c);
        EXPECT_EQ(s.amplitude, l.maxSamplePeak) << "channel " << c;
        ASSERT_TRUE(l.maxSamplePeakPosition.valid());
        EXPECT_EQ(p + s.latency, l.maxSamplePeakPosition.get()) << "channel " << c;
      }
    }
  }
}

// A block with samples no source should give: with no latency the composite
// hands on the block and the meter reads exactly what they do when its
// children work on the copy (a child that keeps the samples forces it), and
// the meter reads those samples as silence, scanned once, by the composite.
TEST(InputMeter, InsaneSamplesReachTheSeriesAndTheMeterAsTheyDoThroughTheCopy) {
  const unsigned frames = 512, blocks = 6, faulty = 2;
  for (unsigned k = 0; k < TestSupport::SampleFaults().size(); ++k) {
    const TestSupport::SampleFault& fault = TestSupport::SampleFaults()[k];
    SCOPED_TRACE(fault.name);
    InputMeter direct, copied(true, 1.0f);
    ASSERT_TRUE(direct.meter && copied.meter);
    Audio programme = TestSupport::QuietProgramme(2, size_t(frames) * blocks, kRate);
    float sanePeak[2] = {0.0f, 0.0f};
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < frames * blocks; ++i) {
        float& x = programme[c][i];
        if (i / frames == faulty && fault.value(c, i % frames) != 1.0f) x = fault.value(c, i % frames);
        if (std::isfinite(x) && std::fabs(x) < 1.0f) sanePeak[c] = std::max(sanePeak[c], std::fabs(x));
      }
    for (unsigned b = 0; b < blocks; ++b) {
      Audio in(2);
      for (unsigned c = 0; c < 2; ++c)
        in[c].assign(programme[c].begin() + b * frames, programme[c].begin() + (b + 1) * frames);
      const Audio a = direct.Run(in), c = copied.Run(in);
      ASSERT_TRUE(SameBits(a, c)) << "block " << b;
      if (b != faulty) {
        EXPECT_TRUE(SameBits(in, a)) << "block " << b;
      }
    }
    EXPECT_EQ(0u, direct.meter->GetInputScanCount());
    for (unsigned ch = 0; ch < 2; ++ch) {
      const Meter::Level::ChannelLevels a = direct.Levels(ch), c = copied.Levels(ch);
      EXPECT_EQ(sanePeak[ch], a.maxSamplePeak) << "channel " << ch;
      EXPECT_EQ(c.maxSamplePeak, a.maxSamplePeak) << "channel " << ch;
      ASSERT_TRUE(a.maxSamplePeakPosition.valid() && c.maxSamplePeakPosition.valid());
      EXPECT_EQ(c.maxSamplePeakPosition.get(), a.maxSamplePeakPosition.get()) << "channel " << ch;
      EXPECT_EQ(c.clipCount, a.clipCount) << "channel " << ch;
      EXPECT_EQ(c.rms, a.rms) << "channel " << ch;
      EXPECT_EQ(c.momentary, a.momentary) << "channel " << ch;
    }
  }
}

// A module that takes a new latency in its own block, with nothing noted.
class SteppingLatency : public ElementDispatcher {
 public:
  explicit SteppingLatency(ElementHost* host)
      : ElementDispatcher(host, String("Step"), kChannelConfigStereo, 0, 0, kRate, 1) {
    finishParamRegistration();
  }
  unsigned next = 0;

 protected:
  unsigned ComputeLatency(ElementThreadID) override { return current_; }
  unsigned ComputeMaxLatency() override { return kMaxLook; }
  void ProcessDSP(unsigned, float**) override { current_ = next; }

 private:
  unsigned current_ = 0;
};

// Unread, the composite repeats its short way. When the chain's latency
// moves in the chain's own block, the next block asks again and keeps the
// delayed input from then on: once read, the meter shows at once the input
// from the latency before (not the silence of lines left unfed). So in a
// series and with the module beside another (the chain runs as a graph).
TEST(InputMeter, AsksAgainWhenTheChainsLatencyMovesInItsOwnBlock) {
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel modules" : "a series");
    ChainTest::RegistryOwner owner;
    owner.host.metering = false;
    ElementChainManager chain{&owner.host, kChannelConfigStereo, 4, kRate};
    auto step = std::make_shared<SteppingLatency>(&owner.host);
    chain.AddElement(kUIThread, step);
    if (parallel) {
      chain.AddElement(kUIThread, std::make_shared<SteppingLatency>(&owner.host));
      chain.DisconnectAll(kUIThread);
    }
    const ElementDescription d = MeterDescription(owner);
    CompositeElement composite(&owner.host, kChannelConfigStereo, d, &chain, kRate);
    auto* meter = dynamic_cast<Meter::Level::Level*>(composite.GetChildren().at(d.Name).element.get());
    ASSERT_NE(nullptr, meter);
    const unsigned frames = 256;
    const auto run = [&](unsigned blocks) {
      for (unsigned b = 0; b < blocks; ++b) {
        Audio block(2, std::vector<float>(frames, 0.25f));
        float* table[] = {block[0].data(), block[1].data()};
        // One hold of the mutex for the series, as the set runs it.
        Atomic::ScopedLock series(owner.host.GetProcessingMutex());
        owner.host.ProcessBlock(composite, frames, table);
        owner.host.ProcessBlock(chain, frames, table);
      }
    };
    run(8);
    ASSERT_GT(composite.GetIdleRepeatCount(), 0u) << "the unread composite never repeated its short way";
    step->next = 300;
    run(1);
    ASSERT_EQ(300u, chain.GetLatency(kDSPThread));
    const uint64_t repeats = composite.GetIdleRepeatCount();
    run(4);
    EXPECT_EQ(repeats, composite.GetIdleRepeatCount());
    meter->AddPoller();
    run(1);
    std::vector<Meter::Level::ChannelLevels> levels(2);
    ASSERT_TRUE(meter->FillLevelResult(0, levels, 0, true));
    EXPECT_EQ(0.25f, levels[0].maxSamplePeak);
    meter->RemovePoller();
  }
}

}  // namespace

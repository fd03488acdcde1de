/*
 * Drives a metering delegate by hand, block by block, and then inside a whole compressor, and
 * compares what its streams deliver with values worked out in the tests. A hand-driven block sets
 * the transport position, publishes levels, hands over and publishes gains, and as a rule hands
 * over its levels for the next block to post. Results wait in the streams until UI passes deliver
 * them to subscribed views, which copy them. Order therefore matters: a view must exist before the
 * blocks it observes, and delivery stays outside the stretches where allocations are counted,
 * because the views' vectors grow during it.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/DynamicsMeteringDelegate.h"

using DSP::Dynamics::Dynamics;
using DSP::Dynamics::DynamicsMeteringDelegate;
using DSP::Meter::MeterDSPHolder;
using DSP::Meter::MeterResultDelegate;
using DSP::Meter::MeterSubscriberSentry;
using DSP::Meter::SingleValueResult;
using DSP::Meter::TraceResult;
using MinMaxResult = DSP::Meter::AudioStreamer::MinMaxResult;
using ModulesTest::Buffers;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;

namespace {

const uint64_t kBase = 480000;  // transport position of the first sample

// An element the streams register on, with a mix parameter to read.
class Probe : public DSP::ElementDispatcher, public DSP::Meter::MeterDelegateTables {
 public:
  DSP::MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  explicit Probe(DSP::ElementHost* host)
      : ElementDispatcher(host, String("Probe"), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    // The parameter is a percentage at index 0, bound to mix_ by pointer; the trace test sets it
    // through that index.
    registerFloatParam(0, String("Global Compression Mix"), value_range<float>(0.0f, 100.0f), 100.0f, &mix_);
    finishParamRegistration();
  }

 private:
  float mix_ = 100.0f;
};

// A subscribed view keeping copies of what arrives, with positions relative
// to the first sample.
template <typename R>
struct View {
  // The callback captures this, so a view must stay where it was constructed. The results arrive
  // as pointers and are copied at once, so the checks do not depend on what the stream does with
  // them afterwards.
  explicit View(MeterResultDelegate<R>* d) : sentry(new MeterSubscriberSentry(d)) {
    connection = d->GetResultsSignal().connect([this](MeterDSPHolder*, const std::vector<R*>& rs) {
      for (R* r : rs) {
        got.push_back(*r);
        at.push_back(int64_t(r->timeStamp) - int64_t(kBase));
      }
    });
  }
  // Declared before the connection and so destroyed after it: the callback is disconnected before
  // the subscription ends.
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<R> got;
  std::vector<int64_t> at;
};

// Members are destroyed in reverse order, so the delegate goes before the probe it points to, and
// the probe before its host.
struct MeteringFixture : ::testing::Test {
  TestHost host{4096};
  Probe probe{&host};
  std::unique_ptr<DynamicsMeteringDelegate> d;
  // Samples run so far, relative to kBase. Block advances it; tests that call the delegate
  // directly must advance it themselves when they need continuous timestamps.
  uint64_t position = 0;

  // The new delegate is constructed before the previous one is destroyed. Views hold pointers
  // obtained from a delegate, so a view on the previous one has to be gone by then; the looping
  // tests declare theirs inside the loop body.
  void Make(DynamicsMeteringDelegate::Options o = DynamicsMeteringDelegate::Options(), unsigned maxBlock = 512) {
    d.reset(new DynamicsMeteringDelegate(&probe, maxBlock, o));
  }
  // The idle host runs the shuttle directly: two UI passes deliver.
  void Deliver() {
    probe.UpdateUI();
    probe.UpdateUI();
  }
  // One block as the element runs it: levels and input before the kernel,
  // per-sample gains from it, then the gains.
  void Block(const std::vector<float>& levels, const std::vector<float>& gains, float** input = nullptr) {
    // The length comes from gains alone, so levels must hold at least as many values.
    DSP::TransportInfo info;
    info.valid = 1;
    info.samplePosition = double(kBase + position);
    probe.SetTransportOverride(info);
    const unsigned n = unsigned(gains.size());
    d->PublishLevels(n, input);
    for (unsigned i = 0; i < n; ++i) d->onAppliedGain(i, gains[i]);
    d->PublishGains(n, input);
    // Handed in after both publishes, these levels are posted by the next block's PublishLevels.
    // The first block of a new delegate therefore posts zeros.
    d->onDetectedLevels(n, levels.data(), levels.data());
    position += n;
  }
};

}  // namespace

// Blocks of 64 do not divide into the interval of 50, so the sample count has to carry over from
// block to block. Gains and levels encode their own sample position, which makes a value taken
// from the wrong sample visible.
TEST_F(MeteringFixture, ValuesFallOnOneGridAcrossBlocksWithoutAllocating) {
  Make();
  EXPECT_EQ(DynamicsMeteringDelegate::kTraceDecimation, d->GetGainReductionTrace()->GetResultInterval());
  EXPECT_EQ(DynamicsMeteringDelegate::kValueDecimation, d->GetLevelValue()->GetResultInterval());
  EXPECT_EQ(nullptr, d->GetMinMaxAudioStream());
  View<SingleValueResult> gains(d->GetGainReductionValue());
  View<SingleValueResult> levels(d->GetLevelValue());
  // Nobody watches the trace and the peak holds.

  std::vector<float> g(64), l(64);
  // The vectors and views are set up beforehand and Deliver comes after End, so the count covers
  // just the block calls.
  HeapCounter::Begin();
  for (int k = 0; k < 20; ++k) {
    for (unsigned i = 0; i < 64; ++i) g[i] = float(position + i) / 10000.0f;
    // Levels reach the delegate after the block that publishes them.
    for (unsigned i = 0; i < 64; ++i) l[i] = float(position + 64 + i);
    Block(l, g);
  }
  EXPECT_EQ(0u, HeapCounter::End());
  Deliver();

  ASSERT_EQ(26u, gains.got.size());  // samples 0, 50, ..., 1250 of 1280
  for (size_t j = 0; j < gains.got.size(); ++j) {
    EXPECT_EQ(int64_t(50 * j), gains.at[j]);
    EXPECT_FLOAT_EQ(float(50 * j) / 10000.0f, gains.got[j].value);
    // The count is the interval a value stands for, 50 even for the one at sample 0, where one
    // sample had been seen.
    EXPECT_EQ(50u, gains.got[j].count);
  }
  // The first block publishes the (zero) levels of no block; after it the
  // levels published stand for the block they were handed in after.
  ASSERT_EQ(26u, levels.got.size());
  EXPECT_EQ(0.0f, levels.got[0].value);
  // Sample 50 still lies in the first block, which posts zeros, so the comparison starts at sample
  // 100. That is i = 36 of the second block, and the first block handed in 0 + 64 + 36 = 100 for
  // it.
  for (size_t j = 2; j < levels.got.size(); ++j) EXPECT_FLOAT_EQ(float(50 * j), levels.got[j].value) << j;

  // Streams without a subscriber take up no pool results and queue none, although their blocks
  // ran.
  for (auto* s : {d->GetLevelPeakHoldValue(), d->GetGainReductionPeakHoldValue()}) {
    EXPECT_EQ(0u, s->GetManager().AvailableCount());
    EXPECT_EQ(0u, s->GetManager().FilledCount());
  }
  EXPECT_EQ(0u, d->GetGainReductionTrace()->GetManager().FilledCount());
}

TEST_F(MeteringFixture, ExhaustedPoolSkipsValuesAndKeepsTheGrid) {
  Make(DynamicsMeteringDelegate::Options(), 4096);
  View<SingleValueResult> gains(d->GetGainReductionValue());
  const unsigned pool = d->GetGainReductionValue()->GetPoolSize();
  ASSERT_GT(pool, 0u);
  std::vector<float> g(4000, 0.5f), l(4000, 0.0f);
  // A block of 4000 posts 80 values. With a pool of 100 this gives 5000 / 4000 + 3 = 4 blocks and
  // 320 values; for any pool size more than 160 values find no free result.
  const unsigned blocks = pool * 50 / 4000 + 3;  // more values than the pool holds
  for (unsigned k = 0; k < blocks; ++k) Block(l, g);
  EXPECT_EQ(0u, d->GetGainReductionValue()->GetManager().AvailableCount());
  Deliver();
  ASSERT_EQ(pool, gains.got.size());
  const int64_t lastBeforeStall = gains.at.back();
  // Delivery has given results back to the pool, so posting resumes here.
  for (unsigned k = 0; k < 3; ++k) Block(l, g);
  Deliver();
  ASSERT_GT(gains.got.size(), size_t(pool));
  EXPECT_GT(gains.at[pool], lastBeforeStall + 50) << "the values during the stall are gone";
  // Skipped values still advance the sample count: positions after the stall remain multiples of
  // 50 instead of restarting where the pool recovered.
  for (int64_t t : gains.at) ASSERT_EQ(0, t % 50) << t;
}

TEST_F(MeteringFixture, PeakHoldsReleaseTowardsRestWithOnePole) {
  // One block at the gain, then unity: hold 0 ms, release 300 ms at 48 kHz.
  const double c = 1.0 - std::exp(-1.0 / (0.3 * 48000.0));
  // A reduction and a boost: both must release towards 1, one from below and one from above.
  for (float dip : {0.5f, 2.0f}) {
    position = 0;
    Make();
    View<SingleValueResult> held(d->GetGainReductionPeakHoldValue());
    std::vector<float> l(64, 0.0f);
    Block(l, std::vector<float>(64, dip));
    for (int k = 0; k < 4; ++k) Block(l, std::vector<float>(64, 1.0f));
    Deliver();
    ASSERT_EQ(7u, held.got.size());  // samples 0, 50, ..., 300
    EXPECT_FLOAT_EQ(dip, held.got[0].value);
    EXPECT_FLOAT_EQ(dip, held.got[1].value);
    for (size_t j = 2; j < held.got.size(); ++j) {
      // At sample 100 this is 38 steps, so a dip to 0.5 has recovered to 1 - 0.5 * (1 - c)^38,
      // about 0.50132. One step moves the value by roughly 3.4e-5 or more here, so the tolerance
      // of 1e-5 detects a release that starts a single sample early or late.
      const unsigned releasedFor = unsigned(50 * j) - 62;  // samples since the last held one
      EXPECT_NEAR(1.0 + (dip - 1.0) * std::pow(1.0 - c, releasedFor), held.got[j].value, 1e-5) << dip << " " << j;
    }
  }
}

namespace {

// The delegate as it was with each peak hold run in place in its own call:
// what every value and peak-hold stream posts, and the level peak hold.
struct InPlaceDelegate {
  // Times are cut to whole milliseconds. The buffers start at the resting values, 0 for levels and
  // 1 for gains, which is what gets posted when a block is published before anything was handed
  // in.
  InPlaceDelegate(unsigned maxBlock, float holdMs, float releaseMs) : levels(maxBlock, 0.0f), gains(maxBlock, 1.0f) {
    level.Init(unsigned(holdMs), unsigned(releaseMs), true, false, 48000.0f, 0.0f, 0.001f);
    gain.Init(unsigned(holdMs), unsigned(releaseMs), false, false, 48000.0f, 1.0f, 0.001f);
  }
  // Keeps the values whose running sample number is a multiple of the interval. After a first
  // block of 512 the counter stands at 512, so the next value comes from i = 38, sample 550.
  struct Stream {
    uint64_t counter = 0;
    std::vector<float> values;
    std::vector<int64_t> at;
    void Post(const float* v, unsigned n, int64_t position) {
      for (unsigned i = 0; i < n; ++i)
        if ((counter + i) % DynamicsMeteringDelegate::kValueDecimation == 0) {
          values.push_back(v[i]);
          at.push_back(position + i);
        }
      counter += n;
    }
  };
  // The raw levels must be posted before ProcessBlock overwrites the buffer with the held ones.
  // The held values then stay in the buffer: if a block hands in no levels, or fewer than its
  // frames, the next publish takes them as its input. The delegate has to reproduce that, too.
  void PublishLevels(unsigned frames, int64_t position) {
    const unsigned n = std::min<unsigned>(frames, unsigned(levels.size()));
    levelValue.Post(levels.data(), n, position);
    level.ProcessBlock(n, levels.data());
    held = level.value;
    levelHold.Post(levels.data(), n, position);
  }
  // Same order and same leftovers as for the levels: without newly applied gains, the held gains
  // of the previous block are posted and held again.
  void PublishGains(unsigned frames, int64_t position) {
    const unsigned n = std::min<unsigned>(frames, unsigned(gains.size()));
    gainValue.Post(gains.data(), n, position);
    gain.ProcessBlock(n, gains.data());
    gainHold.Post(gains.data(), n, position);
  }
  std::vector<float> levels, gains;
  DSP::HoldRelease level, gain;
  float held = 0.0f;
  Stream levelValue, levelHold, gainValue, gainHold;
};

}  // namespace

// Every posted value and the level peak hold keep the bits of holds run in
// place, whatever the kernel hands over between the calls: all of a block,
// fewer levels or gains than frames, none, or gains for another length than
// the levels', with the levels handed before the gains are published (as the
// band kernel does) or after.
TEST_F(MeteringFixture, PeakHoldsKeepTheBitsOfHoldsRunInPlace) {
  enum Kind { kWhole, kFewLevels, kNoLevels, kFewGains, kNoGains, kOtherLength };
  // The sequence mixes full and partial hand-overs so that leftovers of one block feed the next,
  // including two blocks in a row without levels. Frames stay within the 512 the delegate is made
  // for.
  struct Step {
    unsigned frames;
    Kind kind;
    bool levelsLate;
  } const steps[] = {{512, kWhole, false},     {64, kWhole, false},    {300, kFewLevels, false}, {512, kNoLevels, false},
                     {7, kWhole, true},        {512, kWhole, false},   {200, kFewGains, false},  {512, kNoGains, false},
                     {100, kFewLevels, true},  {512, kWhole, true},    {333, kOtherLength, false}, {1, kWhole, false},
                     {512, kNoLevels, false},  {512, kNoLevels, false}, {250, kWhole, false},    {400, kNoGains, true}};
  // No hold with a slow release, a 3 ms hold (144 samples) with a faster release, and neither hold
  // nor release time.
  const float settings[][2] = {{0.0f, 300.0f}, {3.0f, 20.0f}, {0.0f, 0.0f}};
  for (const auto& setting : settings) {
    DynamicsMeteringDelegate::Options o;
    o.peakHoldMs = setting[0];
    o.peakReleaseMs = setting[1];
    position = 0;
    Make(o, 512);
    InPlaceDelegate former(512, setting[0], setting[1]);
    View<SingleValueResult> levelValue(d->GetLevelValue()), levelHold(d->GetLevelPeakHoldValue());
    View<SingleValueResult> gainValue(d->GetGainReductionValue()), gainHold(d->GetGainReductionPeakHoldValue());
    DSP::TransportInfo info;
    info.valid = 1;
    uint64_t t = 0;
    for (int round = 0; round < 3; ++round)
      for (const Step& s : steps) {
        // Levels that jump and fall away, gains that dip and recover: takes,
        // holds and releases in every block.
        std::vector<float> l(s.frames), g(s.frames);
        // t runs on through steps and rounds, so the signals continue across block borders. The
        // gain stays at 0.1 or above: 1 - 0.6 - 0.3 at its deepest.
        for (unsigned i = 0; i < s.frames; ++i, ++t) {
          const double x = double(t);
          l[i] = float(0.5 * std::pow(std::fabs(std::sin(x * 0.0023)), 9.0) + (t % 911 < 2 ? 0.8 : 0.0));
          g[i] = float(1.0 - 0.6 * std::pow(std::fabs(std::sin(x * 0.0017)), 5.0) - (t % 677 < 3 ? 0.3 : 0.0));
        }
        info.samplePosition = double(kBase + position);
        probe.SetTransportOverride(info);
        const int64_t at = int64_t(position);
        // A third, rounded down: of 200 frames 66 gains are new and the other 134 are leftovers in
        // the buffer.
        const unsigned handed = s.kind == kFewLevels || s.kind == kFewGains ? s.frames / 3 : s.frames;
        d->PublishLevels(s.frames, nullptr);
        former.PublishLevels(s.frames, at);
        if (s.kind != kNoGains) {
          const unsigned n = s.kind == kFewGains ? handed : s.frames;
          d->onAppliedGains(g.data(), n);
          std::copy(g.begin(), g.begin() + n, former.gains.begin());
        }
        // Runs after PublishLevels in either order, so these levels belong to the next block. For
        // the reference it makes no difference whether PublishGains comes before or after; the
        // delegate must show none either.
        auto handLevels = [&]() {
          if (s.kind == kNoLevels) return;
          const unsigned n = s.kind == kFewLevels ? handed : s.frames;
          d->onDetectedLevels(n, l.data(), l.data());
          std::copy(l.begin(), l.begin() + n, former.levels.begin());
        };
        if (!s.levelsLate) handLevels();
        // For 333 frames 338 gains are published, the last 5 from earlier blocks. The gain streams
        // then count 5 samples more than the level streams, on both sides of the comparison.
        const unsigned gains = s.kind == kOtherLength ? s.frames + 5 : s.frames;
        d->PublishGains(gains, nullptr);
        former.PublishGains(gains, at);
        if (s.levelsLate) handLevels();
        // The level peak hold is read once the block's gains are in.
        EXPECT_EQ(former.held, d->GetLevelPeakHold()) << s.frames;
        position += s.frames;
        // Delivering after each step returns results to the pools. A stream posts at most 11
        // values per step, so exhaustion does not disturb the comparison.
        Deliver();
      }
    // A reset with a level hold waiting posts it.
    info.samplePosition = double(kBase + position);
    probe.SetTransportOverride(info);
    // No PublishGains follows, so Reset itself has to bring out this block's level hold. The
    // reference posted it at once.
    d->PublishLevels(64, nullptr);
    former.PublishLevels(64, int64_t(position));
    d->Reset();
    former.level.Reset();
    former.gain.Reset();
    std::fill(former.levels.begin(), former.levels.end(), 0.0f);
    std::fill(former.gains.begin(), former.gains.end(), 1.0f);
    EXPECT_EQ(0.0f, d->GetLevelPeakHold());
    Deliver();

    // A failed ASSERT leaves just this lambda, so the remaining streams are still compared. The
    // bits are compared because == would accept 0 for -0. Each run covers over 15000 samples,
    // about 314 values a stream, so the check for more than 100 guards against comparing next to
    // nothing.
    auto same = [&](const char* what, const InPlaceDelegate::Stream& want, const View<SingleValueResult>& got) {
      ASSERT_EQ(want.values.size(), got.got.size()) << what << " " << setting[0];
      ASSERT_GT(want.values.size(), 100u) << what;
      for (size_t j = 0; j < want.values.size(); ++j) {
        ASSERT_EQ(want.at[j], got.at[j]) << what << " " << j;
        uint32_t a, b;
        std::memcpy(&a, &want.values[j], sizeof a);
        std::memcpy(&b, &got.got[j].value, sizeof b);
        ASSERT_EQ(a, b) << what << " " << setting[0] << " " << j << ": " << want.values[j] << " " << got.got[j].value;
      }
    };
    same("level", former.levelValue, levelValue);
    same("level hold", former.levelHold, levelHold);
    same("gain", former.gainValue, gainValue);
    same("gain hold", former.gainHold, gainHold);
  }
}

TEST_F(MeteringFixture, TraceIsScaledByTheMixSource) {
  struct Case {
    float mixPercent;
    // Expected is 1 + (0.2 - 1) * mix: with 25 percent 1 - 0.8 * 0.25 = 0.8, and inverted, with 75
    // percent, 1 - 0.8 * 0.75 = 0.4.
    bool invert;
    float expected;  // for a gain of 0.2
  } cases[] = {{100.0f, false, 0.2f}, {25.0f, false, 0.8f}, {25.0f, true, 0.4f}};
  for (const Case& k : cases) {
    probe.SetFloatParam(DSP::kUIThread, 0, k.mixPercent);
    DynamicsMeteringDelegate::Options o;
    o.mixSource = &probe;
    o.invertMix = k.invert;
    Make(o);
    View<TraceResult> trace(d->GetGainReductionTrace());
    std::vector<float> l(500, 0.0f);
    Block(l, std::vector<float>(500, 0.2f));
    Block(l, std::vector<float>(500, 0.2f));
    Deliver();
    // One trace value per 500 samples, so the two blocks give two.
    ASSERT_EQ(2u, trace.got.size());
    EXPECT_NEAR(k.expected, trace.got[1].value, 1e-6) << k.mixPercent << " " << k.invert;
    EXPECT_EQ(500u, trace.got[1].count);
  }
}

TEST_F(MeteringFixture, MinMaxChunksNeverSpanBlocks) {
  DynamicsMeteringDelegate::Options o;
  o.minMaxStream = true;
  o.minMaxBlockMs = 2.5f;
  Make(o);
  ASSERT_NE(nullptr, d->GetMinMaxAudioStream());
  EXPECT_EQ(120u, d->GetMinMaxBlockSamples());
  View<MinMaxResult> mm(d->GetMinMaxAudioStream());
  Buffers in(2, 512);
  // A rising ramp and its negative: a chunk's extremes are its first and last samples, with the
  // roles swapped on the second channel. Any chunk border off by one sample shows in the values.
  for (unsigned i = 0; i < 512; ++i) {
    in.data[0][i] = float(i);
    in.data[1][i] = -float(i);
  }
  std::vector<float> l(512, 0.0f), g(512, 1.0f);
  Block(l, g, in.get());
  Deliver();
  // 2.5 ms at 48 kHz is 120 samples, and 512 = 4 * 120 + 32. The remainder is posted as a short
  // chunk at the block's end instead of waiting for more input.
  const unsigned lengths[] = {120, 120, 120, 120, 32};
  ASSERT_EQ(5u, mm.got.size());
  for (unsigned k = 0; k < 5; ++k) {
    const MinMaxResult& r = mm.got[k];
    EXPECT_EQ(int64_t(120 * k), mm.at[k]);
    EXPECT_EQ(int32_t(lengths[k]), r.frameCount);
    ASSERT_EQ(2u, r.minimums.size());
    EXPECT_EQ(float(120 * k), r.minimums[0]);
    EXPECT_EQ(float(120 * k + lengths[k] - 1), r.maximums[0]);
    EXPECT_EQ(-float(120 * k + lengths[k] - 1), r.minimums[1]);
    EXPECT_EQ(-float(120 * k), r.maximums[1]);
  }
  // 1.01 ms is 48.48 samples, which becomes 48 whole ones, while the options keep the time as
  // given.
  d->SetMinMaxBlockMs(1.01f, 48000.0f);
  EXPECT_EQ(48u, d->GetMinMaxBlockSamples());
  EXPECT_FLOAT_EQ(1.01f, d->GetOptions().minMaxBlockMs);
}

TEST_F(MeteringFixture, ResetRestartsLevelsFromSilenceAndGainsFromUnity) {
  Make();
  View<SingleValueResult> level(d->GetLevelPeakHoldValue());
  View<SingleValueResult> gain(d->GetGainReductionValue());
  Block(std::vector<float>(64, 0.9f), std::vector<float>(64, 0.3f));
  // The second block is needed for the level to show: the first one published zeros and handed in
  // 0.9 at its end.
  Block(std::vector<float>(64, 0.9f), std::vector<float>(64, 0.3f));
  EXPECT_NEAR(0.9f, d->GetLevelPeakHold(), 1e-3);
  d->Reset();
  EXPECT_EQ(0.0f, d->GetLevelPeakHold());
  Deliver();
  level.got.clear();
  gain.got.clear();
  // A block with no applied gains or levels handed over since the reset.
  d->PublishLevels(64, nullptr);
  d->PublishGains(64, nullptr);
  Deliver();
  // One value, not two: the sample count carries on through Reset. The 128 samples before it put
  // this block at 128 to 191, which contains only 150; a count restarted at zero would post
  // samples 0 and 50.
  ASSERT_EQ(1u, level.got.size());
  EXPECT_EQ(0.0f, level.got[0].value);
  ASSERT_EQ(1u, gain.got.size());
  EXPECT_EQ(1.0f, gain.got[0].value);
}

namespace {

// A compressor on a steady 0.5 (-6.02 dB) DC input: threshold -20 dB, ratio 4,
// no knee, instant attack and release, no lookahead, peak detection.
struct SteadyCompression {
  // The host is declared before the element that takes its address, and the memory is reserved
  // once the constructed element can tell how much it needs.
  SteadyCompression() : host(512), d(&host, DSP::kChannelConfigStereo, 48000.0f) {
    host.Reserve(d.GetPoolMemorySize());
    auto set = [this](unsigned index, float v) { d.SetFloatParam(DSP::kUIThread, index, v); };
    set(Dynamics::kLookahead, 0.0f);
    d.SetEnumParam(DSP::kUIThread, Dynamics::kDetectionMethod, Dynamics::kPeak);
    set(d.BandParamIndex(0, Dynamics::kCompThreshold), -20.0f);
    set(d.BandParamIndex(0, Dynamics::kCompRatio), 4.0f);
    set(d.BandParamIndex(0, Dynamics::kCompAttack), 0.0f);
    set(d.BandParamIndex(0, Dynamics::kCompRelease), 0.0f);
  }
  void Run(unsigned blocks) {
    for (unsigned k = 0; k < blocks; ++k) {
      // The same buffers are passed to every ProcessBlock call, so the input is written afresh
      // each time. The UI pass after the block is what delivers results to views.
      for (auto& c : audio.data) std::fill(c.begin(), c.end(), 0.5f);
      host.ProcessBlock(d, 256, audio.get());
      d.UpdateUI();
    }
  }
  // 13.979 dB over the threshold, reduced by 1 - 1/4.
  static double ExpectedGainDb() { return -(20.0 * std::log10(0.5) + 20.0) * 0.75; }

  TestHost host;
  Dynamics d;
  Buffers audio{2, 256};
};

double Db(double a) { return 20.0 * std::log10(a); }

}  // namespace

TEST(DynamicsMeterReadouts, GainReductionAgainstAHandComputedCase) {
  SteadyCompression s;
  Dynamics& d = s.d;
  const unsigned level = d.addLevelReader(), gain = d.addGainReader(), held = d.addHeldGainReader();
  EXPECT_EQ(0u, level);
  EXPECT_EQ(1u, d.addLevelReader()) << "each reader gets its own slot";
  // A value no read returns here, so the check for 1 below proves that the read wrote it.
  float v = -1.0f;
  EXPECT_TRUE(d.readGainExtreme(v, 0, gain)) << "a new reader starts changed";
  EXPECT_EQ(1.0f, v);
  s.Run(4);

  ASSERT_TRUE(d.readGainExtreme(v, 0, gain));
  EXPECT_NEAR(SteadyCompression::ExpectedGainDb(), Db(v), 0.1);
  EXPECT_FALSE(d.readGainExtreme(v, 0, gain)) << "read clears the changed bit";
  // A read that returns false for an unchanged slot still writes the resting value to v.
  EXPECT_EQ(1.0f, v) << "and rests the slot at unity";
  ASSERT_TRUE(d.readHeldGain(v, 0, held));
  EXPECT_NEAR(SteadyCompression::ExpectedGainDb(), Db(v), 0.1);
  ASSERT_TRUE(d.readCompLevel(v, 0, level));
  EXPECT_NEAR(0.5, v, 1e-4);
  EXPECT_FALSE(d.readGateLevel(v, 0, level)) << "no gate in this instance";
  EXPECT_FALSE(d.readCompLevel(v, 7, level)) << "no such record";
  EXPECT_FALSE(d.readCompLevel(v, 0, 9)) << "no such reader";
  float other = 0.0f;
  ASSERT_TRUE(d.readCompLevel(other, 0, 1));
  // The second reader still finds the level after the first has read it. The three refused reads
  // in between have left v alone, or the two would differ.
  EXPECT_EQ(v, other);

  std::vector<float> trace;
  EXPECT_TRUE(d.takeGainTrace(trace, 0));
  // Entries go by place within a block, not by running time: after four blocks of 256, entry 255
  // holds the gain and entry 256 is still at unity.
  ASSERT_EQ(512u, trace.size());
  EXPECT_NEAR(SteadyCompression::ExpectedGainDb(), Db(trace[0]), 0.1);
  EXPECT_NEAR(SteadyCompression::ExpectedGainDb(), Db(trace[255]), 0.1);
  EXPECT_EQ(1.0f, trace[256]) << "beyond the blocks run";
  // A second take reports no change but still fills the vector, now with unity throughout.
  EXPECT_FALSE(d.takeGainTrace(trace, 0));
  EXPECT_EQ(1.0f, *std::min_element(trace.begin(), trace.end())) << "refilled with unity";

  // The band's own metering delegate sees the same applied gain.
  EXPECT_NEAR(0.5, d.getMeteringDelegate(0)->GetLevelPeakHold(), 1e-4);
  d.resetLevelReaders();
  // Resetting counts as a change, so the next read succeeds and returns silence.
  EXPECT_TRUE(d.readCompLevel(v, 0, level));
  EXPECT_EQ(0.0f, v);
}

// Slots are numbered from 0 up to the limit. A request beyond it gets kNoReader, and reading with
// that is refused.
TEST(DynamicsMeterReadouts, ReaderCapacityIsFixed) {
  TestHost host(256);
  Dynamics d(&host, DSP::kChannelConfigStereo, 48000.0f);
  for (unsigned k = 0; k < DSP::Dynamics::DynamicsBand::kMaxReaders; ++k) EXPECT_EQ(k, d.addGainReader());
  EXPECT_EQ(Dynamics::kNoReader, d.addGainReader());
  float v;
  EXPECT_FALSE(d.readGainExtreme(v, 0, Dynamics::kNoReader));
}

TEST(DynamicsMeterReadouts, BandStreamsReachASubscriberWithoutAllocating) {
  SteadyCompression s;
  DynamicsMeteringDelegate* m = s.d.getMeteringDelegate(0);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(String("Dynamics Band 0"), m->GetOptions().name);
  EXPECT_EQ(s.d.getMeteringDelegate(4)->GetMinMaxAudioStream() != nullptr, true) << "on by default";
  View<SingleValueResult> gains(m->GetGainReductionValue());
  View<MinMaxResult> minMax(m->GetMinMaxAudioStream());
  s.Run(2);  // the set-up commands reach the processing side
  // The loop repeats Run without its UI pass, because delivery would grow the views' vectors and
  // be counted.
  HeapCounter::Begin();
  for (int k = 0; k < 8; ++k) {
    for (auto& c : s.audio.data) std::fill(c.begin(), c.end(), 0.5f);
    s.host.ProcessBlock(s.d, 256, s.audio.get());
  }
  EXPECT_EQ(0u, HeapCounter::End());
  s.Run(2);
  // The four blocks of the two Run calls amount to 1024 samples, about 20 values. More than 30
  // therefore requires values from the counted loop as well.
  ASSERT_GT(gains.got.size(), 30u);
  EXPECT_NEAR(SteadyCompression::ExpectedGainDb(), Db(gains.got.back().value), 0.1);
  ASSERT_FALSE(minMax.got.empty());
  EXPECT_EQ(120, minMax.got.front().frameCount) << "2.5 ms chunks";
  EXPECT_FLOAT_EQ(0.5f, minMax.got.back().maximums[1]);

  // "Buffer Size MS" reaches every band's delegate.
  s.d.SetFloatParam(DSP::kUIThread, Dynamics::kBufferSizeMs, 10.0f);
  // One block with its UI pass is enough for the new length to arrive: 10 ms at 48 kHz is 480
  // samples.
  s.Run(1);
  for (unsigned r = 0; r < s.d.GetNumRecords(); ++r) EXPECT_EQ(480u, s.d.getMeteringDelegate(r)->GetMinMaxBlockSamples());
}

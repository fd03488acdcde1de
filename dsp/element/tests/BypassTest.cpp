#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "dsp/element/CrossfadeDelayLine.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/element/TavroElement.h"

using namespace ElementTest;

namespace {

// Inverts its input and reports a latency; its input ramp makes delays visible.
class Inverter : public ProbeElement {
 public:
  Inverter(DSP::ElementHost* host, float rate = 44100.0f) : ProbeElement(host, DSP::kChannelConfigMono, rate) {}

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    for (unsigned i = 0; i < frames; ++i) channels[0][i] = -channels[0][i];
  }
};

std::vector<float> RunRamp(TestHost& host, DSP::Element& e, unsigned start, unsigned frames) {
  std::vector<float> x(frames);
  for (unsigned i = 0; i < frames; ++i) x[i] = static_cast<float>(start + i + 1);
  float* ch[] = {x.data()};
  host.ProcessBlock(e, frames, ch);
  return x;
}

// The random scripts of switches, delays and block sizes, from a seed.
class Script {
 public:
  explicit Script(unsigned seed) : state_(seed * 2654435761u) {}
  unsigned operator()() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

}  // namespace

TEST(BypassCrossfade, FadeLasts441SamplesAt44100Hz) {
  TestHost host;
  Inverter e(&host);
  e.SetBypassCrossfadeEnabled(true);
  e.Reset();
  RunRamp(host, e, 0, 64);
  e.active = false;
  const std::vector<float> y = RunRamp(host, e, 64, 1000);
  for (unsigned i = 0; i < 1000; ++i) {
    const float dry = static_cast<float>(64 + i + 1);
    if (i < 441) EXPECT_NE(y[i], dry) << i;
    else EXPECT_EQ(y[i], dry) << i;
  }
  EXPECT_EQ(y[0], -65.0f);  // the fade starts from the processed signal
  EXPECT_TRUE(e.IsFullyBypassed());
}

TEST(BypassCrossfade, FadeLengthFollowsTheRate) {
  TestHost host;
  Inverter e(&host, 22050.0f);
  e.SetBypassCrossfadeEnabled(true);
  e.Reset();
  RunRamp(host, e, 0, 1);  // heard once, so the change fades
  e.active = false;
  RunRamp(host, e, 1, 220);
  EXPECT_TRUE(e.IsBypassTransitionPending());
  RunRamp(host, e, 221, 1);
  EXPECT_FALSE(e.IsBypassTransitionPending());
  EXPECT_TRUE(e.IsFullyBypassed());
}

// Moved to a rate by an audio configuration change, an element fades as long
// as one made at that rate: 0.01 s rounded, 221 samples at 22050 Hz.
TEST(BypassCrossfade, MovedElementFadesAsOneMadeAtItsRate) {
  const struct {
    float made, moved;  // moved 0: made at the rate
  } cases[] = {{22050.0f, 0.0f}, {44100.0f, 22050.0f}, {8000.0f, 22050.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("made at " + std::to_string(c.made) + ", moved to " + std::to_string(c.moved));
    TestHost host;
    Inverter e(&host, c.made);
    e.supportsConfigChange = true;
    if (c.moved > 0) e.SetAudioConfiguration(DSP::kChannelConfigMono, c.moved);
    e.SetBypassCrossfadeEnabled(true);
    e.Reset();
    RunRamp(host, e, 0, 1);
    e.active = false;
    RunRamp(host, e, 1, 220);
    EXPECT_TRUE(e.IsBypassTransitionPending());
    RunRamp(host, e, 221, 1);
    EXPECT_FALSE(e.IsBypassTransitionPending());
  }
}

TEST(BypassCrossfade, ReversalContinuesFromTheCurrentMix) {
  TestHost host;
  Inverter e(&host);
  e.SetBypassCrossfadeEnabled(true);
  e.Reset();
  RunRamp(host, e, 0, 1);  // heard once, so the change fades
  e.active = false;
  const std::vector<float> a = RunRamp(host, e, 1, 100);
  e.active = true;
  const std::vector<float> b = RunRamp(host, e, 101, 1000);
  // Dry weight just before and just after the reversal are close.
  auto dryWeight = [](float y, float x) { return (y + x) / (2 * x); };
  EXPECT_NEAR(dryWeight(a[99], 101.0f), dryWeight(b[0], 102.0f), 0.02f);
  EXPECT_EQ(b[999], -1101.0f);
}

// Until a block has been heard after a reset there is nothing to fade from:
// an activity change made meanwhile (a host setting up a fresh instance, or
// one started anew after a rate change) holds from the first sample, as when
// the reset itself had seen it. Once audio has been heard, the change fades.
TEST(BypassCrossfade, ChangeBeforeAnyAudioSinceTheResetHoldsAtOnce) {
  const struct {
    const char* what;
    bool activeAtReset;
    unsigned heardBefore;  // frames played between the reset and the change
    bool resetAgain;       // a reset after those frames, before the change
    bool fadeLate;         // the crossfade switched on only after those frames
    bool fades;
  } cases[] = {
      {"bypassed before any audio", true, 0, false, false, false},
      {"switched on before any audio", false, 0, false, false, false},
      {"bypassed after a second reset", true, 64, true, false, false},
      {"bypassed after audio was heard", true, 64, false, false, true},
      {"switched on after audio was heard", false, 64, false, false, true},
      {"bypassed after audio heard without the crossfade", true, 64, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    Inverter e(&host);
    e.SetBypassCrossfadeEnabled(!c.fadeLate);
    e.active = c.activeAtReset;
    e.Reset();
    if (c.heardBefore) RunRamp(host, e, 0, c.heardBefore);
    if (c.fadeLate) e.SetBypassCrossfadeEnabled(true);
    if (c.resetAgain) e.Reset();
    e.active = !c.activeAtReset;
    const std::vector<float> y = RunRamp(host, e, c.heardBefore, 1000);
    // Settled output: the input when bypassed, its inversion when on.
    auto settled = [&](unsigned i) {
      const float x = static_cast<float>(c.heardBefore + i + 1);
      return e.active ? -x : x;
    };
    if (c.fades) {
      EXPECT_NE(y[0], settled(0));
      EXPECT_EQ(y[999], settled(999));
    } else {
      unsigned differing = 0;
      for (unsigned i = 0; i < 1000; ++i) differing += y[i] != settled(i);
      EXPECT_EQ(differing, 0u) << "first sample " << y[0] << ", settled " << settled(0);
      EXPECT_FALSE(e.IsBypassTransitionPending());
    }
  }
}

// An audio configuration change keeps the element's bypass state, with or
// without a change of channel count: a bypassed element goes on passing its
// input, an active one its processed audio, with no reset in between.
TEST(BypassCrossfade, ConfigurationChangeKeepsTheBypassState) {
  const struct {
    DSP::ChannelConfig made, moved;
    float rate;
    bool active;
  } cases[] = {
      {DSP::kChannelConfigMono, DSP::kChannelConfigStereo, 44100.0f, false},
      {DSP::kChannelConfigStereo, DSP::kChannelConfigMono, 44100.0f, false},
      {DSP::kChannelConfigMono, DSP::kChannelConfigMono, 96000.0f, false},
      {DSP::kChannelConfigMono, DSP::kChannelConfigStereo, 96000.0f, true},
  };
  for (const auto& c : cases) {
    const unsigned n = DSP::GetChannelCount(c.moved);
    SCOPED_TRACE(std::to_string(DSP::GetChannelCount(c.made)) + " to " + std::to_string(n) + " channels at " +
                 std::to_string(c.rate) + (c.active ? ", active" : ", bypassed"));
    TestHost host;
    ProbeElement e(&host, c.made);
    e.applyGain = true;
    e.gain = 2.0f;
    e.supportsConfigChange = true;
    e.SetBypassCrossfadeEnabled(true);
    e.active = c.active;
    e.Reset();
    Buffers before(DSP::GetChannelCount(c.made), 64);
    host.ProcessBlock(e, 64, before.get());
    e.SetAudioConfiguration(c.moved, c.rate);
    std::vector<std::vector<float>> x(n, std::vector<float>(1000));
    std::vector<float*> ch;
    for (unsigned k = 0; k < n; ++k) {
      for (unsigned i = 0; i < 1000; ++i) x[k][i] = float(k * 1000 + i + 1);
      ch.push_back(x[k].data());
    }
    host.ProcessBlock(e, 1000, ch.data());
    unsigned differing = 0;
    for (unsigned k = 0; k < n; ++k)
      for (unsigned i = 0; i < 1000; ++i) differing += x[k][i] != float(k * 1000 + i + 1) * (c.active ? 2.0f : 1.0f);
    EXPECT_EQ(differing, 0u) << "first sample " << x[0][0];
    EXPECT_EQ(e.IsFullyBypassed(), !c.active);
    EXPECT_FALSE(e.IsBypassTransitionPending());
  }
}

TEST(BypassCrossfade, BypassedOutputIsTheInputDelayedByTheLatency) {
  TestHost host;
  Inverter e(&host);
  e.maxLatency = 200;
  e.latency = 64;
  e.SetBypassCrossfadeEnabled(true);
  e.active = false;
  e.Reset();  // inactive: bypassed at once
  const std::vector<float> y = RunRamp(host, e, 0, 256);
  for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(y[i], 0.0f);
  for (unsigned i = 64; i < 256; ++i) EXPECT_EQ(y[i], static_cast<float>(i - 64 + 1));
}

// The dry line at delays from none to its whole length, more than half of
// it among them, in blocks shorter and longer than the line; and a line of
// one sample (no latency at all).
TEST(BypassCrossfade, DryLineDelaysEveryBlockShape) {
  struct Case {
    unsigned maxLatency, latency;
  };
  for (const Case c : {Case{200, 0}, Case{200, 1}, Case{200, 63}, Case{200, 150}, Case{200, 200}, Case{0, 0}}) {
    const unsigned latency = c.latency;
    TestHost host;
    Inverter e(&host);
    e.maxLatency = c.maxLatency;
    e.latency = latency;
    e.SetBypassCrossfadeEnabled(true);
    e.active = false;
    e.Reset();
    unsigned at = 0;
    for (unsigned frames : {1u, 37u, 256u, 200u, 201u, 7u, 512u, 199u}) {
      const std::vector<float> y = RunRamp(host, e, at, frames);
      for (unsigned i = 0; i < frames; ++i) {
        const float expected = at + i >= latency ? static_cast<float>(at + i - latency + 1) : 0.0f;
        ASSERT_EQ(y[i], expected) << "latency " << latency << " at " << at + i;
      }
      at += frames;
    }
    if (c.maxLatency == 0) continue;
    // Another delay glides in over 127 samples and then reads what the line
    // kept from before the change.
    e.latency = latency < 100 ? latency + 100 : latency - 99;
    const std::vector<float> y = RunRamp(host, e, at, 400);
    for (unsigned i = 127; i < 400; ++i) ASSERT_EQ(y[i], static_cast<float>(at + i - e.latency + 1)) << latency << " " << i;
  }
}

TEST(BypassCrossfade, LatencyChangeGlidesOver127Samples) {
  TestHost host;
  Inverter e(&host);
  e.maxLatency = 300;
  e.latency = 64;
  e.SetBypassCrossfadeEnabled(true);
  e.active = false;
  e.Reset();
  RunRamp(host, e, 0, 512);
  e.latency = 128;
  const std::vector<float> y = RunRamp(host, e, 512, 512);
  for (unsigned i = 0; i < 512; ++i) {
    const float oldDelay = static_cast<float>(512 + i - 64 + 1), newDelay = static_cast<float>(512 + i - 128 + 1);
    if (i < 127) {
      EXPECT_LT(y[i], oldDelay) << i;
      EXPECT_GT(y[i], newDelay) << i;
    } else {
      EXPECT_EQ(y[i], newDelay) << i;
    }
  }
  e.latency = 301;  // does not fit the line: ignored
  const std::vector<float> z = RunRamp(host, e, 1024, 16);
  EXPECT_EQ(z[0], static_cast<float>(1024 - 128 + 1));
}

TEST(BypassCrossfade, PoolMemoryCoversTheDryCopy) {
  TestHost host(512);
  Inverter e(&host);
  EXPECT_EQ(e.GetPoolMemorySize(), 0u);
  e.SetBypassCrossfadeEnabled(true);
  EXPECT_EQ(e.GetPoolMemorySize(), 1u * (512 * 4 + 8));
  RunRamp(host, e, 0, 512);
  EXPECT_EQ(host.heapFallbacks, 0);
  EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
}

namespace {

class Module : public DSP::TavroElement {
 public:
  Module(DSP::ElementHost* host, bool saveBypass, bool defaultBypass)
      : DSP::TavroElement(host, String("Module"), DSP::kChannelConfigStereo, 1, 44100.0f, 0, 0, 1, saveBypass,
                          defaultBypass) {
    registerFloatParam(0, "Drive", value_range<float>(0, 1), 0, &drive);
    finishParamRegistration();
  }
  float drive = 0;
  std::vector<std::string> calls;

 protected:
  void OnBypassChanged(bool v) override { calls.push_back(v ? "bypass 1" : "bypass 0"); }
  void OnGlobalBypassChanged(bool v) override { calls.push_back(v ? "global 1" : "global 0"); }
};

}  // namespace

TEST(TavroElement, ActiveOnlyWhenAllThreeBypassesAreOff) {
  TestHost host;
  Module m(&host, true, false);
  EXPECT_EQ(m.calls, (std::vector<std::string>{"bypass 0", "global 0"}));
  EXPECT_TRUE(m.IsActive(DSP::kUIThread));
  m.SetPresetChangingBypass(DSP::kUIThread, true);
  EXPECT_FALSE(m.IsActive(DSP::kUIThread));
  EXPECT_FALSE(m.GetBypass(DSP::kUIThread));
  m.SetPresetChangingBypass(DSP::kUIThread, false);
  EXPECT_TRUE(m.IsActive(DSP::kUIThread));
  m.SetGlobalBypass(DSP::kDSPThread, true);
  EXPECT_FALSE(m.IsActive(DSP::kDSPThread));
  EXPECT_EQ(m.GetBypassParamIndex(2), m.GetParamIndexForID("Preset Changing Bypass"));
  EXPECT_FALSE(m.IsBypassTransitionPending(DSP::kUIThread));
}

TEST(TavroElement, DefaultBypassAndSaveFlag) {
  TestHost host;
  Module bypassed(&host, false, true);
  EXPECT_TRUE(bypassed.GetBypass(DSP::kDSPThread));
  EXPECT_TRUE(bypassed.GetBypass(DSP::kUIThread));
  DSP::ElementParamData data(String("Module"), checked_value<unsigned>(0u));
  data.SetBoolParam("Bypass", false);
  DSP::LoadParamData(bypassed, data);
  EXPECT_TRUE(bypassed.GetBypass(DSP::kUIThread));  // not saved, so not loaded
  DSP::HumanReadableFloatMap floats;
  DSP::HumanReadableBoolMap bools;
  DSP::HumanReadableTextMap texts;
  bypassed.GetHumanReadableParams(floats, bools, texts);
  EXPECT_TRUE(bools.empty());
}

namespace {

// Counts its processed blocks and keeps a running sum, whose state a reset
// clears.
class Accumulator : public ProbeElement {
 public:
  explicit Accumulator(DSP::ElementHost* host) : ProbeElement(host, DSP::kChannelConfigMono, 44100.0f) {}
  int blocks = 0;
  float sum = 0.0f;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    ++blocks;
    for (unsigned i = 0; i < frames; ++i) channels[0][i] = (sum += channels[0][i]);
  }
  void ResetDSP() override {
    ProbeElement::ResetDSP();
    sum = 0.0f;
  }
};

}  // namespace

// Once its fade to the dry signal is over, a bypassed element does no work
// and gives the dry signal; it is cleared (as by a reset) as it goes to rest,
// and brought back it fades in from there. Without the crossfade a bypassed
// element goes on running.
TEST(BypassCrossfade, AFullyBypassedElementRestsClearedAndComesBackFromThere) {
  TestHost host;
  Accumulator e(&host);
  e.SetBypassCrossfadeEnabled(true);
  e.Reset();
  const int resetsBefore = e.resets;
  RunRamp(host, e, 0, 64);
  e.active = false;
  RunRamp(host, e, 64, 500);  // the fade, 441 samples
  ASSERT_TRUE(e.IsFullyBypassed());
  EXPECT_EQ(resetsBefore, e.resets) << "not cleared while it fades";
  const int blocks = e.blocks;
  for (unsigned k = 0; k < 10; ++k) {
    const std::vector<float> y = RunRamp(host, e, 564 + 100 * k, 100);
    for (unsigned i = 0; i < 100; ++i) ASSERT_EQ(y[i], float(564 + 100 * k + i + 1)) << "the dry signal";
  }
  EXPECT_EQ(blocks, e.blocks) << "nothing processed while resting";
  EXPECT_EQ(10u, e.GetRestedBlocks());
  EXPECT_EQ(resetsBefore + 1, e.resets) << "cleared once as it went to rest";
  EXPECT_EQ(0.0f, e.sum);
  e.active = true;
  const std::vector<float> y = RunRamp(host, e, 1564, 1000);
  EXPECT_EQ(resetsBefore + 1, e.resets) << "nothing ran since, so it comes back as it rested";
  EXPECT_EQ(blocks + 1, e.blocks);
  // After the fade in: the sum since the return only.
  float sum = 0.0f;
  for (unsigned i = 0; i < 1000; ++i) sum += float(1564 + i + 1);
  EXPECT_EQ(sum, y[999]);

  Accumulator plain(&host);
  plain.Reset();
  RunRamp(host, plain, 0, 64);
  plain.active = false;
  for (unsigned k = 0; k < 5; ++k) RunRamp(host, plain, 64 + 100 * k, 100);
  EXPECT_EQ(6, plain.blocks) << "without the crossfade the element runs while bypassed";
  EXPECT_EQ(0u, plain.GetRestedBlocks());
}

namespace {

// A delay that running audio takes up only at the end of a block (as a
// switch that fades first), and at once while no audio has run since the
// last reset.
class DeferredDelay : public ProbeElement {
 public:
  explicit DeferredDelay(DSP::ElementHost* host) : ProbeElement(host, DSP::kChannelConfigMono, 44100.0f) {
    maxLatency = 256;
  }
  void Request(unsigned delay) {
    requested = delay;
    if (idle) latency = delay;
  }
  unsigned requested = 0;
  bool idle = true;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    idle = false;
    ProbeElement::ProcessDSP(frames, channels);
    latency = requested;
  }
  void ResetDSP() override {
    ProbeElement::ResetDSP();
    idle = true;
    latency = requested;
  }
};

}  // namespace

// A resting element stands as a fresh one that has not played yet: a delay
// asked for while it rests reaches the dry path as it reaches a fresh
// element's, so that the two give the same samples once the resting one's
// line has glided to it and played out what it held.
TEST(BypassCrossfade, ASettingMadeWhileRestingReachesTheDryPathAsOnAFreshElement) {
  TestHost host;
  DeferredDelay moved(&host), fresh(&host);
  for (DeferredDelay* e : {&moved, &fresh}) e->SetBypassCrossfadeEnabled(true);
  moved.Reset();
  RunRamp(host, moved, 0, 64);
  moved.active = false;
  for (unsigned k = 0; k < 6; ++k) RunRamp(host, moved, 64 + 100 * k, 100);
  ASSERT_GT(moved.GetRestedBlocks(), 0u);
  moved.Request(100);
  fresh.active = false;
  fresh.Request(100);
  fresh.Reset();
  for (unsigned k = 0; k < 6; ++k) {
    const std::vector<float> a = RunRamp(host, moved, 1000 + 100 * k, 100);
    const std::vector<float> b = RunRamp(host, fresh, 1000 + 100 * k, 100);
    if (k >= 3) {
      ASSERT_EQ(a, b) << "block " << k;
    }
  }
  EXPECT_EQ(100u, moved.GetLatency(DSP::kDSPThread));
}

// The dry copy of a block lives in the element for blocks up to the host's
// largest block when the lines were made; a larger block takes it from the
// host's pool, and both fade alike.
TEST(BypassCrossfade, DryCopyComesFromTheElementUpToTheLargestBlock) {
  TestHost host(256);
  Inverter e(&host);
  e.SetBypassCrossfadeEnabled(true);
  e.Reset();
  RunRamp(host, e, 0, 64);
  e.active = false;
  unsigned at = 64;
  std::vector<float> y;
  for (unsigned frames : {256u, 185u, 512u}) {
    const std::vector<float> block = RunRamp(host, e, at, frames);
    y.insert(y.end(), block.begin(), block.end());
    EXPECT_EQ(e.GetPooledDryBlockCount(), frames > 256 ? 1u : 0u) << frames;
    at += frames;
  }
  for (unsigned i = 441; i < y.size(); ++i) ASSERT_EQ(y[i], static_cast<float>(64 + i + 1)) << i;
  EXPECT_TRUE(e.IsFullyBypassed());
}

namespace {

// A filter with memory (so that a clearing shows), a latency that a script
// sets, and, when `fullPath`, the dry path asked for in every block, which
// makes the element mix every block as a fading one does.
class Smear : public ProbeElement {
 public:
  Smear(DSP::ElementHost* host, bool fullPath) : ProbeElement(host, DSP::kChannelConfigStereo, 44100.0f), full(fullPath) {}
  bool full;

 protected:
  bool NeedsDryPath() const override { return full; }
  void ProcessDSP(unsigned frames, float** channels) override {
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < frames; ++i) {
        const float x = channels[c][i];
        channels[c][i] = state[c] - 0.5f * x;
        state[c] = 0.75f * x + 0.125f * state[c];
      }
  }
  void ResetDSP() override {
    ProbeElement::ResetDSP();
    state[0] = state[1] = 0.0f;
  }

 private:
  float state[2] = {0.0f, 0.0f};
};

}  // namespace

// Settled in its bypass state (wet for good, or dry and resting), an element
// mixes nothing and takes no dry copy, while its dry line goes on taking the
// input: whatever the script of switches, latencies and block sizes, it gives
// the same samples as an element that runs the whole dry path in every
// block, also in the fades after long settled stretches.
TEST(BypassCrossfade, SettledBlocksSkipTheDryCopyAndLaterSwitchesFadeAsBefore) {
  struct Case {
    const char* name;
    unsigned maxLatency;
    unsigned fixedBlock;
    unsigned seed;
  };
  const Case cases[] = {
      {"no latency", 0, 0, 1},
      {"latency that changes", 300, 0, 2},
      {"latency, other script", 300, 0, 3},
      {"fixed blocks, no latency", 0, 32, 4},
      {"fixed blocks and latency", 300, 32, 5},
  };
  const unsigned sizes[] = {1, 7, 64, 100, 256, 333, 512, 1024};
  for (const Case& c : cases) {
    TestHost host;
    Smear fast(&host, false), full(&host, true);
    for (Smear* e : {&fast, &full}) {
      e->maxLatency = c.maxLatency;
      if (c.fixedBlock) {
        e->ReserveFixedBlockSize(c.fixedBlock);
        e->SetFixedBlockSize(c.fixedBlock);
      }
      e->SetBypassCrossfadeEnabled(true);
      e->Reset();
    }
    Script next(c.seed);
    unsigned switches = 0;
    for (unsigned block = 0; block < 600; ++block) {
      // Mostly settled stretches of a few to a few dozen blocks.
      if (next() % 16 == 0) {
        fast.active = full.active = !fast.active;
        ++switches;
      }
      if (c.maxLatency && next() % 23 == 0) fast.latency = full.latency = next() % (c.maxLatency + 1);
      const unsigned frames = sizes[next() % (sizeof sizes / sizeof sizes[0])];
      std::vector<std::vector<float>> a(2, std::vector<float>(frames)), b;
      for (unsigned ch = 0; ch < 2; ++ch)
        for (unsigned i = 0; i < frames; ++i) a[ch][i] = float(int(next() % 2001) - 1000) / 1000.0f;
      b = a;
      float* pa[] = {a[0].data(), a[1].data()};
      float* pb[] = {b[0].data(), b[1].data()};
      host.ProcessBlock(fast, frames, pa);
      host.ProcessBlock(full, frames, pb);
      for (unsigned ch = 0; ch < 2; ++ch)
        ASSERT_EQ(0, std::memcmp(a[ch].data(), b[ch].data(), frames * sizeof(float)))
            << c.name << ", block " << block << ", channel " << ch;
    }
    EXPECT_GT(switches, 20u) << c.name;
    EXPECT_GT(fast.GetRestedBlocks(), 50u) << c.name;
    EXPECT_GT(fast.GetSettledBypassBlockCount(), 150u) << c.name;
    EXPECT_EQ(full.GetSettledBypassBlockCount(), 0u) << c.name;
    EXPECT_EQ(fast.GetDeferredBypassSwitchCount(), 0u) << c.name;
  }
}

// Fed instead of run (zeros for a missing channel), a dry line ends where
// running it would have left it: the next runs give the same samples, also
// when the feeding met a change of delay and its glide.
TEST(DryLine, FeedingLeavesTheLineAsRunningWould) {
  struct Case {
    unsigned room;
    unsigned seed;
  };
  for (const Case c : {Case{1, 1}, Case{64, 2}, Case{301, 3}, Case{301, 4}}) {
    DSP::CrossfadeDelayLine ran(c.room), fed(c.room);
    Script next(c.seed);
    unsigned compared = 0;
    for (unsigned step = 0; step < 400; ++step) {
      if (next() % 5 == 0) {
        const unsigned d = next() % c.room;
        ran.SetDelay(d);
        fed.SetDelay(d);
      }
      const unsigned n = 1 + next() % 700;
      std::vector<float> x(n);
      for (float& v : x) v = float(next() % 10000);
      const unsigned mode = next() % 3;
      if (mode == 0) {
        std::vector<float> y = x;
        ran.Run(x.data(), n);
        fed.Run(y.data(), n);
        ASSERT_EQ(x, y) << "room " << c.room << ", step " << step;
        ++compared;
      } else if (mode == 1) {
        fed.Feed(x.data(), n);
        ran.Run(x.data(), n);
      } else {
        fed.Feed(nullptr, n);
        std::fill(x.begin(), x.end(), 0.0f);
        ran.Run(x.data(), n);
      }
      ASSERT_EQ(ran.GetDelay(), fed.GetDelay()) << "room " << c.room << ", step " << step;
    }
    EXPECT_GT(compared, 100u);
  }
}

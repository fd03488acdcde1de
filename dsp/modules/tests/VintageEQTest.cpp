/*
 * Checks the vintage EQ module through its parameters, with two engines behind it that are reached
 * as children 0 and 1 of its wrapper. A value set at a plain parameter index is read back from
 * engine 0, and one set with kAuxOffset added from engine 1. Each test builds its own fixture, so
 * no setting carries over from one to the next. The last test runs audio and checks latency, heap
 * use and finite output.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ModulesTestSupport.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/modules/PassiveEQ.h"
#include "dsp/modules/TavroVintageEQ.h"

using namespace DSP;
using TestSupport::HeapCounter;
using Block = ModulesTest::Buffers;
using ModulesTest::TestHost;
typedef Shared::PassiveEQ::PassiveEQ Engine;
typedef TavroVintageEQ Module;

namespace {

struct EQFixture {
  // The host stands before the module because the module's constructor takes its address; members
  // are built in this order and destroyed in reverse, so the host outlives the module.
  TestHost host{512};
  Module module{&host, String("Vintage EQ"), 48000.0f, ChannelConfig(1)};
  ElementDispatcher& engine(unsigned path) { return *module.GetWrapper()->GetChild(path); }
};

}  // namespace

TEST(VintageEQTest, DefaultsReachBothEngines) {
  EQFixture f;
  for (unsigned p = 0; p < 2; ++p) {
    ElementDispatcher& e = f.engine(p);
    EXPECT_EQ(e.GetEnumParam(kDSPThread, Engine::kEQPLowFrequency), 2u);
    EXPECT_EQ(e.GetEnumParam(kDSPThread, Engine::kEQPHighBoostFrequency), 3u);
    EXPECT_EQ(e.GetEnumParam(kDSPThread, Engine::kEQPHighAttenFrequency), 1u);
    EXPECT_EQ(e.GetEnumParam(kDSPThread, Engine::kMEQLowFrequency), 2u);
    EXPECT_EQ(e.GetEnumParam(kDSPThread, Engine::kMEQMidFrequency), 5u);
    EXPECT_EQ(e.GetEnumParam(kDSPThread, Engine::kMEQHighFrequency), 2u);
    EXPECT_FLOAT_EQ(e.GetFloatParam(kDSPThread, Engine::kEQPHighBoostBandwidth), 1.0f);
    EXPECT_FLOAT_EQ(e.GetFloatParam(kDSPThread, Engine::kMEQMidBandwidth), 0.7f);
    EXPECT_FLOAT_EQ(e.GetFloatParam(kDSPThread, Engine::kEQPLowBoost), 0.0f);
  }
  // Literal indexes pin the parameter order: a parameter inserted ahead of one of these shifts its
  // name and fails here.
  EXPECT_EQ(f.module.GetParamName(15), String("Aux: EQP Low Frequency"));
  EXPECT_EQ(f.module.GetParamName(30), String("Processing Mode"));
  EXPECT_EQ(f.module.GetParamName(38), String("Solo"));
  const auto groups = f.module.GetLinkedParamGroups();
  // An ASSERT, since the lines below index into the groups and must not run on a shorter list.
  ASSERT_EQ(groups.size(), 15u);
  EXPECT_EQ(groups[5][0], String("EQP High Boost Q"));
  EXPECT_EQ(groups[5][1], String("Aux: EQP High Boost Q"));
}

TEST(VintageEQTest, KnobConversionsAndPaths) {
  EQFixture f;
  // Bandwidth runs against Q: a Q of 10 gives 0, and the next test's 2.5 gives 0.75, as 1 - Q / 10
  // does. Boosts and cuts are divided by 10, so 5 becomes 0.5.
  f.module.SetFloatParam(kDSPThread, Module::kEQPHighBoostQ, 10.0f);
  EXPECT_FLOAT_EQ(f.engine(0).GetFloatParam(kDSPThread, Engine::kEQPHighBoostBandwidth), 0.0f);
  f.module.SetFloatParam(kDSPThread, Module::kEQPLowBoost, 5.0f);
  EXPECT_FLOAT_EQ(f.engine(0).GetFloatParam(kDSPThread, Engine::kEQPLowBoost), 0.5f);
  f.module.SetFloatParam(kDSPThread, Module::kMEQMidCut + Module::kAuxOffset, 4.0f);
  EXPECT_FLOAT_EQ(f.engine(1).GetFloatParam(kDSPThread, Engine::kMEQMidCut), 0.4f);
  EXPECT_FLOAT_EQ(f.engine(0).GetFloatParam(kDSPThread, Engine::kMEQMidCut), 0.0f);
  f.module.SetEnumParam(kDSPThread, Module::kMEQMidFrequency + Module::kAuxOffset, 9);
  EXPECT_EQ(f.engine(1).GetEnumParam(kDSPThread, Engine::kMEQMidFrequency), 9u);
  EXPECT_EQ(f.engine(0).GetEnumParam(kDSPThread, Engine::kMEQMidFrequency), 5u);
}

TEST(VintageEQTest, DisplayedSettingsFollowModeAndSelection) {
  EQFixture f;
  f.module.SetFloatParam(kUIThread, Module::kEQPLowBoost, 2.0f);
  f.module.SetFloatParam(kUIThread, Module::kEQPLowBoost + Module::kAuxOffset, 8.0f);
  f.module.SetFloatParam(kUIThread, Module::kEQPHighBoostQ + Module::kAuxOffset, 2.5f);
  // Mode 0 shows the main path whatever the selections, mode 1 follows midSide and mode 2
  // leftRight. In modes 1 and 2 the other selection holds the opposite value, so reading the wrong
  // one fails.
  struct Row {
    unsigned mode, midSide, leftRight;
    float lowBoost;
  } rows[] = {{0, 1, 1, 0.2f}, {1, 0, 1, 0.2f}, {1, 1, 0, 0.8f}, {2, 1, 0, 0.2f}, {2, 0, 1, 0.8f}};
  for (const Row& r : rows) {
    f.module.SetEnumParam(kUIThread, Module::kProcessingMode, r.mode);
    f.module.SetEnumParam(kUIThread, Module::kMidSideSelection, r.midSide);
    f.module.SetEnumParam(kUIThread, Module::kLeftRightSelection, r.leftRight);
    const auto s = f.module.GetDisplayedEQPSettings(kUIThread);
    EXPECT_FLOAT_EQ(s.lowBoost, r.lowBoost) << r.mode << r.midSide << r.leftRight;
    EXPECT_EQ(s.highBoostFrequency, 3u);
    // A low boost above 0.5 marks the aux path, whose Q of 2.5 gives 0.75; the main path keeps its
    // default of 1.
    EXPECT_FLOAT_EQ(s.highBoostBandwidth, r.lowBoost > 0.5f ? 0.75f : 1.0f);
    const auto m = f.module.GetDisplayedMEQSettings(kUIThread);
    EXPECT_EQ(m.midFrequency, 5u);
    EXPECT_FLOAT_EQ(m.midBandwidth, 0.7f);
  }
  Shared::PassiveEQ::EQPSettings untouched;
  untouched.lowBoost = 0.123f;
  f.module.GetEQPSettings(kDSPThread, untouched, String(""));
  EXPECT_FLOAT_EQ(untouched.lowBoost, 0.123f);
}

TEST(VintageEQTest, ProcessesStereoWithLatencyAndNoAllocation) {
  EQFixture f;
  f.module.SetFloatParam(kDSPThread, Module::kEQPLowBoost, 10.0f);
  EXPECT_EQ(f.module.GetLatency(kDSPThread), f.engine(0).GetLatency(kDSPThread));
  EXPECT_GT(f.module.GetLatency(kDSPThread), 0u);
  // Five blocks of 480 frames run 50 ms at 48 kHz before allocations are counted, so start-up work
  // stays out of the count.
  Block b(2, 480);
  for (int k = 0; k < 5; ++k) {
    for (auto& ch : b.data)
      for (unsigned n = 0; n < 480; ++n) ch[n] = 0.2f * float(std::sin(0.01 * (k * 480 + n)));
    f.host.ProcessBlock(f.module, 480, b.get());
  }
  HeapCounter::Begin();
  f.host.ProcessBlock(f.module, 480, b.get());
  EXPECT_EQ(HeapCounter::End(), 0u);
  for (float x : b.data[0]) ASSERT_TRUE(std::isfinite(x));
}

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/DCOffsetElement.h"
#include "dsp/modules/GlobalElement.h"

using namespace DSP;

TEST(GlobalElement, DefaultsAndPersistence) {
  ModulesTest::TestHost host;
  GlobalBase::GlobalBase g(&host, kChannelConfigStereo, 0, true, 48000.0f);
  EXPECT_EQ(g.GetFloatParam(kUIThread, GlobalBase::GlobalBase::kOpacity), 100.0f);
  EXPECT_EQ(g.GetFloatParam(kUIThread, GlobalBase::GlobalBase::kFPS), 30.0f);
  EXPECT_TRUE(g.GetBoolParam(kUIThread, GlobalBase::GlobalBase::kEnableMeters));
  EXPECT_TRUE(g.GetBoolParam(kUIThread, GlobalBase::GlobalBase::kEnableTooltips));
  EXPECT_FALSE(g.GetBoolParam(kUIThread, GlobalBase::GlobalBase::kLowLatencyBuffers));
  EXPECT_TRUE(g.GetBoolParam(kUIThread, GlobalBase::GlobalBase::kInactiveOverlay));
  EXPECT_FALSE(g.GetBoolParam(kUIThread, GlobalBase::GlobalBase::kBypass));
  EXPECT_EQ(g.GetEnumParam(kUIThread, GlobalBase::GlobalBase::kHistoryDepth), 1u);
  EXPECT_EQ(g.GetEnumParam(kUIThread, GlobalBase::GlobalBase::kKeyboardSupport), 1u);
  EXPECT_EQ(g.GetEnumParam(kUIThread, GlobalBase::GlobalBase::kSoloIndicatorMode), 1u);
  EXPECT_EQ(g.GetParamInfo(String("Global Bypass")).GetSerializeMode(), ParamAttributes::kSaveWithState);
  EXPECT_EQ(g.GetParamInfo(String("Global Bypass")).GetUnitKind(), 0);
  EXPECT_EQ(g.GetParamInfo(String("Global Dirty Flag")).GetSerializeMode(), ParamAttributes::kSaveWithState);
  EXPECT_EQ(g.GetParamInfo(String("Global FPS")).GetSerializeMode(), ParamAttributes::kSaveToConfig);
  EXPECT_EQ(g.GetParamInfo(String("Global History Depth")).GetSerializeMode(), ParamAttributes::kSaveToConfig);
}

// "Global Bypass" applied on the processing side notifies the host and calls
// the bypass listener once there, with no heap call; a listener reaches the
// processing side by a command, and the one it replaces is freed on the UI
// side when that command comes back.
TEST(GlobalElement, BypassNotifiesHostAndCallsItsListenerOnce) {
  ModulesTest::TestHost host;
  GlobalBase::GlobalBase g(&host, kChannelConfigStereo, 0, true, 48000.0f);
  ModulesTest::Buffers b(2, 64);
  auto block = [&] {  // on a processing thread of its own
    std::thread audio([&] { host.ProcessBlock(g, 64, b.get()); });
    audio.join();
  };
  block();
  host.notifications.reserve(64);

  struct Tracker {
    std::thread::id* freedOn = nullptr;
    ~Tracker() { *freedOn = std::this_thread::get_id(); }
  };
  std::thread::id firstFreedOn;
  auto tracker = std::make_shared<Tracker>();
  tracker->freedOn = &firstFreedOn;
  std::vector<bool> seen;
  seen.reserve(8);
  g.SetGlobalBypassListener([&seen, tracker](bool v) { seen.push_back(v); });
  tracker.reset();  // the listener holds the last reference
  EXPECT_TRUE(seen.empty());
  block();  // the listener arrives

  const size_t before = host.notifications.size();
  ModulesTest::HeapCounter::Begin();
  g.SetBoolParam(kDSPThread, GlobalBase::GlobalBase::kBypass, true);
  EXPECT_EQ(ModulesTest::HeapCounter::End(), 0u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0]);
  EXPECT_GE(host.notifications.size(), before + 1);
  for (unsigned k : host.notifications) EXPECT_EQ(k, 0u);
  g.SetFloatParam(kDSPThread, GlobalBase::GlobalBase::kFPS, 50.0f);
  EXPECT_EQ(seen.size(), 1u);

  std::vector<bool> second;
  second.reserve(8);
  g.SetGlobalBypassListener([&second](bool v) { second.push_back(v); });
  block();
  EXPECT_EQ(firstFreedOn, std::thread::id()) << "the replaced listener waits for the UI side";
  g.UpdateUI();
  EXPECT_EQ(firstFreedOn, std::this_thread::get_id());
  g.SetBoolParam(kDSPThread, GlobalBase::GlobalBase::kBypass, false);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(second, std::vector<bool>{false});
}

TEST(GlobalElement, FilterGraphIndicesMustBeAPermutation) {
  ModulesTest::TestHost host;
  GlobalBase::GlobalBase g(&host, kChannelConfigStereo, 3, true, 48000.0f);
  struct Case {
    std::vector<unsigned> v;
    bool accepted;
  } cases[] = {{{2, 0, 1}, true}, {{0, 0, 1}, false}, {{0, 1, 3}, false}, {{0, 1}, false}};
  for (const Case& c : cases) {
    GlobalBase::GlobalBase e(&host, kChannelConfigStereo, 3, true, 48000.0f);
    e.SetFilterGraphIndices(c.v);
    std::vector<unsigned> out(3, 9);
    e.GetFilterGraphIndices(out);
    if (c.accepted) {
      EXPECT_EQ(out, c.v);
      EXPECT_EQ(e.GetProcessingFilterGraphIndices(), c.v);
    } else {
      EXPECT_EQ(out, std::vector<unsigned>(3, 0));
      EXPECT_EQ(e.GetProcessingFilterGraphIndices(), std::vector<unsigned>(3, 0));
    }
  }
  GlobalBase::GlobalBase none(&host, kChannelConfigStereo, 0, true, 48000.0f);
  none.SetFilterGraphIndices({});
  none.SetFilterGraphIndices({0});
  std::vector<unsigned> out;
  none.GetFilterGraphIndices(out);
  EXPECT_TRUE(out.empty());
}

namespace {
struct DCEngine {
  explicit DCEngine(float fs = 1000.0f) : e(&host, kChannelConfigStereo, fs) {}
  void run(std::vector<std::vector<float>>& data) {
    std::vector<float*> p;
    for (auto& c : data) p.push_back(c.data());
    host.ProcessBlock(e, unsigned(data[0].size()), p.data());
  }
  ModulesTest::TestHost host;
  DCOffset::DCOffset e;
};
}  // namespace

TEST(DCOffsetElement, OffBitIdenticalUnwatchedMeterIgnored) {
  for (bool meter : {false, true}) {
    DCEngine d;
    d.e.SetBoolParam(kUIThread, DCOffset::DCOffset::kMeterEnable, meter);
    std::vector<std::vector<float>> data(2, std::vector<float>(256));
    for (unsigned i = 0; i < 256; ++i) data[0][i] = data[1][i] = 0.3f + 0.001f * float(i);
    auto before = data;
    d.run(data);
    EXPECT_EQ(data, before);
  }
}

// A 0.1 offset on a sine is gone after a few of the filter's time constants,
// the sine itself passes, and the meter follows the filtered output.
TEST(DCOffsetElement, RemovesOffsetWithinTimeConstant) {
  const float fs = 1000.0f;
  DCEngine d(fs);
  d.e.SetMeterWatched();
  d.e.SetBoolParam(kUIThread, DCOffset::DCOffset::kEnable, true);
  const unsigned n = 2000;  // about 9 time constants of 0.225 s
  std::vector<std::vector<float>> data(2, std::vector<float>(n));
  for (unsigned i = 0; i < n; ++i) data[0][i] = data[1][i] = 0.1f + 0.5f * std::sin(2.0f * 3.14159265f * 50.0f * i / fs);
  d.run(data);
  // After one time constant the offset has fallen to about 1/e.
  const unsigned tau = unsigned(0.225f * fs);
  double mean1 = 0, meanEnd = 0, power = 0;
  for (unsigned i = tau; i < tau + 20; ++i) mean1 += data[0][i] / 20.0;
  for (unsigned i = n - 200; i < n; ++i) {
    meanEnd += data[0][i] / 200.0;
    power += data[0][i] * data[0][i] / 200.0;
  }
  EXPECT_NEAR(mean1, 0.1 * std::exp(-1.0), 0.01);
  EXPECT_LT(std::fabs(meanEnd), 2e-4);
  EXPECT_NEAR(std::sqrt(2.0 * power), 0.5, 0.01);
  float cur, lo, hi;
  d.e.GetDCValues(0, cur, lo, hi);
  EXPECT_LT(std::fabs(cur), 0.03f);
  EXPECT_GT(hi, 0.0f);
  d.e.GetDCValues(5, cur, lo, hi);
  EXPECT_EQ(cur, 0.0f);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
}

TEST(DCOffsetElement, EnableKeepsExtremesMeterEnableClearsThem) {
  DCEngine d;
  d.e.SetMeterWatched();
  std::vector<std::vector<float>> data(2, std::vector<float>(500, 0.5f));
  d.run(data);
  float cur, lo, hi;
  d.e.GetDCValues(0, cur, lo, hi);
  ASSERT_GT(hi, 0.0f);
  const float kept = hi;
  d.e.SetBoolParam(kDSPThread, DCOffset::DCOffset::kEnable, true);
  d.e.GetDCValues(0, cur, lo, hi);
  EXPECT_EQ(hi, kept);
  d.e.SetBoolParam(kDSPThread, DCOffset::DCOffset::kMeterEnable, false);
  d.e.GetDCValues(0, cur, lo, hi);
  EXPECT_EQ(hi, 0.0f);
  d.e.ResetDCMinMax(7);  // out of range: nothing happens
}

TEST(DCOffsetElement, OddChannelsGetTwiceTheGuardOffset) {
  DCEngine d;
  d.e.SetMeterWatched();  // metering on makes the element run, filter off
  std::vector<std::vector<float>> data(2, std::vector<float>(256, 0.0f));
  d.run(data);
  EXPECT_FLOAT_EQ(data[0][0], 1e-10f);
  EXPECT_FLOAT_EQ(data[1][0], 2e-10f);
  EXPECT_FLOAT_EQ(data[0][128], -1e-10f);
  EXPECT_FLOAT_EQ(data[1][128], -2e-10f);
}

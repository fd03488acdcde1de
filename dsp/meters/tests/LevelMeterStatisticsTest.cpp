#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;
using DSP::Meter::Level::ChannelLevels;
using DSP::Meter::Level::LevelMeterCommand;
using DSP::Meter::Level::Settings;
typedef DSP::Meter::Level::Level LevelMeter;
using ElementTest::TestHost;
using MeterTest::AmpToDB;

namespace {

typedef std::function<float(unsigned, uint64_t)> Source;

struct StatsRun {
  explicit StatsRun(const Settings& s, float rate = 48000.0f)
      : rate(rate), meter(&host, kChannelConfigStereo, String("Level"), s, rate), records(2) {}
  void Feed(double seconds, const Source& f) {
    const unsigned total = unsigned(std::lround(seconds * rate));
    ElementTest::Buffers b(2, 512);
    for (unsigned done = 0; done < total;) {
      const unsigned n = std::min(512u, total - done);
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < n; ++i) b.data[c][i] = f(c, position + i);
      host.ProcessBlock(meter, n, b.get());
      done += n;
      position += n;
    }
  }
  const ChannelLevels& Read(unsigned channel = 0) {
    EXPECT_TRUE(meter.FillLevelResult(0, records, 0, true));
    return records[channel];
  }
  TestHost host;
  float rate;
  LevelMeter meter;
  uint64_t position = 0;
  std::vector<ChannelLevels> records;
};

Settings StatisticsSettings() {
  Settings s;
  s.longTermStatistics = true;
  return s;
}

float Square(double amplitude, uint64_t i) { return float((i / 24) % 2 ? -amplitude : amplitude); }

}  // namespace

TEST(LevelMeterStatistics, MeanPowerAndDCOffset) {
  struct Case {
    const char* name;
    unsigned standard;  // "RMS Standard"
    Source signal;
    float meanPower, dc;
  } cases[] = {
      {"square, sine scale", 0, [](unsigned, uint64_t i) { return Square(1.0, i); }, 2.0f, 0.0f},
      {"square, square scale", 1, [](unsigned, uint64_t i) { return Square(1.0, i); }, 1.0f, 0.0f},
      {"offset square", 1, [](unsigned, uint64_t i) { return 0.25f + Square(0.5, i); }, 0.3125f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatsRun run(StatisticsSettings());
    run.meter.SetEnumParam(kUIThread, LevelMeter::kRMSStandard, c.standard);
    run.Feed(0.5, c.signal);
    const ChannelLevels& r = run.Read();
    EXPECT_NEAR(c.meanPower, r.meanPower, 1e-4f);
    EXPECT_NEAR(c.dc, r.dcOffset, 1e-4f);
  }
}

TEST(LevelMeterStatistics, SmoothedRMSExtremesAndPositions) {
  StatsRun run(StatisticsSettings());
  run.meter.SetEnumParam(kUIThread, LevelMeter::kRMSStandard, 1);
  // 1 s at 0.1, a 200 ms burst at 0.5 from 1.0 s, then 0.1 again.
  run.Feed(2.0, [](unsigned, uint64_t i) { return Square(i >= 48000 && i < 57600 ? 0.5 : 0.1, i); });
  const ChannelLevels& r = run.Read();
  EXPECT_NEAR(0.5f, r.maxSmoothedRMS, 0.01f);
  EXPECT_NEAR(0.1f, r.minSmoothedRMS, 0.002f);
  ASSERT_TRUE(r.maxSmoothedRMSPosition.valid());
  EXPECT_GE(r.maxSmoothedRMSPosition.get(), 48000u);
  EXPECT_LT(r.maxSmoothedRMSPosition.get(), 57600u);
  ASSERT_TRUE(r.minSmoothedRMSPosition.valid());
  EXPECT_TRUE(r.minSmoothedRMSPosition.get() < 48000u - 2400u || r.minSmoothedRMSPosition.get() > 57600u + 2400u)
      << r.minSmoothedRMSPosition.get();

  // A partial reset keeps the statistics; a full one clears them.
  run.meter.ResetStreams(false);
  run.Feed(0.01, [](unsigned, uint64_t) { return 0.0f; });
  EXPECT_NEAR(0.5f, run.Read().maxSmoothedRMS, 0.01f);
  run.meter.ResetStreams(true);
  EXPECT_EQ(0.0f, run.Read().maxSmoothedRMS);
  EXPECT_FALSE(run.Read().maxSmoothedRMSPosition.valid());
}

TEST(LevelMeterStatistics, WarmUpAndSwitches) {
  // Before the smoother's window (2 x 2400 + 1 samples) is full no minimum
  // is taken: it shows its start value, 10^6 times the RMS scale.
  StatsRun warming(StatisticsSettings());
  warming.Feed(0.05, [](unsigned, uint64_t i) { return Square(0.5, i); });
  EXPECT_NEAR(1e6f * std::sqrt(2.0f), warming.Read().minSmoothedRMS, 1.0f);
  EXPECT_FALSE(warming.Read().minSmoothedRMSPosition.valid());
  EXPECT_NEAR(0.5f, warming.Read().meanPower, 1e-4f) << "mean power counts from the first sample";

  // Without RMS the smoothed and energy values stay off; the DC offset runs.
  StatsRun noRMS(StatisticsSettings());
  noRMS.meter.SetBoolParam(kUIThread, LevelMeter::kEnableRMS, false);
  noRMS.Feed(0.5, [](unsigned, uint64_t) { return 0.125f; });
  EXPECT_EQ(0.0f, noRMS.Read().meanPower);
  EXPECT_EQ(0.0f, noRMS.Read().maxSmoothedRMS);
  EXPECT_NEAR(0.125f, noRMS.Read().dcOffset, 1e-6f);

  Settings without = StatisticsSettings();
  without.statisticsWithoutRMS = true;
  StatsRun forced(without);
  forced.meter.SetBoolParam(kUIThread, LevelMeter::kEnableRMS, false);
  forced.Feed(0.5, [](unsigned, uint64_t) { return 0.125f; });
  EXPECT_NEAR(0.125f * std::sqrt(2.0f), forced.Read().maxSmoothedRMS, 1e-4f);

  // Statistics are a setting of the build.
  StatsRun plain{Settings()};
  plain.Feed(0.5, [](unsigned, uint64_t) { return 0.125f; });
  EXPECT_EQ(0.0f, plain.Read().dcOffset);
  EXPECT_EQ(0.0f, plain.Read().meanPower);
}

TEST(LevelMeterTruePeak, CubicRefinementBetweenOversampledValues) {
  // 12 kHz at 48 kHz: 16 oversampled values per period, placed half a step
  // either side of the crest, so they miss the peak by cos(pi / 16).
  struct Case {
    bool cubic;
    double phase;
    double low, high;  // bounds of the reading in dB
  } cases[] = {
      {false, M_PI / 16.0, -0.22, -0.12},
      {true, M_PI / 16.0, -0.03, 0.03},
      {true, 0.0, -0.03, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cubic << " " << c.phase);
    Settings s;
    s.detectIntersamplePeaksDefault = checked_value<bool>(true);
    s.cubicInterpolationDefault = checked_value<bool>(c.cubic);
    StatsRun run(s);
    // Faded in over 4096 samples, so that no onset rings in the upsampler.
    run.Feed(0.5, [&](unsigned, uint64_t i) {
      const double fade = i < 4096 ? 0.5 - 0.5 * std::cos(M_PI * double(i) / 4096.0) : 1.0;
      return float(0.5 * fade * std::cos(2.0 * M_PI * 12000.0 * double(i) / 48000.0 + c.phase));
    });
    const double db = AmpToDB(run.Read().maxTruePeak / 0.5);
    EXPECT_GT(db, c.low);
    EXPECT_LT(db, c.high);
  }
}

TEST(LevelMeterTruePeak, SingleSampleClickIsFoundAtItsIndex) {
  Settings s;
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  StatsRun run(s);
  const uint64_t click = 1000;
  run.Feed(0.1, [&](unsigned, uint64_t i) { return i == click ? 1.0f : 0.0f; });
  const ChannelLevels& r = run.Read();
  EXPECT_GE(r.maxTruePeak, 1.0f);
  ASSERT_TRUE(r.maxSamplePeakPosition.valid());
  EXPECT_EQ(click, r.maxSamplePeakPosition.get());
  ASSERT_TRUE(r.maxTruePeakPosition.valid());
  EXPECT_NEAR(double(click), double(r.maxTruePeakPosition.get()), 1.0);
}

TEST(LevelMeterCommandTest, PollsOneConsumerOncePerNewData) {
  Settings s;
  s.consumerCount = 2;
  StatsRun run(s);
  run.Feed(0.01, [](unsigned, uint64_t) { return 0.5f; });  // the host now counts as processing
  auto* first = new LevelMeterCommand(&run.meter, 0, 1);
  auto* second = new LevelMeterCommand(&run.meter, 0, 1);
  int firstChanged = 0, secondChanged = 0;
  float seenPeak = 0;
  ScopedConnection c1 = first->GetChangedSignal().connect([&]() {
    ++firstChanged;
    seenPeak = first->GetRecords()[0].peak;
  });
  ScopedConnection c2 = second->GetChangedSignal().connect([&]() { ++secondChanged; });
  EXPECT_EQ(2u, first->GetRecords().size());
  EXPECT_EQ(String("LevelMeterCommand"), first->getName());
  run.meter.PostCommand(first);
  run.meter.PostCommand(second);
  ElementTest::Buffers b(2, 64);
  run.host.ProcessBlock(run.meter, 64, b.get());  // both run before this block is measured
  run.meter.UpdateUI();
  EXPECT_EQ(1, firstChanged);
  EXPECT_EQ(0, secondChanged) << "the consumer's data was taken by the first command";
  EXPECT_NEAR(0.5f, seenPeak, 1e-6f);
  // Both keep circulating: the next block's data reaches the next pass.
  run.host.ProcessBlock(run.meter, 64, b.get());
  run.meter.UpdateUI();
  EXPECT_EQ(2, firstChanged);
  EXPECT_EQ(0, secondChanged);
  first->Cancel();
  second->Cancel();
  run.host.ProcessBlock(run.meter, 64, b.get());
  c1.disconnect();
  c2.disconnect();
  run.meter.UpdateUI();  // cancelled commands end here
  EXPECT_EQ(2, firstChanged);
}

TEST(LevelMeterLoudness, CombinedIntegratedLoudnessPoolsTheMeters) {
  Settings s;
  s.enableLUFSDefault = checked_value<bool>(true);
  s.detectIntersamplePeaksDefault = checked_value<bool>(false);
  auto tone = [](double dbfs) {
    const double a = std::pow(10.0, dbfs / 20.0);
    return [a](unsigned, uint64_t i) { return float(a * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0)); };
  };
  for (bool gate : {true, false}) {
    SCOPED_TRACE(gate);
    StatsRun loud(s), quiet(s), both(s);
    for (StatsRun* r : {&loud, &quiet, &both}) {
      r->meter.SetBoolParam(kUIThread, LevelMeter::kAllowDisablingTruePeakInLUFS, true);
      r->meter.SetBoolParam(kUIThread, LevelMeter::kEnableLUFSGate, gate);
    }
    loud.Feed(6.0, tone(-20));
    quiet.Feed(6.0, tone(-26));
    both.Feed(6.0, tone(-20));
    both.Feed(6.0, tone(-26));
    both.meter.UpdateGatedLoudness();
    loud.meter.UpdateGatedLoudness();

    const auto alone = LevelMeter::CombinedIntegratedLoudness({&loud.meter});
    ASSERT_TRUE(alone.first);
    EXPECT_NEAR(AmpToDB(loud.Read().integrated), AmpToDB(alone.second), 0.01);

    const auto pooled = LevelMeter::CombinedIntegratedLoudness({&loud.meter, &quiet.meter});
    ASSERT_TRUE(pooled.first);
    EXPECT_NEAR(AmpToDB(both.Read().integrated), AmpToDB(pooled.second), 0.05);
  }
  StatsRun silent(s);
  silent.Feed(1.0, [](unsigned, uint64_t) { return 0.0f; });
  EXPECT_FALSE(LevelMeter::CombinedIntegratedLoudness({&silent.meter}).first);
  EXPECT_FALSE(LevelMeter::CombinedIntegratedLoudness({}).first);
}

TEST(LevelMeterTruePeak, FlushBringsThePendingOutputIn) {
  // Two equal samples at the very end: the interpolated crest between them
  // leaves the upsampler only after its delay.
  Settings s;
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  StatsRun run(s);
  run.Feed(0.1, [](unsigned, uint64_t i) { return i >= 4798 ? 0.9f : 0.0f; });
  EXPECT_NEAR(0.9f, run.Read().maxTruePeak, 1e-6f) << "only the sample peak so far";
  run.meter.FlushTruePeak();
  const ChannelLevels& r = run.Read();
  EXPECT_GT(r.maxTruePeak, 1.0f);
  ASSERT_TRUE(r.maxTruePeakPosition.valid());
  EXPECT_NEAR(4798.5, double(r.maxTruePeakPosition.get()), 1.0);
}

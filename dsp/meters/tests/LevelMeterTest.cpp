#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "tests/support/AllocationLimit.h"

using namespace DSP;
using namespace DSP::Meter;
using DSP::Meter::Level::ChannelLevels;
using DSP::Meter::Level::LevelResult;
using DSP::Meter::Level::Settings;
typedef DSP::Meter::Level::Level LevelMeter;
using ElementTest::AllocationCounter;
using ElementTest::TestHost;
using MeterTest::AmpToDB;

namespace {

double PowerDB(float carried) { return 20.0 * std::log10(double(carried)); }

Settings LoudnessSettings() {
  Settings s;
  s.streamCount = 2;
  s.consumerCount = 1;
  s.countClips = true;
  s.enableLUFSDefault = checked_value<bool>(true);
  return s;
}

// A stereo (or wider) meter run over generated audio in blocks of 512.
struct MeterRun {
  explicit MeterRun(Settings settings = LoudnessSettings(), float rate = 48000.0f, ChannelConfig config = kChannelConfigStereo)
      : rate(rate), meter(&host, config, String("OutputLevel"), settings, rate), channels(meter.GetNumChannels()) {
    records.resize(channels);
  }
  // f(channel, sample index since the start of the run)
  template <typename F>
  void Feed(double seconds, F f) {
    const unsigned total = unsigned(std::lround(seconds * rate));
    ElementTest::Buffers b(channels, 512);
    for (unsigned done = 0; done < total;) {
      const unsigned n = std::min(512u, total - done);
      for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i) b.data[c][i] = f(c, position + i);
      host.ProcessBlock(meter, n, b.get());
      done += n;
      position += n;
    }
  }
  // Loudness alone: the oversampled peak path is left out to save time.
  MeterRun& WithoutTruePeak() {
    meter.SetBoolParam(kUIThread, LevelMeter::kAllowDisablingTruePeakInLUFS, true);
    return *this;
  }
  const ChannelLevels& Read(unsigned channel = 0) {
    EXPECT_TRUE(meter.FillLevelResult(0, records, 0, true));
    return records[channel];
  }
  TestHost host;
  float rate;
  LevelMeter meter;
  unsigned channels;
  uint64_t position = 0;
  std::vector<ChannelLevels> records;
};

auto SineAt(double dbfs, double freq, double rate) {
  const double a = std::pow(10.0, dbfs / 20.0);
  return [a, freq, rate](unsigned, uint64_t i) { return float(a * std::sin(2.0 * M_PI * freq * double(i) / rate)); };
}

}  // namespace

TEST(LevelMeterPeakRMS, SineAtMinus20ReadsPeakAndRMS) {
  struct Case {
    unsigned standard;
    double rmsDB;
  } cases[] = {{0, -20.0}, {1, -23.01}};
  for (const Case& c : cases) {
    Settings s;
    s.streamCount = 1;
    MeterRun run(s);
    run.meter.SetEnumParam(kUIThread, LevelMeter::kRMSStandard, c.standard);
    run.Feed(2.0, SineAt(-20.0, 1000.0, 48000.0));
    for (unsigned ch = 0; ch < 2; ++ch) {
      const ChannelLevels& r = run.Read(ch);
      EXPECT_NEAR(-20.0, AmpToDB(r.peak), 0.05) << ch;
      EXPECT_NEAR(-20.0, AmpToDB(r.maxPeak), 0.05);
      EXPECT_NEAR(-20.0, AmpToDB(r.maxSamplePeak), 0.05);
      EXPECT_NEAR(c.rmsDB, AmpToDB(r.rms), 0.1) << c.standard;
      EXPECT_EQ(0u, r.clipCount);
    }
  }
}

// The RMS readings are the same bits whether the loudness is measured or
// not (with it, the runs between readings are cut at the loudness steps
// too), for noise whose level changes, at rates whose steps are no
// multiples of the sub-blocks.
TEST(LevelMeterPeakRMS, RMSReadingsDoNotDependOnLoudness) {
  for (float rate : {44100.0f, 48000.0f}) {
    SCOPED_TRACE(rate);
    Settings without = LoudnessSettings();
    without.enableLUFSDefault = checked_value<bool>(false);
    MeterRun loud(LoudnessSettings(), rate), plain(without, rate);
    auto noise = [](unsigned c, uint64_t i) {
      const uint32_t h = uint32_t(i * 2654435761u + c * 40503u);
      return (float(h % 2001u) / 1000.0f - 1.0f) * (0.1f + 0.3f * float((i / 7000) % 3));
    };
    unsigned mismatches = 0;
    for (int part = 0; part < 8; ++part) {
      loud.Feed(0.37, noise);
      plain.Feed(0.37, noise);
      for (unsigned c = 0; c < 2; ++c) {
        const ChannelLevels a = loud.Read(c), b = plain.Read(c);
        mismatches += std::memcmp(&a.rms, &b.rms, sizeof a.rms) != 0;
        mismatches += std::memcmp(&a.heldRMS, &b.heldRMS, sizeof a.rms) != 0;
        mismatches += std::memcmp(&a.maxRMS, &b.maxRMS, sizeof a.rms) != 0;
      }
    }
    EXPECT_GT(loud.Read().momentary, 0.0f) << "the loudness is measured";
    EXPECT_GT(loud.Read().rms, 0.05f);
    EXPECT_EQ(0u, mismatches);
  }
}

TEST(LevelMeterPeakRMS, SquareWaveRMSStandards) {
  struct Case {
    unsigned standard;
    double rmsDB;
  } cases[] = {{0, 3.01}, {1, 0.0}};
  for (const Case& c : cases) {
    Settings s;
    s.streamCount = 1;
    MeterRun run(s);
    run.meter.SetEnumParam(kUIThread, LevelMeter::kRMSStandard, c.standard);
    run.Feed(2.0, [](unsigned, uint64_t i) { return (i / 24) % 2 ? -0.999f : 0.999f; });
    EXPECT_NEAR(c.rmsDB, AmpToDB(run.Read().rms), 0.05);
  }
}

// "Mid/Side" reads (L + R) / 2 on the first channel and (L - R) / 2 on the
// second; "Stereo" reads the channels as they come.
TEST(LevelMeterPeakRMS, MeterSourceReadsTheChannelsOrTheirSumAndDifference) {
  struct Case {
    unsigned source;
    double left, right;  // expected peaks
  } cases[] = {{0, 0.8, 0.2}, {1, 0.5, 0.3}};
  for (const Case& c : cases) {
    Settings s;
    s.streamCount = 1;
    MeterRun run(s);
    run.meter.SetEnumParam(kUIThread, LevelMeter::kMeterSource, c.source);
    run.Feed(0.5, [](unsigned ch, uint64_t i) {
      return (ch == 0 ? 0.8f : 0.2f) * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
    });
    EXPECT_NEAR(c.left, run.Read(0).peak, 0.005) << c.source;
    EXPECT_NEAR(c.right, run.Read(1).peak, 0.005) << c.source;
  }
}

TEST(LevelMeterPeakRMS, ClipThresholdAndInfiniteHold) {
  struct Case {
    float sample;
    bool clip;
  } cases[] = {{1.0f, false}, {1.01f, true}, {-1.01f, true}};
  for (const Case& c : cases) {
    Settings s;
    s.streamCount = 1;
    s.countClips = true;
    MeterRun run(s);
    run.meter.SetEnumParam(kUIThread, LevelMeter::kPeakHoldTime, 5);  // "Infinite"
    run.Feed(0.1, [&](unsigned, uint64_t i) { return i == 1000 ? c.sample : 0.0f; });
    run.Feed(5.0, [](unsigned, uint64_t) { return 0.0f; });
    const ChannelLevels& r = run.Read();
    EXPECT_EQ(c.clip, r.clipLatched) << c.sample;
    EXPECT_EQ(c.clip ? 1u : 0u, r.clipCount);
    EXPECT_NEAR(std::fabs(c.sample), r.heldPeak, 1e-6) << "held forever";
    EXPECT_LT(r.peak, 1e-3);
    ASSERT_TRUE(r.maxSamplePeakPosition.valid());
    EXPECT_EQ(1000u, r.maxSamplePeakPosition.get());
  }
}

// The largest sample magnitude of the whole measurement is found where it
// first occurs: in any lane of a vector step or in a block's tail, equal
// magnitudes later (of either sign, in the same block or a later one) leave
// the position, a larger one moves it.
TEST(LevelMeterPeakRMS, MaximumSamplePeakKeepsItsFirstPosition) {
  struct Case {
    uint64_t first, tie, larger, laterTie;
  } cases[] = {{0, 1, 2, 3},        {7, 9, 15, 16},        {100, 101, 511, 512},
               {513, 700, 1030, 1031}, {1000, 1200, 1023, 5000}, {3, 2000, 2001, 2002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.tie << " " << c.larger << " " << c.laterTie);
    Settings s;
    s.streamCount = 1;
    MeterRun run(s);
    run.Feed(0.125, [&](unsigned, uint64_t i) {
      if (i == c.first) return 0.5f;
      if (i == c.tie) return -0.5f;
      if (i == c.larger) return -0.75f;
      if (i == c.laterTie) return 0.75f;
      return 0.25f * float(std::sin(0.3 * double(i)));
    });
    const ChannelLevels& r = run.Read();
    const uint64_t expected = c.larger < c.first ? c.first : c.larger;
    EXPECT_EQ(0.75f, r.maxSamplePeak);
    ASSERT_TRUE(r.maxSamplePeakPosition.valid());
    EXPECT_EQ(expected, r.maxSamplePeakPosition.get());
  }
}

TEST(LevelMeterTruePeak, QuarterRateSineAt45Degrees) {
  // Samples alternate +1, +1, -1, -1: the sine between them peaks at sqrt(2).
  Settings s;
  s.streamCount = 1;
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  MeterRun run(s);
  run.Feed(1.0, [](unsigned, uint64_t i) {
    return float(std::sqrt(2.0) * std::sin(M_PI / 2.0 * double(i) + M_PI / 4.0));
  });
  const ChannelLevels& r = run.Read();
  EXPECT_NEAR(0.0, AmpToDB(r.maxSamplePeak), 0.01);
  EXPECT_NEAR(3.01, AmpToDB(r.maxTruePeak), 0.2);
  // Without the oversampled path the reading is the sample peak.
  MeterRun plain(s);
  plain.meter.SetBoolParam(kUIThread, LevelMeter::kDetectIntersamplePeaks, false);
  plain.Feed(1.0, [](unsigned, uint64_t i) {
    return float(std::sqrt(2.0) * std::sin(M_PI / 2.0 * double(i) + M_PI / 4.0));
  });
  EXPECT_NEAR(0.0, AmpToDB(plain.Read().peak), 0.01);
}

TEST(LevelMeterLoudness, SteadySineReadsItsLoudness) {
  // A 1 kHz sine in both channels reads its peak level in LUFS.
  struct Case {
    float rate;
    double dbfs;
  } cases[] = {{48000.0f, -23.0}, {44100.0f, -23.0}, {48000.0f, -20.0}, {96000.0f, -33.0}};
  for (const Case& c : cases) {
    MeterRun run(LoudnessSettings(), c.rate);
    run.WithoutTruePeak().Feed(5.0, SineAt(c.dbfs, 1000.0, c.rate));
    const ChannelLevels& r = run.Read();
    EXPECT_NEAR(c.dbfs, PowerDB(r.momentary), 0.1) << c.rate;
    EXPECT_NEAR(c.dbfs, PowerDB(r.shortTerm), 0.1) << c.rate;
    EXPECT_NEAR(c.dbfs, PowerDB(r.integrated), 0.1) << c.rate;
    EXPECT_NEAR(c.dbfs, PowerDB(r.maxMomentary), 0.1);
    // A steady signal's momentary loudness stays put from block to block.
    EXPECT_NEAR(PowerDB(r.momentary), PowerDB(r.maxMomentary), 0.02);
  }
}

TEST(LevelMeterLoudness, SilenceEntersNothing) {
  MeterRun run;
  run.Feed(5.0, [](unsigned, uint64_t) { return 0.0f; });
  const ChannelLevels& r = run.Read();
  EXPECT_EQ(0.0f, r.integrated);
  EXPECT_EQ(-400.0f, r.loudnessRangeLow);
  EXPECT_EQ(-400.0f, r.loudnessRangeHigh);
}

// Level steps of a 1 kHz stereo sine; each step's loudness equals its level.
struct StepCase {
  double first, second, seconds;
  double integrated;  // computed by hand below
  double range;
};

TEST(LevelMeterLoudness, LevelStepsGiveGatedIntegratedAndRange) {
  auto mean = [](double a, double b) { return 10.0 * std::log10((std::pow(10.0, a / 10) + std::pow(10.0, b / 10)) / 2); };
  const StepCase cases[] = {
      // Both halves pass the relative gate: the mean power of the two.
      {-20, -30, 10, mean(-20, -30), 10.0},
      {-20, -15, 10, mean(-20, -15), 5.0},
      // -40 lies below the relative gate (mean -23 LUFS, gate -33): only the
      // -20 half counts; the range gate (-43) keeps both plateaus.
      {-20, -40, 10, -20.0, 20.0},
      // Digital silence is under the absolute gate (the range then depends on
      // the fade-out windows and is not checked).
      {-23, -400, 10, -23.0, NAN},
  };
  for (const StepCase& c : cases) {
    MeterRun run;
    run.WithoutTruePeak().Feed(c.seconds, SineAt(c.first, 1000.0, 48000.0));
    run.Feed(c.seconds, c.second < -300 ? [](unsigned, uint64_t) { return 0.0f; }
                                        : std::function<float(unsigned, uint64_t)>(SineAt(c.second, 1000.0, 48000.0)));
    run.meter.UpdateGatedLoudness();
    const ChannelLevels& r = run.Read();
    EXPECT_NEAR(c.integrated, PowerDB(r.integrated), 0.1) << c.first << " " << c.second;
    if (!std::isnan(c.range)) {
      EXPECT_NEAR(c.range, r.loudnessRangeHigh - r.loudnessRangeLow, 0.1) << c.first << " " << c.second;
    }
  }
}

TEST(LevelMeterLoudness, GateSwitchRecomputesAtOnce) {
  MeterRun run;
  run.WithoutTruePeak().Feed(10.0, SineAt(-20, 1000.0, 48000.0));
  run.Feed(10.0, SineAt(-50, 1000.0, 48000.0));
  const double gated = PowerDB(run.Read().integrated);
  EXPECT_NEAR(-20.0, gated, 0.15);
  run.meter.SetBoolParam(kUIThread, LevelMeter::kEnableLUFSGate, false);
  run.Feed(0.2, SineAt(-50, 1000.0, 48000.0));  // the change reaches the processing side
  const double ungated = PowerDB(run.Read().integrated);
  const double expected = 10.0 * std::log10((std::pow(10.0, -2.0) + std::pow(10.0, -5.0)) / 2);
  EXPECT_NEAR(expected, ungated, 0.1);
}

TEST(LevelMeterLoudness, SurroundWeightsLeaveOutLFE) {
  // One channel at a time carries the signal: the weights follow the roles
  // of the layout's channels (5.1: L R C LFE Ls Rs; 5.0: L R C Ls Rs; the
  // film order of 5.1: L C R Ls Rs LFE).
  const double front = -23.0 - 3.01, surround = -23.0 - 3.01 + 10 * std::log10(1.41);
  struct Case {
    ChannelConfig config;
    unsigned channel;
    double expected;
  } cases[] = {{6, 3, -1e9}, {6, 4, surround}, {6, 0, front}, {5, 3, surround}, {5, 4, surround},
               {5, 2, front}, {37, 5, -1e9}, {37, 3, surround}, {37, 2, front}};
  for (const Case& c : cases) {
    MeterRun run(LoudnessSettings(), 48000.0f, c.config);
    auto sine = SineAt(-23.0, 1000.0, 48000.0);
    run.WithoutTruePeak().Feed(5.0, [&](unsigned ch, uint64_t i) { return ch == c.channel ? sine(ch, i) : 0.0f; });
    const ChannelLevels& r = run.Read();
    if (c.expected < -1e8) {
      EXPECT_EQ(0.0f, r.momentary) << c.config << " " << c.channel;
    } else {
      EXPECT_NEAR(c.expected, PowerDB(r.momentary), 0.1) << c.config << " " << c.channel;
    }
  }
}

// Momentary and short-term loudness are exact 400 ms and 3 s windows read
// every 128 samples, whatever the host's blocks: at every 128th sample they
// equal the reference library's readings of the same audio up to that
// sample, and the records say when each window is first full.
TEST(LevelMeterLoudness, WindowsMoveEvery128SamplesAndTellWhenFull) {
  const unsigned rate = 48000;
  const double seconds = 3.6;
  const unsigned total = unsigned(seconds * rate);
  // Bursts that fall on no grid: 0.3 s on, 0.23 s off, rising by 1 dB.
  auto signal = [rate](unsigned c, uint64_t i) {
    const double t = double(i) / rate;
    const int burst = int(t / 0.53);
    const bool on = std::fmod(t, 0.53) < 0.3;
    return on ? float(std::pow(10.0, (-30.0 + burst) / 20.0) * std::sin(2 * M_PI * (997.0 + 50 * c) * t)) : 0.0f;
  };
  ebur128_state* ref = ebur128_init(2, rate, EBUR128_MODE_M | EBUR128_MODE_S);
  ASSERT_NE(nullptr, ref);
  MeterRun run(LoudnessSettings(), float(rate));
  run.WithoutTruePeak();
  std::vector<float> frames;
  unsigned checked = 0;
  for (unsigned done = 0; done < total;) {
    const unsigned n = std::min(37u, total - done);
    run.Feed(double(n) / rate, signal);
    frames.clear();
    for (unsigned i = done; i < done + n; ++i)
      for (unsigned c = 0; c < 2; ++c) frames.push_back(signal(c, i));
    // The reference up to the last 128-sample mark in this block.
    const unsigned mark = (done + n) / 128 * 128;
    unsigned fed = done;
    if (mark > done) {
      ebur128_add_frames_float(ref, frames.data(), mark - done);
      fed = mark;
    }
    const ChannelLevels& r = run.Read();
    EXPECT_EQ(done + n >= unsigned(0.4 * rate), r.momentaryFull) << done + n;
    EXPECT_EQ(done + n >= 3 * rate, r.shortTermFull) << done + n;
    if (mark > done && r.momentaryFull) {
      double m = 0, st = 0;
      ebur128_loudness_momentary(ref, &m);
      ebur128_loudness_shortterm(ref, &st);
      EXPECT_NEAR(m, PowerDB(r.momentary), 0.01) << mark;
      if (r.shortTermFull) {
        EXPECT_NEAR(st, PowerDB(r.shortTerm), 0.01) << mark;
      }
      ++checked;
    }
    if (fed < done + n) ebur128_add_frames_float(ref, frames.data() + 2 * (fed - done), done + n - fed);
    done += n;
  }
  ebur128_destroy(&ref);
  EXPECT_GT(checked, 1000u);
}

TEST(LevelMeterLoudness, AgreesWithReferenceLibrary) {
  // Band-limited noise whose level wanders over a minute.
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const unsigned rate = 48000, total = 30 * rate;
  std::vector<float> audio(2 * total);
  float lp[2] = {0, 0};
  for (unsigned i = 0; i < total; ++i) {
    const double level = std::pow(10.0, (-26.0 + 8.0 * std::sin(2 * M_PI * i / (17.0 * rate))) / 20.0);
    for (unsigned c = 0; c < 2; ++c) {
      lp[c] += 0.3f * (noise(rng) - lp[c]);
      audio[2 * i + c] = float(level * lp[c]);
    }
  }
  ebur128_state* ref = ebur128_init(2, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  ASSERT_NE(nullptr, ref);
  ebur128_add_frames_float(ref, audio.data(), total);
  double refI = 0, refLRA = 0, refTP = 0;
  ebur128_loudness_global(ref, &refI);
  ebur128_loudness_range(ref, &refLRA);
  ebur128_true_peak(ref, 0, &refTP);
  ebur128_destroy(&ref);

  Settings s = LoudnessSettings();
  MeterRun run(s, float(rate));
  run.Feed(30.0, [&](unsigned c, uint64_t i) { return audio[2 * i + c]; });
  run.meter.UpdateGatedLoudness();
  const ChannelLevels& r = run.Read();
  EXPECT_NEAR(refI, PowerDB(r.integrated), 0.1);
  // The reference takes its short-term values once a second, this meter ten
  // times a second; the range tolerance of the conformance tests is 1 LU.
  EXPECT_NEAR(refLRA, r.loudnessRangeHigh - r.loudnessRangeLow, 0.5);
  EXPECT_NEAR(AmpToDB(refTP), AmpToDB(r.maxTruePeak), 0.2);
}

// A subscriber that goes while memory has run out (a panel torn down half
// built) leaves without anything out of its destructor; a later subscriber
// gets the stream again.
TEST(LevelMeterTransport, ASubscriberLeavesWithoutMemory) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  MeterRun run;
  MeterResultDelegate<LevelResult>* d = run.meter.GetStreamDelegate(0);
  ASSERT_NE(nullptr, d);
  auto sentry = std::make_unique<MeterSubscriberSentry>(d);
  ASSERT_EQ(1, d->GetSubscriberCount());
  {
    TestSupport::AllocationLimit limit(1);
    sentry.reset();
    EXPECT_GE(limit.refused(), 1u);
  }
  EXPECT_EQ(0, d->GetSubscriberCount());
  std::vector<float> peaks;
  MeterSubscriberSentry again(d);
  ScopedConnection c = d->GetResultsSignal().connect([&](MeterDSPHolder*, const std::vector<LevelResult*>& rs) {
    for (LevelResult* r : rs) peaks.push_back(r->channels[0].peak);
  });
  ElementTest::Buffers b(2, 512);
  for (unsigned i = 0; i < 512; ++i) b.data[0][i] = b.data[1][i] = MeterTest::Sine(0.1, 1000, 48000, i);
  for (unsigned k = 0; k < 20; ++k) {
    run.host.ProcessBlock(run.meter, 512, b.get());
    run.meter.UpdateUI();
  }
  ASSERT_FALSE(peaks.empty());
  EXPECT_NEAR(-20.0, AmpToDB(peaks.back()), 0.1);
}

TEST(LevelMeterTransport, ResultsReachSubscriberWithoutAllocation) {
  MeterRun run;
  MeterResultDelegate<LevelResult>* d = run.meter.GetStreamDelegate(0);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(String("LevelMeter Stream Level 0"), d->GetName());
  std::vector<float> peaks;
  MeterSubscriberSentry sentry(d);
  ScopedConnection c = d->GetResultsSignal().connect([&](MeterDSPHolder*, const std::vector<LevelResult*>& rs) {
    for (LevelResult* r : rs) {
      EXPECT_EQ(2u, r->channelCount);
      peaks.push_back(r->channels[0].peak);
    }
  });
  ElementTest::Buffers b(2, 512);
  for (unsigned i = 0; i < 512; ++i) b.data[0][i] = b.data[1][i] = MeterTest::Sine(0.1, 1000, 48000, i);
  run.host.offsets.reserve(1000);  // the test host's own record of sub-block offsets
  run.host.ProcessBlock(run.meter, 512, b.get());
  run.meter.UpdateUI();
  unsigned allocations = 0;
  for (unsigned k = 0; k < 300; ++k) {
    AllocationCounter::Begin();
    run.host.ProcessBlock(run.meter, 512, b.get());
    allocations += AllocationCounter::End();
    run.meter.UpdateUI();
  }
  EXPECT_EQ(0u, allocations);
  ASSERT_GT(peaks.size(), 290u);
  EXPECT_NEAR(-20.0, AmpToDB(peaks.back()), 0.1);
}

TEST(LevelMeterStreams, DelegatesAndActiveStream) {
  MeterRun run;
  auto table = run.meter.GetMeterDelegates();
  for (const char* name : {"LevelMeter Stream Level 0", "LevelMeter Stream Level 1", "LevelMeter Loudness",
                           "LevelMeter Surround Level"})
    EXPECT_EQ(1u, table.count(String(name))) << name;
  run.meter.SetActiveStream(1);
  run.meter.SetActiveStream(7);  // ignored
  EXPECT_EQ(1u, run.meter.GetActiveStream());
  run.Feed(1.0, SineAt(-6.0, 1000.0, 48000.0));
  // Stream 0 kept its frozen (empty) state.
  EXPECT_EQ(0.0f, run.Read().maxPeak);
  std::vector<ChannelLevels> other(2);
  ASSERT_TRUE(run.meter.FillLevelResult(1, other, 0, true));
  EXPECT_NEAR(-6.0, AmpToDB(other[0].maxPeak), 0.05);
  // A consumer sees new data once; one beyond the consumer count never.
  EXPECT_TRUE(run.meter.FillLevelResult(1, other, 0, false));
  EXPECT_FALSE(run.meter.FillLevelResult(1, other, 0, false));
  EXPECT_FALSE(run.meter.FillLevelResult(1, other, 3, false));
}

TEST(LevelMeterStreams, ResetAllClearsOnNextBlock) {
  MeterRun run;
  run.Feed(1.0, SineAt(-6.0, 1000.0, 48000.0));
  run.Feed(0.01, [](unsigned, uint64_t i) { return i % 2 ? 1.2f : -1.2f; });
  EXPECT_TRUE(run.Read().clipLatched);
  run.meter.ResetAll(false);
  run.Feed(0.5, SineAt(-30.0, 1000.0, 48000.0));
  const ChannelLevels& r = run.Read();
  EXPECT_FALSE(r.clipLatched);
  EXPECT_EQ(0u, r.clipCount);
  EXPECT_NEAR(-30.0, AmpToDB(r.maxPeak), 0.1);
}

TEST(LevelMeterLeq, WeightingFilters) {
  // Mono sines of amplitude 0.5: Leq reads the amplitude after weighting.
  struct Case {
    unsigned filter;  // 0 Leq(A), 1 Leq(M)
    double freq;
    double weightDB;
  } cases[] = {{0, 1000, 0.0},       {0, 100, -19.1},       {0, 4000, 1.0},
               {1, 1000, -5.6},      {1, 6300, 12.2 - 5.6}, {1, 200, -13.8 - 5.6}};
  for (const Case& c : cases) {
    Settings s;
    s.streamCount = 1;
    MeterRun run(s, 48000.0f, kChannelConfigMono);
    run.meter.SetBoolParam(kUIThread, LevelMeter::kEnableLeq, true);
    run.meter.SetEnumParam(kUIThread, LevelMeter::kLeqWeightingFilter, c.filter);
    run.Feed(3.0, SineAt(AmpToDB(0.5), c.freq, 48000.0));
    const ChannelLevels& r = run.Read();
    const double expected = AmpToDB(0.5) + c.weightDB;
    EXPECT_NEAR(expected, AmpToDB(r.leq300), 0.3) << c.filter << " " << c.freq;
    EXPECT_NEAR(expected, AmpToDB(r.leq2000), 0.3) << c.filter << " " << c.freq;
    EXPECT_NEAR(expected, AmpToDB(r.leqTotal), 0.3) << c.filter << " " << c.freq;
  }
}

// A stereo programme with rising and falling bursts and a peak that moves
// between the channels, in blocks of several lengths: after every block the
// readings (RMS, peak, true peak and where it was) of both channels are
// summed, and the sums stay what they were when they were pinned.
TEST(LevelMeterPeakRMS, ReadingsPinnedOnAFixedProgramme) {
  Settings s;
  s.streamCount = 1;
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  s.enableRMSDefault = checked_value<bool>(true);
  MeterRun run(s);
  const unsigned n = 24000;
  std::vector<std::vector<float>> x(2, std::vector<float>(n));
  uint32_t seed = 5;
  for (unsigned i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = double(int32_t(seed) >> 8) / double(1 << 23);
    const double burst = 0.1 + 0.8 * std::fabs(std::sin(0.0007 * i));
    x[0][i] = float(burst * std::sin(0.9 * i) + 0.05 * noise);
    x[1][i] = float((0.9 - burst) * std::sin(2.7 * i + 1.0) - 0.04 * noise);
  }
  double sums[2][4] = {};
  unsigned at = 0;
  ElementTest::Buffers b(2, 1024);
  const unsigned blocks[] = {512, 1, 127, 1024, 300, 129, 1000, 64, 1024, 513};
  for (unsigned k = 0; at < n; ++k) {
    const unsigned len = std::min(blocks[k % 10], n - at);
    for (unsigned c = 0; c < 2; ++c) std::copy(x[c].begin() + at, x[c].begin() + at + len, b.data[c].begin());
    run.host.ProcessBlock(run.meter, len, b.get());
    at += len;
    for (unsigned c = 0; c < 2; ++c) {
      const ChannelLevels& r = run.Read(c);
      sums[c][0] += r.rms;
      sums[c][1] += r.peak;
      sums[c][2] += r.maxTruePeak;
      sums[c][3] += r.maxTruePeakPosition.IsValid() ? double(r.maxTruePeakPosition.get()) : -1.0;
    }
  }
  const double pinned[2][4] = {{28.171095475554466, 44.080744326114655, 49.128141939640045, 420207},
                               {17.035794720053673, 38.957011699676514, 44.40154618024826, 112428}};
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned k = 0; k < 4; ++k) EXPECT_NEAR(sums[c][k], pinned[c][k], 1e-6 * pinned[c][k]) << c << " " << k;
}

// Two clicks in one block: the true peak is placed at the louder one, and at
// the first of two equal ones, wherever they fall in the block.
TEST(LevelMeterTruePeak, PeakPositionIsTheFirstOfTheLoudest) {
  struct Case {
    unsigned first, second;
    float a, b;
    unsigned expected;
  } cases[] = {{100, 400, 0.5f, 0.5f, 100}, {5, 9, 0.5f, 0.5f, 5},     {40, 490, 0.5f, 0.5f, 40},
               {100, 400, 0.4f, 0.5f, 400}, {200, 203, 0.6f, 0.5f, 200}, {17, 509, 0.3f, 0.5f, 509}};
  for (const Case& c : cases) {
    Settings s;
    s.streamCount = 1;
    s.detectIntersamplePeaksDefault = checked_value<bool>(true);
    MeterRun run(s);
    run.Feed(512.0 / 48000.0, [&c](unsigned, uint64_t i) {
      return i == c.first ? c.a : (i == c.second ? c.b : 0.0f);
    });
    const ChannelLevels& r = run.Read();
    ASSERT_TRUE(r.maxTruePeakPosition.IsValid());
    EXPECT_EQ(r.maxTruePeakPosition.get(), c.expected) << c.first << " " << c.second;
  }
}

namespace {

// One stream with every measure on, and the same with the true peak alone
// (which finds the block's largest by searching the whole block).
Settings EveryMeasure() {
  Settings s;
  s.streamCount = 1;
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  s.enableLUFSDefault = checked_value<bool>(true);
  s.enableRMSDefault = checked_value<bool>(true);
  s.enablePeakDefault = checked_value<bool>(true);
  return s;
}
Settings TruePeakOnly() {
  Settings s = EveryMeasure();
  s.enableLUFSDefault = checked_value<bool>(false);
  s.enableRMSDefault = checked_value<bool>(false);
  s.enablePeakDefault = checked_value<bool>(false);
  return s;
}

// The largest true peak and its position, to the bit.
void ExpectSameTruePeak(const ChannelLevels& want, const ChannelLevels& got) {
  ASSERT_EQ(0, std::memcmp(&want.maxTruePeak, &got.maxTruePeak, sizeof(float)))
      << want.maxTruePeak << " " << got.maxTruePeak;
  ASSERT_EQ(want.maxTruePeakPosition.IsValid(), got.maxTruePeakPosition.IsValid());
  if (want.maxTruePeakPosition.IsValid()) {
    ASSERT_EQ(want.maxTruePeakPosition.get(), got.maxTruePeakPosition.get());
  }
}

}  // namespace

// The largest sample and true peak of a measurement and their places do not
// depend on what else the meter measures (which cuts its blocks into runs):
// a meter with loudness, RMS and peak against one that measures the true
// peak alone, in blocks of many lengths, over equal clicks in different
// blocks and runs (the first one keeps the place), clicks on a block's last
// sample and next to it, a swelling tone whose blocks end on their largest
// values and a wave of many equal values.
TEST(LevelMeterTruePeak, LargestPeaksDoNotDependOnTheOtherMeasures) {
  const unsigned n = 16000;
  std::vector<float> x(n, 0.0f);
  // Equal clicks in one block, in different runs and in another block;
  // clicks on a block's last sample, and sixteen before it (whose interpolated
  // peak falls in the block's last two values: at 3141 beside a softer one
  // that is then the block's largest); a swelling tone; a wave of equal
  // values.
  const struct {
    unsigned at;
    float value;
  } clicks[] = {{100, 0.3f},   {400, 0.3f},   {639, 0.35f},  {700, 0.4f},   {1300, 0.4f},  {1663, 0.4f},
                {1662, -0.2f}, {1948, 0.42f}, {3100, 0.48f}, {3141, 0.49f}, {3157, 0.5f},  {3158, 0.5f},
                {3400, 0.5f},  {4680, 0.51f}, {6143, -0.52f}, {6200, 0.52f}};
  for (const auto& c : clicks) x[c.at] = c.value;
  for (unsigned i = 4000; i < 6000; ++i) x[i] += float(0.45 * (i - 4000) / 2000.0 * std::sin(2.31 * i));
  // A high tone swelling fast, whose every block raises the peak near the
  // block's end (at times in its last two values, which the search leaves
  // for the next block).
  for (unsigned i = 6250; i < 9000; ++i) x[i] = float((0.55 + 0.35 * (i - 6250) / 2750.0) * std::sin(2.9 * i));
  // A quarter-rate tone swelling, its peaks a quarter sample before a
  // sample and louder than the samples: a block that ends there has its
  // largest value among its last two.
  for (unsigned i = 9000; i < 13000; ++i)
    x[i] = float((0.92 + 0.05 * (i - 9000) / 4000.0) * std::sin(0.5 * M_PI * i + 0.625 * M_PI));
  for (unsigned i = 13500; i < 15500; ++i) x[i] = (i / 3) % 2 ? 0.95f : -0.95f;
  const Settings all = EveryMeasure(), alone = TruePeakOnly();
  MeterRun measuring(all), peakOnly(alone);
  ElementTest::Buffers a(2, 1024), b(2, 1024);
  const unsigned blocks[] = {512, 1, 127, 1024, 300, 129, 1000, 64, 2, 513, 3, 1021};
  unsigned at = 0;
  for (unsigned k = 0; at < n; ++k) {
    const unsigned len = std::min(blocks[k % 12], n - at);
    for (unsigned c = 0; c < 2; ++c) {
      // The right channel is the left one two samples later, negated.
      for (unsigned i = 0; i < len; ++i) a.data[c][i] = c == 0 ? x[at + i] : (at + i >= 2 ? -x[at + i - 2] : 0.0f);
      std::copy(a.data[c].begin(), a.data[c].begin() + len, b.data[c].begin());
    }
    measuring.host.ProcessBlock(measuring.meter, len, a.get());
    peakOnly.host.ProcessBlock(peakOnly.meter, len, b.get());
    at += len;
    for (unsigned c = 0; c < 2; ++c) {
      const ChannelLevels got = measuring.Read(c), want = peakOnly.Read(c);
      SCOPED_TRACE(testing::Message() << "channel " << c << " after " << at << " samples");
      ExpectSameTruePeak(want, got);
      if (HasFatalFailure()) return;
      ASSERT_EQ(0, std::memcmp(&want.maxSamplePeak, &got.maxSamplePeak, sizeof(float)));
      ASSERT_EQ(want.maxSamplePeakPosition.IsValid(), got.maxSamplePeakPosition.IsValid());
      if (want.maxSamplePeakPosition.IsValid()) {
        ASSERT_EQ(want.maxSamplePeakPosition.get(), got.maxSamplePeakPosition.get());
      }
    }
  }
  // The wave's overshoots between its samples were the loudest.
  EXPECT_GT(measuring.Read(0).maxTruePeak, 1.0f);
  EXPECT_GE(measuring.Read(0).maxTruePeakPosition.get(), 13500u);
}

// The runs' kept row maxima against the whole-block search of a true-peak
// meter alone, block by block: a row's last value (left for the next block)
// the row's largest with its in-range largest earlier, the block's largest;
// values that are not finite near a block's end; blocks of more runs than
// are kept.
TEST(LevelMeterTruePeak, KeptRowMaximaMatchTheWholeBlockSearch) {
  // A band-limited pulse of height a peaking at p.
  auto pulse = [](double i, double p, double a) {
    const double d = i - p;
    if (std::fabs(d) >= 32.0) return 0.0;
    const double w = 0.5 + 0.5 * std::cos(M_PI * d / 32.0);
    return a * w * (d == 0.0 ? 1.0 : std::sin(M_PI * d) / (M_PI * d));
  };
  const Settings all = EveryMeasure(), alone = TruePeakOnly();
  // Fresh meters through blocks of the given lengths, fill(block, length,
  // samples) giving both channels.
  auto compare = [&](const std::vector<unsigned>& blocks, const std::function<void(unsigned, unsigned, float*)>& fill) {
    MeterRun measuring(all), peakOnly(alone);
    ElementTest::Buffers a(2, 8192), b(2, 8192);
    for (unsigned k = 0; k < blocks.size(); ++k) {
      const unsigned len = blocks[k];
      fill(k, len, a.data[0].data());
      for (unsigned ch = 0; ch < 2; ++ch) {
        std::copy(a.data[0].begin(), a.data[0].begin() + len, a.data[ch].begin());
        std::copy(a.data[0].begin(), a.data[0].begin() + len, b.data[ch].begin());
      }
      measuring.host.ProcessBlock(measuring.meter, len, a.get());
      peakOnly.host.ProcessBlock(peakOnly.meter, len, b.get());
      const ChannelLevels got = measuring.Read(0), want = peakOnly.Read(0);
      SCOPED_TRACE(testing::Message() << "block " << k);
      ExpectSameTruePeak(want, got);
      if (HasFatalFailure()) return;
    }
  };
  // A pulse d samples before the block's end at phase 1/2 or 3/4, louder
  // than an earlier one at 3/4: one d puts its peak in the last value of
  // rows 2 or 3, past the whole-block search.
  for (unsigned d = 0; d < 100; ++d)
    for (double frac : {0.5, 0.75}) {
      SCOPED_TRACE(testing::Message() << "late pulse " << d << " + " << frac);
      compare({1024, 1024}, [&](unsigned k, unsigned len, float* x) {
        for (unsigned i = 0; i < len; ++i)
          x[i] = k == 0 ? float(pulse(i, 300.75, 0.42) + pulse(i, len - 1 - d + frac, 0.44)) : 0.0f;
      });
      if (HasFatalFailure()) return;
    }
  // A NaN or an infinity at places near a block's end; louder pulses in every
  // block.
  for (float bad : {NAN, INFINITY})
    for (unsigned d = 0; d < 100; d += 3) {
      SCOPED_TRACE(testing::Message() << bad << " " << d << " before the end");
      compare({1024, 1024, 1024}, [&](unsigned k, unsigned len, float* x) {
        for (unsigned i = 0; i < len; ++i)
          x[i] = float(pulse(i, 300.75, 0.3 + 0.1 * k) + pulse(i, 700.5, 0.25 + 0.1 * k));
        if (k == 0) x[len - 1 - d] = bad;
      });
      if (HasFatalFailure()) return;
    }
  // Blocks of 65 runs and more, off the grid of runs and on it, their
  // loudest pulse at places in the last runs.
  SCOPED_TRACE("more runs than are kept");
  compare({1, 8192, 8192, 8192, 8192, 8192, 300, 8192}, [&](unsigned k, unsigned len, float* x) {
    for (unsigned i = 0; i < len; ++i)
      x[i] = float(pulse(i, len * 0.25 + 0.75, 0.3 + 0.1 * k) + pulse(i, len - 20.0 - 50 * k + 0.5, 0.35 + 0.1 * k));
  });
}

// A run of values into a sliding window sums them as one call per value
// does, to the bit: windows that are whole blocks, that end part way into
// one, and shorter than a block; runs shorter and longer than a block, of
// none, and ending on and around block ends; values of widely different
// sizes, where a changed order of the sums shows.
TEST(LevelMeterLoudness, SlidingWindowRunsSumAsSingleValues) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> exponent(-12.0, 2.0);
  const unsigned windows[] = {19200, 144000, 300, 64, 128};
  const unsigned runs[] = {1, 127, 128, 129, 0, 5, 512, 300, 2, 1000};
  for (unsigned window : windows) {
    DSP::Meter::Level::SlidingPower one, run;
    one.Init(window);
    run.Init(window);
    std::vector<double> v;
    for (int round = 0; round < 40; ++round)
      for (unsigned n : runs) {
        v.resize(n);
        for (double& x : v) x = std::pow(10.0, exponent(rng));
        for (double x : v) one.Push(x);
        run.PushRun(v.data(), n);
        const double a = one.Sum(), b = run.Sum();
        ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << window << " " << round << " " << n;
        ASSERT_EQ(one.Full(), run.Full()) << window << " " << round << " " << n;
      }
  }
}

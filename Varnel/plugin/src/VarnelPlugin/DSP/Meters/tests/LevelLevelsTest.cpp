// Peaks, clips, RMS, K-system and Leq of the level element, its switches and
// resets, read through readout commands.

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/tests/LevelTestSupport.h"

using namespace LevelTest;

namespace {

TEST(LevelLevels, SineReadsRMSAndKScale) {
  struct Row {
    double dbfs;
    unsigned kScale;  // "K-20", "K-14", "K-12"
    double k;
  };
  for (const Row& row : {Row{0, 1, 14}, Row{-14, 1, 14}, Row{-20, 0, 20}, Row{-12, 2, 12}}) {
    Meter m(0, 48000, 512);
    m.SetEnum(Level::kKSystemScaleType, row.kScale);
    const double a = std::pow(10.0, row.dbfs / 20);
    m.Feed(SineOn({0}, a, 1000, 48000), 2 * 48000, 512);
    const ChannelReadout& r = m.Read(0);
    EXPECT_NEAR(r.rms, a, a * 0.005) << row.dbfs;
    EXPECT_NEAR(DB(r.rmsK), row.dbfs + row.k, 0.05) << row.dbfs;
    EXPECT_NEAR(DB(r.peakK), row.dbfs + row.k, 0.05) << row.dbfs;
    EXPECT_NEAR(DB(r.maxPeakK), row.dbfs + row.k, 0.05) << row.dbfs;
  }
}

// With loudness off, "Mid/Side" reads (L + R) / 2 on the first channel and
// (L - R) / 2 on the second; "Stereo" reads the channels as they come.
TEST(LevelLevels, MeterSourceReadsTheChannelsOrTheirSumAndDifference) {
  struct Row {
    unsigned source;
    double left, right;  // expected peaks
  };
  for (const Row& row : {Row{0, 0.8, 0.2}, Row{1, 0.5, 0.3}}) {
    Meter m(1, 48000, 512);
    m.Set(Level::kEnableLUFS, false);
    m.SetEnum(Level::kMeterSource, row.source);
    m.Feed([](unsigned c, uint64_t i) { return (c == 0 ? 0.8f : 0.2f) * float(std::sin(2.0 * M_PI * i / 48.0)); },
           48000 / 2, 512);
    EXPECT_NEAR(m.Read(0).peak, row.left, 0.005) << row.source;
    EXPECT_NEAR(m.Read(1).peak, row.right, 0.005) << row.source;
  }
}

TEST(LevelLevels, RelativeLoudnessTargetFactor) {
  Meter m(1, 48000, 512);
  EXPECT_EQ(m.Read(0).targetFactor, 1.0f);
  m.SetEnum(Level::kLUFSTargetType, 1);
  m.SetFloat(Level::kLoudnessTarget, -20.0f);
  m.Feed(SineOn({0}, 0.1, 1000, 48000), 512, 512);
  EXPECT_NEAR(m.Read(0).targetFactor, 10.0f, 1e-4);
}

// The over lamp lights for a chunk above -0.87 dBFS with peak and loudness
// measured, and goes out 75 chunks (0.2 s at 48 kHz) after the last such chunk.
TEST(LevelLevels, OverLampHoldsFor75Chunks) {
  struct Row {
    bool lufs;
    unsigned chunksAfter;
    bool lit;
  };
  for (const Row& row : {Row{true, 74, true}, Row{true, 76, false}, Row{false, 1, false}}) {
    Meter m(0, 48000, 128);
    m.Set(Level::kEnableLUFS, row.lufs);
    m.Feed([](unsigned, uint64_t i) { return i < 256 ? float(0.95 * std::sin(0.05 * double(i))) : 0.0f; },
           128 * (2 + row.chunksAfter), 128);
    EXPECT_EQ(m.Read(0).over, row.lit) << row.lufs << "/" << row.chunksAfter;
  }
}

// At "Peak Target" 0 a sample of 1.0 is no clip; one just above is.
TEST(LevelLevels, ClipThresholdLiesJustAboveTheTarget) {
  struct Row {
    float sample;
    float target;
    bool clip;
  };
  const Row rows[] = {{1.0f, 0, false}, {1.000001f, 0, true}, {0.5f, -6.0f, false}, {0.502f, -6.0f, true}};
  for (const Row& row : rows) {
    Meter m(1, 48000, 256);
    m.Set(Level::kEnableLUFS, false);
    m.Set(Level::kDetectIntersamplePeaks, false);
    m.SetFloat(Level::kPeakTarget, row.target);
    m.Feed([&](unsigned c, uint64_t i) { return c == 1 && (i == 100 || i == 300) ? row.sample : 0.0f; }, 1024, 256);
    const ChannelReadout& r = m.Read(1);
    EXPECT_EQ(r.clip, row.clip) << row.sample;
    EXPECT_EQ(r.clipCount, row.clip ? 2 : 0) << row.sample;
    EXPECT_FALSE(m.Read(0).clip);
  }
}

// Leq(A) of a 1 kHz sine equals its RMS, Leq(M) lies 5.6 dB below; two
// channels add their energies.
TEST(LevelLevels, LeqOfOneKilohertz) {
  struct Row {
    ::DSP::ChannelConfig config;
    std::vector<unsigned> on;
    unsigned weighting;
    double db;  // relative to the RMS
    unsigned block;
  };
  const Row rows[] = {{0, {0}, 0, 0.0, 1000},  {0, {0}, 1, -5.6, 64},
                      {1, {0, 1}, 0, 3.01, 64}, {1, {0, 1}, 1, -5.6 + 3.01, 1000}};
  for (const Row& row : rows) {
    Meter m(row.config, 48000, row.block);
    m.Set(Level::kEnableLeq, true);
    m.SetEnum(Level::kLeqWeightingFilter, row.weighting);
    // 64-frame blocks end with and without a chunk end in turn.
    m.Feed(SineOn(row.on, 0.5, 1000, 48000), 3 * 48000 + 64, row.block);
    const ChannelReadout& r = m.Read(0);
    const double rms = DB(r.rms);
    EXPECT_NEAR(DB(r.leqFast) - rms, row.db, 0.1) << row.weighting << " " << row.on.size();
    EXPECT_NEAR(DB(r.leqSlow) - rms, row.db, 0.1) << row.weighting << " " << row.on.size();
    EXPECT_NEAR(DB(r.leqLong) - rms, row.db, 0.1) << row.weighting << " " << row.on.size();
  }
}

// The fitted weighting filters against the A curve and the ITU-R 468 table
// (shifted to 0 dB at 2 kHz) from 63 Hz to 10 kHz.
TEST(LevelLevels, LeqFiltersFollowTheirCurves) {
  auto aCurve = [](double f) {
    const double f2 = f * f;
    const double r = 12200.0 * 12200.0 * f2 * f2 /
                     ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                      (f2 + 12200.0 * 12200.0));
    return DB(r) + 2.0;
  };
  struct Point {
    double hz, itu468;
  };
  const Point points[] = {{63, -23.9},  {100, -19.8}, {200, -13.8}, {400, -7.8},  {800, -1.9},
                          {1000, 0.0},  {2000, 5.6},  {3150, 9.0},  {4000, 10.5}, {5000, 11.7},
                          {6300, 12.2}, {7100, 12.0}, {8000, 11.4}, {9000, 10.1}, {10000, 8.1}};
  for (unsigned weighting : {0u, 1u}) {
    for (const Point& p : points) {
      Meter m(0, 48000, 2048);
      m.Set(Level::kEnableLeq, true);
      m.SetEnum(Level::kLeqWeightingFilter, weighting);
      m.Feed(SineOn({0}, 0.25, p.hz, 48000), 48000, 2048);
      const double gain = DB(m.Read(0).leqFast / 0.25);
      const double expected = weighting == 0 ? aCurve(p.hz) : p.itu468 - 5.6;
      EXPECT_NEAR(gain, expected, 0.5) << (weighting ? "468 " : "A ") << p.hz << " Hz";
    }
  }
}

// Holds, decays and the over lamp are decided per 128 frames counted from
// the reset, whatever the host's blocks.
TEST(LevelLevels, ReadingsDoNotDependOnTheBlockSize) {
  const Source bursts = [](unsigned c, uint64_t i) {
    const double env = (i / 6000) % 3 == 0 ? 0.95 : ((i / 6000) % 3 == 1 ? 0.2 : 0.0);
    return float(env * std::sin(2 * M_PI * (440.0 + 100 * c) * double(i) / 48000));
  };
  std::vector<ChannelReadout> reference;
  for (unsigned block : {4096u, 1u, 37u, 64u, 1000u}) {
    Meter m(1, 48000, 4096);
    m.SetEnum(Level::kPeakHoldTime, 1);  // 250 ms
    m.SetEnum(Level::kRMSTime, 1);       // 50 ms
    m.Feed(bursts, 64000, block);
    const std::vector<ChannelReadout> r = m.Read();
    EXPECT_EQ(m.element.GetChunkCount(0), 500u) << block;
    EXPECT_EQ(m.element.GetTotalSamples(0), 64000u) << block;
    if (reference.empty()) {
      reference = r;
      EXPECT_GT(r[0].peakHold, 0.05f);
      EXPECT_GT(r[0].rmsHold, 0.05f);
      continue;
    }
    for (unsigned c = 0; c < 2; ++c) {
      EXPECT_NEAR(r[c].peak, reference[c].peak, 1e-4) << block;
      EXPECT_NEAR(r[c].peakHold, reference[c].peakHold, 1e-4) << block;
      EXPECT_NEAR(r[c].rms, reference[c].rms, 1e-4) << block;
      EXPECT_NEAR(r[c].rmsHold, reference[c].rmsHold, 1e-4) << block;
      EXPECT_NEAR(r[c].momentaryHold, reference[c].momentaryHold, 1e-4) << block;
      EXPECT_EQ(r[c].over, reference[c].over) << block;
    }
  }
}

TEST(LevelLevels, PeakHoldTimes) {
  struct Row {
    unsigned holdTime;  // "5" ms: 2 chunks at 48 kHz; "Infinite"
    unsigned chunksAfter;
    bool held;
  };
  const Row rows[] = {{0, 1, true}, {0, 2, false}, {5, 1000, true}};
  for (const Row& row : rows) {
    Meter m(0, 48000, 128);
    m.Set(Level::kEnableLUFS, false);
    m.Set(Level::kDetectIntersamplePeaks, false);
    m.SetEnum(Level::kPeakHoldTime, row.holdTime);
    m.Feed([](unsigned, uint64_t i) { return i == 10 ? 0.5f : 0.0f; }, 128 * (1 + row.chunksAfter), 128);
    const ChannelReadout& r = m.Read(0);
    if (row.held)
      EXPECT_EQ(r.peakHold, 0.5f) << row.holdTime << "/" << row.chunksAfter;
    else
      EXPECT_LT(r.peakHold, 0.5f) << row.holdTime << "/" << row.chunksAfter;
    EXPECT_EQ(r.maxPeak, 0.5f);
  }
}

// The RMS and momentary holds fall once "Peak Hold Time" has passed, also
// while loudness is measured.
TEST(LevelLevels, HoldsFallAfterTheHoldTimeWithLoudnessOn) {
  Meter m(1, 48000, 512);
  m.SetEnum(Level::kPeakHoldTime, 1);  // 250 ms
  m.Feed([](unsigned, uint64_t i) { return i < 48000 ? float(0.8 * std::sin(0.1 * double(i))) : 0.0f; }, 48000, 512);
  const ChannelReadout loud = m.Read(0);
  EXPECT_NEAR(loud.rmsHold, 0.8, 0.02);
  m.Feed([](unsigned, uint64_t) { return 0.0f; }, 48000, 512);
  const ChannelReadout r = m.Read(0);
  EXPECT_LT(r.rmsHold, 0.1f * loud.rmsHold);
  EXPECT_LT(r.momentaryHold, 0.1f * loud.momentaryHold);
  EXPECT_LT(r.peakHold, 0.1f * loud.peakHold);
}

// Nothing is measured with "Enable" off, while paused, with the editor
// closed or with more than six channels.
TEST(LevelSwitches, BlocksChangeNothingWhenNotMeasuring) {
  struct Row {
    const char* what;
    ::DSP::ChannelConfig config;
    std::function<void(Meter&)> set;
  };
  const Row rows[] = {{"enable off", 1, [](Meter& m) { m.Set(Level::kEnable, false); }},
                      {"paused", 1, [](Meter& m) { m.element.SetPaused(true); }},
                      {"editor closed", 1, [](Meter& m) { m.host.editorOpen = false; }},
                      {"eight channels", Ormelin::ChannelConfigForLayoutCode(6), [](Meter&) {}}};
  for (const Row& row : rows) {
    Meter m(row.config, 48000, 512);
    m.element.GetLoudnessDelegate().startStream();
    unsigned delivered = 0;
    m.element.GetLoudnessDelegate().resultSignal.connect(
        [&](::DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Level::LevelResult*>& b) {
          delivered += unsigned(b.size());
        });
    row.set(m);
    m.Read();
    m.Read();  // a switch's reset reaches the reader once
    const unsigned before = m.signals;
    m.Feed(SineOn({0, 1}, 0.5, 1000, 48000), 4096, 512, [&]() { m.Read(); });
    const ChannelReadout& r = m.Read(0);
    EXPECT_EQ(r.peak, 0.0f) << row.what;
    EXPECT_EQ(r.rms, 0.0f) << row.what;
    EXPECT_EQ(r.momentary, 0.0f) << row.what;
    EXPECT_EQ(m.signals, before) << row.what;
    EXPECT_EQ(delivered, 0u) << row.what;
    EXPECT_EQ(m.element.GetChunkCount(0), 0u) << row.what;
  }
}

// The element reports the delay of the fixed blocks the DSP root gives it.
TEST(LevelSwitches, LatencyOfTheFixedBlockSize) {
  Meter m(1, 48000, 1024);
  EXPECT_EQ(m.element.GetLatency(::DSP::kUIThread), 0u);
  m.element.ReserveFixedBlockSize(1024);
  m.element.SetFixedBlockSize(1024);
  EXPECT_EQ(m.element.GetLatency(::DSP::kUIThread), 1023u);
}

// Mid/side replaces left and right only while loudness is off.
TEST(LevelSwitches, MidSideOnlyWithoutLoudness) {
  for (bool lufs : {false, true}) {
    Meter m(1, 48000, 512);
    m.Set(Level::kEnableLUFS, lufs);
    m.SetEnum(Level::kMeterSource, 1);
    m.Feed(SineOn({0, 1}, 0.5, 1000, 48000), 48000, 512);
    const std::vector<ChannelReadout> r = m.Read();
    EXPECT_NEAR(r[0].rms, 0.5, 0.01) << lufs;
    if (lufs)
      EXPECT_NEAR(r[1].rms, 0.5, 0.01);
    else
      EXPECT_EQ(r[1].rms, 0.0f);
  }
}

// The resets that the meter widget asks for run on the processing side: at
// the next block while the host processes, at once while it is idle.
TEST(LevelResets, RunOnTheProcessingSide) {
  Meter m(1, 48000, 512);
  m.Feed(SineOn({0, 1}, 1.2, 1000, 48000), 48000, 512);
  EXPECT_TRUE(m.Read(0).clip);
  EXPECT_GT(m.Read(0).maxPeak, 1.0f);

  // A full reset waits for the processing side.
  m.element.ResetAll(false);
  EXPECT_GT(m.element.GetChunkCount(0), 0u);
  m.element.Process(0, nullptr);
  EXPECT_EQ(m.element.GetChunkCount(0), 0u);
  m.Feed(SineOn({0, 1}, 1.2, 1000, 48000), 48000, 512);

  m.element.ResetClipIndicator(0, 0);
  m.element.ResetChannel(0, 1, false);
  const uint64_t chunks = m.element.GetChunkCount(0);
  m.Read();  // the readout command ran before the resets on this trip
  std::vector<ChannelReadout> r = m.Read();
  EXPECT_FALSE(r[0].clip);
  EXPECT_EQ(r[0].clipCount, 0);
  EXPECT_GT(r[0].maxPeak, 1.0f);
  EXPECT_TRUE(r[1].clip);
  EXPECT_EQ(r[1].maxPeak, 0.0f);
  EXPECT_EQ(r[1].momentaryMax, 0.0f);
  EXPECT_EQ(m.element.GetChunkCount(0), chunks);

  m.host.processing = false;  // idle host: the pump's direct pass
  m.element.ResetAll(false);
  EXPECT_EQ(m.element.GetChunkCount(0), 0u);
  m.Read();
  r = m.Read();
  EXPECT_EQ(r[0].maxPeak, 0.0f);
  EXPECT_EQ(r[1].clipCount, 0);
  EXPECT_FALSE(r[1].clip);
  EXPECT_EQ(r[0].rangeLow, -400.0f);
}

// A host reset is partial (maxima and clips stay) and marks stream 0 for a
// full reset at its next block; with "manual reset only" it does nothing.
TEST(LevelResets, HostResetAndManualResetOnly) {
  for (bool manual : {false, true}) {
    Meter m(1, 48000, 512);
    m.Feed(SineOn({0, 1}, 1.2, 1000, 48000), 48000, 512);
    m.element.SetManualResetOnly(manual);
    m.element.Reset();
    std::vector<ChannelReadout> r = m.Read();
    EXPECT_EQ(r[0].peak > 0.0f, manual);
    EXPECT_GT(r[0].maxPeak, 1.0f);
    EXPECT_TRUE(r[0].clip);
    m.Feed(SineOn({0, 1}, 0.1, 1000, 48000), 512, 512);
    r = m.Read();
    EXPECT_EQ(r[0].maxPeak > 1.0f, manual) << manual;
    EXPECT_EQ(r[0].clip, manual) << manual;
  }
}

// The resets of the streams, as the meter widget, the host, a parameter and
// playback starting ask for them.
struct ResetKind {
  const char* name;
  std::function<void(Meter&)> request;
};
const ResetKind kResetKinds[] = {
    {"all", [](Meter& m) { m.element.ResetAll(false); }},
    {"pending", [](Meter& m) { m.element.MarkResetPending(0); }},
    {"host", [](Meter& m) { m.element.Reset(); }},
    {"K scale", [](Meter& m) { m.SetEnum(Level::kKSystemScaleType, 0); }},
};

// A reset while a full-scale sine plays, just before a crest, must not
// measure the crest against an emptied interpolator (that overshoots to
// +1.1 dB): the maximum true peak stays that of an unbroken run.
TEST(LevelResets, ResetAtACrestReadsNoFalseTruePeak) {
  const Source sine = SineOn({0}, 1.0, 1000, 48000);
  const uint64_t toCrest = 48000 + 12;  // frame 48012 is a crest (48 frames a period)
  for (unsigned block : {64u, 1000u, 4096u}) {
    Meter plain(0, 48000, 4096);
    plain.Feed(sine, toCrest + 9600, block);
    const float unbroken = plain.Read(0).maxPeak;
    EXPECT_LT(DB(unbroken), 0.05) << block;
    for (const ResetKind& kind : kResetKinds) {
      Meter m(0, 48000, 4096);
      m.Feed(sine, toCrest, block);
      kind.request(m);
      m.element.Process(0, nullptr);
      m.Feed(sine, 9600, block);
      const ChannelReadout& r = m.Read(0);
      EXPECT_EQ(m.element.GetTotalSamples(0), 9600u) << kind.name << "/" << block;
      EXPECT_NEAR(DB(r.maxPeak), DB(unbroken), 0.2) << kind.name << "/" << block;
      EXPECT_NEAR(DB(r.peakHold), DB(unbroken), 0.2) << kind.name << "/" << block;
    }
  }
}

// The interpolator lags its input by 107 of its outputs (about 12 frames);
// after a reset those outputs belong to the audio before it and are not
// measured, while the first frame after it is. A sine cut off at the reset
// leaves only the reconstruction's ringing after it (not its 0 dB crests).
TEST(LevelResets, TruePeakAfterAResetCoversOnlyTheAudioAfterIt) {
  struct Row {
    const char* name;
    Source before, after;
    float low, high;  // maximum true peak after the reset
  };
  const Source silence = [](unsigned, uint64_t) { return 0.0f; };
  const Source sine = SineOn({0}, 1.0, 1000, 48000);
  uint64_t resetAt = 0;
  const Source impulseAtReset = [&resetAt](unsigned, uint64_t i) { return i == resetAt ? 1.0f : 0.0f; };
  const Row rows[] = {{"sine cut off", sine, silence, 0.0f, 0.25f},
                      {"impulse first", silence, impulseAtReset, 0.998f, 1.002f}};
  for (const Row& row : rows) {
    for (unsigned block : {5u, 64u, 1000u}) {
      for (const ResetKind& kind : kResetKinds) {
        Meter m(0, 48000, 4096);
        m.Feed(row.before, 48012, block);
        resetAt = m.position;
        kind.request(m);
        m.element.Process(0, nullptr);
        m.Feed(row.after, 4800, block);
        const float peak = m.Read(0).maxPeak;
        EXPECT_GE(peak, row.low) << row.name << "/" << kind.name << "/" << block;
        EXPECT_LE(peak, row.high) << row.name << "/" << kind.name << "/" << block;
      }
    }
  }
}

// Blocks left unmeasured (paused) leave the interpolator's history behind the
// audio: the first outputs after the gap would join two parts of the sine
// (+2.1 dB after 24 paused frames), so they are not measured.
TEST(LevelResets, AGapInTheMeasuringReadsNoFalseTruePeak) {
  const Source sine = SineOn({0}, 1.0, 1000, 48000);
  for (unsigned block : {5u, 64u, 1000u}) {
    Meter plain(0, 48000, 4096);
    plain.Feed(sine, 48000 + 9600, block);
    const float unbroken = plain.Read(0).maxPeak;
    for (unsigned gap : {6u, 12u, 24u, 30u, 36u, 1000u}) {
      Meter m(0, 48000, 4096);
      m.Feed(sine, 48000, block);
      m.element.SetPaused(true);
      m.Feed(sine, gap, block);
      m.element.SetPaused(false);
      m.Feed(sine, 9600, block);
      EXPECT_NEAR(DB(m.Read(0).maxPeak), DB(unbroken), 0.2) << "gap " << gap << "/" << block;
    }
  }
  // The first block the element ever measures starts from silence: an
  // impulse on its first frame is measured in full.
  Meter first(0, 48000, 4096);
  first.Feed([](unsigned, uint64_t i) { return i == 0 ? 1.0f : 0.0f; }, 4800, 64);
  EXPECT_NEAR(first.Read(0).maxPeak, 1.0f, 0.002f);
}

// Each reader slot sees every measured block once; readers out of range
// never hear anything; cleared readouts come back from the processing side.
TEST(LevelReadout, ReaderSlots) {
  Meter m(1, 48000, 512);
  unsigned counts[3] = {0, 0, 0};
  LevelMeterCommand* slot1 = new LevelMeterCommand(&m.element, 0, 1);
  LevelMeterCommand* slot6 = new LevelMeterCommand(&m.element, 0, 6);
  LevelMeterCommand* stream2 = new LevelMeterCommand(&m.element, 2, 2);
  slot1->dataReady.connect([&]() { ++counts[0]; });
  slot6->dataReady.connect([&]() { ++counts[1]; });
  stream2->dataReady.connect([&]() { ++counts[2]; });
  for (LevelMeterCommand* c : {slot1, slot6, stream2}) m.element.PostCommand(c);
  m.Read();
  const unsigned base0 = m.signals, base1 = counts[0];
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 512 * 5, 512, [&]() { m.Read(); });
  EXPECT_EQ(m.signals - base0, 5u);
  EXPECT_EQ(counts[0] - base1, 5u);
  EXPECT_EQ(counts[1], 0u);
  EXPECT_EQ(counts[2], 0u);
  m.Read();
  m.Read();
  EXPECT_EQ(m.signals - base0, 5u);  // nothing new, no signal

  EXPECT_GT(slot1->GetReadouts()[0].peak, 0.4f);
  slot1->ClearReadouts(checked_value<unsigned>(5));  // no such channel: nothing
  m.Read();
  EXPECT_GT(slot1->GetReadouts()[0].peak, 0.4f);
  EXPECT_EQ(counts[0] - base1, 5u);
  slot1->ClearReadouts(checked_value<unsigned>(0));
  m.Read();
  EXPECT_EQ(slot1->GetReadouts()[0].peak, 0.0f);
  EXPECT_EQ(slot1->GetReadouts()[0].momentaryMax, -400.0f);
  EXPECT_EQ(counts[0] - base1, 6u);
}

}  // namespace

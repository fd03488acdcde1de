// Loudness of the level element read through its readout command: the EBU
// Tech 3341 and 3342 signals, and noise against the reference loudness
// library.

#include <gtest/gtest.h>

#include <ebur128.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/tests/LevelTestSupport.h"
#include "dsp/meters/tests/EbuLoudnessCases.h"

using namespace LevelTest;

namespace {

// One run of the EBU suite. The name must match a case's name exactly, config is the layout the
// element runs in, and block is the number of frames fed at a time.
struct EbuRun {
  const char* name;
  ::DSP::ChannelConfig config;
  unsigned block;
};

// The case channel (L, R, C, Ls, Rs) that an element channel carries.
int CaseChannel(::DSP::ChannelConfig config, unsigned channel) {
  // Element channel 3 of config 6 has no counterpart in the cases and maps to -1, which the caller
  // feeds as silence. The surrounds therefore move down by one: channel 4 carries case channel 3
  // and channel 5 carries case channel 4.
  static const int kFiveOne[6] = {0, 1, 2, -1, 3, 4};
  return config == 6 ? kFiveOne[channel] : int(channel);
}

// Every case in each of the three block sizes.
const char* const kCaseNames[] = {"3341-1", "3341-2", "3341-3", "3341-4", "3341-5", "3341-9",
                                  "3341-12", "3342-1", "3342-2", "3342-3", "3342-4"};
// Gives 13 runs for each block size, 39 in all: the eleven named cases in config 1, plus the
// five-channel case twice.
std::vector<EbuRun> Runs() {
  std::vector<EbuRun> runs;
  for (unsigned block : {64u, 1000u, 4096u}) {
    for (const char* name : kCaseNames) runs.push_back({name, 1, block});
    // The same five-channel signal runs with and without the extra silent channel and has to meet
    // the same limits both ways.
    runs.push_back({"3341-6", 5, block});
    runs.push_back({"3341-6", 6, block});
  }
  return runs;
}

class LevelEbu : public ::testing::TestWithParam<EbuRun> {};

TEST_P(LevelEbu, ReadsWithinTolerance) {
  const EbuRun run = GetParam();
  EbuCases::Case c;
  for (const EbuCases::Case& k : EbuCases::AllCases(48000))
    if (k.name == run.name) c = k;
  // A name that matches no case leaves c as constructed, with no checks. Without this stop the
  // loops below would run zero times and the test would pass without measuring anything.
  ASSERT_FALSE(c.checks.empty()) << run.name;
  Meter m(run.config, c.rate, run.block);
  const Source signal = [&](unsigned ch, uint64_t i) {
    const int src = CaseChannel(run.config, ch);
    return src < 0 ? 0.0f : c.sample(unsigned(src), i);
  };
  // Rounded rather than truncated, because the product of seconds and rate can land just under a
  // whole number and would then lose a frame.
  const uint64_t total = uint64_t(std::llround(c.seconds * c.rate));
  std::vector<double> worst(c.checks.size(), 0.0);
  std::vector<bool> seen(c.checks.size(), false);
  m.Feed(signal, total, run.block, [&]() {
    bool steady = false;
    for (const EbuCases::Check& k : c.checks)
      steady |= k.reading == EbuCases::Reading::kMomentarySteady || k.reading == EbuCases::Reading::kShortTermSteady;
    // Cases without a steady check skip the reading between blocks and are read just once, after
    // the whole signal.
    if (!steady) return;
    const ChannelReadout& r = m.Read(0);
    for (size_t k = 0; k < c.checks.size(); ++k) {
      const EbuCases::Check& check = c.checks[k];
      // A steady reading counts only from the check's own start time, in seconds of fed audio. At
      // 48 kHz a position of 48000 is 1 s, so a check with "at" 1 includes that reading.
      if (double(m.position) / c.rate < check.at) continue;
      double v = 0;
      if (check.reading == EbuCases::Reading::kMomentarySteady) v = DB(r.momentary);
      else if (check.reading == EbuCases::Reading::kShortTermSteady) v = DB(r.shortTerm);
      else continue;
      // Keeps the reading furthest from the expected value, so that one bad moment fails the
      // comparison at the end. With -23 expected, -23.05 followed by -22.8 leaves -22.8. The first
      // reading is taken unconditionally: the initial 0.0 would lie 23 away and never be replaced.
      if (!seen[k] || std::fabs(v - check.expected) > std::fabs(worst[k] - check.expected)) worst[k] = v;
      seen[k] = true;
    }
  });
  const ChannelReadout r = m.Read(0);
  for (size_t k = 0; k < c.checks.size(); ++k) {
    const EbuCases::Check& check = c.checks[k];
    double v = NAN;
    switch (check.reading) {
      case EbuCases::Reading::kMomentary:
        v = DB(r.momentary);
        break;
      case EbuCases::Reading::kShortTerm:
        v = DB(r.shortTerm);
        break;
      case EbuCases::Reading::kIntegrated:
        v = DB(r.integrated);
        break;
      case EbuCases::Reading::kRange:
        // The two range ends are already in dB, unlike the linear loudness fields, so they are
        // subtracted without going through DB().
        v = r.rangeHigh - r.rangeLow;
        break;
      case EbuCases::Reading::kMomentarySteady:
      case EbuCases::Reading::kShortTermSteady:
        // If no reading fell after the check's start time, worst still holds its initial 0.0,
        // which is no measurement.
        ASSERT_TRUE(seen[k]);
        v = worst[k];
        break;
      default:
        FAIL() << "unexpected check";
    }
    // The tolerance may differ below and above the expected value, hence two comparisons. The 1e-9
    // only absorbs rounding at the limits.
    EXPECT_GE(v, check.expected - check.below - 1e-9) << run.name << " check " << k;
    EXPECT_LE(v, check.expected + check.above + 1e-9) << run.name << " check " << k;
  }
}

// GoogleTest accepts only letters, digits and underscores here and needs unique names. {"3341-6",
// 5, 64} becomes "Tech3341_6_config5_block64"; the config part keeps the two five-channel runs of
// a block size apart.
std::string RunName(const ::testing::TestParamInfo<EbuRun>& info) {
  std::string s = std::string("Tech") + info.param.name + "_config" + std::to_string(info.param.config) + "_block" +
                  std::to_string(info.param.block);
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelEbu, ::testing::ValuesIn(Runs()), RunName);

// A full-scale sine at a quarter of the rate whose samples fall 45 degrees
// off its crests: the samples read -3 dB, the true peak 0 dBTP.
TEST(LevelTruePeak, QuarterRateSineAt45DegreesReadsFullScale) {
  for (unsigned block : {64u, 1000u, 4096u}) {
    Meter m(1, 48000, block);
    m.Feed(SineOn({0, 1}, 1.0, 12000, 48000, M_PI / 4), 48000, block);
    const double tp = DB(m.Read(0).maxPeak);
    EXPECT_LE(tp, 0.2) << block;
    // The samples alone peak at 0.707, or -3.01 dB, so this bound can be met only by a peak
    // interpolated between them.
    EXPECT_GE(tp, -0.4) << block;
  }
}

// Programme-like 5.1 noise: slowly changing level, channels of their own.
Source Noise51(double rate, uint64_t frames) {
  // The returned function shares ownership of the samples, so they outlive this call and copies of
  // the function stay cheap. It does not check its indices: callers must stay below 6 channels and
  // the given number of frames.
  auto data = std::make_shared<std::vector<std::vector<float>>>(6, std::vector<float>(frames));
  // The fixed seed repeats the same noise on every call, so a failing run can be reproduced.
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const double gains[6] = {0.10, 0.09, 0.07, 0.12, 0.05, 0.06};
  for (unsigned c = 0; c < 6; ++c) {
    float lp = 0;
    for (uint64_t i = 0; i < frames; ++i) {
      // A one-pole low-pass, with its state restarted for each channel, takes some of the treble
      // out of the white noise.
      lp += 0.3f * (noise(rng) - lp);
      const double t = double(i) / rate;
      // The level swings by up to 13 dB either way: 8 dB over 7 s, shifted by one radian per
      // channel, and 5 dB over 2.3 s in all channels together. This gives the loudness range
      // something to measure.
      const double level = std::pow(10.0, (8.0 * std::sin(2 * M_PI * t / 7.0 + c) + 5.0 * std::sin(2 * M_PI * t / 2.3)) / 20.0);
      (*data)[c][i] = float(gains[c] * level * lp);
    }
  }
  return [data](unsigned c, uint64_t i) { return (*data)[c][i]; };
}

class LevelOracle : public ::testing::TestWithParam<double> {};

TEST_P(LevelOracle, NoiseIn51MatchesTheReferenceLibrary) {
  const double rate = GetParam();
  // Fourteen seconds hold two full periods of the slow 7 s level swing.
  const uint64_t frames = uint64_t(14 * rate);
  const Source signal = Noise51(rate, frames);
  ebur128_state* st = ebur128_init(6, unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M |
                                                          EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
  // Channel 3 is the low-frequency channel and must add no loudness. It has the highest gain in
  // the noise, so counting it would show.
  const int roles[6] = {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND,
                        EBUR128_RIGHT_SURROUND};
  for (unsigned c = 0; c < 6; ++c) ebur128_set_channel(st, c, roles[c]);
  // The library's momentary and short-term values on the element's grid of
  // 128 frames, 8 at a time.
  double maxM = -1e9, maxS = -1e9;
  std::vector<float> frame(6 * 1024);
  for (uint64_t pos = 0; pos < frames; pos += 1024) {
    // The last block is usually short: at 44100 Hz the 617400 frames make 602 full blocks and one
    // of 952.
    const unsigned n = unsigned(std::min<uint64_t>(1024, frames - pos));
    for (unsigned i = 0; i < n; ++i)
      for (unsigned c = 0; c < 6; ++c) frame[6 * i + c] = signal(c, pos + i);
    ebur128_add_frames_float(st, frame.data(), n);
    double v;
    // Values count only once their window is full, 0.4 s here and 3 s below. At 48 kHz the first
    // momentary value is taken at frame 19456, the first block end past 19200.
    if (pos + n >= uint64_t(0.4 * rate) && ebur128_loudness_momentary(st, &v) == EBUR128_SUCCESS) maxM = std::max(maxM, v);
    if (pos + n >= uint64_t(3 * rate) && ebur128_loudness_shortterm(st, &v) == EBUR128_SUCCESS) maxS = std::max(maxS, v);
  }
  double I = 0, LRA = 0, tp = 0;
  ebur128_loudness_global(st, &I);
  ebur128_loudness_range(st, &LRA);
  for (unsigned c = 0; c < 6; ++c) {
    double p = 0;
    ebur128_true_peak(st, c, &p);
    tp = std::max(tp, p);
  }
  ebur128_destroy(&st);

  // Blocks of 1000 frames are no multiple of the 128-frame grid, so chunks straddle the block
  // borders.
  Meter m(6, rate, 1000);
  m.Feed(signal, frames, 1000);
  const std::vector<ChannelReadout> r = m.Read();
  double peak = 0;
  for (const ChannelReadout& c : r) peak = std::max(peak, double(c.maxPeak));
  // The library returns loudness already in LUFS, while the element's fields are linear and need
  // DB(). The true peaks are linear on both sides.
  EXPECT_NEAR(DB(r[0].integrated), I, 0.1);
  EXPECT_NEAR(DB(r[0].momentaryMax), maxM, 0.1);
  EXPECT_NEAR(DB(r[0].shortTermMax), maxS, 0.1);
  EXPECT_NEAR(r[0].rangeHigh - r[0].rangeLow, LRA, 1.0);
  EXPECT_NEAR(DB(peak), DB(tp), 0.2);
  // Every channel's record carries the stream's loudness.
  for (const ChannelReadout& c : r) EXPECT_EQ(c.integrated, r[0].integrated);
}

INSTANTIATE_TEST_SUITE_P(Rates, LevelOracle, ::testing::Values(44100.0, 48000.0, 96000.0));

// A full-scale 1 kHz sine on one channel reads -3.01 LUFS; on both, 0.
TEST(LevelLoudness, FullScaleSineReadsPerBS1770) {
  struct Row {
    std::vector<unsigned> on;
    double lufs;
  };
  for (const Row& row : {Row{{0}, -3.01}, Row{{0, 1}, 0.0}}) {
    Meter m(1, 48000, 1024);
    // Four seconds fill the 3 s short-term window, so all three readings see only the steady tone.
    m.Feed(SineOn(row.on, 1.0, 1000, 48000), 4 * 48000, 1024);
    const ChannelReadout& r = m.Read(0);
    EXPECT_NEAR(DB(r.momentary), row.lufs, 0.02);
    EXPECT_NEAR(DB(r.shortTerm), row.lufs, 0.02);
    EXPECT_NEAR(DB(r.integrated), row.lufs, 0.02);
  }
}

// Leq has its own filter and sums: switching it on changes no loudness
// reading, while Leq itself then reads.
TEST(LevelLoudness, LeqOnChangesNoLoudnessReading) {
  const Source signal = Noise51(48000, 5 * 48000);
  std::vector<ChannelReadout> off, on;
  for (bool leq : {false, true}) {
    Meter m(6, 48000, 512);
    m.Set(Level::kEnableLeq, leq);
    m.Feed(signal, 5 * 48000, 512);
    (leq ? on : off) = m.Read();
  }
  // Compared exactly, since both runs get identical samples; even a rounding difference would mean
  // that Leq touches the loudness path.
  EXPECT_EQ(off[0].momentary, on[0].momentary);
  EXPECT_EQ(off[0].shortTerm, on[0].shortTerm);
  EXPECT_EQ(off[0].integrated, on[0].integrated);
  EXPECT_EQ(off[0].momentaryMax, on[0].momentaryMax);
  EXPECT_EQ(off[0].rangeLow, on[0].rangeLow);
  EXPECT_EQ(off[0].rangeHigh, on[0].rangeHigh);
  EXPECT_EQ(off[0].leqLong, 0.0f);
  EXPECT_GT(on[0].leqLong, 0.0f);
}

// A NaN or infinite sample from the host would stay in the K-weighting and
// Leq filters and the running sums until the next reset. It is measured as
// silence and counted: the readings match those of the clean signal.
TEST(LevelLoudness, ANonFiniteSampleIsMeasuredAsSilence) {
  const Source sine = SineOn({0, 1}, 0.5, 1000, 48000);
  struct Bad {
    unsigned channel;
    uint64_t frame;
    float value;
  };
  // With 48 frames a period, frames 48000 and 60000 are zero crossings and 90001 is one frame past
  // another. Silence there differs from the clean sine by at most 0.5 * sin(7.5 degrees) = 0.065,
  // which lets the readings agree within 0.05 dB. All three lie over two seconds before the end,
  // so a spoiled momentary reading would mean that the value stayed in the state.
  const Bad bad[] = {{0, 48000, std::numeric_limits<float>::quiet_NaN()},
                     {1, 60000, std::numeric_limits<float>::infinity()},
                     {0, 90001, -std::numeric_limits<float>::infinity()}};
  const Source spoiled = [&](unsigned c, uint64_t i) -> float {
    for (const Bad& b : bad)
      if (b.channel == c && b.frame == i) return b.value;
    return sine(c, i);
  };
  std::vector<ChannelReadout> clean, dirty;
  uint64_t counted[2] = {};
  for (int run = 0; run < 2; ++run) {
    Meter m(1, 48000, 1000);
    m.Set(Level::kEnableLeq, true);
    m.Feed(run ? spoiled : sine, 4 * 48000, 1000);
    (run ? dirty : clean) = m.Read();
    counted[run] = m.element.GetNonFiniteSamples();
  }
  EXPECT_EQ(counted[0], 0u);
  EXPECT_EQ(counted[1], 3u);
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const ChannelReadout& a = clean[c];
    const ChannelReadout& b = dirty[c];
    const float pairs[][2] = {{a.momentary, b.momentary}, {a.shortTerm, b.shortTerm}, {a.integrated, b.integrated},
                              {a.rms, b.rms},             {a.maxPeak, b.maxPeak},     {a.leqSlow, b.leqSlow},
                              {a.leqLong, b.leqLong}};
    for (const auto& p : pairs) {
      ASSERT_TRUE(std::isfinite(p[1]));
      EXPECT_NEAR(DB(p[1]), DB(p[0]), 0.05);
    }
    EXPECT_FALSE(a.clip);
    EXPECT_FALSE(b.clip) << "an infinite sample is no clip";
  }
}

// Layouts of the host entry: the low-frequency channel of 5.1 and the
// discrete layouts add nothing; quad and 5.0 weigh their surrounds by 1.41.
TEST(LevelLoudness, ChannelWeightsFollowTheLayout) {
  struct Row {
    unsigned layout;  // the entry's code: 2 LRC, 3 quad, 4 5.0, 5 5.1, 9 five discrete
    unsigned channel;
    double lufs;  // a full-scale 1 kHz sine on that channel alone
  };
  // A weight of 1.41 adds 1.49 dB, so the surround tone is expected at -1.52 LUFS.
  const double surround = -3.01 + 10 * std::log10(1.41);
  const Row rows[] = {{5, 3, -400}, {5, 4, surround}, {5, 2, -3.01}, {4, 3, surround},
                      {3, 2, surround}, {2, 2, -3.01},  {9, 0, -400}};
  for (const Row& row : rows) {
    const ::DSP::ChannelConfig config = Ormelin::ChannelConfigForLayoutCode(row.layout);
    Meter m(config, 48000, 1024);
    ASSERT_EQ(m.channels, row.layout == 9 ? 5u : (row.layout == 5 ? 6u : row.layout + 1)) << row.layout;
    m.Feed(SineOn({row.channel}, 1.0, 1000, 48000), 48000, 1024);
    const double lufs = DB(m.Read(0).momentary);
    // An expected -400 stands for no loudness at all and is checked as an upper bound, not as an
    // exact level.
    if (row.lufs < -300)
      EXPECT_LT(lufs, -300) << row.layout << "/" << row.channel;
    else
      EXPECT_NEAR(lufs, row.lufs, 0.02) << row.layout << "/" << row.channel;
  }
}

}  // namespace

/*
 * Tests the tape saturation stage from its curve up to the whole engine. The curve functions are
 * checked directly; the engine is driven with sines or silence through TapeFixture and judged by
 * the amplitude of single frequencies after it has settled. Other tests compare the drawn response
 * with measured output, require identical samples for different block sizes, and watch latency and
 * heap use. Buffers are processed in place, so a test that needs the input again has to refill or
 * copy it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/TapeEngine.h"

using namespace DSP;
using DSP::Shared::Tape::Tape;
using ModulesTest::Buffers;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;

namespace {

const float kRate = 48000.0f;

// The host must be declared before the tape, whose initialiser takes its address.
struct TapeFixture {
  TestHost host{1024};
  Tape tape{&host, kRate, ChannelConfig(1)};
  void Set(unsigned i, float v) { tape.SetFloatParam(kDSPThread, i, v); }
  // Needs at least two channels, as it builds pointers to both. Blocks of 480 stay below the 1024
  // given to the host, and the last one takes whatever is left.
  void Run(Buffers& b) {
    const unsigned frames = unsigned(b.data[0].size());
    for (unsigned at = 0; at < frames; at += 480) {
      float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
      host.ProcessBlock(tape, std::min(480u, frames - at), p);
    }
  }
};

void Sine(Buffers& b, float amplitude, double hz) {
  for (auto& c : b.data)
    for (size_t n = 0; n < c.size(); ++n) c[n] = amplitude * float(std::sin(2.0 * M_PI * hz * n / kRate));
}

// Amplitude of one frequency over x[from..] (whole cycles assumed).
double Amplitude(const std::vector<float>& x, size_t from, double hz) {
  double re = 0.0, im = 0.0;
  for (size_t n = from; n < x.size(); ++n) {
    re += x[n] * std::cos(2.0 * M_PI * hz * n / kRate);
    im += x[n] * std::sin(2.0 * M_PI * hz * n / kRate);
  }
  return 2.0 * std::hypot(re, im) / double(x.size() - from);
}

}  // namespace

// The values follow x - x * x / (2 * level) up to the level and stay at level / 2 above it: at
// 7.72 the result is 3.86, and so it is at 100. Negative input mirrors this: -2 at level 4 gives
// -(2 - 4 / 8) = -1.5.
TEST(TapeEngineTest, SaturationCurve) {
  EXPECT_FLOAT_EQ(Shared::Tape::Saturate(0.0f, 7.72f), 0.0f);
  EXPECT_FLOAT_EQ(Shared::Tape::Saturate(7.72f, 7.72f), 3.86f);
  EXPECT_FLOAT_EQ(Shared::Tape::Saturate(100.0f, 7.72f), 3.86f);
  EXPECT_NEAR(Shared::Tape::Saturate(31.622777f, 20.0f), 10.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Shared::Tape::SaturateSigned(-2.0f, 4.0f), -1.5f);
}

// The block form against the per-sample one, bit for bit: lengths on and off
// the vector width, 1, 2 and 6 channels, inputs of both signs, zeros of both
// signs, beyond the level, infinities and NaN.
TEST(TapeEngineTest, SaturateRowsGivesThePerSampleBits) {
  using DSP::Shared::Tape::SaturateRows;
  using DSP::Shared::Tape::SaturateSigned;
  const float specials[] = {0.0f, -0.0f, 7.72f, -7.72f, 1e30f, -INFINITY, INFINITY, NAN, 1e-40f, -0.1f};
  struct Case {
    float shift, level;
  };
  const Case cases[] = {{0.0f, 7.72f}, {0.1f, 7.72f}, {-0.2f, 1.0f}, {0.0f, 0.5f}};
  for (unsigned channels : {1u, 2u, 6u})
    for (unsigned count : {1u, 7u, 8u, 9u, 64u, 509u})
      for (const Case& k : cases) {
        std::vector<std::vector<float>> data(channels, std::vector<float>(count));
        std::vector<float*> rows;
        unsigned seed = 7 + channels * 131 + count;
        for (auto& row : data) {
          for (unsigned n = 0; n < count; ++n) {
            // Unsigned wrap-around is what makes this generator work. Its top 24 bits fit a float
            // exactly and are scaled to -12 up to just below 12, so inputs fall on both sides of
            // the levels.
            seed = seed * 1664525u + 1013904223u;
            row[n] = (float(seed >> 8) / 8388608.0f - 1.0f) * 12.0f;
            // Special values land on n = 3, 14, 25 and so on, so they take varying positions
            // within a vector; a row of 1 has none.
            if (n % 11 == 3) row[n] = specials[(n / 11 + seed % 3) % 10];
          }
          rows.push_back(row.data());
        }
        // Kept because SaturateRows overwrites its rows.
        const auto input = data;
        // Subtracting the saturated shift brings zero input back to zero output.
        const float offset = SaturateSigned(k.shift, k.level);
        SaturateRows(rows.data(), channels, count, k.shift, k.level, offset);
        for (unsigned c = 0; c < channels; ++c)
          for (unsigned n = 0; n < count; ++n) {
            const float expected = SaturateSigned(input[c][n] + k.shift, k.level) - offset;
            // The sign is compared separately because 0.0 == -0.0 holds, and NaN needs its own
            // branch because it never equals itself.
            ASSERT_EQ(std::signbit(data[c][n]), std::signbit(expected)) << channels << " " << count << " " << n;
            if (std::isnan(expected))
              ASSERT_TRUE(std::isnan(data[c][n]));
            else
              ASSERT_EQ(data[c][n], expected) << channels << " " << count << " " << c << " " << n << " " << input[c][n];
          }
      }
}

TEST(TapeEngineTest, BiasSetsTheSaturationLevel) {
  TapeFixture f;
  // Bias lowers the level in both directions, but half as far on the negative side: 4.36 is midway
  // between 7.72 and 1.0.
  struct Row {
    float bias, level;
  } rows[] = {{0.0f, 7.72f}, {10.0f, 1.0f}, {-10.0f, 4.36f}};
  for (const Row& r : rows) {
    f.Set(Tape::kBias, r.bias);
    EXPECT_NEAR(f.tape.GetSaturationLevelTarget(), r.level, 1e-5f) << r.bias;
    EXPECT_NEAR(f.tape.GetCompensationLevelTarget(), r.level, 1e-5f);
  }
}

// With even harmonics on, the curve is shifted off centre. If that shift were not taken out again,
// silence would turn into a constant offset.
TEST(TapeEngineTest, SilenceStaysSilent) {
  struct Row {
    float bias, harmonics, drive;
  } rows[] = {{0.0f, 0.0f, 0.0f}, {5.0f, 10.0f, 20.0f}, {-10.0f, 4.0f, -30.0f}};
  for (const Row& r : rows) {
    TapeFixture f;
    f.Set(Tape::kBias, r.bias);
    f.Set(Tape::kEvenHarmonics, r.harmonics);
    f.Set(Tape::kInputDrive, r.drive);
    Buffers b(2, 4800);
    f.Run(b);
    for (float x : b.data[0]) ASSERT_LT(std::fabs(x), 1e-12f);
  }
}

TEST(TapeEngineTest, EvenHarmonicsOnlyWithTheOffset) {
  double second[2], third[2];
  for (int i = 0; i < 2; ++i) {
    TapeFixture f;
    f.Set(Tape::kEvenHarmonics, i == 0 ? 0.0f : 10.0f);
    // 12 dB is a gain of about 4, so the 0.5 sine peaks near 2 against a level of 1.0 at bias 10
    // and is clearly saturated. A curve symmetric about zero makes odd harmonics alone, so the
    // 1000 Hz part must vanish until the shift is on.
    f.Set(Tape::kInputDrive, 12.0f);
    f.Set(Tape::kBias, 10.0f);
    Buffers b(2, 24000);
    Sine(b, 0.5f, 500.0);
    f.Run(b);
    second[i] = Amplitude(b.data[0], 12000, 1000.0);
    third[i] = Amplitude(b.data[0], 12000, 1500.0);
  }
  EXPECT_LT(second[0], 1e-4 * third[0]);
  EXPECT_GT(second[1], 0.05 * third[1]);
}

TEST(TapeEngineTest, CompensationFollowsTheSaturatedDrive) {
  double level[2];
  const float drives[2] = {0.0f, 30.0f};
  for (int i = 0; i < 2; ++i) {
    TapeFixture f;
    f.Set(Tape::kInputDrive, drives[i]);
    Buffers b(2, 24000);
    // Even 30 dB of drive lifts this tone to just about 0.03, where the curve is nearly straight,
    // so the two levels differ by gain alone. Compensation leaves about 9.8 dB of the 30.
    Sine(b, 1e-3f, 1000.0);
    f.Run(b);
    level[i] = Amplitude(b.data[0], 12000, 1000.0);
  }
  // Bias 0 compensates through S_20: 31.62 / S_20(31.62) = 3.162 against
  // 1 / S_20(1) = 1 / 0.975.
  EXPECT_NEAR(20.0 * std::log10(level[1] / level[0]), 20.0 * std::log10(3.1622777 * 0.975), 0.1);
}

TEST(TapeEngineTest, SpeedSectionsAndLatency) {
  TapeFixture f;
  double s[5];
  // At the starting speed these sections have no delayed terms in the checked places; switching to
  // 15 ips makes section 5 a real filter.
  for (unsigned k : {4u, 5u}) {
    f.tape.GetSection(1, k, s);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[1], 0.0);
    EXPECT_EQ(s[3], 0.0);
  }
  f.tape.SetEnumParam(kDSPThread, Tape::kTapeSpeed, Tape::k15ips);
  f.tape.GetSection(1, 5, s);
  EXPECT_NE(s[1], 0.0);
  const unsigned latency = f.tape.GetLatency(kDSPThread);
  EXPECT_GT(latency, f.tape.GetOversamplerLatency());
  f.Set(Tape::kBias, 7.0f);
  f.Set(Tape::kHeadBump, 9.0f);
  // Bias and head bump may change the sound but not the latency, which the maximum must also
  // cover.
  EXPECT_EQ(f.tape.GetLatency(kDSPThread), latency);
  EXPECT_EQ(f.tape.GetMaxLatency(), latency);
}

TEST(TapeEngineTest, DriveGlidesWhileProcessingAndNoAllocation) {
  TapeFixture f;
  Buffers b(2, 960);
  Sine(b, 0.1f, 1000.0);
  f.Run(b);
  f.Set(Tape::kInputDrive, 6.0f);
  // Read before any block has run, so this is the gain being aimed for: 10^(6 / 20) = 1.9953.
  EXPECT_NEAR(f.tape.GetDriveGain(), 1.9952623f, 1e-5f);
  // The first run overwrote the buffer, so the sine is written again before counting begins.
  Sine(b, 0.1f, 1000.0);
  HeapCounter::Begin();
  f.Run(b);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(f.host.heapFallbacks, 0);
  for (float x : b.data[0]) ASSERT_TRUE(std::isfinite(x));
}

// An export in other blocks than playback gives the same bits: the programme
// through the tape (driven, phase turned by the default angle) in blocks of
// 1, 37, 64, 512 and 4096 frames.
TEST(TapeEngineTest, TheOutputDoesNotDependOnTheBlockSize) {
  const unsigned frames = 20000;
  Buffers in(2, frames);
  ModulesTest::FillProgramme(in, 0);
  // Each run gets a new host and tape and a fresh copy of the input, so the block size is the one
  // thing that differs. The host is sized for the largest block, 4096.
  const auto run = [&](unsigned block) {
    TestHost host{4096};
    Tape tape{&host, kRate, ChannelConfig(2)};
    tape.SetFloatParam(kDSPThread, Tape::kInputDrive, 6.0f);
    Buffers b = in;
    for (unsigned at = 0; at < frames; at += block) {
      float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
      host.ProcessBlock(tape, std::min(block, frames - at), p);
    }
    return b.data;
  };
  const std::vector<std::vector<float>> whole = run(4096);
  for (unsigned block : {1u, 37u, 64u, 512u}) {
    const std::vector<std::vector<float>> out = run(block);
    for (size_t c = 0; c < 2; ++c)
      for (size_t n = 0; n < frames; ++n)
        ASSERT_EQ(out[c][n], whole[c][n]) << "blocks of " << block << ", channel " << c << " at " << n;
  }
}

// The response the view draws against what the engine makes of quiet
// sines: five at once, read over whole cycles once the filters, the phase
// rotator and the drive have settled. Each row moves another setting.
TEST(TapeEngineTest, TheResponseIsWhatTheEngineMakesOfAQuietSine) {
  using DSP::Shared::Tape::ResponseSettings;
  struct Row {
    const char* what;
    unsigned speed;
    float bias, harmonics, headBump, attenuation, drive;
    bool compensation;
  };
  const Row rows[] = {
      {"defaults", Tape::k30ips, 0.0f, 0.0f, 2.0f, 6.0f, 0.0f, true},
      {"15 ips", Tape::k15ips, 0.0f, 0.0f, 2.0f, 6.0f, 0.0f, true},
      {"head bump 10", Tape::k30ips, 0.0f, 0.0f, 10.0f, 6.0f, 0.0f, true},
      {"no attenuation", Tape::k15ips, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},
      {"bias 10", Tape::k30ips, 10.0f, 0.0f, 2.0f, 6.0f, 0.0f, true},
      {"bias -10", Tape::k30ips, -10.0f, 0.0f, 2.0f, 6.0f, 0.0f, true},
      {"harmonics 10 at bias 10", Tape::k30ips, 10.0f, 10.0f, 2.0f, 6.0f, 0.0f, true},
      {"drive +12", Tape::k30ips, 0.0f, 0.0f, 2.0f, 6.0f, 12.0f, true},
      {"drive +12 uncompensated", Tape::k30ips, 0.0f, 0.0f, 2.0f, 6.0f, 12.0f, false},
  };
  // All five fit whole cycles into the 12000 samples that are measured: 52 Hz makes 13 and 100 Hz
  // makes 25. This lets them be read from one signal without leaking into each other.
  const float tones[] = {52.0f, 100.0f, 1000.0f, 5000.0f, 12000.0f};
  // Five tones peak at 0.01 at most, and at about 0.04 with 12 dB of drive, which keeps the
  // saturation close to linear as a response curve assumes.
  const float amplitude = 0.002f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TapeFixture f;
    f.tape.SetEnumParam(kDSPThread, Tape::kTapeSpeed, r.speed);
    f.Set(Tape::kBias, r.bias);
    f.Set(Tape::kEvenHarmonics, r.harmonics);
    f.Set(Tape::kHeadBump, r.headBump);
    f.Set(Tape::kHighFrequencyAttenuation, r.attenuation);
    f.Set(Tape::kInputDrive, r.drive);
    f.tape.SetBoolParam(kDSPThread, Tape::kAutoGainCompensation, r.compensation);
    Buffers b(2, 48000);
    for (auto& c : b.data)
      for (size_t n = 0; n < c.size(); ++n) {
        double x = 0.0;
        for (float hz : tones) x += std::sin(2.0 * M_PI * hz * double(n) / kRate);
        c[n] = amplitude * float(x);
      }
    f.Run(b);
    // These must repeat the settings given to the tape above; a field left out would compare two
    // different setups.
    ResponseSettings s;
    s.speed = r.speed;
    s.bias = r.bias;
    s.evenHarmonics = r.harmonics;
    s.headBump = r.headBump;
    s.highFrequencyAttenuation = r.attenuation;
    s.inputDrive = r.drive;
    s.autoGainCompensation = r.compensation;
    float expected[5];
    DSP::Shared::Tape::ResponseMagnitudes(s, kRate, tones, expected, 5);
    // The input amplitude is divided out, so both sides are gains in dB. Reading starts at 36000,
    // after 0.75 s of settling.
    for (unsigned i = 0; i < 5; ++i)
      EXPECT_NEAR(20.0 * std::log10(Amplitude(b.data[0], 36000, tones[i]) / amplitude),
                  20.0 * std::log10(expected[i]), 0.05)
          << tones[i] << " Hz";
  }
}

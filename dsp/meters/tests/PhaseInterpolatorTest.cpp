// The meter's interpolation by phase against the multirate FIR it stands
// for, and the meter's true-peak readings against the readings of the
// interleaved form: the search over the interleaved magnitudes, kept here
// as the reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/kernels/ResampleInt.h"
#include "dsp/meters/CubicPeak.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/PhaseInterpolator.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "math/SimdFir.h"

using namespace DSP;
using DSP::Meter::PhaseInterpolator;
using DSP::Meter::Level::ChannelLevels;
typedef DSP::Meter::Level::Level LevelMeter;

namespace {

uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Block lengths that cross the kernel's groups of positions and the
// filter's length in every way, cycled.
const unsigned kLengths[] = {1, 3, 16, 17, 31, 512, 5, 64, 100, 1024, 2, 47};

// Noise with clicks and stretches of a tone close to the Nyquist frequency,
// where the interpolated values rise most above the samples.
std::vector<float> TestSignal(unsigned frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.25f);
  std::vector<float> x(frames);
  for (unsigned i = 0; i < frames; ++i) {
    const unsigned part = (i / 1500) % 3;
    x[i] = part == 0 ? noise(rng) : part == 1 ? float(0.9 * std::sin(M_PI * 0.93 * i + 0.7)) : 0.0f;
  }
  for (unsigned i = 700; i < frames; i += 2311) x[i] = (i / 2311) % 2 ? 1.2f : -0.97f;
  return x;
}

}  // namespace

// Every value equals the interleaved output of the multirate FIR to the
// bit, whatever the block lengths, for both tap counts the meter designs,
// with the 512-bit form (where the processor has it) and without.
TEST(PhaseInterpolator, ValuesEqualTheMultirateFirToTheBit) {
  constexpr unsigned kMaxBlock = 1024, kFactor = 4, kFrames = 20000;
  struct WideAllowed {
    ~WideAllowed() { Simd::AllowWideVectors(true); }
  } restore;
  for (bool wide : {true, false}) {
    for (unsigned tapsPerPhase : {32u, 16u}) {
      SCOPED_TRACE(wide ? "512-bit vectors allowed" : "256-bit vectors");
      Simd::AllowWideVectors(wide);
      ResampleInt reference;
      reference.SetChannels(2, 48000, int(kMaxBlock));
      reference.Design(int(kFactor), 1, int(kFactor * tapsPerPhase), 9.0f);
      PhaseInterpolator rows;
      rows.Init(2, kFactor, reference.GetTaps(), kMaxBlock);
      EXPECT_EQ(unsigned(reference.latency), rows.Latency());
      const std::vector<float> signal[2] = {TestSignal(kFrames, 1), TestSignal(kFrames, 2)};
      const unsigned stride = PhaseInterpolator::RowLength(kMaxBlock) + 8;
      std::vector<float> interleaved[2], phases[2];
      for (unsigned c = 0; c < 2; ++c) {
        interleaved[c].assign(kMaxBlock * kFactor, 0.0f);
        phases[c].assign(size_t(stride) * kFactor, 0.0f);
      }
      unsigned mismatches = 0;
      size_t k = 0;
      for (unsigned pos = 0; pos < kFrames; ++k) {
        const unsigned n = std::min(kLengths[k % (sizeof kLengths / sizeof kLengths[0])], kFrames - pos);
        float* in[2] = {const_cast<float*>(signal[0].data()) + pos, const_cast<float*>(signal[1].data()) + pos};
        float* out[2] = {interleaved[0].data(), interleaved[1].data()};
        reference.Process(in, n, out);
        for (unsigned c = 0; c < 2; ++c) {
          rows.Process(c, in[c], n, phases[c].data(), stride);
          for (unsigned m = 0; m < n; ++m)
            for (unsigned p = 0; p < kFactor; ++p)
              mismatches += Bits(phases[c][size_t(p) * stride + m]) != Bits(interleaved[c][size_t(m) * kFactor + p]);
        }
        pos += n;
      }
      EXPECT_EQ(0u, mismatches) << tapsPerPhase << " taps per phase";
      // After a reset both start again from silence.
      reference.Reset();
      rows.Reset();
      float impulse[40] = {1.0f};
      float* in[2] = {impulse, impulse};
      float* out[2] = {interleaved[0].data(), interleaved[1].data()};
      reference.Process(in, 40, out);
      rows.Process(1, impulse, 40, phases[1].data(), stride);
      for (unsigned m = 0; m < 40; ++m)
        for (unsigned p = 0; p < kFactor; ++p)
          ASSERT_EQ(Bits(interleaved[1][m * kFactor + p]), Bits(phases[1][size_t(p) * stride + m])) << m << " " << p;
    }
  }
}

namespace {

// The true-peak readings of the interleaved form: the magnitudes of the
// multirate FIR's output behind the previous block's last four, the first
// of the largest searched two values behind, refined by the cubic through
// its neighbours; every value and sample counted against the threshold.
struct InterleavedTruePeak {
  ResampleInt up;
  std::vector<float> out, mag;
  float tail[4] = {0, 0, 0, 0};
  float maxTruePeak = 0, maxSamplePeak = 0, maxPeak = 0;
  uint64_t position = 0, samplePosition = 0, samples = 0;
  bool hasPosition = false;
  uint32_t clips = 0;

  explicit InterleavedTruePeak(unsigned maxBlock) : out(maxBlock * 4), mag(4 + maxBlock * 4) {
    up.SetChannels(1, 48000, int(maxBlock));
    up.Design(4, 1, 128, 9.0f);
  }
  void Block(const float* x, unsigned n, float clipThreshold) {
    for (unsigned i = 0; i < n; ++i)
      if (std::fabs(x[i]) > maxSamplePeak) {
        maxSamplePeak = std::fabs(x[i]);
        samplePosition = samples + i;
      }
    up.Process(0, x, n, out.data());
    const unsigned total = n * 4;
    std::copy(tail, tail + 4, mag.begin());
    for (unsigned k = 0; k < total; ++k) mag[4 + k] = std::fabs(out[k]);
    for (unsigned i = 0; i < n; ++i) {
      float mi = std::fabs(x[i]);
      for (unsigned k = 0; k < 4; ++k) mi = std::max(mi, mag[4 + 4 * i + k]);
      maxPeak = std::max(maxPeak, mi);
      clips += mi >= clipThreshold;
    }
    unsigned best = 2;
    for (unsigned q = 3; q < total + 2; ++q)
      if (mag[q] > mag[best]) best = q;
    float peak = mag[best];
    if (mag[best] > mag[best - 1] && mag[best] >= mag[best + 1]) {
      const unsigned left = mag[best + 1] >= mag[best - 1] ? best : best - 1;
      const float refined = DSP::Meter::CubicPeak(mag[left - 1], mag[left], mag[left + 1], mag[left + 2]);
      if (std::isfinite(refined) && refined > peak) peak = refined;
    }
    if (peak > maxTruePeak) {
      maxTruePeak = peak;
      const int64_t at = int64_t(samples * 4) + int64_t(best) - 4;
      position = at > up.latency ? uint64_t(at - up.latency + 2) / 4 : 0;
      hasPosition = true;
    }
    std::copy(mag.begin() + total, mag.begin() + total + 4, tail);
    if (maxSamplePeak > maxTruePeak) {
      maxTruePeak = maxSamplePeak;
      position = samplePosition;
      hasPosition = true;
    }
    samples += n;
  }
};

}  // namespace

// The meter's readings equal the interleaved form's to the bit after every
// block: maximum true peak and where it was, the largest value of the peak
// meter, and the count of values over the threshold. The cases place the
// largest value on each phase, at block edges and in ties.
TEST(PhaseInterpolator, MeterReadingsEqualTheInterleavedForm) {
  constexpr unsigned kMaxBlock = 1024, kFrames = 188 * 128;  // whole sub-blocks
  struct Case {
    const char* name;
    float peakTargetDB;
    bool betweenSamples;  // the true peak lies above the sample peak
    std::vector<float> (*make)(unsigned frames);
  } cases[] = {
      {"noise, tones and clicks", 0.0f, false, [](unsigned f) { return TestSignal(f, 7); }},
      {"rising quarter-rate tone at 45 degrees, low threshold", -6.0f, true,
       [](unsigned f) {
         std::vector<float> x(f);
         for (unsigned i = 0; i < f; ++i) x[i] = float(0.5 * (1.0 + i / 48000.0) * std::sin(M_PI / 2 * i + M_PI / 4));
         return x;
       }},
      {"equal clicks: the first is kept", -3.0f, false,
       [](unsigned f) {
         std::vector<float> x(f, 0.0f);
         for (unsigned i = 511; i < f; i += 1023) x[i] = 0.8f;
         return x;
       }},
      {"rising clicks at block ends", -3.0f, false,
       [](unsigned f) {
         std::vector<float> x(f, 0.0f);
         unsigned at = 0;
         for (unsigned k = 0; at < f; ++k) {
           x[at] = 0.3f + 0.05f * float(k);
           at += kLengths[k % (sizeof kLengths / sizeof kLengths[0])];
         }
         return x;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementTest::TestHost host(kMaxBlock);
    DSP::Meter::Level::Settings settings;
    settings.streamCount = 1;
    settings.countClips = true;
    settings.detectIntersamplePeaksDefault = checked_value<bool>(true);
    LevelMeter meter(&host, kChannelConfigMono, String("OutputLevel"), settings, 48000.0f);
    meter.SetFloatParam(kUIThread, LevelMeter::kPeakTarget, c.peakTargetDB);
    const float threshold = std::pow(10.0f, c.peakTargetDB / 20.0f) + 1e-6f;
    InterleavedTruePeak reference(kMaxBlock);
    const std::vector<float> signal = c.make(kFrames);
    std::vector<ChannelLevels> records(1);
    std::vector<float> block(kMaxBlock);
    size_t k = 0;
    for (unsigned pos = 0; pos < kFrames; ++k) {
      const unsigned n = std::min(kLengths[k % (sizeof kLengths / sizeof kLengths[0])], kFrames - pos);
      std::copy(signal.begin() + pos, signal.begin() + pos + n, block.begin());
      float* table[1] = {block.data()};
      host.ProcessBlock(meter, n, table);
      reference.Block(signal.data() + pos, n, threshold);
      pos += n;
      ASSERT_TRUE(meter.FillLevelResult(0, records, 0, true));
      const ChannelLevels& r = records[0];
      ASSERT_EQ(Bits(reference.maxTruePeak), Bits(r.maxTruePeak)) << "after " << pos;
      ASSERT_EQ(reference.hasPosition, r.maxTruePeakPosition.valid()) << "after " << pos;
      if (reference.hasPosition) {
        ASSERT_EQ(reference.position, r.maxTruePeakPosition.get()) << "after " << pos;
      }
      ASSERT_EQ(reference.clips, r.clipCount) << "after " << pos;
    }
    // The largest value of the peak meter over the run (the ballistics step
    // on sub-blocks; its maximum is the largest value they saw, once every
    // sub-block has closed).
    EXPECT_EQ(Bits(reference.maxPeak), Bits(records[0].maxPeak));
    if (c.betweenSamples) {
      EXPECT_GT(reference.maxTruePeak, reference.maxSamplePeak * 1.01f);
    }
    EXPECT_GT(reference.clips, 0u) << "the case counts values over the threshold";
  }
}

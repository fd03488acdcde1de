/*
 * Checks the DC blocker against its transfer function, against closed-form decay curves and, bit
 * for bit, against a plain per-sample model. A blocker built with a maximum block of 0 frames
 * filters in place and takes no notice of the wet and dry gains; one built with a positive maximum
 * mixes filtered and unfiltered signal. Gain targets set before the first Process call, or after
 * Reset, apply at once, while later ones glide, so the order of setters and Process calls matters
 * in these tests. PlainBlocker holds the reference arithmetic, and Mix pushes a constant through
 * one channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "dsp/blocks/DCBlocker.h"
#include "dsp/element/tests/ElementTestSupport.h"

namespace {

const double kPi = 3.14159265358979323846;

// Gain in dB at f of H(z) = (1 + g) / 2 * (1 - 1/z) / (1 - g/z). At Nyquist z1 is -1, the fraction
// becomes 2 / (1 + g) and the result is 0 dB whatever the pole g; the zero at z1 = 1 removes DC.
double PoleMagnitudeDb(double g, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  return 20 * std::log10(std::abs((1 + g) / 2 * (1.0 - z1) / (1.0 - g * z1)));
}

TEST(DCBlocker, MinusThreeDbAtFifteenHz) {
  for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
    const double g = DSP::DCBlocker::DesignPole(fs);
    EXPECT_NEAR(-3.0, PoleMagnitudeDb(g, 15, fs), 1e-9) << fs;
    EXPECT_NEAR(0.0, PoleMagnitudeDb(g, fs / 2, fs), 1e-12) << fs;

    // Measured: a 15 Hz sine through the in-place form, RMS over whole periods
    // after the filter has settled.
    DSP::DCBlocker b(1, 0, nullptr, fs, 5.0f);
    // 15 divides all three rates (44100 / 15 = 2940 samples), so the RMS window holds whole
    // periods and has no partial-cycle error.
    const unsigned period = static_cast<unsigned>(fs / 15);
    std::vector<float> x(period * 30);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(2 * kPi * 15 * i / fs));
    float* ch[1] = {x.data()};
    for (size_t pos = 0; pos < x.size(); pos += 512) {
      float* block[1] = {ch[0] + pos};
      b.Process(static_cast<unsigned>(std::min<size_t>(512, x.size() - pos)), block);
    }
    double ms = 0;
    for (size_t i = x.size() - 10 * period; i < x.size(); ++i) ms += double(x[i]) * x[i];
    ms /= 10 * period;
    // A unit sine has a mean square of 0.5, so doubling ms gives the power relative to the input.
    EXPECT_NEAR(-3.0, 10 * std::log10(ms * 2), 0.01) << fs;
  }
  // 15 Hz is the Nyquist frequency at a rate of 30 and lies above it at 8, so no -3 dB design
  // exists there and a fixed pole is expected.
  EXPECT_EQ(0.995, DSP::DCBlocker::DesignPole(30.0f));
  EXPECT_EQ(0.995, DSP::DCBlocker::DesignPole(8.0f));
}

TEST(DCBlocker, ConstantInputDecaysToZero) {
  DSP::DCBlocker b(1, 0, nullptr, 48000, 5);
  float y = 1;
  // The first output is (1 + g) / 2 * 0.5 and each following one is g times the last, a geometric
  // decay over one second.
  for (int i = 0; i < 48000; ++i) y = b.ProcessSample(0.5f);
  EXPECT_NEAR(0.0f, y, 1e-6f);
  EXPECT_LT(std::fabs(y), 0.5f);
}

// Runs `frames` of a constant through a mixing blocker; returns channel 0.
std::vector<float> Mix(DSP::DCBlocker& b, unsigned frames, float value) {
  std::vector<float> x(frames, value);
  float* ch[1] = {x.data()};
  b.Process(frames, ch);
  return x;
}

TEST(DCBlocker, GainsSnapBeforeProcessingAndGlideAfter) {
  const float fs = 48000;
  DSP::DCBlocker b(1, 1024, nullptr, fs, 5.0f);
  b.SetWetPercent(0);
  b.SetDryPercent(100);
  EXPECT_EQ(0.0f, b.GetWetGain());
  EXPECT_EQ(1.0f, b.GetDryGain());
  EXPECT_EQ(std::vector<float>(16, 0.25f), Mix(b, 16, 0.25f));  // dry only, at once

  // Switch to wet only: the dry gain glides with a 5 ms time constant.
  b.SetWetPercent(100);
  b.SetDryPercent(0);
  EXPECT_EQ(1.0f, b.GetDryGain());
  // 5 ms at 48000 Hz is 240 samples, one time constant: dry falls to exp(-1), about 0.368, and wet
  // rises to about 0.632.
  std::vector<float> y = Mix(b, 240, 1.0f);
  EXPECT_NEAR(std::exp(-240.0 / 240), b.GetDryGain(), 1e-3);
  EXPECT_NEAR(1 - std::exp(-240.0 / 240), b.GetWetGain(), 1e-3);
  // An exponential glide alone only approaches its target; the exact comparisons below need the
  // final jump that PlainBlocker::Glide spells out. 40960 samples are about 170 time constants.
  for (int k = 0; k < 40; ++k) Mix(b, 1024, 1.0f);
  EXPECT_EQ(0.0f, b.GetDryGain());  // reaches the target exactly
  EXPECT_EQ(1.0f, b.GetWetGain());
  EXPECT_EQ(100.0f, b.GetWetPercent());

  b.SetDryPercent(50);
  b.Reset();  // jumps to the targets and snaps again
  EXPECT_EQ(0.5f, b.GetDryGain());
  b.SetDryPercent(20);
  EXPECT_FLOAT_EQ(0.2f, b.GetDryGain());

  DSP::DCBlocker instant(1, 64, nullptr, fs, 0.0f);
  // One block has to run first, since before it the gains would snap whatever the ramp time.
  Mix(instant, 4, 1.0f);
  instant.SetWetPercent(0);
  instant.SetDryPercent(100);
  EXPECT_EQ(std::vector<float>(4, 1.0f), Mix(instant, 4, 1.0f));
}

TEST(DCBlocker, InPlaceFormIgnoresGains) {
  DSP::DCBlocker mixing(1, 64, nullptr, 48000, 5);
  DSP::DCBlocker inPlace(1, 0, nullptr, 48000, 5);
  // If these gains were applied, the input would come back unchanged and the comparison with the
  // filtered signal would fail.
  inPlace.SetWetPercent(0);
  inPlace.SetDryPercent(100);
  std::vector<float> a = Mix(mixing, 64, 1.0f);
  std::vector<float> b = Mix(inPlace, 64, 1.0f);
  EXPECT_EQ(a, b);  // mixing at wet 100 / dry 0 is the plain filter
  EXPECT_LT(b[63], b[0]);
}

TEST(DCBlocker, HostScratchGivesEachChannelItsOwnSlice) {
  ElementTest::TestHost host;
  host.Reserve(DSP::DCBlocker::GetScratchBytes(3, 256));
  DSP::DCBlocker withHost(3, 256, &host, 44100, 5);
  DSP::DCBlocker own(3, 256, nullptr, 44100, 5);
  DSP::DCBlocker copy(withHost);
  for (DSP::DCBlocker* b : {&withHost, &own, &copy}) {
    b->SetWetPercent(70);
    b->SetDryPercent(30);
  }
  std::vector<std::vector<float>> outs;
  for (DSP::DCBlocker* b : {&withHost, &own, &copy}) {
    std::vector<std::vector<float>> x(3, std::vector<float>(256));
    for (unsigned c = 0; c < 3; ++c)
      for (unsigned i = 0; i < 256; ++i) x[c][i] = static_cast<float>(std::sin(0.01 * i * (c + 1)) + c);
    float* ch[3] = {x[0].data(), x[1].data(), x[2].data()};
    b->Process(256, ch);
    // Filters the first 100 output frames again, so the second call starts from the filter state
    // left by the first and uses a block shorter than the maximum.
    b->Process(100, ch);
    for (auto& c : x) outs.push_back(c);
  }
  // outs holds three channels per blocker: 0 to 2 with host scratch, 3 to 5 with own memory, 6 to
  // 8 from the copy.
  for (unsigned c = 0; c < 3; ++c) {
    EXPECT_EQ(outs[c], outs[3 + c]) << c;
    EXPECT_EQ(outs[c], outs[6 + c]) << c;
  }
  EXPECT_NE(outs[0], outs[1]);
  EXPECT_EQ(0u, host.GetProcessingMemoryUsed());
  EXPECT_EQ(0, host.heapFallbacks);
}

// The filter and the gains written out plainly, one channel after another:
// y = b0 x + z, z = b1 x - a1 y in double precision, each gain gliding per
// sample until it lands on its target.
struct PlainBlocker {
  PlainBlocker(int channels, float fs, float rampMs) : z(channels, 0.0) {
    const double g = DSP::DCBlocker::DesignPole(fs);
    b0 = (1 + g) / 2;
    b1 = -(1 + g) / 2;
    a1 = -g;
    // One-pole step per sample; at 44100 Hz and 5 ms the time constant is 220.5 samples and coeff
    // is about 0.004525.
    coeff = float(1.0 - std::exp(-1.0 / (double(fs) * rampMs * 0.001)));
  }
  // Near a target of 1, floats lie about 6e-8 apart, so with a coeff of 0.0045 the step rounds to
  // nothing some 6.6e-6 short. Returning the target at that point lets the gain land exactly
  // rather than stall.
  static float Glide(float g, float target, float coeff) {
    if (g == target) return g;
    const float next = g + (target - g) * coeff;
    return next == g ? target : next;
  }
  void Process(unsigned frames, float** x) {
    std::vector<float> wet(frames);
    float reachedWet = wetGain, reachedDry = dryGain;
    for (size_t c = 0; c < z.size(); ++c) {
      // Each channel replays the same glide from the gains at the block's start; the members are
      // updated only after the last channel, or later channels would start further along.
      float w = wetGain, d = dryGain;
      for (unsigned i = 0; i < frames; ++i) {
        const double in = x[c][i];
        const double y = b0 * in + z[c];
        z[c] = b1 * in - a1 * y;
        w = Glide(w, wetTarget, coeff);
        d = Glide(d, dryTarget, coeff);
        // The filter output is rounded to float before the gains apply, and the old sample is read
        // as the dry signal before being overwritten; the bit comparison depends on both.
        x[c][i] = float(y) * w + x[c][i] * d;
      }
      reachedWet = w;
      reachedDry = d;
    }
    wetGain = reachedWet;
    dryGain = reachedDry;
  }
  std::vector<double> z;
  double b0, b1, a1;
  float coeff, wetGain = 1, dryGain = 0, wetTarget = 1, dryTarget = 0;
};

// Every channel count, block length and gain move gives the plain filter's
// bits, on a signal with a DC offset, silence and large values.
TEST(DCBlocker, MatchesThePlainFilterBitForBit) {
  struct Move {
    unsigned at;
    float wet, dry;
  };
  // A move takes effect at the first block starting at or after its position. The blocks start at
  // 0, 1, 512, 1536, 1600, 1603, 2503 and 3527, so the four moves land at 0, 1536, 2503 and 3527.
  const std::vector<Move> moves = {{0, 100, 0}, {700, 0, 100}, {1900, 70, 30}, {3100, 100, 0}};
  for (int channels : {1, 2, 3, 5}) {
    for (bool withHost : {false, true}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels" << (withHost ? ", host scratch" : ""));
      ElementTest::TestHost host;
      host.Reserve(DSP::DCBlocker::GetScratchBytes(unsigned(channels), 1024));
      DSP::DCBlocker b(channels, 1024, withHost ? &host : nullptr, 44100, 5);
      PlainBlocker plain(channels, 44100, 5);
      const unsigned n = 4500;
      std::vector<std::vector<float>> x(static_cast<size_t>(channels), std::vector<float>(n)), y;
      for (int c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i) {
          const double wave = std::sin(0.013 * i * (c + 1)) * (c == 4 ? 3e4 : 0.7) + 0.25 * c;
          x[size_t(c)][i] = i >= 1000 && i < 1200 ? 0.0f : float(wave);
        }
      y = x;
      unsigned at = 0;
      size_t next = 0;
      for (unsigned block : {1u, 511u, 1024u, 64u, 3u, 900u, 1024u, 973u}) {
        if (next < moves.size() && at >= moves[next].at) {
          b.SetWetPercent(moves[next].wet);
          b.SetDryPercent(moves[next].dry);
          plain.wetTarget = moves[next].wet * 0.01f;
          plain.dryTarget = moves[next].dry * 0.01f;
          // The blocker snaps to targets set before its first block; the model has no such rule
          // and is set by hand.
          if (at == 0) {
            plain.wetGain = plain.wetTarget;
            plain.dryGain = plain.dryTarget;
          }
          ++next;
        }
        std::vector<float*> p, q;
        for (int c = 0; c < channels; ++c) {
          p.push_back(x[size_t(c)].data() + at);
          q.push_back(y[size_t(c)].data() + at);
        }
        b.Process(block, p.data());
        plain.Process(block, q.data());
        at += block;
      }
      ASSERT_EQ(n, at);
      // memcmp also tells 0.0f from -0.0f, which == would treat as equal.
      for (int c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
          ASSERT_EQ(0, std::memcmp(&x[size_t(c)][i], &y[size_t(c)][i], sizeof(float)))
              << "channel " << c << " sample " << i << ": " << x[size_t(c)][i] << " vs " << y[size_t(c)][i];
      EXPECT_EQ(plain.wetGain, b.GetWetGain());
      EXPECT_EQ(plain.dryGain, b.GetDryGain());
      EXPECT_EQ(0, host.heapFallbacks);
    }
  }
  // The in-place form is the filter alone, channel by channel.
  for (int channels : {1, 2, 3}) {
    DSP::DCBlocker b(channels, 0, nullptr, 48000, 5);
    // The model's default gains, wet 1 and dry 0, leave the filter output as it is.
    PlainBlocker plain(channels, 48000, 5);
    std::vector<std::vector<float>> x(static_cast<size_t>(channels), std::vector<float>(777));
    for (int c = 0; c < channels; ++c)
      for (unsigned i = 0; i < 777; ++i) x[size_t(c)][i] = float(std::cos(0.002 * i * (c + 2)) + 0.5);
    auto y = x;
    std::vector<float*> p, q;
    for (int c = 0; c < channels; ++c) {
      p.push_back(x[size_t(c)].data());
      q.push_back(y[size_t(c)].data());
    }
    b.Process(777, p.data());
    plain.Process(777, q.data());
    EXPECT_EQ(x, y) << channels;
  }
}

}  // namespace

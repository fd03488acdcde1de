// The loudness weighting's two stages side by side against the two
// one-section filters run one after the other through a float row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/blocks/IIRFilter.h"
#include "dsp/meters/WeightingCascade.h"

using DSP::IIRFilter;
using DSP::Meter::WeightingCascade;

namespace {

uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

void Stage(double rate, bool shelf, double* c) {
  DSP::BiquadCoeffs k;
  if (shelf)
    DSP::KWeightingShelf(k, rate);
  else
    DSP::KWeightingHighPass(k, rate);
  const double v[6] = {k.b0 / k.a0, k.b1 / k.a0, k.b2 / k.a0, 1.0, k.a1 / k.a0, k.a2 / k.a0};
  std::copy(v, v + 6, c);
}

}  // namespace

// Every value equals the two filters' to the bit, for odd and even channel
// counts, at the rates a meter runs at, over block lengths of 1 up to the
// longest, across a reset, with loud noise, silence and a DC step.
TEST(WeightingCascade, ValuesEqualTwoFiltersInSeriesToTheBit) {
  constexpr unsigned kMaxBlock = 1024, kFrames = 12000;
  const unsigned lengths[] = {1, 2, 3, 64, 1024, 17, 500, 7};
  for (unsigned channels : {1u, 2u, 3u, 5u, 8u})
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
      SCOPED_TRACE(testing::Message() << channels << " channels at " << rate);
      double c1[6], c2[6];
      Stage(rate, true, c1);
      Stage(rate, false, c2);
      IIRFilter first(2, c1, 1, channels), second(2, c2, 1, channels);
      first.ReserveScratch(kMaxBlock);
      second.ReserveScratch(kMaxBlock);
      WeightingCascade cascade;
      cascade.Init(channels, c1, c2, kMaxBlock);
      std::mt19937 rng(unsigned(channels * 7 + rate));
      std::uniform_real_distribution<float> noise(-4.0f, 4.0f);
      std::vector<std::vector<float>> in(channels, std::vector<float>(kFrames)), expected = in, got = in;
      for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < kFrames; ++i) {
          const unsigned part = (i / 1000 + c) % 3;
          in[c][i] = part == 0 ? noise(rng) : part == 1 ? 0.0f : 0.5f;
        }
      unsigned mismatches = 0;
      size_t k = 0;
      bool reset = false;
      for (unsigned pos = 0; pos < kFrames; ++k) {
        const unsigned n = std::min(lengths[k % (sizeof lengths / sizeof lengths[0])], kFrames - pos);
        if (pos >= kFrames / 2 && !reset) {
          reset = true;
          first.Reset();
          second.Reset();
          cascade.Reset();
        }
        std::vector<float*> src(channels), ref(channels), out(channels);
        for (unsigned c = 0; c < channels; ++c) {
          src[c] = in[c].data() + pos;
          ref[c] = expected[c].data() + pos;
          out[c] = got[c].data() + pos;
        }
        first.ProcessChannels(n, src.data(), ref.data());
        second.ProcessChannelsInPlace(n, ref.data());
        cascade.Process(n, src.data(), out.data());
        pos += n;
      }
      for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < kFrames; ++i) mismatches += Bits(expected[c][i]) != Bits(got[c][i]);
      EXPECT_EQ(0u, mismatches);
    }
}

// With the mean squares beside it the weighting gives the same values, and
// each channel's mean square after every sample equals the one-pole run
// alone, to the bit, for odd and even channel counts and block lengths.
TEST(WeightingCascade, MeanSquaresBesideTheWeightingEqualTheOnePoleAlone) {
  constexpr unsigned kMaxBlock = 1024, kFrames = 9000;
  const unsigned lengths[] = {1, 2, 3, 64, 1024, 17, 500, 7};
  const float k = 1.0f - std::exp(-1.0f / (0.15f * 48000.0f));
  for (unsigned channels : {1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    double c1[6], c2[6];
    Stage(48000.0, true, c1);
    Stage(48000.0, false, c2);
    WeightingCascade plain, beside;
    plain.Init(channels, c1, c2, kMaxBlock);
    beside.Init(channels, c1, c2, kMaxBlock);
    std::mt19937 rng(channels);
    std::normal_distribution<float> noise(0.0f, 0.5f);
    std::vector<float> states(channels, 0.0f), alone(channels, 0.0f);
    std::vector<std::vector<float>> in(channels, std::vector<float>(kMaxBlock)), a = in, b = in, squares = in;
    unsigned mismatches = 0;
    size_t step = 0;
    for (unsigned pos = 0; pos < kFrames; ++step) {
      const unsigned n = std::min(lengths[step % (sizeof lengths / sizeof lengths[0])], kFrames - pos);
      std::vector<float*> src(channels), outA(channels), outB(channels), ms(channels);
      for (unsigned c = 0; c < channels; ++c) {
        for (unsigned i = 0; i < n; ++i) in[c][i] = noise(rng) * float(1 + (pos / 2000 + c) % 3);
        src[c] = in[c].data();
        outA[c] = a[c].data();
        outB[c] = b[c].data();
        ms[c] = squares[c].data();
      }
      plain.Process(n, src.data(), outA.data());
      beside.Process(n, src.data(), outB.data(), k, states.data(), ms.data());
      for (unsigned c = 0; c < channels; ++c) {
        for (unsigned i = 0; i < n; ++i) {
          alone[c] += (in[c][i] * in[c][i] - alone[c]) * k;
          mismatches += Bits(alone[c]) != Bits(squares[c][i]);
          mismatches += Bits(a[c][i]) != Bits(b[c][i]);
        }
        mismatches += Bits(alone[c]) != Bits(states[c]);
      }
      pos += n;
    }
    EXPECT_GT(alone[0], 0.1f);
    EXPECT_EQ(0u, mismatches);
  }
}

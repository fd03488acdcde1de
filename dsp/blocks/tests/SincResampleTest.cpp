/*
 * Checks the resamplers against sine tones, constants and impulses whose value at any read
 * position is known in closed form. Tests of whole buffers look at length, level and kernel width.
 * Those of the table-based readers build their tables first and then read at chosen fractional
 * positions, with steps on both sides of one. Expected values are exact where positions are whole
 * and the step is one, and otherwise carry a small tolerance for the finite kernel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/blocks/SincResample.h"

namespace {

// The frequency is in cycles per sample and the phase starts at zero, so a read at fractional
// position p should give sin(2 pi cycles p). The tests below build their expected values on this.
std::vector<float> Tone(size_t n, double cycles, double amplitude = 1.0) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = float(amplitude * std::sin(2 * M_PI * cycles * double(i)));
  return x;
}

// The range is half open and must lie within v; an empty one gives 0.
double Peak(const std::vector<float>& v, size_t from, size_t to) {
  double p = 0.0;
  for (size_t i = from; i < to; ++i) p = std::max(p, double(std::fabs(v[i])));
  return p;
}

// A half-width of 16 spans 32 input frames, and 33 taps are expected when the rate rises. When it
// falls the kernel stretches by the rate ratio: 32 * 48000 / 44100 is about 34.8, hence 35.
TEST(SincResample, TapsPerPhase) {
  EXPECT_EQ(35, DSP::TapsPerPhase(8192, 16, 48000, 44100));
  EXPECT_EQ(33, DSP::TapsPerPhase(8192, 16, 44100, 48000));
}

TEST(SincResample, BufferLengthsQualityAndLevel) {
  std::vector<float> in = Tone(44100, 1000.0 / 44100, 0.5), out;
  DSP::ResampleBuffer(44100, 48000, 44100, in.data(), out, checked_value<float>());
  ASSERT_EQ(48000u, out.size());
  // The 1000 frames at each end are left out because the kernel there reaches past the input.
  EXPECT_NEAR(0.5, Peak(out, 1000, 47000), 2e-3);
  // The tone is at 1 kHz of the new rate: one period is 48 samples.
  for (size_t i = 1000; i < 1100; ++i) EXPECT_NEAR(out[i], out[i + 48], 2e-3);

  // Equal rates must copy exactly, and out must shrink from its previous 48000 frames to 100.
  DSP::ResampleBuffer(48000, 48000, 100, in.data(), out, checked_value<float>(1.0f));
  EXPECT_EQ(std::vector<float>(in.begin(), in.begin() + 100), out);

  // Quality sets the kernel's half-width: the response of an impulse spans
  // about twice that many input frames.
  struct Case {
    // The expected widths fit 4 + 24 q with q held to 0..1: -1 gives 4, 2 gives 28 and 0.5 gives
    // 16. An unset quality acts like 0.5.
    checked_value<float> quality;
    float halfWidth;
  } cases[] = {{checked_value<float>(-1.0f), 4}, {checked_value<float>(2.0f), 28},
               {checked_value<float>(), 16}, {checked_value<float>(0.5f), 16}};
  for (const Case& c : cases) {
    std::vector<float> impulse(400, 0.0f);
    // The middle of the buffer keeps even the widest response, 28 frames to each side, clear of
    // both ends.
    impulse[200] = 1.0f;
    DSP::ResampleBuffer(44100, 48000, 400, impulse.data(), out, c.quality);
    int first = -1, last = -1;
    for (int i = 0; i < int(out.size()); ++i)
      if (std::fabs(out[i]) > 1e-7f) {
        if (first < 0) first = i;
        last = i;
      }
    // The span is counted in output frames, so it is scaled back to input frames. The tolerance
    // covers the output grid and the tails cut off by the threshold.
    const double spanInput = (last - first) * 44100.0 / 48000.0;
    EXPECT_NEAR(2.0 * c.halfWidth, spanInput, 2.5) << c.halfWidth;
  }

  std::vector<float> a = Tone(9600, 0.01), b = Tone(9600, 0.02);
  float* ch[2] = {a.data(), b.data()};
  std::vector<std::vector<float>> outs;
  DSP::ResampleChannels(96000, 48000, 9600, 2, ch, outs, checked_value<float>());
  ASSERT_EQ(2u, outs.size());
  EXPECT_EQ(4800u, outs[1].size());
  // At half the rate this tone has 25 frames per period. Samples can miss a crest by a quarter
  // frame, where the sine is only 0.998, so the tolerance can't be much tighter.
  EXPECT_NEAR(1.0, Peak(outs[1], 200, 4600), 3e-3);
}

TEST(SincResample, PhaseTableOfResampler) {
  DSP::Resampler r;
  // A zero width must leave the table empty; the same object is then designed again with a real
  // width.
  r.Design(0.0f, 44100, 48000);
  EXPECT_TRUE(r.GetPhases().empty());
  r.Design(8, 44100, 48000);
  const auto& phases = r.GetPhases();
  ASSERT_EQ(8193u, phases.size());
  int minDelay = phases[0].delay, maxCount = 0;
  for (const auto& p : phases) {
    minDelay = std::min(minDelay, p.delay);
    maxCount = std::max(maxCount, p.count);
    // Aligned loads of four floats need addresses divisible by 16.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p.taps) % 16);
  }
  EXPECT_EQ(minDelay, r.GetMinDelay());
  EXPECT_EQ(maxCount, r.GetMaxCount());
  EXPECT_EQ(phases[0].count / 2 + 2, r.Latency());

  // At whole positions the kernel reproduces the input; between them it
  // interpolates a smooth signal; outside it wraps around.
  std::vector<float> x = Tone(512, 0.01);
  for (double p : {100.0, 200.0, 300.0}) EXPECT_NEAR(x[size_t(p)], r.Sample(x.data(), 512, p), 1e-3);
  EXPECT_NEAR(std::sin(2 * M_PI * 0.01 * 250.37), r.Sample(x.data(), 512, 250.37), 1e-3);
  std::vector<float> ring(64, 0.0f);
  ring[0] = 1.0f;
  EXPECT_NEAR(1.0, r.Sample(ring.data(), 64, 64.0), 1e-3);  // position 64 is frame 0 again

  std::vector<float> y(8);
  float* in = x.data();
  float* out = y.data();
  // Start 10 and step 1 hit whole frames only, so y must equal x[10] to x[17] exactly, not just
  // nearly.
  r.Process(&in, 1, 512, &out, 0, 10.0, 1.0, 8, true);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(x[10 + i], y[i]);
}

TEST(SincResample, VariableTableReader) {
  DSP::ResamplerVar v;
  v.Init(8, checked_value<float>(), 50.0f);
  // 25344 is 64 * 396, so the table holds 66 * 396 = 26136 values and its centre is 13068.
  EXPECT_EQ(2 * 396 + 25344, int(v.GetTable().size()));
  EXPECT_EQ(int(v.GetTable().size()) / 2, v.GetCenter());
  EXPECT_NEAR(396.0 * 0.9403, v.GetTableStep(), 0.05);

  std::vector<float> dc(4096, 1.0f), tone = Tone(4096, 0.05), out(256);
  float* ring[2] = {dc.data(), tone.data()};
  float* outs[2] = {out.data(), out.data() + 128};
  v.Process(ring, 2, 4096, outs, 0, 1000.25, 1.3, 128);
  // The constant channel shows that the weights add up to one at every fraction visited; the tone
  // shows that the positions are right.
  for (int i = 0; i < 128; ++i) {
    EXPECT_NEAR(1.0, out[i], 1e-3);
    EXPECT_NEAR(std::sin(2 * M_PI * 0.05 * (1000.25 + 1.3 * i)), out[128 + i], 2e-3);
  }
  // Reading faster than real time lowers the cutoff: a tone above the new
  // Nyquist frequency disappears.
  std::vector<float> high = Tone(4096, 0.4), low(128);
  float* r1[1] = {high.data()};
  float* o1[1] = {low.data()};
  // Step 3 lowers the limit to 0.5 / 3, about 0.167 cycles per input frame. Unfiltered, the tone
  // at 0.4 would fold to 0.2 in the output.
  v.Process(r1, 1, 4096, o1, 0, 1000.0, 3.0, 128);
  EXPECT_LT(Peak(low, 0, 128), 2e-3);
}

TEST(SincResample, PhaseTableResampler) {
  DSP::PhaseTableResampler p;
  p.BuildPrototype(64.0f, 12.0f, 9.0f);
  // Ratio 0.5 halves the 64 phases to 32, while ratio 2 further down keeps all 64 from the same
  // prototype.
  p.SetRatio(0.5f);
  EXPECT_EQ(32, p.GetNumPhases());
  EXPECT_EQ(0, p.GetTapsPerPhase() % 2);
  EXPECT_GE(p.MaxTaps(), p.Latency());

  std::vector<float> x = Tone(2000, 0.02), y(400);
  const int made = p.Process(x.data(), 2000, y.data(), 100.0, 2.0, 400);
  // The lower bound works out to 390, so nearly all of the 400 frames asked for must be made; the
  // last position, 898, is far from the end of the input.
  EXPECT_GT(made, 900 / 2 - 60);
  EXPECT_LT(made, 400 + 1);
  for (int i = 0; i < std::min(made, 300); ++i)
    EXPECT_NEAR(std::sin(2 * M_PI * 0.02 * (100.0 + 2.0 * i)), y[i], 3e-3) << i;
  // The output stops where the window would leave the input.
  EXPECT_LT(p.Process(x.data(), 2000, y.data(), 1900.0, 2.0, 400), 100);

  // Upsampling uses the full band; whole start positions with step 1 copy.
  p.SetRatio(2.0f);
  EXPECT_EQ(64, p.GetNumPhases());
  EXPECT_EQ(10, p.Process(x.data(), 2000, y.data(), 50.0, 1.0, 10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(x[50 + i], y[i]);
  // Half steps from 500.5 alternate between half and whole positions, so interpolated and on-grid
  // reads are both checked.
  p.Process(x.data(), 2000, y.data(), 500.5, 0.5, 100);
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(std::sin(2 * M_PI * 0.02 * (500.5 + 0.5 * i)), y[i], 3e-3) << i;
}

TEST(SincResample, OctaveTableReader) {
  DSP::OctaveTableReader reader;
  reader.BuildOctaveTables(8, 16);
  ASSERT_EQ(10u, reader.GetTables().size());
  EXPECT_GT(reader.GetTables()[9].values.size(), reader.GetTables()[0].values.size());

  std::vector<float> dc(1 << 16, 1.0f), high = Tone(1 << 16, 0.4), low = Tone(1 << 16, 0.01);
  struct Case {
    double rate;
    const std::vector<float>* signal;
    double cycles;  // expected tone, 0 for none
    double amplitude;
  } cases[] = {{1.0, &dc, 0.0, 1.0},  {3.7, &dc, 0.0, 1.0},  {300.0, &dc, 0.0, 1.0},
               {1.0, &low, 0.01, 1.0}, {4.0, &high, 0.0, 0.0}, {0.5, &low, 0.01, 1.0}};
  for (const Case& c : cases) {
    // The reader keeps state between blocks, so each case starts afresh.
    reader.ResetReader();
    std::vector<double> positions(64);
    for (int i = 0; i < 64; ++i) positions[i] = 20000.0 + c.rate * i + 0.3;
    std::vector<float> out(64);
    reader.ReadBlock(c.signal->data(), unsigned(c.signal->size()), out.data(), 64, positions.data());
    // ReadBlock is given positions but no rate. Output 0 has no position before it after a reset
    // and is not checked.
    for (int i = 1; i < 64; ++i) {
      const double expected =
          c.cycles > 0.0 ? std::sin(2 * M_PI * c.cycles * positions[i]) : (c.signal == &dc ? 1.0 : 0.0);
      EXPECT_NEAR(expected, out[i], 5e-3) << "rate " << c.rate << " i " << i;
    }
  }
  // Positions wrap around the ring.
  reader.ResetReader();
  EXPECT_NEAR(1.0, reader.ReadOne(dc.data(), unsigned(dc.size()), double(dc.size()) + 5.5), 1e-3);
  EXPECT_GT(reader.MaxTaps(), 16);
}

}  // namespace

/*
 * Checks the FFT convolvers DSP::Conv, PartConv and DSP::PartConvNoLock against a direct
 * convolution in double precision. Signals and responses are seeded noise, so each run sees the
 * same samples. Most tests cut the signal into calls of varying length and process it in place,
 * which is why the input is copied first. Results are compared with the reference within a
 * tolerance, while PartConv runs that differ only in call sizes or earlier use must agree bit for
 * bit. HeapCounter brackets the calls that must not allocate, and the vectors are built outside
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/kernels/FFTConv.h"
#include "dsp/kernels/PartConv.h"
#include "dsp/kernels/PartConvNoLock.h"

using BlocksTest::HeapCounter;
using BlocksTest::Noise;
using BlocksTest::Planar;

namespace {

// Equal seeds give equal vectors. Sample i is scaled by exp(-decay x i), so at a decay of 1e-3 the
// level has fallen to about 0.37 after 1000 samples; a decay of 0 leaves the noise flat.
std::vector<float> NoiseVector(size_t n, uint32_t seed, float decay = 0.0f) {
  Noise noise(seed);
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = noise() * std::exp(-decay * float(i));
  return v;
}

// Direct convolution over the first `frames` outputs, skipping zero input.
std::vector<double> Direct(const std::vector<float>& x, const std::vector<float>& h, size_t frames) {
  std::vector<double> y(frames, 0.0);
  for (size_t i = 0; i < std::min(x.size(), frames); ++i) {
    if (x[i] == 0.0f) continue;
    // Ends the inner loop at the last output wanted, so y[i + k] stays inside y and the
    // convolution's tail past the last frame is dropped.
    const size_t end = std::min(h.size(), frames - i);
    for (size_t k = 0; k < end; ++k) y[i + k] += double(x[i]) * h[k];
  }
  return y;
}

// Peak of a reference signal. Tests scale their tolerance by it, because the error of an FFT
// convolution grows with the level of the whole block and not with the single sample.
double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Input with a dense noise burst and scattered impulses, so that direct
// convolution stays cheap while every partition of a long response is hit.
std::vector<float> SparseProbe(size_t frames, uint32_t seed) {
  std::vector<float> x(frames, 0.0f);
  Noise noise(seed);
  for (size_t i = 0; i < std::min<size_t>(300, frames); ++i) x[i] = noise();
  // The spacing of 4099 is 4096 + 3, so each impulse falls three samples later within the blocks
  // than the one before. Adding 1.5 keeps each impulse at 0.5 or more, so none is too weak to test
  // anything.
  for (size_t p = 997; p < frames; p += 4099) x[p] = noise() + 1.5f;
  return x;
}

// Call sizes cycling through small, odd, block-sized and oversized calls.
const unsigned kCallSizes[] = {1, 7, 64, 256, 300, 13, 1000, 2048, 5, 511, 4096, 129};

}  // namespace

// ---------------------------------------------------------------- Conv<T>

TEST(FFTFilterBank, TransformSizeAndHopFollowTheFilterLength) {
  // The transform is the smallest power of two that holds twice the taps, but at least 8, and the
  // hop is what fits without wrap-around: size - taps + 1. For 100 taps that gives 256 and 256 -
  // 99 = 157.
  struct Case {
    unsigned taps;
    int fftSize, hop;
  } cases[] = {{1, 8, 8}, {4, 8, 5}, {5, 16, 12}, {100, 256, 157}, {2048, 4096, 2049}};
  for (const auto& c : cases) {
    DSP::Conv<float> conv;
    conv.SetChannels(1);
    std::vector<float> taps(c.taps, 0.1f);
    conv.SetFilter(0, taps.data(), 1, c.taps, true);
    EXPECT_EQ(conv.GetFFTSize(), c.fftSize) << c.taps;
    EXPECT_EQ(conv.GetHop(), c.hop) << c.taps;
  }
}

TEST(FFTFilterBank, BankOutputsEqualDirectConvolutionForAnySplit) {
  const unsigned taps = 100, frames = 1000;
  std::vector<std::vector<float>> filters = {NoiseVector(taps, 1), NoiseVector(taps, 2), NoiseVector(taps, 3)};
  const std::vector<float> x = NoiseVector(frames, 9);
  // The splits cover a call of the whole signal, calls of exactly one hop (157 for 100 taps),
  // single samples, and sizes that match no hop.
  for (unsigned split : {1000u, 500u, 157u, 1u + 0u * 3u, 333u}) {
    DSP::Conv<float> conv;
    conv.SetChannels(2);
    for (unsigned j = 0; j < 3; ++j) conv.SetFilter(j, filters[j].data(), 3, taps, true);
    Planar in(2, frames);
    in.data[0] = x;
    // The second channel carries the negated signal, so its reference is the first one's with the
    // sign turned, and any mixing of the two histories would show.
    for (unsigned i = 0; i < frames; ++i) in.data[1][i] = -x[i];
    std::vector<Planar> outs(3, Planar(2, frames));
    for (unsigned pos = 0; pos < frames; pos += split) {
      const unsigned n = std::min(split, frames - pos);
      float** bands[3] = {outs[0].get(), outs[1].get(), outs[2].get()};
      // The buffer pointers stay at the start of the signal; the last two arguments are the
      // positions to read from and write to.
      conv.Process(in.get(), n, bands, pos, pos);
    }
    for (unsigned j = 0; j < 3; ++j) {
      const std::vector<double> ref = Direct(x, filters[j], frames);
      for (unsigned i = 0; i < frames; ++i) {
        ASSERT_NEAR(outs[j].data[0][i], ref[i], 1e-4) << "split " << split << " filter " << j << " at " << i;
        ASSERT_NEAR(outs[j].data[1][i], -ref[i], 1e-4);
      }
    }
  }
}

TEST(FFTFilterBank, ReplacingOneFilterChangesOnlyItsOutput) {
  const unsigned taps = 32, frames = 256;
  std::vector<float> a = NoiseVector(taps, 4), b = NoiseVector(taps, 5), c = NoiseVector(taps, 6);
  DSP::Conv<float> conv;
  conv.SetChannels(1);
  conv.SetFilter(0, a.data(), 2, taps, true);
  conv.SetFilter(1, b.data(), 2, taps, true);
  const std::vector<float> x = NoiseVector(2 * frames, 7);
  Planar in(1, 2 * frames), out0(1, 2 * frames), out1(1, 2 * frames);
  in.data[0] = x;
  float** bands[2] = {out0.get(), out1.get()};
  conv.Process(in.get(), frames, bands, 0, 0);
  // The next call's first outputs still need the last 31 input samples of the first half. Because
  // they are kept, the new filter's output equals a convolution of c with the whole signal from
  // the swap on.
  conv.SetFilter(1, c.data(), 2, taps, false);  // histories kept
  conv.Process(in.get(), frames, bands, frames, frames);
  const std::vector<double> refA = Direct(x, a, 2 * frames);
  const std::vector<double> refC = Direct(x, c, 2 * frames);
  for (unsigned i = 0; i < 2 * frames; ++i) ASSERT_NEAR(out0.data[0][i], refA[i], 1e-4) << i;
  // Starts at the swap, since the first half of this output came from filter b. Output 0 kept its
  // filter and is compared over the whole length.
  for (unsigned i = frames; i < 2 * frames; ++i) ASSERT_NEAR(out1.data[0][i], refC[i], 1e-4) << i;
}

TEST(FFTFilterBank, DoubleFiltersInPlaceAndSetChannelsClearsHistory) {
  const unsigned taps = 40, frames = 300;
  std::vector<double> h(taps), x(frames);
  Noise noise(11);
  for (auto& v : h) v = noise();
  for (auto& v : x) v = noise();
  DSP::Conv<double> conv;
  conv.SetChannels(1);
  conv.SetFilter(0, h.data(), 1, taps, true);
  std::vector<double> buf = x;
  double* ch[1] = {buf.data()};
  // Input and output are the same buffer, so the convolver must have taken in the samples of a hop
  // before it overwrites them.
  double** outs[1] = {ch};
  conv.Process(ch, frames, outs, 0, 0);
  for (unsigned i = 0; i < frames; ++i) {
    double ref = 0;
    for (unsigned k = 0; k < taps && k <= i; ++k) ref += h[k] * x[i - k];
    ASSERT_NEAR(buf[i], ref, 1e-10) << i;
  }
  // After a reset the first output only sees the new input.
  conv.SetChannels(1);
  std::vector<double> impulse(taps, 0.0);
  impulse[0] = 1.0;
  double* ich[1] = {impulse.data()};
  double** iouts[1] = {ich};
  conv.Process(ich, taps, iouts, 0, 0);
  for (unsigned k = 0; k < taps; ++k) ASSERT_NEAR(impulse[k], h[k], 1e-12);
}

TEST(FFTFilterBank, ChannelsAddedAfterTheFilterGetFullHistories) {
  const unsigned taps = 16, frames = 64;
  std::vector<float> h = NoiseVector(taps, 12);
  DSP::Conv<float> conv;
  // The filter is set before any channel count. The check is on channel 1, whose history must have
  // been sized for this filter when the channels were added.
  conv.SetFilter(0, h.data(), 1, taps, true);
  conv.SetChannels(2);
  const std::vector<float> x = NoiseVector(frames, 13);
  Planar io(2, frames);
  io.data[0] = x;
  io.data[1] = x;
  float** outs[1] = {io.get()};
  conv.Process(io.get(), frames, outs, 0, 0);
  const std::vector<double> ref = Direct(x, h, frames);
  for (unsigned i = 0; i < frames; ++i) ASSERT_NEAR(io.data[1][i], ref[i], 1e-4);
}

// ---------------------------------------------------------------- PartConv

namespace {

// Feeds one channel in place through calls cycling over kCallSizes, starting at entry sizeOffset,
// and cuts the last call to what is left. Different offsets put the same samples at different
// places in the calls.
void RunPartConv(PartConv& conv, std::vector<float>& signal, size_t frames, size_t sizeOffset) {
  size_t pos = 0, call = sizeOffset;
  while (pos < frames) {
    const size_t n = std::min<size_t>(kCallSizes[call++ % (sizeof(kCallSizes) / sizeof(kCallSizes[0]))], frames - pos);
    float* ch[1] = {signal.data() + pos};
    conv.Process(ch, unsigned(n), nullptr);
    pos += n;
  }
}

}  // namespace

TEST(PartitionedConvolver, OneUnitSampleIsPassThrough) {
  PartConv conv;
  conv.Init(2, 48000, 256);
  std::vector<float> unit(1, 1.0f);
  float* ir[1] = {unit.data()};
  conv.SetImpulseResponse(ir, 1, 1);
  // A response of one sample needs no partitions, so the convolver does not take its partitioned
  // path.
  EXPECT_FALSE(conv.IsUniform());
  Planar in(2, 700), out(2, 700);
  in.data[0] = NoiseVector(700, 3);
  in.data[1] = NoiseVector(700, 4);
  conv.Process(in.get(), 200, out.get());
  float* in2[2] = {in.data[0].data() + 200, in.data[1].data() + 200};
  float* out2[2] = {out.data[0].data() + 200, out.data[1].data() + 200};
  conv.Process(in2, 500, out2);  // larger than the block: split, not re-initialised
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 700; ++i) ASSERT_NEAR(out.data[c][i], in.data[c][i], 1e-6) << c << " " << i;
}

TEST(PartitionedConvolver, NestingPlanFollowsBlockAndLength) {
  struct Case {
    int block, length;
    int depth;          // nested levels
    // With 256 and 1024 the head of 4 x 256 takes the whole response, and one tap more needs a
    // level. For 256 and 100000 the levels have blocks of 512, 1024, 2048 and 4096, and the cycle
    // is 4096 / 256 = 16. By default blocks grow no further than 4096, hence no level at all for a
    // block of 4096.
    int cycle;          // top blocks per deepest block
  } cases[] = {
      {256, 100000, 4, 16}, {256, 1024, 0, 1}, {256, 1025, 1, 2}, {1024, 10000, 2, 4}, {2048, 8192, 0, 1},
      {2048, 8193, 1, 2},   {4096, 200000, 0, 1}, {64, 200000, 6, 64},
  };
  for (const auto& c : cases) {
    PartConv conv;
    conv.Init(1, 44100, c.block);
    std::vector<float> h(size_t(c.length), 0.5f);
    float* ir[1] = {h.data()};
    conv.SetImpulseResponse(ir, c.length, 1);
    EXPECT_EQ(conv.GetNumLevels(), c.depth) << c.block << " " << c.length;
    EXPECT_EQ(conv.HasTail(), c.depth > 0);
    EXPECT_EQ(conv.GetCycleLength(), c.cycle) << c.block << " " << c.length;
    if (c.depth == 0) {
      EXPECT_EQ(conv.GetHeadLength(), c.length);
      continue;
    }
    // The head takes 4B; level l has blocks of 2^l B from twice its block
    // on, two partitions each but the deepest's, which reaches the end.
    EXPECT_EQ(conv.GetHeadLength(), 4 * c.block);
    EXPECT_EQ(conv.GetNumPartitions(), 4);
    // Runs along the response as the end of what the head and the levels so far have taken. Each
    // level must begin exactly there: a gap would lose taps, and an overlap would count them
    // twice.
    int covered = 4 * c.block;
    for (int l = 0; l < c.depth; ++l) {
      const int b = c.block << (l + 1);
      EXPECT_EQ(conv.GetLevelBlockSize(l), b);
      EXPECT_EQ(conv.GetLevelOffset(l), covered);
      EXPECT_EQ(conv.GetLevelOffset(l), 2 * b);
      const int parts = conv.GetLevelPartitions(l);
      if (l + 1 < c.depth) { EXPECT_EQ(parts, 2); }
      covered += parts * b;
    }
    EXPECT_GE(covered, c.length);
    // Without its last partition the plan would fall short of the response, so no partition is
    // spent on zeros alone.
    EXPECT_LT(covered - conv.GetLevelBlockSize(c.depth - 1), c.length);
    // The levels' work is spread over the cycle: by the schedule's own
    // estimate no top-level block carries much more than twice the mean
    // (the levels' last steps all on the cycle's last block made 8 times).
    EXPECT_LE(conv.GetScheduledPeakToMean(), 2.5) << c.block << " " << c.length;
  }
}

TEST(PartitionedConvolver, LongResponseEqualsDirectConvolutionFromTheFirstCall) {
  // The signal is longer than the response, so even the last tap meets input within the frames
  // compared and each partition adds to the output.
  const size_t taps = 100000, frames = 104000;
  const std::vector<float> h = NoiseVector(taps, 21, 2e-5f);
  const std::vector<float> x = SparseProbe(frames, 22);
  const std::vector<double> ref = Direct(x, h, frames);
  const double tolerance = 2e-5 * MaxAbs(ref);
  // Offset 0 starts with a call of one sample and offset 5 with one of 13, so the block boundaries
  // fall differently within the calls.
  for (size_t offset : {size_t(0), size_t(5)}) {
    PartConv conv;
    conv.Init(1, 44100, 256);
    float* ir[1] = {const_cast<float*>(h.data())};
    conv.SetImpulseResponse(ir, int(taps), 1);
    ASSERT_EQ(conv.GetCycleLength(), 16);
    std::vector<float> y = x;
    RunPartConv(conv, y, frames, offset);
    for (size_t i = 0; i < frames; ++i) ASSERT_NEAR(y[i], ref[i], tolerance) << "offset " << offset << " at " << i;
  }
}

// The benchmark's case: six levels down to blocks of 4096 (whose transforms
// are split in halves), stereo with a response per channel.
TEST(PartitionedConvolver, TwoHundredThousandTapsAtBlock64EqualDirectConvolution) {
  const size_t taps = 200000, frames = 40000;
  const std::vector<float> h0 = NoiseVector(taps, 71, 1e-5f), h1 = NoiseVector(taps, 72, 2e-5f);
  const std::vector<float> x = SparseProbe(frames, 73);
  const std::vector<double> ref0 = Direct(x, h0, frames), ref1 = Direct(x, h1, frames);
  PartConv conv;
  conv.Init(2, 48000, 64);
  float* irs[2] = {const_cast<float*>(h0.data()), const_cast<float*>(h1.data())};
  conv.SetImpulseResponse(irs, int(taps), 2);
  ASSERT_EQ(conv.GetCycleLength(), 64);
  Planar io(2, frames);
  io.data[0] = x;
  io.data[1] = x;
  // The calls have exactly the size of a block. As only 40000 frames are run, the taps beyond
  // 40000 cost work but do not reach the compared output; the deepest level, which starts at tap
  // 8192, does.
  for (size_t pos = 0; pos < frames; pos += 64) {
    float* ch[2] = {io.data[0].data() + pos, io.data[1].data() + pos};
    conv.Process(ch, unsigned(std::min<size_t>(64, frames - pos)), nullptr);
  }
  const double t0 = 2e-5 * MaxAbs(ref0), t1 = 2e-5 * MaxAbs(ref1);
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_NEAR(io.data[0][i], ref0[i], t0) << i;
    ASSERT_NEAR(io.data[1][i], ref1[i], t1) << i;
  }
}

TEST(PartitionedConvolver, ResponsesPerChannelAndSameSizeSwapKeepsTheSignal) {
  const int taps = 3000, frames = 6000;
  std::vector<float> h0 = NoiseVector(taps, 31, 1e-3f), h1 = NoiseVector(taps, 32, 1e-3f);
  std::vector<float> h2 = NoiseVector(taps, 33, 1e-3f);
  PartConv conv;
  conv.Init(2, 48000, 128);
  float* irs[2] = {h0.data(), h1.data()};
  conv.SetImpulseResponse(irs, taps, 2);
  ASSERT_TRUE(conv.HasTail());
  const std::vector<float> x = SparseProbe(frames, 34);
  Planar io(2, frames);
  io.data[0] = x;
  io.data[1] = x;
  // 3000 is 23 x 128 + 56, so the swap comes in the middle of a block, with input collected and
  // output of the old response still to be played.
  const int half = 3000;
  conv.Process(io.get(), half, nullptr);
  // Same size: spectra swapped, pending output of the old response kept.
  float* irs2[2] = {h2.data(), h1.data()};
  // A response of the same length and count fits the memory already held, so the swap must do
  // without the heap and could run between two audio calls.
  HeapCounter::Begin();
  conv.SetImpulseResponse(irs2, taps, 2);
  EXPECT_EQ(HeapCounter::End(), 0u);
  float* rest[2] = {io.data[0].data() + half, io.data[1].data() + half};
  conv.Process(rest, frames - half, nullptr);

  const std::vector<double> ref1 = Direct(x, h1, frames);
  for (int i = 0; i < frames; ++i) ASSERT_NEAR(io.data[1][i], ref1[i], 1e-3) << i;
  // Channel 0: old response for the first half's input, new one afterwards.
  std::vector<float> first(x.begin(), x.begin() + half), second(x);
  std::fill(second.begin(), second.begin() + half, 0.0f);
  // Each input sample keeps the response that was in force when it came in. The expected output is
  // thus the first half through h0, ringing on past the swap, plus the second half through h2.
  const std::vector<double> a = Direct(first, h0, frames), b = Direct(second, h2, frames);
  for (int i = 0; i < frames; ++i) ASSERT_NEAR(io.data[0][i], a[i] + b[i], 1e-3) << i;
}

TEST(PartitionedConvolver, ProcessingAndCallSizeChangesDoNotAllocateOrReset) {
  const int taps = 20000;
  std::vector<float> h = NoiseVector(taps, 41, 1e-4f);
  PartConv conv;
  conv.Init(1, 44100, 512);
  float* ir[1] = {h.data()};
  conv.SetImpulseResponse(ir, taps, 1);
  const size_t frames = 30000;
  const std::vector<float> x = SparseProbe(frames, 42);
  std::vector<float> y = x;
  // Only the processing is counted. The call mix goes up to 4096 frames, eight times the block of
  // 512, and the longer calls must be split instead of leading to larger buffers.
  HeapCounter::Begin();
  RunPartConv(conv, y, frames, 3);
  EXPECT_EQ(HeapCounter::End(), 0u);
  // Still the size given to Init: longer calls have not raised it, which would have rebuilt the
  // convolver and lost its state.
  EXPECT_EQ(conv.GetMaxBlockSize(), 512);
  const std::vector<double> ref = Direct(x, h, frames);
  const double tolerance = 2e-5 * MaxAbs(ref);
  for (size_t i = 0; i < frames; ++i) ASSERT_NEAR(y[i], ref[i], tolerance) << i;
}

// The output does not depend on how the calls cut the signal: dense noise on
// two channels with a response each, in calls of one size or of the cycling
// mix, gives the bits of block-sized calls. Cases: a head of partitions
// only, and a head with nested levels.
TEST(PartitionedConvolver, AnyCallSizesGiveTheBitsOfBlockSizedCalls) {
  struct Case {
    int block, taps;
    bool nested;
  } cases[] = {{256, 900, false}, {256, 4803, true}, {64, 3000, true}};
  // For 4803 taps at block 256 the deepest level has blocks of 2048, so 12000 frames run through
  // its cycle five times.
  const size_t frames = 12000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taps);
    std::vector<float> h0 = NoiseVector(size_t(c.taps), 51, 1e-3f), h1 = NoiseVector(size_t(c.taps), 52, 2e-3f);
    float* irs[2] = {h0.data(), h1.data()};
    const auto run = [&](unsigned size) {  // 0: the cycling mix
      PartConv conv;
      conv.Init(2, 48000, c.block);
      conv.SetImpulseResponse(irs, c.taps, 2);
      EXPECT_TRUE(conv.IsUniform());
      EXPECT_EQ(c.nested, conv.HasTail());
      Planar io(2, frames);
      io.data[0] = NoiseVector(frames, 53);
      io.data[1] = NoiseVector(frames, 54);
      for (size_t pos = 0, call = 0; pos < frames;) {
        const size_t want = size ? size : kCallSizes[call++ % (sizeof(kCallSizes) / sizeof(kCallSizes[0]))];
        const size_t n = std::min(want, frames - pos);
        float* ch[2] = {io.data[0].data() + pos, io.data[1].data() + pos};
        conv.Process(ch, unsigned(n), nullptr);
        pos += n;
      }
      return io.data;
    };
    // ASSERT_EQ on floats allows no rounding difference, so the reference here is another run of
    // the same convolver and not the direct sum.
    const std::vector<std::vector<float>> blockSized = run(unsigned(c.block));
    // The sizes lie below, at and above the blocks of 64 and 256, and 37 divides neither, so its
    // calls keep crossing block boundaries.
    for (unsigned size : {1u, 37u, 64u, 512u, 4096u, 0u}) {
      const std::vector<std::vector<float>> out = run(size);
      for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < frames; ++i)
          ASSERT_EQ(out[ch][i], blockSized[ch][i]) << "calls of " << size << ", channel " << ch << " at " << i;
    }
  }
}

// A response whose first partition has zero odd taps (a Hilbert
// transformer's) takes the direct sums by parity: the bits of the whole sums
// for any call sizes, and a same-size swap to a response with an odd tap
// goes back to the whole sums within the running signal.
TEST(PartitionedConvolver, ParitySplitGivesTheBitsOfTheWholeSums) {
  struct Case {
    int block, taps;
    bool nested;
  } cases[] = {{256, 4803, false}, {256, 4803, true}, {64, 1500, false}, {128, 700, false}};
  const size_t frames = 9000, kSwap = 4500;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block << " " << c.taps << " " << c.nested);
    std::vector<float> h0 = NoiseVector(size_t(c.taps), 61, 1e-3f), h1 = NoiseVector(size_t(c.taps), 62, 2e-3f);
    for (size_t i = 1; i < h0.size(); i += 2) h0[i] = h1[i] = 0.0f;
    // The same responses with one odd tap in the first partition.
    std::vector<float> g0 = h0, g1 = h1;
    // The block sizes are even, so block - 3 is an odd index inside the first partition, 253 for a
    // block of 256. One tiny tap in one of the two responses is enough to rule out the split for
    // the convolver.
    g1[size_t(c.block) - 3] = 1e-6f;
    float* even[2] = {h0.data(), h1.data()};
    float* odd[2] = {g0.data(), g1.data()};
    const auto run = [&](bool split, unsigned size) {  // size 0: the cycling mix
      PartConv conv;
      conv.Init(2, 48000, c.block);
      // These lengths all exceed four blocks and would nest by default. A limit of 1 keeps all of
      // the response in the head.
      if (!c.nested) conv.SetNestingLimit(1);
      conv.SetParitySplit(split);
      conv.SetImpulseResponse(even, c.taps, 2);
      EXPECT_EQ(c.nested, conv.HasTail());
      EXPECT_EQ(split, conv.UsesParitySplit());
      Planar io(2, frames);
      io.data[0] = NoiseVector(frames, 63);
      io.data[1] = NoiseVector(frames, 64);
      for (size_t pos = 0, call = 0; pos < frames;) {
        const size_t want = size ? size : kCallSizes[call++ % (sizeof(kCallSizes) / sizeof(kCallSizes[0]))];
        // Calls end at the swap, mid-block, so that it meets the same samples.
        const size_t n = std::min(want, (pos < kSwap ? kSwap : frames) - pos);
        float* ch[2] = {io.data[0].data() + pos, io.data[1].data() + pos};
        conv.Process(ch, unsigned(n), nullptr);
        pos += n;
        // Met exactly once, as no call crosses kSwap. 4500 is no multiple of the blocks, so the
        // change of method falls inside one, 148 samples in for a block of 256.
        if (pos == kSwap) {
          conv.SetImpulseResponse(odd, c.taps, 2);
          EXPECT_FALSE(conv.UsesParitySplit());
        }
      }
      return io.data;
    };
    // The run without the split makes the same swap at the same sample, so only the way the direct
    // sums are formed differs between the two.
    const std::vector<std::vector<float>> whole = run(false, unsigned(c.block));
    for (unsigned size : {1u, 37u, unsigned(c.block), 4096u, 0u}) {
      const std::vector<std::vector<float>> out = run(true, size);
      for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < frames; ++i)
          ASSERT_EQ(out[ch][i], whole[ch][i]) << "calls of " << size << ", channel " << ch << " at " << i;
    }
  }
}

// A nesting limit below the default ends the levels where four of their
// blocks pass it, the deepest taking the rest of the response; below four
// top blocks the head takes all of it in uniform partitions. Every plan
// equals the direct convolution, in calls of the cycling mix with the bits of
// block-sized calls, and a limit set after the response rebuilds the plan.
TEST(PartitionedConvolver, NestingLimitSetsTheLevels) {
  // A level is added while four blocks of the size before it stay within the limit. At 1024, 4 x
  // 256 just fits and gives a level of 512, whose own four blocks do not; it takes the 4803 - 1024
  // = 3779 taps left in 8 partitions. At 1023 there is no level and the head needs 19 partitions
  // of 256.
  struct Case {
    int limit, depth, deepestPartitions, headPartitions;
  } cases[] = {{8192, 3, 1, 4}, {4096, 3, 1, 4}, {2048, 2, 3, 4}, {1024, 1, 8, 4}, {1023, 0, 0, 19}, {1, 0, 0, 19}};
  const int block = 256, taps = 4803;
  const size_t frames = 9000;
  std::vector<float> h0 = NoiseVector(size_t(taps), 91, 5e-4f), h1 = NoiseVector(size_t(taps), 92, 1e-3f);
  float* irs[2] = {h0.data(), h1.data()};
  const std::vector<float> x0 = NoiseVector(frames, 93), x1 = NoiseVector(frames, 94);
  const std::vector<double> ref0 = Direct(x0, h0, frames), ref1 = Direct(x1, h1, frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    // The two runs below differ in the call sizes and also in whether the limit is set before or
    // after the response. Their equal bits show that neither matters.
    const auto run = [&](bool blockSized, bool limitFirst) {
      PartConv conv;
      conv.Init(2, 48000, block);
      if (limitFirst) conv.SetNestingLimit(c.limit);
      conv.SetImpulseResponse(irs, taps, 2);
      if (!limitFirst) conv.SetNestingLimit(c.limit);
      EXPECT_EQ(conv.GetNestingLimit(), c.limit);
      EXPECT_EQ(conv.GetNumLevels(), c.depth);
      EXPECT_EQ(conv.GetNumPartitions(), c.headPartitions);
      if (c.depth > 0) { EXPECT_EQ(conv.GetLevelPartitions(c.depth - 1), c.deepestPartitions); }
      Planar io(2, frames);
      io.data[0] = x0;
      io.data[1] = x1;
      for (size_t pos = 0, call = 0; pos < frames;) {
        const size_t want =
            blockSized ? size_t(block) : kCallSizes[call++ % (sizeof(kCallSizes) / sizeof(kCallSizes[0]))];
        const size_t n = std::min(want, frames - pos);
        float* ch[2] = {io.data[0].data() + pos, io.data[1].data() + pos};
        conv.Process(ch, unsigned(n), nullptr);
        pos += n;
      }
      return io.data;
    };
    const std::vector<std::vector<float>> mixed = run(false, true), blockSized = run(true, false);
    // The reference has its own peak for each channel because the responses decay at different
    // rates.
    const double t0 = 1e-5 * MaxAbs(ref0), t1 = 1e-5 * MaxAbs(ref1);
    for (size_t i = 0; i < frames; ++i) {
      ASSERT_NEAR(mixed[0][i], ref0[i], t0) << i;
      ASSERT_NEAR(mixed[1][i], ref1[i], t1) << i;
      ASSERT_EQ(mixed[0][i], blockSized[0][i]) << i;
      ASSERT_EQ(mixed[1][i], blockSized[1][i]) << i;
    }
  }
}

// Blocks that are no multiple of the direct sums' groups nor a power of two
// (the transforms then longer than two blocks), one channel, and more
// channels than responses (the last response for the rest): each output
// against the direct convolution with its own response, in calls of the
// cycling mix with empty calls between them, and the bits of block-sized
// calls.
TEST(PartitionedConvolver, OddBlocksAndChannelsBeyondTheResponsesEqualDirectConvolution) {
  struct Case {
    int block, taps, channels, responses;
    // The case decides nesting by whether the response exceeds four blocks: 350 fits in 4 x 100
    // and 700 in 4 x 192, while 1300 and 500 (against 4 x 33 = 132) need levels.
    bool nested;
  } cases[] = {{100, 350, 1, 1, false}, {100, 1300, 3, 2, true}, {33, 500, 2, 1, true}, {192, 700, 3, 2, false}};
  const size_t frames = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " taps " << c.taps << " channels " << c.channels);
    std::vector<std::vector<float>> h;
    std::vector<float*> irs;
    for (int r = 0; r < c.responses; ++r) h.push_back(NoiseVector(size_t(c.taps), uint32_t(61 + r), 2e-3f));
    for (auto& v : h) irs.push_back(v.data());
    std::vector<std::vector<float>> x;
    for (int ch = 0; ch < c.channels; ++ch) x.push_back(NoiseVector(frames, uint32_t(65 + ch)));
    const auto run = [&](bool blockSized) {
      PartConv conv;
      conv.Init(c.channels, 48000, c.block);
      conv.SetImpulseResponse(irs.data(), c.taps, c.responses);
      EXPECT_TRUE(conv.IsUniform());
      EXPECT_EQ(c.nested, conv.HasTail());
      std::vector<std::vector<float>> io(x);
      std::vector<float*> ch(size_t(c.channels));
      for (size_t pos = 0, call = 0; pos < frames;) {
        const size_t want =
            blockSized ? size_t(c.block) : kCallSizes[call++ % (sizeof(kCallSizes) / sizeof(kCallSizes[0]))];
        const size_t n = std::min(want, frames - pos);
        for (int k = 0; k < c.channels; ++k) ch[size_t(k)] = io[size_t(k)].data() + pos;
        // The empty call that follows gets the same pointers. It must neither touch the samples
        // just written nor move the position within the block.
        conv.Process(ch.data(), unsigned(n), nullptr);
        conv.Process(ch.data(), 0, nullptr);
        pos += n;
      }
      return io;
    };
    const std::vector<std::vector<float>> mixed = run(false), blockSized = run(true);
    for (int k = 0; k < c.channels; ++k) {
      // With three channels and two responses, channel 2 is held to response 1, as min(2, 2 - 1) =
      // 1.
      const std::vector<double> ref = Direct(x[size_t(k)], h[size_t(std::min(k, c.responses - 1))], frames);
      const double tolerance = 2e-5 * MaxAbs(ref);
      for (size_t i = 0; i < frames; ++i) {
        ASSERT_NEAR(mixed[size_t(k)][i], ref[i], tolerance) << "channel " << k << " at " << i;
        ASSERT_EQ(mixed[size_t(k)][i], blockSized[size_t(k)][i]) << "channel " << k << " at " << i;
      }
    }
  }
}

// Reset inside a block and inside the nested levels' cycle leaves no trace:
// the signal after it gives the bits of a fresh convolver, in the same
// calls. Cases: one partition, uniform partitions only, nested levels, and
// nested levels on a block that is no power of two.
TEST(PartitionedConvolver, ResetInsideABlockGivesTheBitsOfAFreshConvolver) {
  struct Case {
    int block, taps;
  } cases[] = {{256, 200}, {256, 900}, {64, 3000}, {100, 1300}};
  // 1777 frames end inside a block for all four cases: 241 samples in at block 256, 49 at 64 and
  // 77 at 100.
  const size_t before = 1777, frames = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " taps " << c.taps);
    std::vector<float> h0 = NoiseVector(size_t(c.taps), 81, 2e-3f), h1 = NoiseVector(size_t(c.taps), 82, 2e-3f);
    float* irs[2] = {h0.data(), h1.data()};
    // The call index is passed by value, so each feed starts at the entry it is given. After the
    // reset both convolvers start at 0 and see identical calls, which leaves the earlier signal as
    // the only difference.
    const auto feed = [](PartConv& conv, Planar& io, size_t count, size_t call) {
      for (size_t pos = 0; pos < count;) {
        const size_t n =
            std::min<size_t>(kCallSizes[call++ % (sizeof(kCallSizes) / sizeof(kCallSizes[0]))], count - pos);
        float* ch[2] = {io.data[0].data() + pos, io.data[1].data() + pos};
        conv.Process(ch, unsigned(n), nullptr);
        pos += n;
      }
    };
    PartConv used, fresh;
    for (PartConv* conv : {&used, &fresh}) {
      conv->Init(2, 48000, c.block);
      conv->SetImpulseResponse(irs, c.taps, 2);
    }
    Planar noise(2, before);
    noise.data[0] = NoiseVector(before, 83);
    noise.data[1] = NoiseVector(before, 84);
    feed(used, noise, before, 5);
    used.Reset();
    Planar a(2, frames);
    a.data[0] = NoiseVector(frames, 85);
    a.data[1] = NoiseVector(frames, 86);
    // Copied before the first feed, which overwrites a with its output.
    Planar b = a;
    feed(used, a, frames, 0);
    feed(fresh, b, frames, 0);
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < frames; ++i) ASSERT_EQ(a.data[ch][i], b.data[ch][i]) << "channel " << ch << " at " << i;
  }
}

TEST(PartitionedConvolver, SharedInputSpectraMatchOwnTransforms) {
  const int taps = 200, frames = 1000, block = 256;
  std::vector<float> h0 = NoiseVector(taps, 51), h1 = NoiseVector(taps, 52);
  PartConv first, second;
  for (PartConv* c : {&first, &second}) c->Init(1, 44100, block);
  float* ir0[1] = {h0.data()};
  float* ir1[1] = {h1.data()};
  first.SetImpulseResponse(ir0, taps, 1);
  second.SetImpulseResponse(ir1, taps, 1);
  first.SetStoreInputSpectra(true);
  second.useSpectraSource = true;
  // The second convolver takes the input's transform from the first and multiplies it with its own
  // response. Both need the same block size and must be fed the same samples in the same calls.
  second.spectraSource = &first;
  const std::vector<float> x = NoiseVector(frames, 53);
  Planar in(1, frames), o0(1, frames), o1(1, frames);
  in.data[0] = x;
  for (int pos = 0; pos < frames; pos += block) {
    const int n = std::min(block, frames - pos);
    float* i[1] = {in.data[0].data() + pos};
    float* a[1] = {o0.data[0].data() + pos};
    float* b[1] = {o1.data[0].data() + pos};
    // The order matters: the first must have stored the spectra of this call before the second
    // reads them.
    first.Process(i, unsigned(n), a);
    second.Process(i, unsigned(n), b);
  }
  const std::vector<double> r1 = Direct(x, h1, frames);
  for (int i = 0; i < frames; ++i) ASSERT_NEAR(o1.data[0][i], r1[i], 1e-4) << i;
}

// ---------------------------------------------------------------- PartConvNoLock

TEST(ZeroLatencyConvolver, FreshConvolverPassesInputOnEveryOutput) {
  // No response is set, and each of the three outputs still gives the input on both channels. The
  // orders 6 and 10 stand for partitions of 2^6 = 64 to 2^10 = 1024 samples.
  DSP::PartConvNoLock conv(4096, 2, 3, 6, 10, static_cast<DSP::ElementHost*>(nullptr), false);
  const std::vector<float> x = NoiseVector(500, 61);
  Planar in(2, 500);
  in.data[0] = x;
  in.data[1] = x;
  std::vector<Planar> outs(3, Planar(2, 500));
  float** o[3] = {outs[0].get(), outs[1].get(), outs[2].get()};
  float** i[1] = {in.get()};
  conv.Process(500, i, o, false);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < 500; ++s) ASSERT_NEAR(outs[k].data[c][s], x[s], 1e-6);
}

// A plan takes two partitions of the smallest size, then doubles up to the largest and repeats
// that one until the response is covered: for 1500 taps 64 + 64 + 128 + 256 + 512 + 1024 = 2048.
// The tail counts the partitions of the largest size after the first partition, nine of 512 for
// 5000 taps.
TEST(ZeroLatencyConvolver, PartitionPlans) {
  struct Case {
    unsigned length, minOrder, maxOrder;
    std::vector<unsigned> sizes;
    unsigned tail;
  } cases[] = {
      {1500, 10, 10, {1024, 1024}, 1},
      {1500, 6, 10, {64, 64, 128, 256, 512, 1024}, 1},
      {64, 6, 10, {64}, 0},
      {200, 6, 10, {64, 64, 128}, 0},
      {5000, 8, 9, {256, 256, 512, 512, 512, 512, 512, 512, 512, 512, 512}, 9},
  };
  for (const auto& c : cases) {
    DSP::PartConvNoLock conv(c.length, 1, 1, c.minOrder, c.maxOrder, static_cast<DSP::ElementHost*>(nullptr), false);
    std::vector<float> h(c.length, 0.1f);
    float* ir[1] = {h.data()};
    conv.SetImpulseResponse(c.length, ir, false, false);
    EXPECT_EQ(conv.GetPartitionSizes(), c.sizes) << c.length << " " << c.minOrder;
    EXPECT_EQ(conv.GetNumTailPartitions(), c.tail) << c.length << " " << c.minOrder;
  }
}

TEST(ZeroLatencyConvolver, LongResponseEqualsDirectConvolutionForAnyCallSizes) {
  const size_t taps = 100000, frames = 104000;
  const std::vector<float> h = NoiseVector(taps, 71, 2e-5f);
  const std::vector<float> x = SparseProbe(frames, 72);
  const std::vector<double> ref = Direct(x, h, frames);
  const double tolerance = 2e-5 * MaxAbs(ref);
  struct Orders {
    unsigned minOrder, maxOrder;
  } plans[] = {{6, 10}, {9, 9}};
  for (const auto& p : plans) {
    DSP::PartConvNoLock conv(unsigned(taps), 1, 1, p.minOrder, p.maxOrder, static_cast<DSP::ElementHost*>(nullptr),
                             false);
    float* ir[1] = {const_cast<float*>(h.data())};
    conv.SetImpulseResponse(unsigned(taps), ir, false, false);
    std::vector<float> y = x;
    size_t pos = 0, call = 0;
    HeapCounter::Begin();
    while (pos < frames) {
      // 12 is the number of entries in kCallSizes; change both together.
      const size_t n = std::min<size_t>(kCallSizes[call++ % 12], frames - pos);
      conv.Process(unsigned(n), y.data() + pos);
      pos += n;
    }
    EXPECT_EQ(HeapCounter::End(), 0u);
    for (size_t i = 0; i < frames; ++i) ASSERT_NEAR(y[i], ref[i], tolerance) << p.minOrder << " at " << i;
  }
}

TEST(ZeroLatencyConvolver, ChannelsTimesResponsesAndAccumulate) {
  // The partitions here range from 32 to 128 samples, so the 2000 frames pass through the largest
  // ones many times.
  const unsigned taps = 700, frames = 2000;
  std::vector<float> h0 = NoiseVector(taps, 81, 1e-3f), h1 = NoiseVector(taps, 82, 1e-3f);
  DSP::PartConvNoLock conv(taps, 2, 2, 5, 7, static_cast<DSP::ElementHost*>(nullptr), false);
  float* irs[2] = {h0.data(), h1.data()};
  conv.SetImpulseResponse(taps, irs, false, false);
  Planar in(2, frames);
  in.data[0] = NoiseVector(frames, 83);
  in.data[1] = NoiseVector(frames, 84);
  std::vector<Planar> outs(2, Planar(2, frames));
  // The outputs start at 1 and not 0, so a call that overwrites where it should add gives ref
  // instead of 1 + ref.
  for (auto& o : outs)
    for (auto& ch : o.data) std::fill(ch.begin(), ch.end(), 1.0f);
  unsigned pos = 0, call = 0;
  while (pos < frames) {
    const unsigned n = std::min(kCallSizes[call++ % 12], frames - pos);
    float* ip[2] = {in.data[0].data() + pos, in.data[1].data() + pos};
    float* o0[2] = {outs[0].data[0].data() + pos, outs[0].data[1].data() + pos};
    float* o1[2] = {outs[1].data[0].data() + pos, outs[1].data[1].data() + pos};
    float** i3[1] = {ip};
    // Outputs are indexed by response first and channel second: each of the two responses filters
    // both input channels, which makes four output signals.
    float** o3[2] = {o0, o1};
    conv.Process(n, i3, o3, true);
    pos += n;
  }
  const std::vector<float>* hs[2] = {&h0, &h1};
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 2; ++c) {
      const std::vector<double> ref = Direct(in.data[size_t(c)], *hs[k], frames);
      for (unsigned i = 0; i < frames; ++i) ASSERT_NEAR(outs[size_t(k)].data[size_t(c)][i], 1.0 + ref[i], 1e-4);
    }
}

TEST(ZeroLatencyConvolver, SameLengthSwapKeepsOrClearsPendingOutput) {
  const unsigned taps = 1000;
  std::vector<float> h = NoiseVector(taps, 91), g = NoiseVector(taps, 92);
  for (bool keep : {true, false}) {
    DSP::PartConvNoLock conv(taps, 1, 1, 6, 8, static_cast<DSP::ElementHost*>(nullptr), false);
    float* ir[1] = {h.data()};
    conv.SetImpulseResponse(taps, ir, false, false);
    std::vector<float> buf(taps, 0.0f);
    buf[0] = 1.0f;
    // Only the impulse at sample 0 is ever non-zero, so what comes out after the swap was computed
    // before it. The call ends at 100, inside the second block of 64.
    conv.Process(100, buf.data());
    float* ir2[1] = {g.data()};
    HeapCounter::Begin();
    // keep decides what happens to output that is computed but not yet played. Neither choice may
    // use the heap.
    conv.SetImpulseResponse(taps, ir2, keep, false);
    EXPECT_EQ(HeapCounter::End(), 0u);
    conv.Process(taps - 100, buf.data() + 100);
    // Output already summed before the swap (up to the next level block at
    // 128) is kept or dropped.
    for (unsigned i = 100; i < 128; ++i) ASSERT_NEAR(buf[i], keep ? h[i] : 0.0f, 1e-4) << keep << " " << i;
  }
}

TEST(ZeroLatencyConvolver, HostPoolsServeScratchAndTransforms) {
  // Declared before the convolvers that hold a pointer to it, so it is destroyed after them.
  BlocksTest::ScratchHost host;
  const unsigned taps = 3000, frames = 5000;
  std::vector<float> h = NoiseVector(taps, 95, 1e-3f);
  DSP::PartConvNoLock conv(taps, 1, 1, 6, 9, &host, true);
  // The convolver has its scratch need reserved by now, so Process can take it from the host's
  // arena and never has to fall back to the heap.
  EXPECT_GE(host.ArenaSize(), conv.ScratchBytes());
  float* ir[1] = {h.data()};
  conv.SetImpulseResponse(taps, ir, false, true);
  const std::vector<float> x = SparseProbe(frames, 96);
  std::vector<float> y = x;
  HeapCounter::Begin();
  for (unsigned pos = 0; pos < frames; pos += 100) conv.Process(100, y.data() + pos);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(host.heapFallbacks, 0);
  EXPECT_EQ(host.outOfOrderFrees, 0);
  // Scratch memory is borrowed for the length of a call only. Nothing is in use between calls, and
  // the count above shows that it went back in reverse order of taking.
  EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
  const std::vector<double> ref = Direct(x, h, frames);
  for (unsigned i = 0; i < frames; ++i) ASSERT_NEAR(y[i], ref[i], 1e-3) << i;

  // A new length within the reservation re-plans without the heap.
  std::vector<float> shorter = NoiseVector(2000, 97);
  float* ir2[1] = {shorter.data()};
  // 2000 taps fit the 3000 the convolver was built for, so the new partition plan is laid out in
  // memory it already owns.
  HeapCounter::Begin();
  conv.SetImpulseResponse(2000, ir2, false, true);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(host.heapFallbacks, 0);
  conv.SetImpulseResponse(taps, ir, false, true);

  // A copy runs on its own and gives the same samples.
  DSP::PartConvNoLock copy(conv);
  std::vector<float> a(256), b(256);
  for (unsigned i = 0; i < 256; ++i) a[i] = b[i] = x[i];
  conv.Process(256, a.data());
  copy.Process(256, b.data());
  for (unsigned i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(a[i], b[i]);
}

/*
 * Exercises a planar sample buffer, the views onto it, and the block-size handling of
 * AudioProcessor. The buffer tests fill in values that encode channel and frame, then resize, copy
 * or append and look for those values at their new places, while a shared helper compares
 * pointers, spans and capacity. The view tests keep the buffer in a unique_ptr so that it can die
 * before its views, whose pointers must then read null. The last test uses no buffer and records
 * the Init calls that Process makes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/kernels/AudioProcessor.h"
#include "dsp/blocks/MultichannelBuffer.h"

namespace {

using DSP::MultichannelBuffer;
using View = DSP::MultichannelBufferView<float>;
using ConstView = DSP::MultichannelBufferView<const float>;

// Fills channel c, frame i with c * 1000 + i + 1.
void FillPattern(MultichannelBuffer& b) {
  // The + 1 keeps every sample non-zero, so a kept sample cannot pass for a zero-filled one.
  // Values stay distinct between channels up to 1000 frames.
  for (unsigned c = 0; c < b.getNumChannels(); ++c)
    for (unsigned i = 0; i < b.getNumFrames(); ++i) b.channel(c)[i] = static_cast<float>(c * 1000 + i + 1);
}

// Channels lie one capacity apart, not one frame count apart: with capacity 20 and 10 frames in
// use, channel 1 starts 20 floats after channel 0.
void ExpectConsistent(const MultichannelBuffer& b) {
  // A failed ASSERT leaves this helper before the loop can index past the spans; the calling test
  // still goes on.
  ASSERT_EQ(b.getNumChannels(), b.getChannelSpans().size());
  for (unsigned c = 0; c < b.getNumChannels(); ++c) {
    EXPECT_EQ(b.getChannelPointers()[c], b.getChannelSpans()[c].data);
    EXPECT_EQ(b.getNumFrames(), b.getChannelSpans()[c].frames);
    if (c > 0 && b.getCapacity() > 0) {
      EXPECT_EQ(b.channel(c - 1) + b.getCapacity(), b.channel(c));
    }
  }
}

TEST(MultichannelBuffer, EmptyBufferHasNoStorage) {
  MultichannelBuffer b(2, 0);
  EXPECT_EQ(2u, b.getNumChannels());
  EXPECT_EQ(0u, b.getCapacity());
  for (unsigned c = 0; c < 2; ++c) {
    EXPECT_EQ(nullptr, b.channel(c));
    EXPECT_EQ(nullptr, b.getChannelSpans()[c].data);
    EXPECT_EQ(0u, b.getChannelSpans()[c].frames);
  }
}

TEST(MultichannelBuffer, GrowingKeepsSamplesAndZeroesTheRestShrinkingKeepsCapacity) {
  MultichannelBuffer b(3, 100);
  FillPattern(b);
  // At a stride of 300, channel 2 starts at sample 600, so growing has to place each channel
  // separately rather than extend one run.
  b.setNumFrames(300);
  EXPECT_EQ(300u, b.getCapacity());
  ExpectConsistent(b);
  for (unsigned c = 0; c < 3; ++c) {
    for (unsigned i = 0; i < 100; ++i) ASSERT_EQ(static_cast<float>(c * 1000 + i + 1), b.channel(c)[i]);
    for (unsigned i = 100; i < 300; ++i) ASSERT_EQ(0.0f, b.channel(c)[i]) << c << " " << i;
  }
  b.setNumFrames(100);
  EXPECT_EQ(300u, b.getCapacity());
  EXPECT_EQ(100u, b.getChannelSpans()[2].frames);
  // 2 * 1000 + 98 + 1 = 2099: shrinking lowers the frame count and leaves the samples where they
  // are.
  EXPECT_EQ(2099.0f, b.channel(2)[98]);
  // resize alone reserves without touching the frames in use.
  b.resize(50);
  EXPECT_EQ(300u, b.getCapacity());
  // 400 exceeds the capacity of 300, so the storage must grow, yet the 100 frames in use and their
  // values survive.
  b.resize(400);
  EXPECT_EQ(100u, b.getNumFrames());
  EXPECT_EQ(1100.0f, b.channel(1)[99]);
}

TEST(MultichannelBuffer, CopyAndAssignment) {
  MultichannelBuffer src(2, 10);
  FillPattern(src);
  MultichannelBuffer copy(src);
  ExpectConsistent(copy);
  EXPECT_NE(src.channel(0), copy.channel(0));
  EXPECT_EQ(1010.0f, copy.channel(1)[9]);

  // 1 channel x 40 frames of storage reused as 2 channels of 20: the source's
  // 10 frames fit without reallocating.
  MultichannelBuffer dst(1, 40);
  // The address is kept to prove that the assignment reuses this block.
  const float* block = dst.channel(0);
  dst = src;
  EXPECT_EQ(2u, dst.getNumChannels());
  EXPECT_EQ(20u, dst.getCapacity());
  EXPECT_EQ(10u, dst.getNumFrames());
  EXPECT_EQ(block, dst.channel(0));
  ExpectConsistent(dst);
  for (unsigned i = 0; i < 10; ++i) {
    EXPECT_EQ(src.channel(0)[i], dst.channel(0)[i]);
    EXPECT_EQ(src.channel(1)[i], dst.channel(1)[i]);
  }

  // Fewer frames of storage than the source needs: it grows.
  MultichannelBuffer big(4, 50);
  FillPattern(big);
  MultichannelBuffer small(1, 30);
  small = big;
  EXPECT_EQ(50u, small.getCapacity());
  ExpectConsistent(small);
  // The source needs 4 x 50 = 200 samples; checking the last one, 3 * 1000 + 49 + 1, shows that
  // the copy reached the end.
  EXPECT_EQ(3050.0f, small.channel(3)[49]);
}

TEST(MultichannelBuffer, Append) {
  MultichannelBuffer a(2, 3);
  FillPattern(a);
  MultichannelBuffer mono(1, 5);
  // A differing channel count is refused and leaves the frame count as it was.
  EXPECT_FALSE(a.append(mono));
  EXPECT_EQ(3u, a.getNumFrames());

  MultichannelBuffer empty(2);
  EXPECT_TRUE(a.append(empty));
  EXPECT_EQ(3u, a.getNumFrames());

  MultichannelBuffer b(2, 2);
  FillPattern(b);
  EXPECT_TRUE(a.append(b));
  ASSERT_EQ(5u, a.getNumFrames());
  ExpectConsistent(a);
  // The pattern restarts at 1001 because b numbers its own frames from 0.
  const float expect1[] = {1001, 1002, 1003, 1001, 1002};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(expect1[i], a.channel(1)[i]);

  // Source and destination are the same buffer, so growing must not lose the samples still to be
  // copied. Frame 9 repeats frame 4, which is 1002.
  EXPECT_TRUE(a.append(a));
  ASSERT_EQ(10u, a.getNumFrames());
  EXPECT_EQ(1002.0f, a.channel(1)[9]);
}

TEST(MultichannelBufferView, ViewsOfBufferAndRawPointers) {
  MultichannelBuffer b(2, 8);
  FillPattern(b);
  View v(b);
  EXPECT_EQ(2u, v.getNumChannels());
  EXPECT_EQ(8u, v.getNumFrames());
  EXPECT_EQ(b.channel(1), v.channel(1));
  EXPECT_EQ(nullptr, v.channel(2));
  EXPECT_EQ(0u, v.span(23).frames);

  View head = v.first(3);
  EXPECT_EQ(3u, head.getNumFrames());
  EXPECT_EQ(3u, head.span(0).frames);
  EXPECT_EQ(b.channel(0), head.channel(0));
  EXPECT_EQ(8u, v.first(100).getNumFrames());

  View tail = v.skip(5);
  EXPECT_EQ(3u, tail.getNumFrames());
  EXPECT_EQ(b.channel(1) + 5, tail.span(1).data);
  EXPECT_EQ(1006.0f, tail.channel(1)[0]);
  // The skip is clamped to the 8 frames present, which leaves a pointer one past the last frame,
  // not null, with nothing to read.
  View none = v.skip(100);
  EXPECT_EQ(0u, none.getNumFrames());
  EXPECT_EQ(b.channel(0) + 8, none.span(0).data);
  EXPECT_EQ(b.channel(0) + 8, none.channel(0));

  float left[4] = {1, 2, 3, 4}, right[4] = {5, 6, 7, 8};
  float* raw[2] = {left, right};
  View r(2, 4, raw);
  ConstView c(r.skip(1));
  EXPECT_EQ(3u, c.getNumFrames());
  EXPECT_EQ(6.0f, c.channel(1)[0]);
}

TEST(MultichannelBufferView, DyingBufferEmptiesEveryView) {
  auto b = std::make_unique<MultichannelBuffer>(2, 16);
  View v(*b);
  // Made from v rather than from the buffer, yet the buffer's end has to reach it too.
  View derived = v.skip(4);
  ConstView constant(derived);
  std::unique_ptr<View> early(new View(*b));
  early.reset();  // a view that goes first unlinks itself
  {
    View temp(*b);
    ConstView fromTemp(temp);
    (void)fromTemp;
  }
  b.reset();
  // The loop covers the slots beyond the two channels as well. Only pointers are cleared while
  // frame counts stay, so a holder has to test the pointer, not the count.
  for (unsigned i = 0; i < View::kMaxChannels; ++i) {
    EXPECT_EQ(nullptr, v.channel(i));
    EXPECT_EQ(nullptr, v.span(i).data);
    EXPECT_EQ(16u, v.span(i).frames);
    EXPECT_EQ(nullptr, derived.channel(i));
    EXPECT_EQ(nullptr, constant.channel(i));
  }
  EXPECT_EQ(16u, v.getNumFrames());
  EXPECT_EQ(12u, derived.getNumFrames());
}

TEST(MultichannelBufferView, ViewCopiedFromTemporaryStaysTracked) {
  auto b = std::make_unique<MultichannelBuffer>(1, 4);
  std::unique_ptr<ConstView> kept;
  {
    View temp(*b);
    // The view from first(2) dies with this statement and temp at the brace, so kept must be tied
    // to the buffer itself, not to the view it was copied from.
    kept.reset(new ConstView(temp.first(2)));
  }
  EXPECT_NE(nullptr, kept->channel(0));
  b.reset();
  EXPECT_EQ(nullptr, kept->channel(0));
  EXPECT_EQ(2u, kept->getNumFrames());
}

class RecordingProcessor : public DSP::AudioProcessor {
 public:
  void Init(int channels, int param, int blockSize) override {
    AudioProcessor::Init(channels, param, blockSize);
    inits.push_back(blockSize);
  }
  std::vector<int> inits;
};

TEST(AudioProcessor, ProcessGrowsBlockSizeThroughInit) {
  RecordingProcessor p;
  p.Init(2, 48000, 256);
  p.Process(nullptr, 256, nullptr);
  EXPECT_EQ((std::vector<int>{256}), p.inits);
  // 1024 exceeds the 256 set up before, so Process calls the virtual Init again, passing on the
  // channel count and parameter it already had.
  p.Process(nullptr, 1024, nullptr);
  EXPECT_EQ((std::vector<int>{256, 1024}), p.inits);
  EXPECT_EQ(1024, p.GetMaxBlockSize());
  EXPECT_EQ(2, p.GetNumChannels());
  EXPECT_EQ(48000, p.GetSubclassParam());
  p.Process(nullptr, 512, nullptr);
  EXPECT_EQ(2u, p.inits.size());
}

}  // namespace

/*
 * Tests BlockRebuffer, which cuts host calls of varying length into blocks of a fixed size N and
 * returns the results N - 1 frames late. A host call follows one protocol: Push the host's
 * buffers, call Next until it returns false and process each block it gives, then Finish, after
 * which the buffers are read. Stream wraps that loop for tests on a whole signal; the other tests
 * drive the adapter by hand to look at pointers, event positions and state. The samples are small
 * whole numbers, so floats can be compared exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/blocks/BlockRebuffer.h"

namespace {

// Drives a stereo adapter over a stream in the given host block sizes; the
// processor writes -2 x into its output and checks the block size.
struct Stream {
  Stream(unsigned blockSize, bool separateOutputs) : rb(2, 2, 0), n(blockSize), separate(separateOutputs) {
    rb.Reserve(256, blockSize);
    rb.SetBlockSize(blockSize);
  }

  void Run(const std::vector<unsigned>& sizes, unsigned total) {
    input.resize(2);
    // The expected results are 0 or at most -2, so a -1 left in a buffer marks a frame that nobody
    // wrote.
    output.assign(2, std::vector<float>(total, -1.0f));
    for (unsigned c = 0; c < 2; ++c) {
      input[c].resize(total);
      // Channel 0 counts 1, 2, 3 and channel 1 counts 1001, 1002, 1003. With at most 300 frames
      // the two ranges never meet, so swapped channels or a slip of one frame show in the value.
      for (unsigned i = 0; i < total; ++i) input[c][i] = static_cast<float>(i + 1 + 1000 * c);
    }
    unsigned pos = 0;
    for (size_t k = 0; pos < total; ++k) {
      unsigned h = std::min(sizes[k % sizes.size()], total - pos);
      std::vector<float> l(input[0].begin() + pos, input[0].begin() + pos + h);
      std::vector<float> r(input[1].begin() + pos, input[1].begin() + pos + h);
      std::vector<float> ol(h, -1.0f), orr(h, -1.0f);
      float* in[2] = {l.data(), r.data()};
      float* out[2] = {ol.data(), orr.data()};
      // With a null output array the results land in the pushed input buffers, which is why the
      // copy below reads l and r when separate is false.
      rb.Push(h, in, separate ? out : nullptr, nullptr, checked_value<unsigned>(), checked_value<unsigned>());
      unsigned frames;
      float* ip[2];
      float* op[2];
      checked_value<int> ev, end;
      while (rb.Next(frames, ip, op, ev, end, nullptr)) {
        // At block size 0 the adapter passes through, and its one block has the host's length.
        EXPECT_EQ(n ? n : h, frames);
        for (unsigned c = 0; c < 2; ++c)
          for (unsigned i = 0; i < frames; ++i) op[c][i] = -2.0f * ip[c][i];
        ++blocks;
      }
      EXPECT_EQ(0u, frames);
      rb.Finish(true);
      for (unsigned i = 0; i < h; ++i) {
        output[0][pos + i] = separate ? ol[i] : l[i];
        output[1][pos + i] = separate ? orr[i] : r[i];
      }
      pos += h;
    }
  }

  void ExpectDelayed(unsigned delay) const {
    for (unsigned c = 0; c < 2; ++c)
      for (size_t i = 0; i < output[c].size(); ++i) {
        // With a delay of 3, frames 0 to 2 are silence and frame 3 of channel 0 is -2 x input[0] =
        // -2.
        float want = i < delay ? 0.0f : -2.0f * input[c][i - delay];
        ASSERT_EQ(want, output[c][i]) << "channel " << c << " frame " << i;
      }
  }

  DSP::BlockRebuffer rb;
  unsigned n;
  bool separate;
  // Adds up over successive Run calls, while input and output are rebuilt by each; a test that
  // runs twice must clear it in between.
  unsigned blocks = 0;
  std::vector<std::vector<float>> input, output;
};

TEST(BlockRebuffer, OutputIsProcessedInputDelayedByBlockMinusOne) {
  const std::vector<std::vector<unsigned>> patterns = {{1}, {4}, {3, 5, 1, 8}, {64}, {2, 2, 7, 100, 1}};
  for (unsigned n : {1u, 4u, 16u}) {
    for (bool separate : {false, true}) {
      for (const auto& sizes : patterns) {
        Stream s(n, separate);
        EXPECT_EQ(n - 1, s.rb.GetLatency());
        s.Run(sizes, 300);
        SCOPED_TRACE(testing::Message() << "N " << n << " separate " << separate << " first size " << sizes[0]);
        s.ExpectDelayed(n - 1);
        // Only full blocks are processed: at N = 16 that is 18 blocks or 288 frames, and the last
        // 12 frames stay inside. The 300 outputs need only 300 - 15 = 285 processed frames, so
        // none is missing.
        EXPECT_EQ(300 / n, s.blocks);
      }
    }
  }
}

TEST(BlockRebuffer, PassThroughHandsOutHostBlockOnce) {
  Stream s(0, true);
  EXPECT_EQ(0u, s.rb.GetLatency());
  s.Run({5, 9}, 40);
  s.ExpectDelayed(0);
  // The host sizes run 5, 9, 5, 9, 5 and a last call cut to the remaining 7, which makes six calls
  // with one block each.
  EXPECT_EQ(6u, s.blocks);

  // A new adapter passes through as long as SetBlockSize has not been called. Without separate
  // outputs, input and output of the block are both the host's own memory, and the event position
  // comes out unchanged.
  DSP::BlockRebuffer rb(1, 1, 0);
  float x[3] = {1, 2, 3};
  float* in[1] = {x};
  rb.Push(3, in, nullptr, nullptr, checked_value<unsigned>(2u), checked_value<unsigned>());
  unsigned frames;
  float* ip[1];
  float* op[1];
  checked_value<int> ev, end;
  ASSERT_TRUE(rb.Next(frames, ip, op, ev, end, nullptr));
  EXPECT_EQ(3u, frames);
  EXPECT_EQ(x, ip[0]);
  EXPECT_EQ(x, op[0]);
  EXPECT_EQ(checked_value<int>(2), ev);
  EXPECT_FALSE(end.valid());
  EXPECT_FALSE(rb.Next(frames, ip, op, ev, end, nullptr));
  // The closing call of Next clears the pointers and sets both positions to a valid 0, even the
  // end position that was invalid a moment before.
  EXPECT_EQ(nullptr, ip[0]);
  EXPECT_EQ(checked_value<int>(0), ev);
  EXPECT_EQ(checked_value<int>(0), end);
  rb.Finish(true);
}

TEST(BlockRebuffer, SmallHostBlockComesFromOutputFifo) {
  DSP::BlockRebuffer rb(1, 1, 0);
  rb.SetBlockSize(8);
  float x[3] = {1, 2, 3};
  float* in[1] = {x};
  rb.Push(3, in, nullptr, nullptr, checked_value<unsigned>(), checked_value<unsigned>());
  // Preset to a wrong value, to prove that Next writes 0 even when it has no block to give. The
  // host gets 3 of the 7 frames of initial silence.
  unsigned frames = 99;
  float* ip[1];
  checked_value<int> ev, end;
  EXPECT_FALSE(rb.Next(frames, ip, nullptr, ev, end, nullptr));
  EXPECT_EQ(0u, frames);
  rb.Finish(true);
  EXPECT_EQ(0.0f, x[0]);
  EXPECT_EQ(0.0f, x[2]);
}

TEST(BlockRebuffer, MissingSecondChannelProcessesOne) {
  DSP::BlockRebuffer rb(2, 2, 0);
  rb.SetBlockSize(2);
  float x[4] = {1, 2, 3, 4};
  float* in[2] = {x, nullptr};
  rb.Push(4, in, nullptr, nullptr, checked_value<unsigned>(), checked_value<unsigned>());
  unsigned frames;
  float* ip[2];
  float* op[2];
  checked_value<int> ev, end;
  int count = 0;
  while (rb.Next(frames, ip, op, ev, end, nullptr)) {
    EXPECT_NE(nullptr, ip[0]);
    EXPECT_EQ(nullptr, ip[1]);
    EXPECT_EQ(nullptr, op[1]);
    ++count;
  }
  EXPECT_EQ(2, count);
  rb.Finish(true);
  // The loop never writes op[0], and the input still comes back one frame late: without separate
  // outputs an unprocessed block returns what it was given.
  EXPECT_EQ((std::vector<float>{0, 1, 2, 3}), std::vector<float>(x, x + 4));
}

TEST(BlockRebuffer, EventPositionsInBlockCoordinates) {
  DSP::BlockRebuffer rb(1, 1, 0);
  rb.SetBlockSize(4);
  std::vector<float> x(10, 0.0f);
  float* in[1] = {x.data()};
  // Three frames already wait in the FIFO.
  rb.Push(3, in, nullptr, nullptr, checked_value<unsigned>(), checked_value<unsigned>());
  unsigned frames;
  float* ip[1];
  checked_value<int> ev, end;
  EXPECT_FALSE(rb.Next(frames, ip, nullptr, ev, end, nullptr));
  rb.Finish(true);
  // Event at host frame 2 (FIFO frame 5), end 4 frames after it (FIFO frame 9).
  rb.Push(10, in, nullptr, nullptr, checked_value<unsigned>(2u), checked_value<unsigned>(4u));
  struct Want {
    checked_value<int> ev, end;
  } want[] = {
      {checked_value<int>(), checked_value<int>()},     // frames 0..3: event at 5, end at 9
      {checked_value<int>(1), checked_value<int>()},    // frames 4..7
      {checked_value<int>(-3), checked_value<int>(1)},  // frames 8..11
  };
  // The FIFO holds 3 + 10 = 13 frames, so three blocks come out and one frame waits. A position is
  // the FIFO frame minus the block's first frame: 5 - 4 = 1 in the second block and 5 - 8 = -3 in
  // the third, where the event began earlier and its end falls at 9 - 8 = 1.
  for (const Want& w : want) {
    ASSERT_TRUE(rb.Next(frames, ip, nullptr, ev, end, nullptr));
    EXPECT_EQ(w.ev, ev);
    EXPECT_EQ(w.end, end);
  }
  EXPECT_FALSE(rb.Next(frames, ip, nullptr, ev, end, nullptr));
  rb.Finish(false);
}

TEST(BlockRebuffer, ResetOnceUntilDirty) {
  Stream s(4, false);
  s.Run({3}, 30);
  EXPECT_FALSE(s.rb.IsClean());
  s.rb.Reset();
  EXPECT_TRUE(s.rb.IsClean());
  s.rb.Reset();
  EXPECT_TRUE(s.rb.IsClean());
  s.rb.MarkDirty();
  EXPECT_FALSE(s.rb.IsClean());
  // After a reset the stream starts over with N - 1 frames of silence.
  s.rb.Reset();
  // The first run left 30 - 7 x 4 = 2 frames waiting for a full block. Had the reset kept them,
  // they would turn up in the second run's output.
  s.blocks = 0;
  s.Run({5}, 40);
  s.ExpectDelayed(3);
}

TEST(BlockRebuffer, AuxOutputsFollowTheSameDelay) {
  DSP::BlockRebuffer rb(1, 1, 1);
  rb.Reserve(16, 4);
  rb.SetBlockSize(4);
  std::vector<float> auxOut;
  for (int call = 0; call < 6; ++call) {
    std::vector<float> x(3), o(3), a(3, -1.0f);
    for (int i = 0; i < 3; ++i) x[i] = static_cast<float>(call * 3 + i + 1);
    float* in[1] = {x.data()};
    float* out[1] = {o.data()};
    float* aux[1] = {a.data()};
    rb.Push(3, in, out, aux, checked_value<unsigned>(), checked_value<unsigned>());
    unsigned frames;
    float* ip[1];
    float* op[1];
    float* ap[1];
    checked_value<int> ev, end;
    while (rb.Next(frames, ip, op, ev, end, ap))
      for (unsigned i = 0; i < frames; ++i) {
        op[0][i] = ip[0][i];
        ap[0][i] = 10 * ip[0][i];
      }
    rb.Finish(true);
    auxOut.insert(auxOut.end(), a.begin(), a.end());
  }
  // Input frame i - 3 holds the value i - 2, so aux frame 3 is 10 and frame 4 is 20. The unsigned
  // i - 2 is evaluated only from i = 3 on and so cannot wrap.
  for (size_t i = 0; i < auxOut.size(); ++i) EXPECT_EQ(i < 3 ? 0.0f : 10.0f * (i - 2), auxOut[i]) << i;
}

}  // namespace

#include "dsp/element/BusAdapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/HeapCounter.h"

using TestSupport::HeapCounter;

namespace {

// Runs one host block of the given size through the adapter, processing
// nothing; answers the heap calls it made and leaves the output in out.
unsigned RunBlock(DSP::BusAdapter& adapter, std::vector<float> (&audio)[2], unsigned frames) {
  float* channels[2] = {audio[0].data(), audio[1].data()};
  HeapCounter::Begin();
  adapter.Push(frames, channels, channels, DSP::BlockPosition(), DSP::BlockPosition());
  unsigned ready = 0;
  float* input[2] = {};
  DSP::BlockPosition a, b;
  while (adapter.Pull(ready, input, nullptr, a, b)) {
  }
  adapter.Finish(true);
  return HeapCounter::End();
}

}  // namespace

// An element bus that hands the host's blocks through reserves nothing (the
// suite has hundreds of them: 96 KB each at stereo and 8192 frames); one
// with a granularity reserves at setup, so that taking a fixed size up to it
// on the processing thread makes no heap call, and delays by the size.
TEST(BusAdapter, OnlyABusThatCanBufferReservesAndThenRunsWithoutTheHeap) {
  ASSERT_TRUE(HeapCounter::Active());
  HeapCounter::Begin();
  DSP::BusAdapter through(2, 2, 0);
  through.Setup(8192, 0);
  HeapCounter::End();
  EXPECT_LT(HeapCounter::Largest(), size_t(1024)) << "a pass-through bus reserved its buffers";
  std::vector<float> audio[2] = {std::vector<float>(512, 0.25f), std::vector<float>(512, -0.25f)};
  EXPECT_EQ(RunBlock(through, audio, 512), 0u);
  EXPECT_EQ(audio[0][0], 0.25f);

  DSP::BusAdapter fixed(2, 2, 0);
  fixed.Setup(8192, 256);
  HeapCounter::Begin();
  fixed.SetFixedBlockSize(256);
  EXPECT_EQ(HeapCounter::End(), 0u);
  for (unsigned block = 0; block < 8; ++block) {
    for (unsigned k = 0; k < 512; ++k) audio[0][k] = audio[1][k] = float(block * 512 + k + 1);
    EXPECT_EQ(RunBlock(fixed, audio, 512), 0u) << block;
    if (block > 0) {
      EXPECT_EQ(audio[0][300], float(block * 512 + 300 + 1 - 255)) << block;
    }
  }
}

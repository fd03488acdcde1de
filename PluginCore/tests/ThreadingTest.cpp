#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PluginTestSupport.h"

using namespace PluginTest;

// The processing thread runs blocks while the UI thread moves "Gain": every
// block is scaled by exactly one of the values the UI wrote, in the order
// written, and the processing thread allocates nothing.
TEST(PluginThreading, UIChangesLandWholeAtBlockBoundaries) {
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  std::vector<float> written;
  for (int k = 0; k < 200; ++k) written.push_back(0.5f + 0.01f * float(k));

  constexpr unsigned kFrames = 256;
  constexpr unsigned kBlocks = 200000;
  std::vector<float> gains(kBlocks, -1.0f);
  std::vector<int> mixed(kBlocks, 0);
  std::atomic<bool> started{false};
  std::atomic<bool> uiDone{false};
  unsigned processed = 0;
  unsigned allocations = 0;

  std::thread processing([&]() {
    Audio audio(2, kFrames);
    PluginTransportInfo transport{};
    PluginProcessBlock block{};
    block.frames = kFrames;
    block.channels = audio.get();
    block.transport = &transport;
    unsigned tail = 0;
    for (unsigned b = 0; b < kBlocks && tail < 20; ++b) {
      if (uiDone) ++tail;
      processed = b + 1;
      for (auto& c : audio.data) std::fill(c.begin(), c.end(), 1.0f);
      if (b == 8) AllocationCounter::Begin();
      Call(22, 0, i.core, &block);
      if (b == 8) started = true;
      const float first = audio.data[0][0];
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned f = 0; f < kFrames; ++f)
          if (audio.data[c][f] != first) mixed[b] = 1;
      gains[b] = first;
    }
    allocations = AllocationCounter::End();
  });
  while (!started) std::this_thread::yield();
  for (float g : written) {
    PluginValueRequest r{0, g};
    ASSERT_EQ(Call(11, 1, i.core, &r), kPluginDone);
    std::this_thread::yield();
  }
  uiDone = true;
  processing.join();
  ASSERT_LT(processed, kBlocks) << "the processing thread stopped before the UI was done";

  EXPECT_EQ(allocations, 0u);
  size_t position = 0;
  for (unsigned b = 9; b < processed; ++b) {
    ASSERT_EQ(mixed[b], 0) << "block " << b << " changed inside the block";
    if (gains[b] == 1.0f && position == 0) continue;
    size_t k = position;
    while (k < written.size() && written[k] != gains[b]) ++k;
    ASSERT_LT(k, written.size()) << "block " << b << " ran with a value nobody wrote: " << gains[b];
    position = k;
  }
  EXPECT_EQ(gains[processed - 1], written.back()) << "the last change arrives";
}

// The processing slot never waits for the processing section: a block that
// arrives while another thread holds it is skipped, buffers untouched, and
// host automation or a value read on that slot is refused, nothing changed.
TEST(PluginThreading, ProcessingSkipsABlockInsteadOfWaiting) {
  Instance i;
  {
    PluginValueRequest r{0, 0.5f};
    ASSERT_EQ(Call(11, 0, i.core, &r), kPluginDone);
  }
  Audio audio(2, 64);
  for (auto& c : audio.data) std::fill(c.begin(), c.end(), 1.0f);
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  Atomic::CriticalSection& section = *i.plugin().GetThreadController().GetProcessingSection();
  section.Lock();
  int32_t status = -1, setStatus = -1, getStatus = -1;
  PluginValueRequest automation{0, 0.25f}, read{0, -1.0f};
  std::atomic<bool> returned{false};
  std::thread processing([&]() {
    status = Call(22, 0, i.core, &block);
    setStatus = Call(11, 0, i.core, &automation);
    getStatus = Call(10, 0, i.core, &read);
    returned = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!returned && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(returned) << "the processing slot waited for the section";
  section.Unlock();
  processing.join();
  EXPECT_EQ(status, kPluginDone);
  EXPECT_EQ(i.plugin().GetSkippedBlockCount(), 1u) << "the skip is counted";
  EXPECT_EQ(setStatus, kPluginRefused);
  EXPECT_EQ(getStatus, kPluginRefused);
  EXPECT_EQ(read.value, -1.0f);
  EXPECT_EQ(audio.data[0][0], 1.0f) << "the skipped block is left as it was";
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  EXPECT_EQ(audio.data[0][0], 0.5f);
  EXPECT_EQ(i.plugin().GetSkippedBlockCount(), 1u) << "a processed block is not counted";
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "dsp/modules/CodecHandoff.h"
#include "dsp/modules/CodecPreview.h"
#include "dsp/modules/tests/CodecPreviewTestSupport.h"

using DSP::CodecHandoff;

namespace {

constexpr unsigned kFrames = 64;
constexpr unsigned kChannels = 2;
constexpr uint32_t kMark = 1;

// A job with memory, as a codec has: every block comes out one block late
// (the previous input), a restart forgets it. Control requests are logged
// with the number of blocks served before them. `gate` holds the worker
// inside a block to make it fall behind.
struct DelayJob {
  std::vector<float> held = std::vector<float>(kChannels * kFrames, 0.0f);
  std::vector<int> controls;
  std::vector<uint32_t> flags;
  int served = 0;
  std::atomic<bool> gate{true};
  std::atomic<int> waiting{0};
  int disposed = 0;
  // The block served at this count, and the control request made after it,
  // throw as a codec that cannot get its memory does.
  int throwAt = -1;

  CodecHandoff Make(unsigned handoffBlocks) {
    return CodecHandoff(
        kChannels, kFrames, handoffBlocks,
        [this](uint32_t f, uint32_t, void* payload) {
          controls.push_back(served);
          flags.push_back(f);
          if (f & CodecHandoff::kRestart) std::fill(held.begin(), held.end(), 0.0f);
          delete static_cast<int*>(payload);
          if (served == throwAt + 1 && (f & kMark)) throw std::bad_alloc();
        },
        [this](float* const* in, float* const* out) {
          if (!gate.load()) {
            ++waiting;
            while (!gate.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            --waiting;
          }
          if (served == throwAt) {
            ++served;
            throw std::bad_alloc();
          }
          for (unsigned c = 0; c < kChannels; ++c)
            for (unsigned i = 0; i < kFrames; ++i) {
              float& h = held[c * kFrames + i];
              if (out) out[c][i] = h;
              h = in ? in[c][i] : 0.0f;
            }
          ++served;
        },
        [this](void* payload) {
          ++disposed;
          delete static_cast<int*>(payload);
        });
  }
};

// Block b holds the value b + 1 (channel 1: negated).
struct Block {
  std::vector<float> data = std::vector<float>(kChannels * kFrames);
  float* ptrs[kChannels];
  float* const* Fill(int b) {
    for (unsigned c = 0; c < kChannels; ++c) {
      ptrs[c] = data.data() + c * kFrames;
      std::fill(ptrs[c], ptrs[c] + kFrames, c == 0 ? float(b + 1) : -float(b + 1));
    }
    return ptrs;
  }
  // The value of the block if all samples agree, NaN otherwise.
  float Value() const {
    for (unsigned i = 0; i < kFrames; ++i)
      if (data[i] != data[0] || data[kFrames + i] != -data[0]) return std::nanf("");
    return data[0];
  }
};

}  // namespace

TEST(CodecPreviewHandoff, OutputIsTheJobDelayedByWholeHandoffBlocks) {
  EXPECT_EQ(2u, CodecHandoff::HandoffBlocksFor(512, 1152));
  EXPECT_EQ(2u, CodecHandoff::HandoffBlocksFor(1152, 1152));
  EXPECT_EQ(5u, CodecHandoff::HandoffBlocksFor(4096, 1024));
  for (bool runInline : {false, true}) {
    DelayJob job;
    CodecHandoff h = job.Make(3);
    EXPECT_EQ(3u * kFrames, h.GetLatency());
    h.Start();
    Block block;
    for (int b = 0; b < 40; ++b) {
      h.Process(block.Fill(b), runInline);
      // Hand-off of 3 blocks, plus the job's own block.
      const float expected = b >= 4 ? float(b - 4 + 1) : 0.0f;
      ASSERT_EQ(expected, block.Value()) << "block " << b << ", inline " << runInline;
      ASSERT_TRUE(h.WaitIdle());
    }
    EXPECT_EQ(0u, h.GetUnderruns());
    EXPECT_EQ(0u, h.GetLostBlocks());
  }
}

// A job that throws ends neither the worker nor the processing that runs
// it inline: its block comes out silent, the request it served is dropped,
// each is counted, and the blocks after it come out as before.
TEST(CodecPreviewHandoff, AJobThatThrowsGivesSilenceAndServingGoesOn) {
  for (bool runInline : {false, true}) {
    SCOPED_TRACE(runInline ? "inline" : "worker");
    DelayJob job;
    job.throwAt = 6;
    CodecHandoff h = job.Make(2);
    h.Start();
    Block block;
    std::vector<float> out;
    for (int b = 0; b < 16; ++b) {
      if (b == 7) h.Request(kMark, 0, new int(7));
      h.Process(block.Fill(b), runInline);
      out.push_back(block.Value());
      ASSERT_TRUE(h.WaitIdle());
    }
    EXPECT_EQ(2u, h.GetFailedJobs());
    // Block 6's result comes out silent two blocks on; the job, which
    // still holds block 5, gives it for block 7; then all is as before.
    for (int b = 3; b < 16; ++b) EXPECT_EQ(b == 8 ? 0.0f : b == 9 ? 6.0f : float(b - 2), out[b]) << b;
  }
}

TEST(CodecPreviewHandoff, RestartAndRequestsStayInOrderWithTheAudio) {
  DelayJob job;
  CodecHandoff h = job.Make(2);
  h.Start();
  Block block;
  std::vector<float> out;
  for (int b = 0; b < 20; ++b) {
    if (b == 5) h.Request(kMark, 7, new int(5));
    if (b == 10) h.Restart();
    h.Process(block.Fill(b), false);
    out.push_back(block.Value());
    ASSERT_TRUE(h.WaitIdle());
  }
  ASSERT_EQ(2u, job.controls.size());
  EXPECT_EQ(5, job.controls[0]);
  EXPECT_EQ(kMark, job.flags[0]);
  EXPECT_EQ(10, job.controls[1]);
  EXPECT_EQ(CodecHandoff::kRestart, job.flags[1]);
  // Nothing from before the restart comes out after it: two blocks of
  // hand-off silence, the job's forgotten block, then block 10 on.
  for (int b = 10; b < 13; ++b) EXPECT_EQ(0.0f, out[b]) << b;
  for (int b = 13; b < 20; ++b) EXPECT_EQ(float(b - 3 + 1), out[b]) << b;
  EXPECT_EQ(0u, h.GetUnderruns());
}

TEST(CodecPreviewHandoff, AWorkerThatFallsBehindGivesSilenceAndKeepsTheTimeline) {
  // Short stalls (lost blocks run as silence) and a long one (the job restarts).
  for (int stalled : {14, 40}) {
    DelayJob job;
    CodecHandoff h = job.Make(2);
    h.Start();
    Block block;
    int b = 0;
    for (; b < 6; ++b) {
      h.Process(block.Fill(b), false);
      ASSERT_TRUE(h.WaitIdle());
    }
    job.gate = false;
    h.Process(block.Fill(b++), false);
    while (job.waiting.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    // The worker is stuck in block 6; processing goes on without waiting for
    // it, and every result from block 6 on is missing.
    for (int i = 0; i < stalled; ++i, ++b) {
      h.Process(block.Fill(b), false);
      ASSERT_EQ(b - 2 < 6 ? 5.0f : 0.0f, block.Value()) << b;
    }
    EXPECT_EQ(uint64_t(stalled - 1), h.GetUnderruns());
    // The ring holds 2 * 2 + 4 blocks: the rest were lost.
    EXPECT_EQ(uint64_t(stalled + 1 - 8), h.GetLostBlocks());
    job.gate = true;
    ASSERT_TRUE(h.WaitIdle());
    // Late results are dropped; from the first block sent after the stall on
    // the output is exactly the input delayed by 2 + 1 blocks again.
    // The lost blocks count as silence in the job's memory.
    const int resumed = b;
    for (int i = 0; i < 12; ++i, ++b) {
      h.Process(block.Fill(b), false);
      EXPECT_EQ(b - 3 >= resumed ? float(b - 3 + 1) : 0.0f, block.Value()) << b << ", stall " << stalled;
      ASSERT_TRUE(h.WaitIdle());
    }
  }
}

TEST(CodecPreviewHandoff, RequestsThatCannotBeSentKeepTheirPayloadUntilDisposed) {
  DelayJob job;
  {
    CodecHandoff h = job.Make(1);  // ring of 6 blocks
    h.Start();
    job.gate = false;
    Block block;
    for (int b = 0; b < 8; ++b) h.Process(block.Fill(b), false);
    int* first = new int(1);
    int* second = new int(2);
    EXPECT_TRUE(h.Request(kMark, 1, first));
    // One payload waits at a time; the caller keeps the second.
    EXPECT_FALSE(h.Request(kMark, 2, second));
    delete second;
    job.gate = true;
    // Stopping while blocks are unserved neither hangs nor leaks.
  }
  EXPECT_EQ(1, job.disposed);
  EXPECT_TRUE(job.controls.empty());
}

TEST(CodecPreviewHandoff, TheWorkerSleepsUntilBlocksArrive) {
  DelayJob job;
  CodecHandoff h = job.Make(2);
  h.Start();
  // An idle worker does not wake up on its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h.GetWakeUps(), 0u);
  Block b;
  for (int i = 0; i < 8; ++i) {
    h.Process(b.Fill(i), false);
    ASSERT_TRUE(h.WaitIdle());
  }
  EXPECT_EQ(job.served, 8);
  // At most one wake-up for each block sent (a post may find the worker busy).
  const uint64_t woken = h.GetWakeUps();
  EXPECT_GE(woken, 1u);
  EXPECT_LE(woken, 8u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h.GetWakeUps(), woken);
  // A request alone wakes it too.
  h.Request(kMark);
  ASSERT_TRUE(h.WaitIdle());
  EXPECT_EQ(job.flags.back(), kMark);
  h.Stop();
}

TEST(CodecPreviewHandoff, ABypassedPreviewLeavesItsWorkersAsleep) {
  CodecPreviewTest::Host host;
  DSP::CodecPreview e(&host, String("Codec Preview"), 44100, DSP::ChannelConfig(1), Util::FolderPath());
  ASSERT_TRUE(e.GetBypass(DSP::kUIThread));
  const auto in = CodecPreviewTest::Music(2, 44100 / 4, 44100);
  // Set-up may send each worker a restart; after that, bypassed blocks wake
  // neither.
  CodecPreviewTest::Run(host, e, in, 512);
  ASSERT_TRUE(e.WaitForCodecs());
  const uint64_t mp3 = e.GetMP3().GetWorkerWakeUps(), aac = e.GetAAC().GetWorkerWakeUps();
  CodecPreviewTest::Run(host, e, in, 512);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(e.GetMP3().GetWorkerWakeUps(), mp3);
  EXPECT_EQ(e.GetAAC().GetWorkerWakeUps(), aac);
  // Switched on, only the active codec's worker runs.
  e.SetBypass(DSP::kUIThread, false);
  CodecPreviewTest::Run(host, e, in, 512, [&] { ASSERT_TRUE(e.WaitForCodecs()); });
  EXPECT_GT(e.GetAAC().GetWorkerWakeUps(), aac);
  EXPECT_EQ(e.GetMP3().GetWorkerWakeUps(), mp3);
}

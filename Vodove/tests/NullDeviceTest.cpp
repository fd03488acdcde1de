/*
 * Checks a device without hardware that calls an engine callback with blocks of audio, in three
 * pacings: by hand through RunBlocks, timed, and free-running. A device goes from Closed through
 * Open to Running, and back either at once with Stop or step by step with RequestStop, further
 * blocks and Poll. The callback reaches its test object through the context pointer and leaves its
 * findings there for the test to read. With manual pacing the test decides when blocks run, so
 * exact counts can be expected; the other two call back while the test thread sleeps, so those
 * tests use loose bounds or wait for a condition.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "Vodove/NullDevice.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

namespace {

using namespace Vodove::DriverBridge;
using Null::DeviceNull;
using Null::Pacing;

// Writes the block number into every output sample and records what it saw.
struct Recorder {
  // Atomic because a timed or free-running device updates these while the test thread reads them.
  // The flags start at the value that holds until a block shows otherwise. The plain fill has to
  // be set before Start.
  std::atomic<uint32_t> calls{0};
  std::atomic<uint32_t> frames{0};
  std::atomic<bool> inputsWereNull{true};
  std::atomic<bool> outputsWereNull{false};
  std::atomic<bool> sawFill{true};
  float fill = 0;
  static void Callback(void* context, uint32_t frames, const float* const* inputs, float* const* outputs, uint32_t,
                       bool flag) {
    auto* r = static_cast<Recorder*>(context);
    EXPECT_FALSE(flag);
    if (inputs) r->inputsWereNull = false;
    r->frames = frames;
    // fetch_add returns the old count, so n is 1 in the first block.
    uint32_t n = r->calls.fetch_add(1) + 1;
    if (!outputs) {
      r->outputsWereNull = true;
      return;
    }
    // Both outputs are touched without looking at the channel count, so a device started with this
    // callback needs two outputs or none at all.
    for (int c = 0; c < 2; ++c)
      for (uint32_t i = 0; i < frames; ++i) {
        const float v = outputs[c][i];
        // NaN is unequal even to itself, so a NaN fill needs isnan; a plain comparison would
        // report a mismatch on each sample.
        if (!(std::isnan(r->fill) ? std::isnan(v) : v == r->fill)) r->sawFill = false;
        // The half tells the channels apart: block 2 writes 2.0 to output 0 and 2.5 to output 1.
        outputs[c][i] = float(n) + 0.5f * c;
      }
  }
};

// Opens with no inputs and outputs 0 and 1, and passes no fallback rates, so the asked rate has to
// be usable by itself unless a fixed one is set.
int32_t OpenStereo(Device& d, Recorder& r, float rate = 48000, checked_value<unsigned> frames = 256u) {
  String error;
  return d.Open(&Recorder::Callback, &r, rate, {}, {}, {}, {0, 1}, frames, 2u, 2u, error);
}

TEST(NullDevice, OpenResults) {
  Recorder r;
  String error;
  // f1 and f2 are the fallback rates, tried when the asked rate is not usable; an empty
  // checked_value means none was given. A refused open is expected to leave rate and buffer size
  // at 0.
  struct Case {
    const char* what;
    float rate;
    checked_value<float> f1, f2;
    std::vector<uint32_t> in, out;
    checked_value<unsigned> frames;
    int32_t want;
    float wantRate;
    uint32_t wantFrames;
  };
  // In "second fallback" the asked rate is 0 and f1 is empty, so 96000 from f2 is taken. A missing
  // buffer size gives 2048 frames, while an explicit 0 is refused.
  const Case cases[] = {
      {"stereo", 44100, {}, {}, {}, {0, 1}, 512u, OpenResult::Opened, 44100, 512},
      {"buffer size not given", 44100, {}, {}, {}, {1}, {}, OpenResult::Opened, 44100, 2048},
      {"no outputs", 44100, {}, {}, {}, {}, 64u, OpenResult::Opened, 44100, 64},
      {"second fallback", 0, checked_value<float>(), 96000.0f, {}, {0, 1}, 64u, OpenResult::Opened, 96000, 64},
      {"no rate", -1, checked_value<float>(), checked_value<float>(), {}, {0, 1}, 64u, OpenResult::NoSampleRate, 0, 0},
      {"third output", 44100, {}, {}, {}, {0, 2}, 64u, OpenResult::ChannelOutOfRange, 0, 0},
      {"inputs", 44100, {}, {}, {0}, {0, 1}, 64u, OpenResult::ChannelOutOfRange, 0, 0},
      {"zero frames", 44100, {}, {}, {}, {0, 1}, 0u, OpenResult::BufferSizeFailed, 0, 0},
      {"beyond the maximum", 44100, {}, {}, {}, {0, 1}, 4096u, OpenResult::BufferSizeFailed, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceNull d(Pacing::Manual);
    EXPECT_EQ(c.want, d.Open(&Recorder::Callback, &r, c.rate, c.f1, c.f2, c.in, c.out, c.frames, 2u, 2u, error));
    // Opened is 0, so want also decides which state to expect.
    EXPECT_EQ(c.want == 0 ? DeviceState::Open : DeviceState::Closed, d.GetState());
    EXPECT_EQ(c.wantRate, d.GetSampleRate());
    EXPECT_EQ(c.wantFrames, d.GetBufferSize());
    if (c.want == 0) { EXPECT_EQ(c.out, d.GetOutputChannels()); }
  }
  DeviceNull d(Pacing::Manual);
  EXPECT_FALSE(d.GetDeviceSampleRate().valid());
  ASSERT_EQ(0, OpenStereo(d, r));
  EXPECT_EQ(OpenResult::NotClosed, OpenStereo(d, r, 96000));
  EXPECT_EQ(48000.0f, d.GetSampleRate()) << "a refused open changes nothing";

  // A fixed rate wins over the asked one, as locked hardware does.
  EXPECT_FALSE(d.SetFixedSampleRate(96000.0f)) << "only while closed";
  d.Close();
  EXPECT_FALSE(d.SetFixedSampleRate(0.0f));
  ASSERT_TRUE(d.SetFixedSampleRate(48000.0f));
  EXPECT_EQ(checked_value<float>(48000.0f), d.GetDeviceSampleRate());
  ASSERT_EQ(0, OpenStereo(d, r, 44100));
  EXPECT_EQ(48000.0f, d.GetSampleRate());
  d.Close();
  // An empty value lifts the fixed rate, and the next open gets the 44100 it asks for.
  ASSERT_TRUE(d.SetFixedSampleRate(checked_value<float>()));
  ASSERT_EQ(0, OpenStereo(d, r, 44100));
  EXPECT_EQ(44100.0f, d.GetSampleRate());
}

TEST(NullDevice, StatesFollowTheContract) {
  Recorder r;
  DeviceNull d(Pacing::Manual);
  EXPECT_EQ(StartResult::NotOpen, d.Start());
  d.Close();
  EXPECT_EQ(DeviceState::Closed, d.GetState());
  ASSERT_EQ(0, OpenStereo(d, r));
  EXPECT_FALSE(d.SetPacing(Pacing::Timed)) << "only while closed";
  EXPECT_EQ(0u, d.RunBlocks(1)) << "no callbacks before Start";
  ASSERT_EQ(StartResult::Started, d.Start());
  EXPECT_EQ(StartResult::Started, d.Start()) << "a running device answers 0";
  d.Close();
  EXPECT_EQ(DeviceState::Running, d.GetState()) << "Close does nothing while running";

  EXPECT_EQ(3u, d.RunBlocks(3));
  // The request is acted on by the blocks that follow: the first moves Running to Stopping, the
  // second runs in Stopping, and after that Poll can move the device to Open.
  d.RequestStop();
  EXPECT_TRUE(d.IsStopping());
  EXPECT_EQ(DeviceState::Running, d.GetState()) << "the next cycle moves to Stopping";
  EXPECT_EQ(1u, d.RunBlocks(1));
  EXPECT_EQ(DeviceState::Stopping, d.GetState());
  EXPECT_EQ(StartResult::NotOpen, d.Start());
  d.Poll();
  EXPECT_EQ(DeviceState::Stopping, d.GetState()) << "one cycle in Stopping is not enough";
  EXPECT_EQ(1u, d.RunBlocks(1));
  d.Poll();
  EXPECT_EQ(DeviceState::Open, d.GetState());
  EXPECT_FALSE(d.IsStopping());
  EXPECT_EQ(0u, d.RunBlocks(1));
  // 3 blocks before the request, 1 that saw it and 1 in Stopping: the engine is still called while
  // the device winds down.
  EXPECT_EQ(5u, r.calls.load());

  ASSERT_EQ(StartResult::Started, d.Start());
  d.Stop();
  EXPECT_EQ(DeviceState::Open, d.GetState()) << "Stop halts at once";
  d.Close();
  EXPECT_EQ(DeviceState::Closed, d.GetState());
  EXPECT_EQ(0u, d.GetBufferSize());
  EXPECT_TRUE(d.GetOutputChannels().empty());
  ASSERT_EQ(0, OpenStereo(d, r)) << "a closed device opens again";
}

TEST(NullDevice, BlocksCarryTheEngineOutputToTheObserver) {
  Recorder r;
  r.fill = NAN;
  DeviceNull d(Pacing::Manual);
  ASSERT_EQ(0, OpenStereo(d, r, 44100, 128u));
  d.SetOutputFill(NAN);
  std::vector<float> seen;
  uint32_t observedChannels = 0;
  d.SetBlockObserver([&](uint32_t frames, const float* const* outputs, uint32_t channels) {
    observedChannels = channels;
    // The first sample of output 0 and the last of output 1 are taken after the callback has
    // written, so blocks 1 and 2 give 1.0, 1.5, 2.0, 2.5.
    seen.push_back(outputs[0][0]);
    seen.push_back(outputs[1][frames - 1]);
  });
  ASSERT_EQ(0u, d.Start());
  EXPECT_EQ(2u, d.RunBlocks(2));
  EXPECT_EQ(128u, r.frames.load());
  EXPECT_TRUE(r.inputsWereNull.load());
  EXPECT_TRUE(r.sawFill.load()) << "each block starts from the fill value";
  EXPECT_EQ(2u, observedChannels);
  EXPECT_EQ((std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f}), seen);
  EXPECT_EQ(2u, d.GetBlockCount());
  EXPECT_EQ(0u, d.GetSkippedBlockCount());

  DeviceNull none(Pacing::Manual);
  String error;
  ASSERT_EQ(0, none.Open(&Recorder::Callback, &r, 44100, {}, {}, {}, {}, 64u, 2u, 2u, error));
  ASSERT_EQ(0u, none.Start());
  EXPECT_EQ(1u, none.RunBlocks(1));
  EXPECT_TRUE(r.outputsWereNull.load()) << "an empty output list gives a null array";
}

// The device's own work per block, on the thread that calls back: no heap
// call and no lock that can wait.
TEST(NullDevice, CallingBackNeitherAllocatesNorWaits) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  Recorder r;
  DeviceNull d(Pacing::Manual);
  ASSERT_EQ(0, OpenStereo(d, r));
  d.SetBlockObserver([](uint32_t, const float* const*, uint32_t) {});
  ASSERT_EQ(0u, d.Start());
  // One block runs before counting starts, so that work done once on the first block is not
  // charged to the steady state.
  d.RunBlocks(1);
  TestSupport::HeapCounter::Begin();
  TestSupport::LockCounter::Begin();
  EXPECT_EQ(100u, d.RunBlocks(100));
  auto locks = TestSupport::LockCounter::End();
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  EXPECT_EQ(0u, locks.blocking);
  EXPECT_GE(locks.tries, 100u) << "each block tries the device lock";

  // The device's own threads, counted from inside the callback between its
  // 5th and 45th block.
  for (Pacing pacing : {Pacing::Timed, Pacing::FreeRunning}) {
    SCOPED_TRACE(int(pacing));
    struct Probe {
      std::atomic<uint32_t> calls{0};
      // -1 means not measured yet. If the 45th block is not reached in time it stays -1, and the
      // comparison with 0 fails.
      std::atomic<int> heap{-1};
      std::atomic<int> blocking{-1};
      static void Callback(void* context, uint32_t, const float* const*, float* const*, uint32_t, bool) {
        auto* p = static_cast<Probe*>(context);
        uint32_t n = ++p->calls;
        if (n == 5) {
          TestSupport::HeapCounter::Begin();
          TestSupport::LockCounter::Begin();
        } else if (n == 45) {
          // heap is stored last because the waiting loop watches it: once it is no longer -1,
          // blocking is set as well.
          p->blocking = int(TestSupport::LockCounter::End().blocking);
          p->heap = int(TestSupport::HeapCounter::End());
        }
      }
    } probe;
    DeviceNull paced(pacing);
    String error;
    // 64 frames at 192000 Hz last a third of a millisecond, so 45 timed blocks need about 15 ms,
    // far below the loop's limit of 2 seconds.
    ASSERT_EQ(0, paced.Open(&Probe::Callback, &probe, 192000, {}, {}, {}, {0, 1}, 64u, 2u, 2u, error));
    ASSERT_EQ(0u, paced.Start());
    for (int i = 0; i < 400 && probe.heap.load() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    paced.Stop();
    EXPECT_EQ(0, probe.heap.load());
    EXPECT_EQ(0, probe.blocking.load());
  }
}

// Timed pacing calls back about once per buffer period; free-running does not
// wait at all. The bounds are loose: only the pacing mode is checked.
TEST(NullDevice, PacingModes) {
  // Declared before the devices and so destroyed after them: a device that is still running calls
  // into its recorder until its destructor has stopped it.
  Recorder timed, free;
  DeviceNull t(Pacing::Timed), f(Pacing::FreeRunning);
  ASSERT_EQ(0, OpenStereo(t, timed, 48000, 480u));  // 10 ms blocks
  ASSERT_EQ(0, OpenStereo(f, free, 48000, 480u));
  ASSERT_EQ(0u, t.Start());
  ASSERT_EQ(0u, f.Start());
  // 300 ms hold about 30 blocks of 10 ms, midway between the timed bounds of 5 and 60. More than
  // 300 free-running calls cannot come from waiting out each period.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.Stop();
  f.Stop();
  EXPECT_GE(timed.calls.load(), 5u);
  EXPECT_LE(timed.calls.load(), 60u);
  EXPECT_GT(free.calls.load(), 300u);
  EXPECT_EQ(0u, t.RunBlocks(1)) << "RunBlocks belongs to manual pacing";

  // A stop requested on a running thread completes through Poll.
  ASSERT_EQ(0u, t.Start());
  t.RequestStop();
  // Poll has to be called repeatedly, since the device's thread needs time to run its blocks in
  // Stopping; the loop gives up after about a second.
  for (int i = 0; i < 200 && t.GetState() != DeviceState::Open; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    t.Poll();
  }
  EXPECT_EQ(DeviceState::Open, t.GetState());
  uint32_t after = timed.calls.load();
  // Four block periods, long enough for a thread that was still running to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(after, timed.calls.load()) << "no callbacks after the stop";
}

TEST(NullDevice, DestroyingARunningDeviceStopsIt) {
  Recorder r;
  {
    // The inner scope destroys the device without Stop, while the recorder outside it survives to
    // be read. Waiting for three calls first makes sure the thread is really running.
    DeviceNull d(Pacing::FreeRunning);
    ASSERT_EQ(0, OpenStereo(d, r));
    ASSERT_EQ(0u, d.Start());
    while (r.calls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  uint32_t after = r.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(after, r.calls.load());
}

}  // namespace

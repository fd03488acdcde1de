// The level element on a processing thread of its own: no heap call there in
// any block size from 1 to 4096 frames, with both streams and two readers
// running and resets, clears and setting changes arriving from the UI side.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "RealTimeSupport.h"
#include "tests/support/TestElementHost.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::LevelMeterCommand;

TEST(LevelRealTime, NoHeapCallOnTheProcessingThread) {
  // Checked first, since the zero counts asserted below would prove nothing if the heap counter
  // were not working.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  for (::DSP::ChannelConfig config : {::DSP::ChannelConfig(1), ::DSP::ChannelConfig(6)}) {
    MeterTest::RealTimeRig rig("RealTime", ::DSP::GetChannelCount(config));
    Level e(&rig.host, config, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false,
            checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true),
            checked_value<bool>(true));
    e.SetBoolParam(::DSP::kUIThread, Level::kEnableLeq, true);
    e.GetLoudnessDelegate().startStream();
    e.GetSurroundDelegate().startStream();
    LevelMeterCommand* readers[2] = {new LevelMeterCommand(&e, 0, 0), new LevelMeterCommand(&e, 0, 1)};
    unsigned ready = 0;
    for (LevelMeterCommand* r : readers) {
      r->dataReady.connect([&]() { ++ready; });
      e.PostCommand(r);
    }
    unsigned delivered = 0;
    e.GetLoudnessDelegate().resultSignal.connect(
        [&](::DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Level::LevelResult*>& b) {
          delivered += unsigned(b.size());
        });

    for (unsigned step = 0; step < 120; ++step) {
      // The block size changes with every step, and the switch acts only on steps 2, 4, 6, 8 and
      // 10 of each 12, so plain blocks run between the changes.
      const unsigned n = MeterTest::kBlockSizes[step % MeterTest::kBlockSizeCount];
      rig.Fill(n, 1.1, 700.0, 50.0);
      switch (step % 12) {
        case 2:
          // The flag alternates: true on steps 2, 26 and 50, false on steps 14, 38 and 62.
          e.ResetChannel(0, 0, step % 24 == 2);
          break;
        case 4:
          e.ResetClipIndicator(0, 1);
          readers[0]->ClearReadouts(checked_value<unsigned>());
          break;
        case 6:
          // step / 12 runs from 0 to 9 here, so all seven RMS times and all six hold times are
          // chosen at least once. Step 78 gives 6 % 7 = 6 and 6 % 6 = 0.
          e.SetEnumParam(::DSP::kUIThread, Level::kRMSTime, (step / 12) % 7);
          e.SetEnumParam(::DSP::kUIThread, Level::kPeakHoldTime, (step / 12) % 6);
          break;
        case 8:
          e.SetEnumParam(::DSP::kUIThread, Level::kKSystemScaleType, (step / 12) % 3);
          // Gate and weighting change together: on step 8 the gate is on with filter 0, on step 20
          // it is off with filter 1.
          e.SetBoolParam(::DSP::kUIThread, Level::kEnableLUFSGate, step % 24 == 8);
          e.SetEnumParam(::DSP::kUIThread, Level::kLeqWeightingFilter, (step / 12) % 2);
          break;
        case 10:
          e.ResetAll(true);
          e.Reset();
          break;
        default:
          break;
      }
      // The change from the switch is made before this block, so the block meets it fresh. The
      // assertion ends the test at the first heap call and names the step and block size that
      // caused it.
      ASSERT_EQ(rig.Run(e, n), 0u) << "config " << config << ", step " << step << ", " << n << " frames";
      e.UpdateUI();
    }
    // With 120 steps, these floors show that readers and stream really worked during the run.
    // Without them, an idle element would also pass the heap check.
    EXPECT_GT(ready, 100u);
    EXPECT_GT(delivered, 100u);
    // Readers and streams are ended first. The empty block and the UI pass that follow give each
    // side one more turn to handle that before e goes out of scope.
    for (LevelMeterCommand* r : readers) r->ClearPending();
    e.GetLoudnessDelegate().stopStream();
    e.GetSurroundDelegate().stopStream();
    rig.Run(e, 0);
    e.UpdateUI();
  }
}

// The processing thread runs blocks without pause while the UI thread pumps,
// resets, clears readouts, changes settings and stops and starts the streams:
// no batch lists a record twice, every reader keeps hearing, nothing breaks.
TEST(LevelRealTime, UISideRacesTheProcessingThread) {
  TestSupport::TestElementHost host(String("Race"), 1024);
  host.forceProcessing = true;
  Level e(&host, 1, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false, checked_value<bool>(true),
          checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true));
  e.SetBoolParam(::DSP::kUIThread, Level::kEnableLeq, true);
  LevelMeterCommand* reader = new LevelMeterCommand(&e, 0, 0);
  unsigned ready = 0;
  reader->dataReady.connect([&]() { ++ready; });
  e.PostCommand(reader);
  unsigned batches = 0, duplicates = 0;
  e.GetLoudnessDelegate().resultSignal.connect(
      [&](::DSP::ElementImpl*, const std::vector<Ormelin::DSP::Meter::Level::LevelResult*>& b) {
        ++batches;
        // The set compares addresses, so a batch of records a, b, a adds 3 - 2 = 1. The same
        // record in a later batch is no duplicate, as records are reused.
        duplicates += unsigned(b.size() - std::set<const void*>(b.begin(), b.end()).size());
      });
  e.GetLoudnessDelegate().startStream();

  // The sine peaks at 1.05, above full scale, and is the same in both channels.
  MeterTest::RacingAudio audio(
      97, 256, [](uint64_t i, float& l, float& r) { l = r = float(1.05 * std::sin(0.03 * double(i))); },
      [&](unsigned n, float** channels) { host.ProcessBlock(e, n, channels); });
  uint64_t chunksSeen = 0, samplesSeen = 0;
  // Both limits must be met, so a slow audio thread still gets its 1500 blocks and a fast one does
  // not cut the 3000 UI steps short.
  for (unsigned step = 0; step < 3000 || audio.Blocks() < 1500; ++step) {
    audio.Pace(step);
    e.UpdateUI();
    // The counters views may read while audio runs.
    chunksSeen = std::max(chunksSeen, e.GetChunkCount(0));
    samplesSeen = std::max(samplesSeen, e.GetTotalSamples(0));
    switch (step % 10) {
      case 1:
        e.ResetChannel(0, step % 2, step % 20 == 1);
        break;
      case 3:
        e.ResetClipIndicator(0, 0);
        reader->ClearReadouts(checked_value<unsigned>(1));
        break;
      case 5:
        // Steps 5, 15, 25 and so on give 5, 1, 4, 0, 3, 6, 2, so every RMS time is used.
        e.SetEnumParam(::DSP::kUIThread, Level::kRMSTime, step % 7);
        break;
      case 7:
        // Steps 7, 207, 407 and so on stop and start the stream with no UI pass between, so the
        // restart can meet records still in transit. ResetAll runs on every step ending in 7, with
        // or without a restart.
        if (step % 200 == 7) {
          e.GetLoudnessDelegate().stopStream();
          e.GetLoudnessDelegate().startStream();
        }
        e.ResetAll(false);
        break;
      default:
        break;
    }
    if (step % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Once the audio thread has stopped, the last UI pass, the checks and the cleanup no longer race
  // with it.
  audio.Stop();
  e.UpdateUI();
  EXPECT_EQ(duplicates, 0u);
  EXPECT_GT(chunksSeen, 0u);
  EXPECT_GE(samplesSeen, 128 * chunksSeen);
  EXPECT_GT(batches, 100u);
  EXPECT_GT(ready, 0u);
  reader->ClearPending();
  e.GetLoudnessDelegate().stopStream();
}

}  // namespace

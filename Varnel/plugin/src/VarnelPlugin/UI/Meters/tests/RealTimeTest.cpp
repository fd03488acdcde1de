// Both stereo views subscribed to a phase element that runs on a processing
// thread of its own, in blocks of 1 to 4096 frames, while the UI thread
// pumps, draws, refreshes, clears and makes the views again: no heap call and
// no waiting lock on the processing thread, and results reach the views only
// on the UI thread.

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/BalanceMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/CorrelationMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/tests/ViewFixture.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"
#include "tests/support/TestElementHost.h"

namespace {

using namespace meter_views_test;
using UI::Varnel::BalanceMeter;
using UI::Varnel::CorrelationMeter;

// The thread of every batch the views receive.
struct Threads {
  std::vector<std::thread::id> seen;
  unsigned results = 0;
};

class WatchedBalance : public BalanceMeter {
 public:
  WatchedBalance(UI::Frame* f, UI::Window* p, ::DSP::ElementHost* h, Phase* e, Threads* t)
      : BalanceMeter(f, p, "Balance Meter", h, nullptr, e), threads(t) {}
  void onResults(std::vector<R*> b, checked_value<unsigned> id) override {
    threads->seen.push_back(std::this_thread::get_id());
    threads->results += unsigned(b.size());
    BalanceMeter::onResults(std::move(b), id);
  }
  Threads* threads;
};

class WatchedCorrelation : public CorrelationMeter {
 public:
  WatchedCorrelation(UI::Frame* f, UI::Window* p, ::DSP::ElementHost* h, Phase* e, Threads* t)
      : CorrelationMeter(f, p, "Correlation Meter", h, nullptr, e), threads(t) {}
  void onResults(std::vector<R*> b, checked_value<unsigned> id) override {
    threads->seen.push_back(std::this_thread::get_id());
    threads->results += unsigned(b.size());
    CorrelationMeter::onResults(std::move(b), id);
  }
  Threads* threads;
};

class VarnelMeterViewsRealTime : public ViewFixture {};

TEST_F(VarnelMeterViewsRealTime, NoHeapCallOrWaitingLockOnTheProcessingThread) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  TestSupport::TestElementHost host(String("MeterViews"), 4096);
  host.forceProcessing = true;
  Threads balanceThreads, correlationThreads;
  {
    Phase phase(&host, ::DSP::ChannelConfigForChannelCount(2), String("Phase"), 48000.0f);
    auto balance = std::make_unique<WatchedBalance>(frame, root, &host, &phase, &balanceThreads);
    auto correlation = std::make_unique<WatchedCorrelation>(frame, root, &host, &phase, &correlationThreads);
    correlation->setPosition(0, 20);

    std::vector<std::vector<float>> buffers(2, std::vector<float>(4096));
    float* ptrs[2] = {buffers[0].data(), buffers[1].data()};
    const unsigned sizes[] = {1, 3, 64, 127, 512, 1000, 1024, 4096, 17, 2048};
    TestSupport::ProcessingThread audio;
    uint64_t position = 0;
    for (unsigned step = 0; step < 200; ++step) {
      const unsigned n = sizes[step % 10];
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < n; ++i)
          buffers[c][i] = float((c ? 0.3 : 0.6) * std::sin(2 * M_PI * (440.0 + 50 * c) * double(position + i) / 48000));
      position += n;
      // As the plug-in's audio entry runs a block: the host's mutex tried.
      unsigned blocking = 0;
      bool processed = false;
      const unsigned heapCalls = audio.Run([&]() {
        TestSupport::LockCounter::Begin();
        processed = host.TryProcessBlock(phase, n, ptrs);
        blocking = TestSupport::LockCounter::End().blocking;
      });
      ASSERT_TRUE(processed);
      ASSERT_EQ(heapCalls, 0u) << "step " << step << ", " << n << " frames";
      ASSERT_EQ(blocking, 0u) << "step " << step << ", " << n << " frames";
      phase.UpdateUI();

      draw_test::RecordingDrawContext dc;
      balance->draw(dc);
      correlation->draw(dc);
      balance->refresh();
      correlation->refresh();
      if (step % 50 == 25) correlation->onMouseLeftPress(UI::Point(2, 2), 0);
      if (step % 80 == 40) {
        // The views go and come back while results are on their way.
        balance.reset();
        correlation.reset();
        balance = std::make_unique<WatchedBalance>(frame, root, &host, &phase, &balanceThreads);
        correlation = std::make_unique<WatchedCorrelation>(frame, root, &host, &phase, &correlationThreads);
      }
    }
    balance.reset();
    correlation.reset();
    audio.Run([&]() { host.ProcessBlock(phase, 0, nullptr); });
    phase.UpdateUI();
  }
  EXPECT_GT(balanceThreads.results, 50u);
  EXPECT_GT(correlationThreads.results, 5u);
  for (const Threads* t : {&balanceThreads, &correlationThreads})
    for (const std::thread::id& id : t->seen) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace

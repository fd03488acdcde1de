/*
 * Runs a UI::AudioUpdater against a fake calculator and checks when it calculates, against which
 * ranges, and how it cancels and stops. The probe logs a calculation as soon as it starts and can
 * be held inside it, so a test can change scale, ranges or entries at a known moment. The usual
 * order is hold, add in the background, wait for inside, change something, release, then read the
 * log. Background work runs on another thread, so the tests poll for its results, while results of
 * foreground entries are checked directly after the call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "TsBase/Util/TaskQueue.h"
#include "ui/views/audio-canvas/AudioUpdater.h"

namespace {

using Range = UI::AudioUpdater::Range;
using namespace std::chrono_literals;

// Waits up to 5 s for a condition another thread makes true.
template <typename F>
bool eventually(F condition) {
  // The steady clock keeps the deadline independent of changes to the system time. The condition
  // is tested before the deadline, so one that already holds returns at once.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A calculator that records each calculation and can be held inside one.
class Probe : public UI::AudioCalculator {
 public:
  Probe() : UI::AudioCalculator(nullptr, false) {}

  // What one calculation was asked for: the pending data and view ranges, and the view range of
  // the scale. All three are taken before any hold, so later changes by the test do not alter
  // them.
  struct Seen {
    Range data, view, shown;
  };
  // The calculation waits until released; a stubborn one ignores the cancel
  // flag meanwhile.
  void hold(bool stubborn) {
    std::lock_guard<std::mutex> l(m);
    held = true;
    this->stubborn = stubborn;
  }
  // Also harmless when nothing is waiting, which lets tests call it after the calculation was
  // cancelled.
  void release() {
    std::lock_guard<std::mutex> l(m);
    held = false;
    cv.notify_all();
  }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> l(m);
    return calculations;
  }
  size_t count() { return seen().size(); }

  // Atomic because tests read it without the mutex. Tests wait for count() first and !inside
  // second: a logged calculation has already set inside, so false then means it finished. Asked
  // the other way round, inside could be read before the start and the count after it.
  std::atomic<bool> inside{false};
  std::atomic<int> result{0};
  std::atomic<int> parallelItems{0};
  std::atomic<bool> runParallelFor{false};

 protected:
  int calculate(UI::DIBits* bitmap) override {
    inside = true;
    Seen s;
    getPendingRanges(s.data, s.view);
    s.shown = getViewRange();
    {
      std::unique_lock<std::mutex> l(m);
      // Logged before the hold, so count() tells started calculations and already includes one
      // that is still held.
      calculations.push_back(s);
      while (held) {
        if (!stubborn && isCancelled()) break;
        // Nothing notifies cv when the updater cancels, so the short timeout is what makes the
        // loop look at isCancelled() again. The wait also gives up the mutex, without which
        // release() and seen() would block.
        cv.wait_for(l, 1ms);
      }
    }
    if (runParallelFor) {
      Util::TaskQueue queue;
      queue.ParallelFor(16, [this](unsigned) { ++parallelItems; });
    }
    if (bitmap && bitmap->getWidth() > 0 && bitmap->getHeight() > 0) bitmap->setPixel(0, 0, 0xFF112233u);
    // Read once, so that the delay and the returned code agree even if a cancel arrives in
    // between.
    const bool cancelled = isCancelled();
    // Stopping takes a while, as a real calculation does after its next
    // progress report.
    if (cancelled) std::this_thread::sleep_for(20ms);
    // Cleared after the delay: a removal or destruction that did not wait for the calculation
    // would still find inside true.
    inside = false;
    return cancelled ? 1 : result.load();
  }

 private:
  std::mutex m;
  std::condition_variable cv;
  bool held = false;
  bool stubborn = false;
  std::vector<Seen> calculations;
};

// The last index is inclusive: info(1000, 0, 999) shows all of 1000.
UI::AudioScaleInfo info(uint64_t length, uint64_t first, uint64_t last) {
  UI::AudioScaleInfo i;
  i.length = length;
  i.view = Range(first, last);
  return i;
}

std::shared_ptr<Probe> activeProbe() {
  auto p = std::make_shared<Probe>();
  p->setActive(true);
  return p;
}

TEST(AudioUpdater, ForegroundEntriesArePaintedBeforeAddReturnsAndBackgroundOnesLater) {
  UI::AudioUpdater updater;
  auto fore = activeProbe();
  // The call yields a weak reference, and locking it keeps the bitmap alive for the checks below.
  // Size 20 x 10 at a scale of 2.0 gives 40 x 20 pixels.
  auto bitmap = updater.addCalculator(fore, 20, 10, info(1000, 0, 999), false, 2.0f).lock();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->getWidth(), 40);
  EXPECT_EQ(bitmap->getHeight(), 20);
  EXPECT_EQ(fore->count(), 1u);
  EXPECT_EQ(bitmap->getPixel(0, 0), 0xFF112233u);
  EXPECT_EQ(fore->seen()[0].data, Range(0, 999));
  EXPECT_EQ(fore->seen()[0].view, Range(0, 999));
  // The same calculator again: the same bitmap, no new calculation.
  EXPECT_EQ(updater.addCalculator(fore, 5, 5, info(1000, 0, 999), false).lock(), bitmap);
  EXPECT_EQ(fore->count(), 1u);

  auto back = activeProbe();
  // Held before it is added, so the worker cannot paint before the test has seen the untouched
  // pixel.
  back->hold(true);
  auto backBitmap = updater.addCalculator(back, 3, 3, info(10, 0, 9), true).lock();
  ASSERT_TRUE(backBitmap);
  EXPECT_EQ(backBitmap->getPixel(0, 0), 0u);
  back->release();
  EXPECT_TRUE(eventually([&] { return back->count() == 1 && !back->inside; }));
  EXPECT_EQ(backBitmap->getPixel(0, 0), 0xFF112233u);
  // Entries are found by position in order of addition: fore has index 0, back index 1.
  EXPECT_EQ(updater.findCalculator(back.get()).get(), 1u);
  EXPECT_FALSE(updater.findCalculator(nullptr).valid());
}

TEST(AudioUpdater, ScaleInfosSentDuringACalculationGiveOneMoreAgainstTheLast) {
  auto p = activeProbe();
  {
    UI::AudioUpdater updater;
    // Stubborn, so the first calculation outlasts the cancel and all three scale infos arrive
    // while it runs. They must return without waiting for it, since the release comes later on
    // this same thread.
    p->hold(true);
    updater.addCalculator(p, 100, 10, info(10000, 0, 999), true);
    ASSERT_TRUE(eventually([&] { return p->inside.load(); }));
    updater.setScaleInfo(p.get(), info(10000, 100, 1099));
    updater.setScaleInfo(p.get(), info(10000, 200, 1199));
    updater.setScaleInfo(p.get(), info(10000, 300, 1299));
    EXPECT_TRUE(p->isCancelled());
    p->release();
    ASSERT_TRUE(eventually([&] { return p->count() >= 2 && !p->inside; }));
    // Gives a surplus calculation time to appear, so that exactly two in the log means the three
    // changes were merged.
    std::this_thread::sleep_for(50ms);
  }  // the worker has ended here
  const auto seen = p->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].shown, Range(300, 1299));
}

TEST(AudioUpdater, RemovingTheRunningCalculatorWaitsUntilItStopped) {
  UI::AudioUpdater updater;
  auto p = activeProbe();
  // Must obey the cancel: the removal waits for the calculation, and release() is only called
  // after the removal.
  p->hold(false);
  updater.addCalculator(p, 10, 10, info(1000, 0, 999), true);
  ASSERT_TRUE(eventually([&] { return p->inside.load(); }));
  updater.removeCalculator(p.get());
  EXPECT_FALSE(p->inside);
  EXPECT_FALSE(updater.findCalculator(p.get()).valid());
  p->release();
}

// The worker stops just before each calculation it picked and runs the
// test's step there.
class GatedUpdater : public UI::AudioUpdater {
 public:
  // Called on the worker's thread and not guarded by a lock, so set it before adding the first
  // calculator.
  std::function<void(const UI::AudioCalculator&)> beforeCalculation;

 protected:
  void aboutToCalculate(const UI::AudioCalculator& calculator) override {
    if (beforeCalculation) beforeCalculation(calculator);
  }
};

// The display goes between the pick and the calculation's start: its cancel
// holds, so the removal waits for no calculation at all.
TEST(AudioUpdater, RemovingADisplayAsItsCalculationStartsCancelsIt) {
  GatedUpdater updater;
  auto p = activeProbe();
  // Held until cancelled: a calculation that ran on would keep the removal
  // waiting until release.
  p->hold(false);
  std::atomic<bool> reached{false};
  updater.beforeCalculation = [&](const UI::AudioCalculator& c) {
    reached = true;
    // The removal sets the cancel, then waits for the worker.
    eventually([&] { return c.isCancelled(); });
  };
  updater.addCalculator(p, 10, 10, info(1000, 0, 999), true);
  ASSERT_TRUE(eventually([&] { return reached.load(); }));
  std::atomic<bool> removed{false};
  // The removal may block, so it gets its own thread and this one stays free to release the probe.
  std::thread display([&] {
    updater.removeCalculator(p.get());
    removed = true;
  });
  // Ends on either outcome: the removal returned, or the calculation was entered after all.
  const bool settled = eventually([&] { return removed.load() || p->inside.load(); });
  // Sampled before the release, which would also let a removal finish that had been waiting for a
  // running calculation.
  const bool removedFirst = removed.load();
  p->release();
  display.join();
  EXPECT_TRUE(settled);
  EXPECT_TRUE(removedFirst) << "the removal waited for a calculation it had cancelled";
  // The log is written on entry to calculate(), so zero means the cancelled calculation was not
  // even entered.
  EXPECT_EQ(p->count(), 0u);
  EXPECT_FALSE(updater.findCalculator(p.get()).valid());
}

TEST(AudioUpdater, ARangeInvalidatedDuringACalculationIsStillComputed) {
  UI::AudioUpdater updater;
  auto p = activeProbe();
  updater.addCalculator(p, 10, 10, info(1000, 0, 999), true);
  // The calculation caused by adding is entry 0 of the log, which makes the one for Range(0, 9)
  // entry 1.
  ASSERT_TRUE(eventually([&] { return p->count() == 1 && !p->inside; }));
  p->hold(true);
  updater.invalidateRange(p.get(), Range(0, 9));
  ASSERT_TRUE(eventually([&] { return p->inside.load(); }));
  updater.invalidateRange(p.get(), Range(500, 600));
  p->release();
  ASSERT_TRUE(eventually([&] { return p->count() >= 3 && !p->inside; }));
  const auto seen = p->seen();
  EXPECT_EQ(seen[1].data, Range(0, 9));
  // Checked as bounds, not as equality, because the last calculation may cover more than 500 to
  // 600.
  EXPECT_LE(seen.back().data.min, 500u);
  EXPECT_GE(seen.back().data.max, 600u);
}

TEST(AudioUpdater, AnEntryThatCannotBeComputedDoesNotStarveTheOthers) {
  UI::AudioUpdater updater;
  auto failing = activeProbe();
  failing->result = 2;
  auto good = activeProbe();
  // Keeps the failing entry running until the good one is added, so both compete for the worker
  // once it fails.
  failing->hold(true);
  updater.addCalculator(failing, 10, 10, info(1000, 0, 999), true);
  ASSERT_TRUE(eventually([&] { return failing->inside.load(); }));
  updater.addCalculator(good, 10, 10, info(1000, 0, 999), true);
  failing->release();
  EXPECT_TRUE(eventually([&] { return good->count() >= 1; }));
  // The failed entry keeps its work.
  ASSERT_TRUE(eventually([&] { return !failing->inside; }));
  Range data, view;
  // Polled because inside is cleared before calculate() returns its code, so the updater may
  // record the failure slightly later.
  ASSERT_TRUE(eventually([&] {
    updater.getDirtyRanges(failing.get(), data, view);
    return data == Range(0, 999);
  }));
}

TEST(AudioUpdater, SuspendedUpdatersCalculateNothingUntilResumed) {
  UI::AudioUpdater updater;
  auto fore = activeProbe();
  auto back = activeProbe();
  updater.addCalculator(fore, 10, 10, info(1000, 0, 999), false);
  updater.addCalculator(back, 10, 10, info(1000, 0, 999), true);
  ASSERT_TRUE(eventually([&] { return back->count() == 1 && !back->inside; }));
  updater.suspend();
  // Suspensions are counted: after two of them the first resume must start nothing, and the second
  // one starts the work.
  updater.suspend();
  updater.setScaleInfo(fore.get(), info(1000, 10, 509));
  updater.setScaleInfo(back.get(), info(1000, 10, 509));
  updater.resume();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(fore->count(), 1u);
  EXPECT_EQ(back->count(), 1u);
  updater.resume();
  // Checked without polling: the foreground entry is calculated before resume() returns, the
  // background one some time after.
  EXPECT_EQ(fore->count(), 2u);
  EXPECT_EQ(fore->seen()[1].shown, Range(10, 509));
  EXPECT_TRUE(eventually([&] { return back->count() == 2; }));
  updater.resume();  // below zero: nothing
}

TEST(AudioUpdater, InactiveCalculatorsWaitUntilActivated) {
  UI::AudioUpdater updater;
  auto p = std::make_shared<Probe>();
  updater.addCalculator(p, 10, 10, info(1000, 0, 999), true);
  auto fore = std::make_shared<Probe>();
  updater.addCalculator(fore, 10, 10, info(1000, 0, 999), false);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(p->count(), 0u);
  EXPECT_EQ(fore->count(), 0u);
  // Activating a foreground entry calculates it before the call returns, as adding an active one
  // does.
  updater.setActive(fore.get(), true);
  EXPECT_EQ(fore->count(), 1u);
  updater.setActive(p.get(), true);
  EXPECT_TRUE(eventually([&] { return p->count() == 1; }));
}

TEST(AudioUpdater, TheWorkerRunsParallelWorkEvenWhenEveryOtherPoolThreadIsBusy) {
  UI::AudioUpdater updater;
  auto p = activeProbe();
  updater.addCalculator(p, 10, 10, info(1000, 0, 999), true);
  // Lets the worker start and take its pool thread before the blockers fill the others.
  ASSERT_TRUE(eventually([&] { return p->count() == 1 && !p->inside; }));
  // Occupy every pool thread but the worker's.
  std::mutex m;
  std::condition_variable cv;
  bool free = false;
  std::atomic<unsigned> started{0};
  Util::TaskQueue blockers;
  const unsigned others = Util::TaskQueue::WorkerCount() - 1;
  for (unsigned i = 0; i < others; ++i)
    blockers.Async([&] {
      ++started;
      std::unique_lock<std::mutex> l(m);
      cv.wait(l, [&] { return free; });
    });
  // Once all blockers have started, no other pool thread is free, so the 16 items can only finish
  // if the worker runs them itself.
  ASSERT_TRUE(eventually([&] { return started == others; }));
  p->runParallelFor = true;
  updater.invalidateRange(p.get(), Range(0, 9));
  EXPECT_TRUE(eventually([&] { return p->parallelItems == 16; }));
  {
    std::lock_guard<std::mutex> l(m);
    free = true;
    cv.notify_all();
  }
  // The blockers use m, cv and free by reference, so they must end before these locals go.
  blockers.Wait();
}

TEST(AudioUpdater, FindingACalculatorWhileOthersComeAndGoIsSafe) {
  // Additions and removals on one thread move the entries while another
  // looks one up; the kept entry is always found at index 0.
  UI::AudioUpdater updater;
  // Added first and not removed, so its index stays 0 while 33 entries at a time come and go
  // behind it.
  auto kept = std::make_shared<Probe>();  // inactive: nothing is calculated
  updater.addCalculator(kept, 4, 4, info(1000, 0, 999), true);
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::thread finder([&] {
    while (!done.load()) {
      const auto found = updater.findCalculator(kept.get());
      if (!found.valid() || found.get() != 0) ++misses;
    }
  });
  for (int round = 0; round < 40; ++round) {
    std::vector<std::shared_ptr<Probe>> others;
    for (int i = 0; i < 33; ++i) {
      others.push_back(std::make_shared<Probe>());
      updater.addCalculator(others.back(), 4, 4, info(1000, 0, 999), true);
    }
    for (const auto& o : others) updater.removeCalculator(o.get());
  }
  done = true;
  finder.join();
  EXPECT_EQ(misses.load(), 0);
}

TEST(AudioUpdater, DestroyingTheUpdaterStopsARunningCalculation) {
  auto p = activeProbe();
  auto updater = std::make_unique<UI::AudioUpdater>();
  p->hold(false);
  updater->addCalculator(p, 10, 10, info(1000, 0, 999), true);
  ASSERT_TRUE(eventually([&] { return p->inside.load(); }));
  std::promise<void> done;
  auto finished = done.get_future();
  // Destroyed on a separate thread so that a destructor that hangs shows as a failed wait after 5
  // s instead of blocking the test run.
  std::thread([&updater, &done] {
    updater.reset();
    done.set_value();
  }).detach();
  ASSERT_EQ(finished.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(p->inside);
  p->release();
}

}  // namespace

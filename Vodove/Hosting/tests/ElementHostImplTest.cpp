/*
 * Checks the element host's processing state, lock, UI command gate, change notifications,
 * transport and audio-side memory against a fake clock. The fixture points the host at a global
 * counter, so a test moves time by assigning it and no step has to sleep. Blocks are simulated on
 * a separate thread that takes and releases the processing lock, while the test thread plays the
 * UI side and asks what it may do. The last test runs a hundred blocks under heap and lock
 * counters, after the reservations those blocks depend on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "math/FFTPool.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"

namespace {

using Vodove::ElementHostImpl;

// Atomic, since the tests drive the host from other threads as well as the one that assigns new
// times.
std::atomic<uint32_t> g_now{0};
uint32_t testClock() { return g_now.load(); }

struct HostFixture : ::testing::Test {
  HostFixture() {
    // The counter is global and an earlier test may have left it elsewhere, for example at 200000
    // or 0x100.
    g_now = 100000;
    host.setClockForTesting(&testClock);
  }
  ElementHostImpl host;
  TestSupport::ProcessingThread audio;
};

TEST_F(HostFixture, FreshHostIsIdleAndRunsCommandsAtOnce) {
  EXPECT_FALSE(host.IsProcessing());
  EXPECT_TRUE(host.IsOfflineMode());
  EXPECT_TRUE(host.IsNotProcessingThread());
  EXPECT_TRUE(host.CanRunUICommands());
  EXPECT_EQ(host.GetProcessingMutex()->GetName(), String("ElementHostImpl"));
  EXPECT_EQ(host.GetMaxBlockSize(), 8192u);
  EXPECT_NE(host.GetTaskQueue(), nullptr);
}

TEST_F(HostFixture, OnlineCommandsWaitForTheHoldAfterTheLastBlock) {
  // A fresh host is offline, where the command gate stays open; the hold shows in CanRunUICommands
  // only online.
  host.SetOfflineMode(false);
  audio.Run([&] {
    host.lockProcessing();
    host.unlockProcessing();
  });
  struct Step {
    uint32_t at;
    bool processing;
  };
  // The block ended at 100000. At 102499, 2499 ticks later, the host still counts as processing;
  // at 102500 the hold is over.
  for (const Step& s : {Step{100000, true}, Step{102499, true}, Step{102500, false}, Step{110000, false}}) {
    g_now = s.at;
    EXPECT_EQ(host.IsProcessing(), s.processing) << s.at;
    EXPECT_EQ(host.CanRunUICommands(), !s.processing) << s.at;
  }
  // A block that began just before the clock wrapped still holds.
  g_now = 0xFFFFFF00u;
  audio.Run([&] {
    host.lockProcessing();
    host.unlockProcessing();
  });
  g_now = 0xFFFFFF10u;
  EXPECT_TRUE(host.IsProcessing());
  // 0x100 minus 0xFFFFFF00 is 0x200 in 32-bit arithmetic, so only 512 ticks have passed since the
  // block although the clock reads lower than before.
  g_now = 0x100;
  EXPECT_TRUE(host.IsProcessing());
  // Ends the hold at once: the clock has not moved since the check above.
  host.stopProcessing();
  EXPECT_FALSE(host.IsProcessing());
  EXPECT_TRUE(host.CanRunUICommands());
  // Offline, commands run at once even right after a block.
  audio.Run([&] {
    host.lockProcessing();
    host.unlockProcessing();
  });
  // IsProcessing still follows the recent block; the change of mode opens only the command gate.
  host.SetOfflineMode(true);
  EXPECT_TRUE(host.IsProcessing());
  EXPECT_TRUE(host.CanRunUICommands());
}

TEST_F(HostFixture, TheHoldingThreadIsTheProcessingThread) {
  host.SetOfflineMode(false);
  // Each starts as the opposite of the expected answer, so a value the holder failed to write
  // would fail its check.
  bool notProcessingInside = true, canRunInside = false, processingInside = false;
  // The holder sets held after writing the three plain bools, which makes them readable here;
  // release keeps the lock taken while the other threads are checked.
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    host.lockProcessing();
    notProcessingInside = host.IsNotProcessingThread();
    canRunInside = host.CanRunUICommands();
    processingInside = host.IsProcessing();
    held = true;
    while (!release) std::this_thread::yield();
    host.unlockProcessing();
  });
  while (!held) std::this_thread::yield();
  // The checks up to the join are non-fatal on purpose of order: a fatal one would return with the
  // holder still running, and destroying a joinable std::thread terminates the program.
  EXPECT_FALSE(notProcessingInside);
  EXPECT_TRUE(canRunInside);
  EXPECT_TRUE(processingInside);
  // Another thread: not the processing thread, must queue, cannot take the lock.
  EXPECT_TRUE(host.IsNotProcessingThread());
  EXPECT_FALSE(host.CanRunUICommands());
  bool tried = true;
  audio.Run([&] { tried = host.tryLockProcessing(); });
  EXPECT_FALSE(tried);
  release = true;
  holder.join();
  EXPECT_TRUE(host.IsNotProcessingThread());
  // Far past the 2500 ticks after the holder's block, so commands run again while the host is
  // still online.
  g_now = 200000;
  EXPECT_TRUE(host.CanRunUICommands());
}

TEST_F(HostFixture, ParameterNotificationsAndTheProcessingSideFlag) {
  host.Notify(DSP::kUIThread);
  EXPECT_EQ(host.getParamChangeCount(), 1u);
  EXPECT_FALSE(host.consumeDSPSideChange());
  host.Notify(DSP::kDSPThread);
  EXPECT_EQ(host.getParamChangeCount(), 2u);
  EXPECT_TRUE(host.consumeDSPSideChange());
  // Reading the flag clears it, so one processing-side change is answered once.
  EXPECT_FALSE(host.consumeDSPSideChange());
  host.setHostValue(7);
  EXPECT_EQ(host.getHostValue(), 7u);
}

// Each notification through the element host's interface: the count it adds
// and whether the next consumeDSPSideChange answers true.
TEST_F(HostFixture, ParameterChangeAndReadBackNotifications) {
  struct Case {
    const char* what;
    std::function<void(DSP::ElementHost&)> notify;
    uint32_t counted;
    bool flagged;
  } cases[] = {
      {"UI-side parameter change", [](DSP::ElementHost& h) { h.NotifyParamChange(DSP::kUIThread); }, 1, false},
      {"processing-side parameter change", [](DSP::ElementHost& h) { h.NotifyParamChange(DSP::kDSPThread); }, 1,
       true},
      {"processing-side read-back", [](DSP::ElementHost& h) { h.FlagDSPSideChange(); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One host serves all the cases and its count keeps growing, so the difference is compared.
    // The flag needs no baseline, as the two consume calls below leave it clear for the next case.
    const uint32_t before = host.getParamChangeCount();
    c.notify(static_cast<DSP::ElementHost&>(host));
    EXPECT_EQ(host.getParamChangeCount() - before, c.counted);
    EXPECT_EQ(host.consumeDSPSideChange(), c.flagged);
    EXPECT_FALSE(host.consumeDSPSideChange());
  }
}

TEST_F(HostFixture, TransportReachesElementsInBothForms) {
  DSP::TransportInfo info;
  host.GetTransportInfo(info);
  EXPECT_EQ(info.valid, 0);
  EXPECT_EQ(info.kind, 0);
  Vodove::TransportInfo t;
  t.running = 1u;
  // Above 2^32, so a position cut to 32 bits in either form would come back as 705032704.
  t.position = uint64_t(5000000000ull);
  t.tempo = 120.0f;
  host.setTransport(t);
  EXPECT_EQ(host.getTransport().position.get(), 5000000000ull);
  EXPECT_EQ(host.getTransport().tempo.get(), 120.0f);
  host.GetTransportInfo(info);
  EXPECT_EQ(info.valid, 1);
  EXPECT_TRUE(info.playing);
  EXPECT_EQ(info.samplePosition, 5000000000ll);
}

TEST_F(HostFixture, TheAudioSideNeitherAllocatesNorWaits) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  // Done before counting starts: the 4096 bytes cover each block's 1024, and the FFT that
  // GetFFT(10) asks for already exists.
  host.Reserve(4096);
  host.PrepareFFT(10);
  host.SetOfflineMode(false);
  TestSupport::LockCounts locks;
  const unsigned heap = audio.Run([&] {
    TestSupport::LockCounter::Scope scope;
    for (int block = 0; block < 100; ++block) {
      if (!host.tryLockProcessing()) continue;
      Vodove::TransportInfo t;
      t.running = 1u;
      t.position = uint64_t(block * 512);
      host.setTransport(t);
      void* p = host.Allocate(1024);
      EXPECT_NE(host.GetFFT(10), nullptr);
      host.Notify(DSP::kDSPThread);
      host.Free(p, 1024);
      host.unlockProcessing();
    }
    locks = scope.Finish();
  });
  EXPECT_EQ(heap, 0u);
  EXPECT_EQ(locks.blocking, 0u);
  // One try for each of the 100 blocks, so the transport, allocation, FFT and notification calls
  // add no lock operations of their own.
  EXPECT_EQ(locks.tries, 100u);
  EXPECT_EQ(host.getMemoryPool().GetHeapFallbackCount(), 0u);
  EXPECT_EQ(host.GetFFTPool()->MadeOnDemand(), 0u);
  EXPECT_EQ(host.GetProcessingMemoryUsed(), 0u);
}

}  // namespace

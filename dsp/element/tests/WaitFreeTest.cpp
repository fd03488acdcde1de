#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ElementTestSupport.h"
#include "TsBase/Util/PoolAllocator.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "dsp/element/DSPCommandFIFO.h"
#include "tests/support/LockCounter.h"

using namespace ElementTest;
using TestSupport::LockCounter;
using TestSupport::LockCounts;

namespace {

// The test host without its record of sample offsets, which would allocate
// on the audio thread.
class QuietHost : public TestHost {
 public:
  explicit QuietHost(unsigned maxBlock) : TestHost(maxBlock) {}
  void SetSampleOffset(unsigned) override {}
};

// A host whose processing memory is a scratch allocator, as the plug-in's
// is: Reserve belongs to the UI side and waits for the block.
class ScratchHost : public QuietHost {
 public:
  explicit ScratchHost(unsigned maxBlock) : QuietHost(maxBlock), scratch_(String("Host Scratch"), 64 * 1024) {}
  void Reserve(unsigned bytes) override {
    Atomic::ScopedLock hold(GetProcessingMutex());
    scratch_.Reserve(bytes);
  }
  void* Allocate(unsigned bytes) override { return scratch_.Allocate(bytes); }
  void Free(void* memory, unsigned bytes) override { scratch_.Free(memory, bytes); }
  unsigned GetProcessingMemoryUsed() override { return scratch_.GetFill(); }
  Util::ScratchAllocator& Scratch() { return scratch_; }

 private:
  Util::ScratchAllocator scratch_;
};

// Takes module scratch memory from the pool allocator and from the host's
// processing memory in every block; the bypass crossfade takes the dry copy.
class WorkingElement : public DSP::ElementDispatcher {
 public:
  explicit WorkingElement(DSP::ElementHost* host)
      : DSP::ElementDispatcher(host, String("Working"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
    registerFloatParam(0, "Gain", value_range<float>(0.0f, 4.0f), 1.0f, &gain_);
    finishParamRegistration();
  }
  std::atomic<int> blocks{0};

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    auto* scratch = static_cast<float*>(GetHost()->GetPoolAllocator()->Allocate(frames * sizeof(float)));
    auto* memory = static_cast<float*>(GetHost()->Allocate(frames * sizeof(float)));
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) {
        scratch[i] = channels[c][i] * gain_;
        memory[i] = scratch[i];
        channels[c][i] = memory[i];
      }
    GetHost()->Free(memory, frames * sizeof(float));
    ++blocks;
  }

 private:
  float gain_ = 1.0f;
};

// Holds a lock on a UI thread until told to let go.
class UIHolder {
 public:
  explicit UIHolder(Atomic::CriticalSection& lock)
      : thread_([this, &lock] {
          Atomic::ScopedLock hold(lock);
          std::unique_lock<std::mutex> g(m_);
          held_ = true;
          cv_.notify_all();
          cv_.wait(g, [this] { return release_; });
        }) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [this] { return held_; });
  }
  ~UIHolder() {
    {
      std::lock_guard<std::mutex> g(m_);
      release_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, release_ = false;
  std::thread thread_;
};

struct NoOpCommand : DSP::DSPCommand {
  bool ExecuteDSP() override { return false; }
  bool ExecuteUI() override { return false; }
};

}  // namespace

// Every lock that the processing side used to share with the UI side, held
// by a UI thread: the FIFOs' locks (a post that grows a FIFO, the idle pump),
// the pool allocator's and the processing memory's locks (a reserve) and the
// processing mutex itself (a reset, a direct command pass). The audio thread
// goes on completing its blocks and makes no blocking lock call, only tries;
// while the processing mutex is held the blocks pass through unprocessed.
TEST(WaitFree, ProcessingGoesOnWhileTheUISideHoldsEachFormerlySharedLock) {
  ScratchHost host(512);
  WorkingElement e(&host);
  e.SetBypassCrossfadeEnabled(true);  // reserves the dry copy
  e.Reset();
  Buffers b(2, 512);
  host.ProcessBlock(e, 512, b.get());
  e.UpdateUI();

  struct Case {
    const char* what;
    Atomic::CriticalSection* lock;
    bool passesThrough;
  };
  const Case cases[] = {
      {"process FIFO write lock", &e.GetProcessFIFO().GetLock(), false},
      {"UI FIFO read lock", &e.GetUIFIFO().GetLock(), false},
      {"pool allocator lock", &host.GetPoolAllocator()->GetLock(), false},
      {"processing memory lock", &host.Scratch().GetLock(), false},
      {"processing mutex", host.GetProcessingMutex(), true},
  };
  const int kBlocks = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.PostCommand(new NoOpCommand);  // a command waits for the block
    std::unique_ptr<UIHolder> holder(new UIHolder(*c.lock));
    const int processedBefore = e.blocks.load();
    const unsigned passedBefore = e.GetPassedThroughBlockCount();
    LockCounts locks;
    unsigned heap = 99;
    std::atomic<bool> finished{false};
    std::thread audio([&] {
      AllocationCounter::Begin();
      LockCounter::Begin();
      for (int i = 0; i < kBlocks; ++i) e.Process(512, b.get());
      locks = LockCounter::End();
      heap = AllocationCounter::End();
      finished = true;
    });
    // A wait on the held lock would never end: give up after a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished.load()) << "the audio thread waits for the UI side";
    holder.reset();
    audio.join();
    EXPECT_EQ(heap, 0u);
    EXPECT_EQ(locks.blocking, 0u);
    EXPECT_EQ(locks.tries, unsigned(kBlocks));  // the processing mutex, once per block
    EXPECT_EQ(locks.failedTries, c.passesThrough ? unsigned(kBlocks) : 0u);
    EXPECT_EQ(e.blocks.load() - processedBefore, c.passesThrough ? 0 : kBlocks);
    EXPECT_EQ(e.GetPassedThroughBlockCount() - passedBefore, c.passesThrough ? unsigned(kBlocks) : 0u);
    EXPECT_EQ(host.Scratch().GetHeapFallbackCount(), 0u);
    EXPECT_EQ(host.GetPoolAllocator()->GetHeapPieceCount(), 0u);
    EXPECT_EQ(host.GetPoolAllocator()->GetFill(), 0u);
    EXPECT_EQ(host.Scratch().GetFill(), 0u);
  }
  host.ProcessBlock(e, 512, b.get());  // runs the command left while the mutex was held
  e.UpdateUI();
  EXPECT_EQ(host.posted, host.completed);
  EXPECT_EQ(e.GetHeldBackDrainCount(), 0u);
}

// 600 changes wait before a block: more than the UI FIFO's first 512 slots.
// The UI side made room for all of them while posting, so the processing
// side moves every command onto the UI FIFO without growing anything: no
// heap call and no lock call that can wait on the audio thread.
TEST(WaitFree, ManyCommandsWaitingBeforeABlockMoveWithoutAllocating) {
  QuietHost host(512);
  host.Reserve(64 * 1024);  // the module's processing memory
  WorkingElement e(&host);
  e.Reset();
  Buffers b(2, 64);
  host.ProcessBlock(e, 64, b.get());  // the host is now processing: posts queue
  const int kCommands = 600;
  std::vector<int> order;
  order.reserve(kCommands);
  struct Recording : DSP::DSPCommand {
    Recording(std::vector<int>& o, int i) : order(o), id(i) {}
    bool ExecuteDSP() override {
      order.push_back(id);
      return false;
    }
    bool ExecuteUI() override { return false; }
    std::vector<int>& order;
    int id;
  };
  for (int i = 0; i < kCommands; ++i) e.PostCommand(new Recording(order, i));
  EXPECT_GE(e.GetUIFIFO().GetCapacity(), 1024u);  // grown on the UI side, ahead

  unsigned heap = 99;
  LockCounts locks;
  std::thread audio([&] {
    AllocationCounter::Begin();
    LockCounter::Begin();
    host.TryProcessBlock(e, 64, b.get());
    locks = LockCounter::End();
    heap = AllocationCounter::End();
  });
  audio.join();
  EXPECT_EQ(heap, 0u);
  EXPECT_EQ(locks.blocking, 0u);
  ASSERT_EQ(order.size(), size_t(kCommands));
  for (int i = 0; i < kCommands; ++i) ASSERT_EQ(order[i], i);
  EXPECT_EQ(e.GetUIFIFO().GetCount(), unsigned(kCommands));
  EXPECT_EQ(e.GetHeldBackDrainCount(), 0u);
  e.UpdateUI();
  EXPECT_EQ(host.completed, kCommands);
  EXPECT_EQ(e.GetUIFIFO().GetSegmentCount(), 1u);  // the old segment was freed on the UI side
}

// Commands posted on the UI thread while an audio thread runs blocks, far
// more than the FIFOs hold at first: each runs once on the processing side,
// in the order posted, and comes back; the audio thread never allocates or
// waits while the FIFOs grow under it.
TEST(WaitFree, CommandsPostedDuringBlocksRunOnceInOrderWhileTheFIFOsGrow) {
  QuietHost host(256);
  host.Reserve(64 * 1024);  // the module's processing memory
  WorkingElement e(&host);
  e.Reset();
  Buffers b(2, 32);
  host.ProcessBlock(e, 32, b.get());
  const int kCommands = 3000;
  std::vector<int> order(kCommands, -1);
  std::atomic<int> executed{0};
  struct Counted : DSP::DSPCommand {
    Counted(std::vector<int>& o, std::atomic<int>& n, int i) : order(o), executed(n), id(i) {}
    bool ExecuteDSP() override {
      order[size_t(executed.fetch_add(1))] = id;
      return false;
    }
    bool ExecuteUI() override { return false; }
    std::vector<int>& order;
    std::atomic<int>& executed;
    int id;
  };
  std::atomic<bool> stop{false};
  unsigned heap = 99;
  LockCounts locks;
  int blocks = 0;
  std::thread audio([&] {
    AllocationCounter::Begin();
    LockCounter::Begin();
    while (!stop.load()) {
      host.TryProcessBlock(e, 32, b.get());
      ++blocks;
    }
    locks = LockCounter::End();
    heap = AllocationCounter::End();
  });
  for (int i = 0; i < kCommands; ++i) e.PostCommand(new Counted(order, executed, i));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (host.completed < kCommands && std::chrono::steady_clock::now() < deadline) {
    e.UpdateUI();
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  EXPECT_EQ(heap, 0u);
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_EQ(locks.failedTries, 0u);
  EXPECT_GT(blocks, 0);
  ASSERT_EQ(executed.load(), kCommands);
  for (int i = 0; i < kCommands; ++i) ASSERT_EQ(order[size_t(i)], i);
  EXPECT_EQ(host.completed, kCommands);
  EXPECT_GE(e.GetUIFIFO().GetCapacity(), 4096u);  // every command was in flight at once
  // The UI side's reserve of return room is never behind the processing side.
  EXPECT_EQ(e.GetHeldBackDrainCount(), 0u);
}

// Commands that would travel for ever, ended from elsewhere while an audio
// thread runs blocks: half cancelled by a host thread (as a configuration
// change on a host thread cancels the retained ones), half ended by their
// owner on the UI side wherever they are (as a meter stream retires its
// shuttle). Each comes back once more and is deleted; the audio thread never
// allocates or waits. The ThreadSanitizer tree reports plain flags here.
TEST(WaitFree, CommandsEndedFromOtherThreadsWhileBlocksRunElsewhere) {
  ASSERT_TRUE(LockCounter::Active());
  QuietHost host(256);
  host.Reserve(64 * 1024);
  WorkingElement e(&host);
  e.Reset();
  Buffers b(2, 32);
  host.ProcessBlock(e, 32, b.get());
  std::atomic<int> deleted{0};
  struct Looping : DSP::DSPCommand {
    explicit Looping(std::atomic<int>& d) : deleted(d) {}
    ~Looping() override { deleted.fetch_add(1); }
    bool ExecuteDSP() override {
      trips.fetch_add(1);
      return true;
    }
    bool ExecuteUI() override { return true; }
    std::atomic<int>& deleted;
    std::atomic<int> trips{0};
  };
  std::atomic<bool> stop{false};
  unsigned heap = 99;
  LockCounts locks;
  std::thread audio([&] {
    AllocationCounter::Begin();
    LockCounter::Begin();
    while (!stop.load()) {
      host.TryProcessBlock(e, 32, b.get());
      // Paced as a device paces it: a free-running loop keeps the UI pump
      // busy with the returning commands for as long as it runs.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    locks = LockCounter::End();
    heap = AllocationCounter::End();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto pumpUntil = [&](const std::function<bool()>& done) {
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      e.UpdateUI();
      std::this_thread::yield();
    }
    return done();
  };
  const int kCommands = 200;
  std::vector<Looping*> commands;
  for (int i = 0; i < kCommands; ++i) {
    commands.push_back(new Looping(deleted));
    e.PostCommand(commands.back());
  }
  EXPECT_TRUE(pumpUntil([&] {
    for (Looping* c : commands)
      if (c->trips.load() < 2) return false;
    return true;
  }));
  std::thread hostThread([&] {
    for (int i = 0; i < kCommands; i += 2) commands[size_t(i)]->Cancel();
  });
  for (int i = 1; i < kCommands; i += 2) {
    commands[size_t(i)]->ClearPending();
    e.UpdateUI();
  }
  hostThread.join();
  commands.clear();  // deleted by the pump from here on
  EXPECT_TRUE(pumpUntil([&] { return deleted.load() == kCommands; }));
  stop = true;
  audio.join();
  EXPECT_EQ(deleted.load(), kCommands);
  EXPECT_EQ(host.completed, kCommands);
  EXPECT_EQ(heap, 0u);
  EXPECT_EQ(locks.blocking, 0u);
}

namespace {

// Runs its attached child inside its own block, then the hook.
class OwnerElement : public DSP::ElementDispatcher {
 public:
  OwnerElement(DSP::ElementHost* host, WorkingElement& child)
      : DSP::ElementDispatcher(host, String("Owner"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1), child_(child) {
    finishParamRegistration();
    AttachElement(&child);
  }
  std::function<void()> hook;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    child_.Process(frames, channels);
    if (hook) hook();
  }

 private:
  WorkingElement& child_;
};

}  // namespace

// A child run inside its owner's block on the same thread takes no lock of
// its own: the owner's block holds the processing mutex. The same child run
// meanwhile from another thread still tries the mutex and passes through.
TEST(WaitFree, AChildInItsOwnersBlockTakesNoLockOfItsOwnButAnotherThreadStillTries) {
  ScratchHost host(512);
  WorkingElement child(&host);
  OwnerElement owner(&host, child);
  owner.Reset();
  Buffers b(2, 512), other(2, 512);
  host.ProcessBlock(owner, 512, b.get());
  const int kBlocks = 8;
  LockCounter::Begin();
  for (int i = 0; i < kBlocks; ++i) owner.Process(512, b.get());
  const LockCounts locks = LockCounter::End();
  EXPECT_EQ(locks.tries, unsigned(kBlocks)) << "the owner's try alone";
  EXPECT_EQ(locks.failedTries, 0u);
  EXPECT_EQ(child.blocks.load(), kBlocks + 1);

  const unsigned passedBefore = child.GetPassedThroughBlockCount();
  owner.hook = [&] { std::thread([&] { child.Process(512, other.get()); }).join(); };
  owner.Process(512, b.get());
  owner.hook = nullptr;
  EXPECT_EQ(child.blocks.load(), kBlocks + 2) << "only the owner's run of it";
  EXPECT_EQ(child.GetPassedThroughBlockCount() - passedBefore, 1u) << "the other thread's call passed through";
}

// A series tries its host's processing mutex once for all its elements; held
// by another thread, each element tries on its own and passes the block
// through. Elements of other hosts each try their own.
TEST(WaitFree, ASeriesTriesItsHostsMutexOnceAndPassesThroughWhileItIsHeld) {
  QuietHost host(512), other(512);
  WorkingElement a(&host), b(&host), c(&other);
  for (WorkingElement* e : {&a, &b, &c}) e->Reset();
  Buffers buffers(2, 512);
  struct Case {
    const char* what;
    std::vector<WorkingElement*> series;
    bool held;
    unsigned tries, failedTries;
  };
  const Case cases[] = {
      {"one host", {&a, &b}, false, 1, 0},
      {"one host, held by the UI side", {&a, &b}, true, 3, 3},
      {"two hosts", {&a, &c}, false, 2, 0},
      {"two hosts, one held", {&a, &c}, true, 2, 1},
  };
  const int kBlocks = 4;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<DSP::SeriesEntry> series;
    for (WorkingElement* e : k.series) series.push_back(DSP::MakeSeriesEntry(e));
    std::vector<int> before;
    std::vector<unsigned> passedBefore;
    for (WorkingElement* e : k.series) {
      before.push_back(e->blocks.load());
      passedBefore.push_back(e->GetPassedThroughBlockCount());
    }
    std::unique_ptr<UIHolder> holder(k.held ? new UIHolder(*host.GetProcessingMutex()) : nullptr);
    LockCounts locks;
    std::thread audio([&] {
      LockCounter::Begin();
      for (int i = 0; i < kBlocks; ++i) DSP::ProcessSeries(series, 512, buffers.get());
      locks = LockCounter::End();
    });
    audio.join();
    holder.reset();
    EXPECT_EQ(locks.blocking, 0u);
    EXPECT_EQ(locks.tries, k.tries * kBlocks);
    EXPECT_EQ(locks.failedTries, k.failedTries * kBlocks);
    for (size_t i = 0; i < k.series.size(); ++i) {
      const bool busy = k.held && k.series[i]->GetHost() == &host;
      EXPECT_EQ(k.series[i]->blocks.load() - before[i], busy ? 0 : kBlocks) << i;
      EXPECT_EQ(k.series[i]->GetPassedThroughBlockCount() - passedBefore[i], busy ? unsigned(kBlocks) : 0u) << i;
    }
  }
}

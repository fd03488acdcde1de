#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "dsp/element/DSPCommandFIFO.h"

using namespace ElementTest;

namespace {

struct Trace {
  std::vector<std::string> events;
  int deleted = 0;
};

// Records its executions; ExecuteDSP asks for `dspRepeats` more trips.
class TraceCommand : public DSP::DSPCommand {
 public:
  TraceCommand(Trace& t, std::string name, int dspRepeats = 0, bool uiWantsMore = true)
      : t_(t), name_(std::move(name)), repeats_(dspRepeats), uiWantsMore_(uiWantsMore) {}
  ~TraceCommand() override { ++t_.deleted; }
  bool ExecuteDSP() override {
    t_.events.push_back(name_ + ".dsp");
    return repeats_-- > 0;
  }
  bool ExecuteUI() override {
    t_.events.push_back(name_ + ".ui");
    return uiWantsMore_;
  }

 private:
  Trace& t_;
  std::string name_;
  int repeats_;
  bool uiWantsMore_;
};

class CountingFIFOCommand : public DSP::DSPCommand {
 public:
  explicit CountingFIFOCommand(int id) : id(id) {}
  bool ExecuteDSP() override { return false; }
  bool ExecuteUI() override { return false; }
  int id;
};

}  // namespace

TEST(CommandFIFO, GrowsWhenFullAndKeepsOrder) {
  DSP::DSPCommandFIFO fifo(String("Equalizer Process FIFO"), 512, true);
  // The UI side pushes this one: its pushes take the write lock.
  EXPECT_EQ(fifo.GetLock().GetName(), String("Equalizer Process FIFO Write Lock"));
  EXPECT_EQ(DSP::DSPCommandFIFO(String("Equalizer UI FIFO"), 512, true, Atomic::RingOwner::kPops).GetLock().GetName(),
            String("Equalizer UI FIFO Read Lock"));
  std::vector<std::unique_ptr<CountingFIFOCommand>> commands;
  for (int i = 0; i < 600; ++i) commands.emplace_back(new CountingFIFOCommand(i));
  // Move the ring's start so that growing has to unwrap it.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(fifo.Push(commands[i].get()));
  DSP::DSPCommand* c = nullptr;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(fifo.Pop(c));
  for (int i = 0; i < 511; ++i) ASSERT_TRUE(fifo.Push(commands[i].get()));
  EXPECT_EQ(fifo.GetSize(), 512u);
  ASSERT_TRUE(fifo.Push(commands[511].get()));
  EXPECT_EQ(fifo.GetSize(), 1024u);
  for (int i = 0; i < 512; ++i) {
    ASSERT_TRUE(fifo.Pop(c));
    EXPECT_EQ(static_cast<CountingFIFOCommand*>(c)->id, i);
  }
  EXPECT_FALSE(fifo.Pop(c));
}

TEST(CommandFIFO, FixedFIFORefusesWhenFull) {
  DSP::DSPCommandFIFO fifo(String("F"), 4, false);
  CountingFIFOCommand a(0), b(1), c(2), d(3);
  EXPECT_TRUE(fifo.Push(&a));
  EXPECT_TRUE(fifo.Push(&b));
  EXPECT_TRUE(fifo.Push(&c));
  EXPECT_FALSE(fifo.Push(&d));
  EXPECT_EQ(fifo.GetSize(), 4u);
}

TEST(Mailbox, IdleHostRunsACommandAtOnceOnThePostingThread) {
  TestHost host;  // has never processed a block
  ProbeElement e(&host);
  Trace t;
  e.PostCommand(new TraceCommand(t, "a", 1, false));
  EXPECT_EQ(t.events, (std::vector<std::string>{"a.dsp", "a.ui"}));
  EXPECT_EQ(t.deleted, 1);
  e.PostCommand(new TraceCommand(t, "b", 0, true));  // done after its processing step
  EXPECT_EQ(t.events, (std::vector<std::string>{"a.dsp", "a.ui", "b.dsp"}));
  EXPECT_EQ(t.deleted, 2);
  EXPECT_EQ(host.posted, 2);
  EXPECT_EQ(host.completed, 2);
}

TEST(Mailbox, WhileProcessingACommandWaitsForTheNextBlockAndTheIdlePump) {
  TestHost host;
  ProbeElement e(&host);
  Buffers b(2, 64);
  host.ProcessBlock(e, 64, b.get());
  Trace t;
  e.PostCommand(new TraceCommand(t, "a", 0, false));
  EXPECT_TRUE(t.events.empty());
  host.ProcessBlock(e, 64, b.get());
  EXPECT_EQ(t.events, std::vector<std::string>{"a.dsp"});
  EXPECT_EQ(t.deleted, 0);  // back in the UI FIFO
  e.UpdateUI();
  EXPECT_EQ(t.deleted, 1);
  EXPECT_EQ(host.completed, 1);
}

TEST(Mailbox, HostIdleFor2500MsRunsTheCommandAtOnce) {
  TestHost host;
  ProbeElement e(&host);
  Buffers b(2, 64);
  host.ProcessBlock(e, 64, b.get());
  Trace t;
  host.AdvanceClock(2499);
  e.PostCommand(new TraceCommand(t, "queued", 0, false));
  EXPECT_TRUE(t.events.empty());
  host.AdvanceClock(1);
  e.PostCommand(new TraceCommand(t, "direct", 1, false));
  // The queued command runs first so that the order is kept.
  EXPECT_EQ(t.events, (std::vector<std::string>{"queued.dsp", "direct.dsp", "direct.ui"}));
  EXPECT_EQ(t.deleted, 1);
  e.UpdateUI();
  EXPECT_EQ(t.deleted, 2);
}

TEST(Mailbox, BlockInProgressOnAnotherThreadOnlyQueues) {
  TestHost host;
  ProbeElement e(&host);
  std::mutex m;
  std::condition_variable cv;
  bool locked = false, release = false;
  std::thread audio([&]() {
    host.GetProcessingMutex()->Lock();
    {
      std::lock_guard<std::mutex> g(m);
      locked = true;
    }
    cv.notify_all();
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&]() { return release; });
    host.GetProcessingMutex()->Unlock();
  });
  {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&]() { return locked; });
  }
  Trace t;
  e.PostCommand(new TraceCommand(t, "a", 1, false));  // host idle, but the mutex is taken
  e.UpdateUI();                                      // the direct pass cannot take it either
  EXPECT_TRUE(t.events.empty());
  {
    std::lock_guard<std::mutex> g(m);
    release = true;
  }
  cv.notify_all();
  audio.join();
  e.UpdateUI();
  EXPECT_EQ(t.events, (std::vector<std::string>{"a.dsp", "a.ui"}));
  EXPECT_EQ(t.deleted, 1);
}

TEST(Mailbox, RepeatingCommandTravelsUntilDone) {
  TestHost host;
  ProbeElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  Trace t;
  e.PostCommand(new TraceCommand(t, "r", 3, true));
  for (int i = 0; i < 6; ++i) {
    host.ProcessBlock(e, 16, b.get());
    e.UpdateUI();
  }
  EXPECT_EQ(t.events, (std::vector<std::string>{"r.dsp", "r.ui", "r.dsp", "r.ui", "r.dsp", "r.ui", "r.dsp"}));
  EXPECT_EQ(t.deleted, 1);
}

TEST(Mailbox, CancelledCommandRunsOnceMoreOnTheProcessingSideOnly) {
  TestHost host;
  ProbeElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  Trace t;
  auto* c = new TraceCommand(t, "c", 5, true);
  e.PostCommand(c);
  c->Cancel();
  host.ProcessBlock(e, 16, b.get());
  e.UpdateUI();
  EXPECT_EQ(t.events, std::vector<std::string>{"c.dsp"});
  EXPECT_EQ(t.deleted, 1);
}

TEST(Mailbox, PausedQueueLeavesCommandsWaiting) {
  TestHost host;
  ProbeElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  e.PauseDSPCommandQueueUI();
  Trace t;
  e.PostCommand(new TraceCommand(t, "a", 0, false));
  host.ProcessBlock(e, 16, b.get());  // runs the pause, then stops draining
  EXPECT_TRUE(e.IsDSPCommandQueuePaused());
  host.ProcessBlock(e, 16, b.get());
  EXPECT_TRUE(t.events.empty());
  e.SetDSPCommandQueuePaused(false);
  host.ProcessBlock(e, 16, b.get());
  EXPECT_EQ(t.events, std::vector<std::string>{"a.dsp"});
  e.UpdateUI();
}

TEST(Mailbox, DestructionCompletesProcessFIFOFirstThenUIFIFO) {
  TestHost host;
  Trace t;
  DSP::DSPCommand* inUI = nullptr;
  DSP::DSPCommand* inProcess = nullptr;
  {
    ProbeElement e(&host);
    Buffers b(2, 16);
    host.ProcessBlock(e, 16, b.get());
    inUI = new TraceCommand(t, "ui", 0, false);
    e.PostCommand(inUI);
    host.ProcessBlock(e, 16, b.get());  // now in the UI FIFO
    inProcess = new TraceCommand(t, "process", 0, false);
    e.PostCommand(inProcess);
  }
  EXPECT_EQ(t.deleted, 2);
  ASSERT_EQ(host.completedOrder.size(), 2u);
  EXPECT_EQ(host.completedOrder[0], inProcess);
  EXPECT_EQ(host.completedOrder[1], inUI);
  EXPECT_EQ(t.events, std::vector<std::string>{"ui.dsp"});
}

namespace {

// Runs a child inside its own block; its command pass may be skipped.
class Nest : public DSP::ElementDispatcher {
 public:
  Nest(DSP::ElementHost* host, DSP::Element& child)
      : DSP::ElementDispatcher(host, String("Nest"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1), child_(child) {
    finishParamRegistration();
  }
  bool skipDrain = false;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override { child_.Process(frames, channels); }
  bool SkipCommandDrain() override { return skipDrain; }

 private:
  DSP::Element& child_;
};

}  // namespace

// A child run inside its owner's block has its commands run once in that
// block: by the owner's pass when it is attached and the owner runs its
// pass, else by its own.
TEST(Mailbox, ChildCommandsRunOncePerBlockByOwnerOrChild) {
  const struct {
    const char* what;
    bool attach;
    bool ownerSkipsDrain;
  } cases[] = {
      {"attached", true, false},
      {"attached, owner skips its pass", true, true},
      {"owner set, not attached", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    ProbeElement child(&host);
    Nest owner(&host, child);
    if (c.attach) owner.AttachElement(&child);
    else child.SetOwner(&owner);
    owner.skipDrain = c.ownerSkipsDrain;
    Buffers b(2, 64);
    host.ProcessBlock(owner, 64, b.get());
    const int drainsBefore = child.drains;
    Trace t;
    child.PostCommand(new TraceCommand(t, "a", 0, false));
    host.ProcessBlock(owner, 64, b.get());
    EXPECT_EQ(t.events, std::vector<std::string>{"a.dsp"});
    EXPECT_EQ(child.drains - drainsBefore, 1);
    owner.UpdateUI();
    child.UpdateUI();
    EXPECT_EQ(t.deleted, 1);
  }
}

// A block with nothing queued beneath an element leaves its attached
// elements' queues alone; a command queued two levels down still runs in the
// next block, and only there.
TEST(Mailbox, QuietBlocksSkipTheAttachedAndACommandDeepDownStillRuns) {
  TestHost host;
  ProbeElement leaf(&host);
  Nest middle(&host, leaf);
  Nest top(&host, middle);
  middle.AttachElement(&leaf);
  top.AttachElement(&middle);
  Buffers b(2, 64);
  host.ProcessBlock(top, 64, b.get());
  const uint64_t quietBefore = top.GetQuietCommandPassCount();
  for (int i = 0; i < 3; ++i) host.ProcessBlock(top, 64, b.get());
  EXPECT_EQ(top.GetQuietCommandPassCount() - quietBefore, 3u);
  host.forceProcessing = true;  // posts are queued, as while blocks run
  for (const char* name : {"a", "b"}) {
    Trace t;
    leaf.PostCommand(new TraceCommand(t, name, 0, false));
    const uint64_t quiet = top.GetQuietCommandPassCount();
    host.ProcessBlock(top, 64, b.get());
    EXPECT_EQ(t.events, std::vector<std::string>{std::string(name) + ".dsp"});
    EXPECT_EQ(top.GetQuietCommandPassCount(), quiet);
    host.ProcessBlock(top, 64, b.get());
    EXPECT_EQ(top.GetQuietCommandPassCount(), quiet + 1);
    EXPECT_EQ(t.events.size(), 1u);
    top.UpdateUI();
    EXPECT_EQ(t.deleted, 1);
  }
}

namespace {

// Posts `forward` to `target` when it runs on the processing side.
class ForwardCommand : public DSP::DSPCommand {
 public:
  ForwardCommand(DSP::ElementImpl& target, DSP::DSPCommand* forward) : target_(target), forward_(forward) {}
  bool ExecuteDSP() override {
    target_.PostCommand(forward_);
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  DSP::ElementImpl& target_;
  DSP::DSPCommand* forward_;
};

// Runs an attached child inside its block; before that it may post the
// child a command.
class Poster : public DSP::ElementDispatcher {
 public:
  Poster(DSP::ElementHost* host, ProbeElement& child)
      : DSP::ElementDispatcher(host, String("Poster"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1), child_(child) {
    finishParamRegistration();
    AttachElement(&child_);
  }
  DSP::DSPCommand* beforeChild = nullptr;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    if (beforeChild) child_.PostCommand(beforeChild);
    beforeChild = nullptr;
    child_.Process(frames, channels);
  }

 private:
  ProbeElement& child_;
};

}  // namespace

// A command an owner posts to an attached child on the processing side
// (from one of its own commands, or in its block before it runs the child)
// runs in the block where the child runs next, as a child run on its own
// would run it.
TEST(Mailbox, ChildRunsCommandsItsOwnerPostsInTheSameBlock) {
  for (bool fromOwnerCommand : {true, false}) {
    SCOPED_TRACE(fromOwnerCommand ? "from the owner's command" : "from the owner's block");
    TestHost host;
    ProbeElement child(&host);
    Poster owner(&host, child);
    Buffers b(2, 64);
    host.ProcessBlock(owner, 64, b.get());
    Trace t;
    auto* forwarded = new TraceCommand(t, "child", 0, false);
    if (fromOwnerCommand) owner.PostCommand(new ForwardCommand(child, forwarded));
    else owner.beforeChild = forwarded;
    host.ProcessBlock(owner, 64, b.get());
    EXPECT_EQ(t.events, std::vector<std::string>{"child.dsp"});
    host.ProcessBlock(owner, 64, b.get());
    EXPECT_EQ(t.events, std::vector<std::string>{"child.dsp"}) << "once";
    owner.UpdateUI();
    child.UpdateUI();
    EXPECT_EQ(t.deleted, 1);
  }
}

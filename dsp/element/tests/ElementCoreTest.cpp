#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/RepeatChecks.h"
#include "dsp/element/StateChanges.h"

using namespace ElementTest;

TEST(ChannelConfig, CountsAndNamesFollowTheLayoutTable) {
  struct Row {
    DSP::ChannelConfig config;
    unsigned channels;
    const char* name;
    bool discrete;
  };
  const Row rows[] = {
      {0, 1, "Mono", false},    {1, 2, "Stereo", false}, {2, 2, "Mid-Side", false}, {6, 6, "5.1", false},
      {10, 8, "7.1 SDDS", false}, {11, 3, "3->3", true},  {32, 24, "24->24", true},  {33, 0, "?", false},
      {34, 3, "LCR", false},    {35, 6, "5.1", false},   {38, 8, "7.1 DTS", false},  {39, 0, "?", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.config);
    EXPECT_EQ(DSP::GetChannelCount(r.config), r.channels);
    EXPECT_EQ(DSP::GetChannelConfigName(r.config), String(r.name));
    EXPECT_EQ(DSP::IsDiscreteChannelConfig(r.config), r.discrete);
  }
}

TEST(ChannelConfig, CountMapsToOnePreferredLayout) {
  const std::pair<unsigned, DSP::ChannelConfig> rows[] = {{0, 33}, {1, 0}, {2, 1}, {3, 3},
                                                          {7, 7},  {8, 9}, {9, 17}, {24, 32}, {25, 33}};
  for (const auto& r : rows) {
    EXPECT_EQ(DSP::ChannelConfigForChannelCount(r.first), r.second) << r.first;
    if (r.second != 33) {
      EXPECT_EQ(DSP::GetChannelCount(r.second), r.first);
    }
  }
}

TEST(ElementProcessing, SplitsBlocksAtTheHostMaximumAndReportsOffsets) {
  TestHost host(256);
  ProbeElement e(&host);
  Buffers b(2, 1000);
  float** ch = b.get();
  host.ProcessBlock(e, 1000, ch);
  ASSERT_EQ(e.calls.size(), 4u);
  const unsigned expected[] = {256, 256, 256, 232};
  unsigned at = 0;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e.calls[i].frames, expected[i]);
    EXPECT_EQ(e.calls[i].channels[0], b.data[0].data() + at);
    EXPECT_EQ(e.calls[i].channels[1], b.data[1].data() + at);
    at += expected[i];
  }
  EXPECT_EQ(host.offsets, (std::vector<unsigned>{0, 256, 512, 768, 1000}));
  EXPECT_EQ(e.GetCurrentChannelTables().first, nullptr);
}

TEST(ElementProcessing, BlockWithinTheMaximumIsOneCallAtOffsetZero) {
  TestHost host;
  ProbeElement e(&host);
  Buffers b(2, 512);
  host.ProcessBlock(e, 512, b.get());
  ASSERT_EQ(e.calls.size(), 1u);
  EXPECT_EQ(e.calls[0].frames, 512u);
  EXPECT_EQ(host.offsets, std::vector<unsigned>{0});
}

TEST(ElementProcessing, BusOutsideTheElementDoesNothingAtAll) {
  TestHost host;
  ProbeElement e(&host);
  const int drainsBefore = e.drains;
  Buffers b(2, 64);
  e.ProcessBus(1, 64, b.get());
  EXPECT_TRUE(e.calls.empty());
  EXPECT_EQ(e.drains, drainsBefore);
  e.ProcessBus(0, 0, nullptr);  // drains, processes nothing
  EXPECT_TRUE(e.calls.empty());
  EXPECT_EQ(e.drains, drainsBefore + 1);
}

TEST(ElementProcessing, FixedBlockSizeDelaysByBlockMinusOne) {
  TestHost host;
  ProbeElement e(&host, DSP::kChannelConfigMono);
  e.ReserveFixedBlockSize(4);
  e.SetFixedBlockSize(4);
  EXPECT_EQ(e.GetFixedBlockLatency(), 3u);
  e.Reset();
  std::vector<float> out;
  for (int i = 0; i < 12; ++i) {
    float x = static_cast<float>(i + 1);
    float* ch[] = {&x};
    host.ProcessBlock(e, 1, ch);
    out.push_back(x);
  }
  for (unsigned c = 0; c < e.calls.size(); ++c) EXPECT_EQ(e.calls[c].frames, 4u);
  const std::vector<float> expected = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(out, expected);
}

// An element that takes the short way between blocks of its own: a fixed
// block size set meanwhile holds from the next block on, delaying it by the
// size less one and processing it in blocks of that size.
TEST(ElementProcessing, AFixedBlockSizeSetBetweenIdleBlocksTakesEffectAtOnce) {
  TestHost host;
  ProbeElement e(&host, DSP::kChannelConfigMono);
  e.idle = true;
  e.ReserveFixedBlockSize(4);
  e.Reset();
  std::vector<float> x(8);
  float* ch[] = {x.data()};
  for (int b = 0; b < 3; ++b) host.ProcessBlock(e, 8, ch);
  ASSERT_GT(e.GetIdleSkipCount(), 0u) << "the probe never took the short way";
  const uint64_t skips = e.GetIdleSkipCount();
  e.SetFixedBlockSize(4);
  e.calls.clear();
  for (unsigned i = 0; i < 8; ++i) x[i] = float(i + 1);
  host.ProcessBlock(e, 8, ch);
  EXPECT_EQ(e.GetIdleSkipCount(), skips);
  ASSERT_EQ(e.calls.size(), 2u);
  for (const auto& c : e.calls) EXPECT_EQ(c.frames, 4u);
  const std::vector<float> expected = {0, 0, 0, 1, 2, 3, 4, 5};
  EXPECT_EQ(x, expected);
}

// The probe idle and declaring that its answers follow noted changes, run
// for a few blocks of 64 frames of `channels` (its short way repeats from the
// third on) and its calls cleared; answers its repeats so far.
namespace {
uint64_t RunUntilRepeating(TestHost& host, ProbeElement& e, float** channels) {
  e.idle = true;
  e.followsNotedChanges = true;
  e.Reset();
  for (int b = 0; b < 4; ++b) host.ProcessBlock(e, 64, channels);
  e.calls.clear();
  return e.GetIdleRepeatCount();
}
}  // namespace

// A short way repeats the last one without asking the element again only
// while nothing it asks can have changed: after each kind of change between
// two blocks the next block asks again, and the probe, now answering that it
// has work, processes it. With no change the repeats go on.
TEST(ElementProcessing, AShortWayRepeatsOnlyUntilSomethingChanges) {
  struct Case {
    const char* what;
    std::function<void(TestHost&, ProbeElement&)> change;
    bool processes;
  };
  const Case cases[] = {
      {"nothing", [](TestHost&, ProbeElement& e) { e.idle = true; }, false},
      {"a step of another thread under the processing mutex",
       [](TestHost& host, ProbeElement& e) {
         std::thread step([&host, &e] {
           Atomic::ScopedLock lock(host.GetProcessingMutex());
           e.idle = false;
         });
         step.join();
       },
       true},
      {"a state change noted",
       [](TestHost&, ProbeElement& e) {
         e.idle = false;
         DSP::NoteStateChange();
       },
       true},
      {"a parameter written on the processing side",
       [](TestHost&, ProbeElement& e) {
         e.idle = false;
         e.SetFloatParam(DSP::kDSPThread, 0, 2.0f);
       },
       true},
      {"a setting changed on the processing side, the host told",
       [](TestHost& host, ProbeElement& e) {
         e.idle = false;
         host.NotifyProcessingSideChange();
       },
       true},
      {"the host's metering switched on",
       [](TestHost& host, ProbeElement& e) {
         e.idle = false;
         host.meteringEnabled = !host.meteringEnabled;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    ProbeElement e(&host, DSP::kChannelConfigMono);
    std::vector<float> x(64, 0.25f);
    float* ch[] = {x.data()};
    const uint64_t repeats = RunUntilRepeating(host, e, ch);
    ASSERT_GT(repeats, 0u) << "the probe's short way never repeated";
    c.change(host, e);
    host.ProcessBlock(e, 64, ch);
    EXPECT_EQ(e.calls.size(), c.processes ? 1u : 0u);
    EXPECT_EQ(e.GetIdleRepeatCount(), c.processes ? repeats : repeats + 1);
  }
}

namespace {
// A change a repeat must see (it asks again), or none.
struct Change {
  const char* what;
  std::function<void(TestHost&)> make;
  bool seen;
};

std::vector<Change> ChangesEveryRepeatSees() {
  return {
      {"nothing", [](TestHost&) {}, false},
      {"a state change noted", [](TestHost&) { DSP::NoteStateChange(); }, true},
      {"the host's metering switched", [](TestHost& host) { host.meteringEnabled = !host.meteringEnabled; }, true},
  };
}

// Counts what the checking builds find instead of aborting, while it lives.
struct CountedMismatches {
  CountedMismatches() {
    found().clear();
    DSP::SetRepeatMismatchHandler([](const String& element, const char* hook) {
      found().push_back(element.StdString() + ": " + hook);
    });
  }
  ~CountedMismatches() { DSP::SetRepeatMismatchHandler(nullptr); }
  static std::vector<std::string>& found() {
    static std::vector<std::string> all;
    return all;
  }
};

// A change nobody noted is asked about anyway by the checking builds, which
// find the stale answer; the other builds repeat on it.
bool Asked(const Change& c) { return c.seen || DSP::kRepeatsAreChecked; }
size_t StaleAnswersFound(const Change& c) { return !c.seen && DSP::kRepeatsAreChecked ? 1u : 0u; }

// A probe that runs a hook in each of its blocks.
class HookedProbe : public ProbeElement {
 public:
  using ProbeElement::ProbeElement;
  std::function<void()> hook;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    ProbeElement::ProcessDSP(frames, channels);
    if (hook) hook();
  }
};
}  // namespace

// A block that only runs its processing runs it again without asking the
// element whether to, until something changes: then the probe, now answering
// that it processes nothing, is asked and does not. With nothing changed it
// is not asked: its processing goes on (the probe changed its answer unnoted,
// against what it declares, to show that; a checking build asks anyway and
// finds the stale answer). An element it runs finds its
// command pass run, repeated or not, as in any block of its owner.
TEST(ElementProcessing, AProcessingRepeatsWithoutAskingOnlyUntilSomethingChanges) {
  std::vector<Change> cases = ChangesEveryRepeatSees();
  cases.push_back(
      {"a step of another thread under the processing mutex",
       [](TestHost& host) { std::thread([&host] { Atomic::ScopedLock lock(host.GetProcessingMutex()); }).join(); },
       true});
  for (const Change& c : cases) {
    SCOPED_TRACE(c.what);
    CountedMismatches counted;
    TestHost host;
    HookedProbe e(&host, DSP::kChannelConfigMono);
    ProbeElement child(&host, DSP::kChannelConfigMono);
    e.AttachElement(&child);
    e.hook = [&] { child.Process(64, e.calls.back().channels.data()); };
    e.repeatsProcessing = true;
    e.followsNotedChanges = true;
    e.Reset();
    std::vector<float> x(64, 0.25f);
    float* ch[] = {x.data()};
    for (int b = 0; b < 4; ++b) host.ProcessBlock(e, 64, ch);
    EXPECT_EQ(e.calls.size(), 4u);
    EXPECT_EQ(child.calls.size(), 4u);
    EXPECT_EQ(child.drains, 0) << "the child ran a command pass of its own";
    const uint64_t repeats = e.GetProcessingRepeatCount();
    ASSERT_EQ(repeats, 3u) << "every block after the first should repeat its processing";
    EXPECT_EQ(e.GetIdleSkipCount(), 0u);
    e.calls.clear();
    e.processes = false;
    c.make(host);
    host.ProcessBlock(e, 64, ch);
    EXPECT_EQ(e.calls.size(), Asked(c) ? 0u : 1u);
    EXPECT_EQ(e.GetProcessingRepeatCount(), Asked(c) ? repeats : repeats + 1);
    EXPECT_EQ(CountedMismatches::found().size(), StaleAnswersFound(c));
  }
}

// An element whose processing, once run, answers that it has nothing to do
// takes its short way in the next block, as the full path has it: its
// processing is not repeated instead.
TEST(ElementProcessing, AProcessingThatFoundNothingToDoIsNotRepeated) {
  TestHost host;
  ProbeElement e(&host, DSP::kChannelConfigMono);
  e.repeatsProcessing = true;
  e.followsNotedChanges = true;
  e.idle = true;
  e.Reset();
  std::vector<float> x(64, 0.25f);
  float* ch[] = {x.data()};
  for (int b = 0; b < 4; ++b) host.ProcessBlock(e, 64, ch);
  EXPECT_EQ(e.calls.size(), 1u);
  EXPECT_EQ(e.GetProcessingRepeatCount(), 0u);
  EXPECT_EQ(e.GetIdleSkipCount(), 3u);
  EXPECT_EQ(e.GetIdleRepeatCount(), 2u);
}

// A block whose processing throws, repeated or not, leaves nothing to repeat:
// the next block asks the element again (the probe changed its answer
// unnoted, to show that), alone or in a series.
TEST(ElementProcessing, AProcessingThatThrewIsAskedAgainInTheNextBlock) {
  struct Case {
    const char* what;
    std::function<void(TestHost&, HookedProbe&, float**)> run;
  };
  const Case cases[] = {
      {"alone",
       [](TestHost& host, HookedProbe& e, float** ch) {
         Atomic::ScopedLock lock(host.GetProcessingMutex());
         e.Process(64, ch);
       }},
      {"in a series",
       [](TestHost&, HookedProbe& e, float** ch) { DSP::ProcessSeries({DSP::MakeSeriesEntry(&e)}, 64, ch); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    HookedProbe e(&host, DSP::kChannelConfigMono);
    e.repeatsProcessing = true;
    e.followsNotedChanges = true;
    e.Reset();
    std::vector<float> x(64, 0.25f);
    float* ch[] = {x.data()};
    for (int b = 0; b < 4; ++b) c.run(host, e, ch);
    ASSERT_EQ(e.GetProcessingRepeatCount(), 3u);
    e.hook = [] { throw std::runtime_error("processing failed"); };
    EXPECT_THROW(c.run(host, e, ch), std::runtime_error);
    EXPECT_EQ(e.GetCurrentChannelTables().first, nullptr);
    e.hook = nullptr;
    e.calls.clear();
    e.processes = false;
    c.run(host, e, ch);
    EXPECT_EQ(e.calls.size(), 0u) << "the block after the one that threw ran without asking";
    EXPECT_EQ(e.GetProcessingRepeatCount(), 3u);
  }
}

// An engine that keeps the processing mutex across its blocks and waits on a
// condition between them lets other threads in during the wait: a step one
// takes then is seen, as one between blocks that let the mutex go.
TEST(ElementProcessing, AShortWayIsAskedAgainAfterAWaitThatLetAnotherThreadIn) {
  TestHost host;
  ProbeElement e(&host, DSP::kChannelConfigMono);
  std::vector<float> x(64, 0.25f);
  float* ch[] = {x.data()};
  Atomic::CriticalSection& mutex = *host.GetProcessingMutex();
  Atomic::ConditionVariable woken(String("Engine Wake"));
  Atomic::ScopedLock engine(mutex);
  const uint64_t repeats = RunUntilRepeating(host, e, ch);
  ASSERT_GT(repeats, 0u) << "the probe's short way never repeated";
  bool stepped = false;
  std::thread step([&] {
    Atomic::ScopedLock lock(&mutex);
    e.idle = false;
    stepped = true;
    woken.Signal();
  });
  while (!stepped) woken.Wait(&mutex, 10000u);
  step.join();
  host.ProcessBlock(e, 64, ch);
  EXPECT_EQ(e.calls.size(), 1u) << "the block repeated a short way the step had ended";
  EXPECT_EQ(e.GetIdleRepeatCount(), repeats);
}

// A series reads what its elements' repeats compare once for the elements
// that repeat one after another, and again after an element's block that ran
// its processing, full or repeated: what that block changed is seen by the
// elements after it in the same series block, as by one running alone.
TEST(ElementProcessing, ASeriesAsksAgainAfterABlockThatChangedSomething) {
  std::vector<Change> cases = ChangesEveryRepeatSees();
  cases.push_back({"a setting changed, the host told", [](TestHost& host) { host.NotifyProcessingSideChange(); }, true});
  for (const bool repeated : {false, true}) {
    for (const Change& c : cases) {
      SCOPED_TRACE(c.what);
      CountedMismatches counted;
      SCOPED_TRACE(repeated ? "the working probe repeats its processing" : "the working probe runs full blocks");
      TestHost host;
      ProbeElement first(&host, DSP::kChannelConfigMono);
      HookedProbe working(&host, DSP::kChannelConfigMono);
      ProbeElement last(&host, DSP::kChannelConfigMono);
      for (ProbeElement* e : {&first, &last}) {
        e->idle = true;
        e->followsNotedChanges = true;
      }
      working.repeatsProcessing = repeated;
      working.followsNotedChanges = repeated;
      for (ProbeElement* e : {&first, static_cast<ProbeElement*>(&working), &last}) e->Reset();
      const std::vector<DSP::SeriesEntry> series = {DSP::MakeSeriesEntry(&first), DSP::MakeSeriesEntry(&working),
                                                    DSP::MakeSeriesEntry(&last)};
      std::vector<float> x(64, 0.25f);
      float* ch[] = {x.data()};
      for (int b = 0; b < 4; ++b) DSP::ProcessSeries(series, 64, ch);
      const uint64_t firstRepeats = first.GetIdleRepeatCount();
      const uint64_t lastRepeats = last.GetIdleRepeatCount();
      ASSERT_GT(lastRepeats, 0u) << "the last probe's short way never repeated";
      last.calls.clear();
      // The working probe's block changes something and gives the last one
      // work, which it finds only if it asks.
      working.hook = [&] {
        last.idle = false;
        c.make(host);
      };
      const uint64_t workingRepeats = working.GetProcessingRepeatCount();
      EXPECT_EQ(workingRepeats, repeated ? 3u : 0u);
      DSP::ProcessSeries(series, 64, ch);
      EXPECT_EQ(working.GetProcessingRepeatCount(), workingRepeats + (repeated ? 1u : 0u));
      EXPECT_EQ(first.GetIdleRepeatCount(), firstRepeats + 1);
      EXPECT_EQ(last.calls.size(), Asked(c) ? 1u : 0u);
      EXPECT_EQ(last.GetIdleRepeatCount(), Asked(c) ? lastRepeats : lastRepeats + 1);
      EXPECT_EQ(CountedMismatches::found().size(), StaleAnswersFound(c));
    }
  }
}

// A checking build asks the hooks again in every repeated block: an answer
// changed without a note is found whichever hook gave it, and the block runs
// in full on the new answer. By default the program ends, naming both.
TEST(ElementProcessing, ARepeatOnAnAnswerChangedUnnotedIsFoundByACheckingBuild) {
  if (!DSP::kRepeatsAreChecked) GTEST_SKIP() << "a build without checks";
  struct Case {
    const char* hook;
    bool repeatsProcessing;
    std::function<void(ProbeElement&)> change;
    size_t calls;
  };
  const Case cases[] = {
      {"ProcessesIdle", false, [](ProbeElement& e) { e.idle = false; }, 1},
      {"ShouldProcess", false, [](ProbeElement& e) { e.processes = false; }, 0},
      {"ShouldProcess", true, [](ProbeElement& e) { e.processes = false; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    SCOPED_TRACE(c.repeatsProcessing ? "a processing repeated" : "a short way repeated");
    CountedMismatches counted;
    TestHost host;
    ProbeElement e(&host, DSP::kChannelConfigMono);
    e.repeatsProcessing = c.repeatsProcessing;
    e.followsNotedChanges = true;
    e.idle = !c.repeatsProcessing;
    e.Reset();
    std::vector<float> x(64, 0.25f);
    float* ch[] = {x.data()};
    for (int b = 0; b < 4; ++b) host.ProcessBlock(e, 64, ch);
    ASSERT_GT(e.GetIdleRepeatCount() + e.GetProcessingRepeatCount(), 0u) << "nothing repeated";
    EXPECT_TRUE(CountedMismatches::found().empty());
    e.calls.clear();
    c.change(e);
    host.ProcessBlock(e, 64, ch);
    ASSERT_EQ(CountedMismatches::found().size(), 1u);
    EXPECT_EQ(CountedMismatches::found()[0], std::string("Probe: ") + c.hook);
    EXPECT_EQ(e.calls.size(), c.calls);
  }
  EXPECT_DEATH(
      {
        TestHost host;
        ProbeElement e(&host, DSP::kChannelConfigMono);
        e.idle = true;
        e.followsNotedChanges = true;
        e.Reset();
        std::vector<float> x(64, 0.25f);
        float* ch[] = {x.data()};
        for (int b = 0; b < 4; ++b) host.ProcessBlock(e, 64, ch);
        e.idle = false;
        host.ProcessBlock(e, 64, ch);
      },
      "\"Probe\" repeated a block on a stale answer: ProcessesIdle changed");
}

namespace {
// A probe whose processing-side parameter has a callback that changes what
// the probe answers (as an element's callback sets what its hooks read);
// `during` runs in the callback first.
class CallbackProbe : public ProbeElement {
 public:
  explicit CallbackProbe(DSP::ElementHost* host) : ProbeElement(host, DSP::kChannelConfigMono, 44100.0f, 1, false) {
    registerFloatParam(1, "Drive", value_range<float>(0.0f, 1.0f), 0.0f, &drive, [this](float) {
      if (during) during();
      idle = false;
    });
    finishParamRegistration();
  }
  float drive = 0.0f;
  std::function<void()> during;
};

void WaitFor(const std::atomic<int>& step, int value) {
  while (step.load() != value) std::this_thread::yield();
}
}  // namespace

// A parameter written off the processing thread changes the probe's answer
// in its callback, after the value is stored; a block runs in between. The
// change is noted as it ends too, so the next block asks again and processes,
// and a checking build finds nothing to report.
TEST(ElementProcessing, AChangeAnotherThreadMakesAroundABlockIsSeenByTheNextOne) {
  CountedMismatches counted;
  TestHost host;
  CallbackProbe e(&host);
  std::vector<float> x(64, 0.25f);
  float* ch[] = {x.data()};
  ASSERT_GT(RunUntilRepeating(host, e, ch), 0u) << "the probe's short way never repeated";
  std::atomic<int> step{0};
  e.during = [&step] {
    step = 1;
    WaitFor(step, 2);
  };
  std::thread writer([&e] { e.SetFloatParam(DSP::kDSPThread, 1, 1.0f); });
  WaitFor(step, 1);
  host.ProcessBlock(e, 64, ch);
  step = 2;
  writer.join();
  EXPECT_TRUE(e.calls.empty()) << "the block before the answer changed processed";
  const uint64_t repeats = e.GetIdleRepeatCount();
  host.ProcessBlock(e, 64, ch);
  EXPECT_EQ(e.calls.size(), 1u) << "the block repeated on the answer the change made stale";
  EXPECT_EQ(e.GetIdleRepeatCount(), repeats);
  EXPECT_TRUE(CountedMismatches::found().empty()) << CountedMismatches::found().front();
}

// While another thread's change is under way no block repeats (it may have
// changed part of what the way stands on); once it ends the repeats go on.
TEST(ElementProcessing, NoShortWayRepeatsWhileAChangeIsUnderWay) {
  CountedMismatches counted;
  TestHost host;
  ProbeElement e(&host, DSP::kChannelConfigMono);
  std::vector<float> x(64, 0.25f);
  float* ch[] = {x.data()};
  ASSERT_GT(RunUntilRepeating(host, e, ch), 0u) << "the probe's short way never repeated";
  std::atomic<int> step{0};
  std::thread writer([&step] {
    DSP::StateChangeScope change;
    step = 1;
    WaitFor(step, 2);
  });
  WaitFor(step, 1);
  const uint64_t repeats = e.GetIdleRepeatCount();
  for (int b = 0; b < 3; ++b) host.ProcessBlock(e, 64, ch);
  EXPECT_EQ(e.GetIdleRepeatCount(), repeats) << "a block repeated while a change was under way";
  EXPECT_GE(e.GetIdleSkipCount(), 3u);
  step = 2;
  writer.join();
  for (int b = 0; b < 3; ++b) host.ProcessBlock(e, 64, ch);
  EXPECT_GT(e.GetIdleRepeatCount(), repeats) << "the repeats did not resume";
  EXPECT_TRUE(e.calls.empty());
  EXPECT_TRUE(CountedMismatches::found().empty());
}

TEST(ElementReset, ResetRunsTheModuleResetOnlyWhenNotClean) {
  TestHost host;
  ProbeElement e(&host);
  e.Reset();
  e.Reset();
  EXPECT_EQ(e.resets, 1);
  e.InvalidateReset();
  e.Reset();
  EXPECT_EQ(e.resets, 2);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  EXPECT_FALSE(e.IsReset());
  e.Reset();
  EXPECT_EQ(e.resets, 3);
  e.ResetAll();
  EXPECT_EQ(e.resets, 4);
}

TEST(ElementChangeBrackets, OnlyTheOutermostPairReachesTheHooks) {
  TestHost host;
  ProbeElement e(&host);
  ProbeElement child(&host);
  e.AttachElement(&child);
  const int b0 = e.begins, e0 = e.ends, cb0 = child.begins;
  e.BeginParamChanges();
  e.BeginParamChanges();
  e.EndParamChanges();
  EXPECT_EQ(e.begins - b0, 1);
  EXPECT_EQ(child.begins - cb0, 1);
  EXPECT_EQ(e.ends - e0, 0);
  EXPECT_TRUE(e.IsInParamChanges());
  e.EndParamChanges();
  EXPECT_EQ(e.ends - e0, 1);
  e.EndParamChanges();  // unmatched still reaches the hook
  EXPECT_EQ(e.ends - e0, 2);
}

TEST(ElementAudioConfiguration, IgnoredUnlessSupported) {
  TestHost host;
  ProbeElement e(&host);
  e.SetAudioConfiguration(DSP::ChannelConfigForChannelCount(6), 48000.0f);
  EXPECT_EQ(e.GetSampleRate(), 44100.0f);
  EXPECT_EQ(e.GetNumChannels(), 2u);
  EXPECT_EQ(e.configChanges, 0);
}

// With runs on, each call takes every whole block that is ready (at most
// the largest host block), and the output is the same delayed input as one
// block at a time: host blocks shorter than, equal to, between and beyond
// the fixed size and the largest block.
TEST(ElementProcessing, FixedBlockRunsKeepTheDelay) {
  const unsigned kFixed = 4, kMax = 10;
  for (unsigned hostBlock : {1u, 3u, 4u, 6u, 9u, 10u}) {
    TestHost host(kMax);
    ProbeElement e(&host, DSP::kChannelConfigMono);
    e.ReserveFixedBlockSize(kFixed);
    e.SetFixedBlockSize(kFixed);
    e.SetFixedBlockRuns(true);
    e.Reset();
    std::vector<float> out;
    for (unsigned i = 0; i < 60; i += hostBlock) {
      std::vector<float> x(hostBlock);
      for (unsigned j = 0; j < hostBlock; ++j) x[j] = float(i + j + 1);
      float* ch[] = {x.data()};
      host.ProcessBlock(e, hostBlock, ch);
      out.insert(out.end(), x.begin(), x.end());
    }
    unsigned longest = 0;
    for (const auto& call : e.calls) {
      EXPECT_EQ(0u, call.frames % kFixed) << hostBlock;
      EXPECT_LE(call.frames, kMax / kFixed * kFixed) << hostBlock;
      longest = std::max(longest, call.frames);
    }
    if (hostBlock > kFixed + 1) { EXPECT_EQ(8u, longest) << hostBlock; }
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(i < 3 ? 0.0f : float(i - 2), out[i]) << hostBlock << " " << i;
  }
}

TEST(ElementAudioConfiguration, RebuildsTablesAndKeepsFixedBlockSize) {
  TestHost host;
  ProbeElement e(&host);
  e.supportsConfigChange = true;
  e.ReserveFixedBlockSize(8);
  e.SetFixedBlockSize(8);
  e.SetAudioConfiguration(DSP::ChannelConfigForChannelCount(6), 48000.0f);
  EXPECT_EQ(e.GetNumChannels(), 6u);
  EXPECT_EQ(e.GetSampleRate(), 48000.0f);
  EXPECT_EQ(e.GetFixedBlockSize(), 8u);
  EXPECT_EQ(e.configChanges, 1);
  Buffers b(6, 16);
  host.ProcessBlock(e, 16, b.get());
  ASSERT_EQ(e.calls.size(), 2u);
  EXPECT_EQ(e.calls[0].channels.size(), 6u);
}

TEST(ElementAttachment, AttachedElementsAreIndexedAndOwned) {
  TestHost host;
  ProbeElement parent(&host), child(&host);
  parent.AttachElement(&child);
  EXPECT_EQ(parent.GetNumAttachedElements(), 1u);
  EXPECT_EQ(parent.GetAttachedElement(0), &child);
  EXPECT_EQ(parent.GetAttachedElement(1), nullptr);
  EXPECT_TRUE(child.HasOwner());
  child.SetBypassCrossfadeEnabled(true);
  EXPECT_FALSE(child.IsBypassCrossfadeEnabled());
}

TEST(ElementHostDefaults, AdaptersUseTheBaseMaximumBlockSize) {
  TestHost host;
  ProbeElement e(&host);
  EXPECT_EQ(e.GetMaxBlockSize(), 8192u);
  Buffers b(2, 8192);
  host.ProcessBlock(e, 8192, b.get());
  ASSERT_EQ(e.calls.size(), 1u);
  EXPECT_EQ(DSP::GetDefaultMaxBlockSize(), 8192u);
}

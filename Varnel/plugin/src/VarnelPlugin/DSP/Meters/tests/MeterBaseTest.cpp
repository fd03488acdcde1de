// The single-view meter base: delivery only while a view is attached, batches
// in filling order, a small pool that runs dry and refills, the idle host.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterBase.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HeapElementHost.h"
#include "tests/support/ProcessingThread.h"

namespace {

struct CountRecord {
  uint64_t block = 0;
};
struct CountMess {
  typedef CountRecord Result;
};

class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(256) {}
  bool IsProcessing() override { return processing; }
  void CompleteCommand(::DSP::Element*, ::DSP::DSPCommand* c) override { completed.push_back(c); }
  bool processing = true;
  std::vector<::DSP::DSPCommand*> completed;
};

// One record per block, numbered; the pool holds 8.
class Counter : public Ormelin::DSP::Meter::Meter<CountMess> {
 public:
  explicit Counter(::DSP::ElementHost* host) : Meter(host, String("Counter"), 1, 48000.0f) {
    finishParamRegistration();
    InitResults();
  }
  unsigned GetResultCount() override { return 8; }
  void DeliverResults(Ormelin::DSP::Meter::MeterCommand<CountMess>* command,
                      std::vector<CountRecord*>& batch) override {
    lastCommand = command;
    ++batches;
    std::set<CountRecord*> once(batch.begin(), batch.end());
    EXPECT_EQ(once.size(), batch.size());
    for (CountRecord* r : batch) got.push_back(r->block);
  }
  int GetSamplesPerResult(::DSP::ElementThreadID) override { return 64; }

  std::vector<uint64_t> got;
  ::DSP::DSPCommand* lastCommand = nullptr;
  unsigned batches = 0;
  uint64_t blocks = 0;
  unsigned dropped = 0;

 protected:
  void ResetDSP() override {}
  void ProcessDSP(unsigned, float**) override {
    if (CountRecord* r = TakeFreeResult()) {
      r->block = blocks;
      PublishResult(r);
    } else {
      ++dropped;
    }
    ++blocks;
  }
};

class Probe : public ::DSP::DSPCommand {
 public:
  explicit Probe(bool* ran) : ran_(ran) {}
  bool ExecuteDSP() override {
    *ran_ = true;
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  bool* ran_;
};

struct Fixture {
  Host host;
  Counter meter{&host};
  std::vector<float> buffers[2] = {std::vector<float>(64), std::vector<float>(64)};
  float* ptrs[2] = {buffers[0].data(), buffers[1].data()};
  void Block() { meter.Process(64, ptrs); }
  void Pump() {
    meter.UpdateUI();
    meter.Process(0, nullptr);
  }
};

TEST(MeterBase, NothingBeforeAViewAttaches) {
  Fixture f;
  bool ran = false;
  f.meter.PostCommand(new Probe(&ran));
  for (int i = 0; i < 5; ++i) f.Block();
  f.Pump();
  EXPECT_EQ(f.meter.blocks, 0u);
  EXPECT_FALSE(ran) << "posted commands wait while no view is attached";
  f.meter.StopDelivery();  // without a start: harmless
  f.meter.StartDelivery();
  f.Block();
  EXPECT_TRUE(ran);
  EXPECT_EQ(f.meter.blocks, 1u);
}

TEST(MeterBase, BatchesInFillingOrderAndADryPoolRefills) {
  Fixture f;
  f.meter.StartDelivery();
  f.meter.StartDelivery();  // a second start changes nothing
  f.Block();
  for (int k = 0; k < 3; ++k) {
    f.Pump();
    f.Block();
  }
  f.Pump();
  f.Pump();
  ASSERT_EQ(f.meter.got.size(), 4u);
  for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(f.meter.got[i], i);
  // A stalled pump: the pool of 8 runs dry, the rest is dropped.
  for (int i = 0; i < 20; ++i) f.Block();
  EXPECT_EQ(f.meter.dropped, 12u);
  f.Pump();
  f.Pump();
  f.Pump();
  ASSERT_EQ(f.meter.got.size(), 12u);
  for (uint64_t i = 4; i < 12; ++i) EXPECT_EQ(f.meter.got[i], i);
  f.Block();
  f.Pump();
  f.Pump();
  EXPECT_EQ(f.meter.got.back(), 24u);
}

TEST(MeterBase, StopThenStartRefillsOnTheProcessingSide) {
  Fixture f;
  f.meter.StartDelivery();
  for (int i = 0; i < 6; ++i) f.Block();  // records left filled and in transit
  f.meter.StopDelivery();
  f.Pump();
  const size_t delivered = f.meter.got.size();
  for (int i = 0; i < 3; ++i) f.Block();
  EXPECT_EQ(f.meter.got.size(), delivered);
  f.meter.StartDelivery();
  for (int i = 0; i < 8; ++i) f.Block();  // all eight records are free again
  EXPECT_EQ(f.meter.dropped, 0u);
  f.Pump();
  f.Pump();
  EXPECT_EQ(f.meter.got.size(), delivered + 8);
}

// The view goes while the command waits for the processing side, which reads
// its pending flag: stopping leaves the flag alone; the command moves nothing
// more and the UI pump ends it on its way back.
TEST(MeterBase, StoppingLeavesTheCommandToTheProcessingSide) {
  Fixture f;
  f.meter.StartDelivery();
  f.Block();
  f.Pump();
  f.meter.UpdateUI();  // delivered, queued for the processing side again
  ::DSP::DSPCommand* command = f.meter.lastCommand;
  ASSERT_NE(command, nullptr);
  const size_t delivered = f.meter.got.size();
  f.meter.StopDelivery();
  EXPECT_TRUE(command->IsPending()) << "the UI side wrote the flag the processing side reads";
  f.meter.StartDelivery();
  f.Block();
  f.Pump();
  f.Pump();
  EXPECT_EQ(std::count(f.host.completed.begin(), f.host.completed.end(), command), 1);
  EXPECT_NE(f.meter.lastCommand, command);
  EXPECT_EQ(f.meter.got.size(), delivered + 1);
}

TEST(MeterBase, AnIdleHostKeepsTheCycleWithEmptyBatches) {
  Fixture f;
  f.host.processing = false;
  f.meter.StartDelivery();
  for (int i = 0; i < 3; ++i) f.meter.UpdateUI();
  EXPECT_GE(f.meter.batches, 3u);
  EXPECT_TRUE(f.meter.got.empty());
}

TEST(MeterBase, NoHeapCallOnTheProcessingThread) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Fixture f;
  f.meter.StartDelivery();
  TestSupport::ProcessingThread audio;
  for (int i = 0; i < 40; ++i) {
    if (i == 20) f.meter.StopDelivery();
    if (i == 25) f.meter.StartDelivery();
    EXPECT_EQ(audio.Run([&]() { f.Block(); }), 0u) << i;
    if (i % 3 == 0) f.meter.UpdateUI();
  }
  EXPECT_GT(f.meter.got.size(), 10u);
}

}  // namespace

// The core cancels the commands of an editor left open across a rebuild;
// with the host idle the UI pump runs the cancelled command directly and
// ends it. The meter is then without one: the view stops without touching
// it, and a new start delivers again.
TEST(MeterBase, ACommandCancelledFromOutsideAndEndedLeavesTheMeterIdle) {
  Fixture f;
  f.meter.StartDelivery();
  f.Block();
  f.meter.UpdateUI();  // delivered, queued for the processing side again
  ::DSP::DSPCommand* command = f.meter.lastCommand;
  ASSERT_NE(command, nullptr);
  f.host.processing = false;
  command->Cancel();
  f.meter.UpdateUI();
  ASSERT_EQ(std::count(f.host.completed.begin(), f.host.completed.end(), command), 1);
  EXPECT_FALSE(f.meter.IsDelivering());
  f.meter.StopDelivery();
  f.host.processing = true;
  const size_t delivered = f.meter.got.size();
  f.meter.StartDelivery();
  f.Block();
  f.Pump();
  f.Pump();
  EXPECT_EQ(f.meter.got.size(), delivered + 1);
}

// The data-sink adaptor alone: block pieces and positions, the thread kinds,
// commands when deliveries come and when they have stopped, the mutex that
// keeps the UI side's command pass and a delivery apart, unsubscribing while
// a delivery is inside, and the queues freed on destruction.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterDataSinkAdaptorImpl.h"
#include "dsp/meters/tests/FakeMeterDataRegistry.h"

namespace {

using Ormelin::DSP::Meter::MeterDataSinkAdaptorImpl;

class Probe : public MeterDataSinkAdaptorImpl {
 public:
  Probe(DSP::Meter::MeterDataRegistry* registry, unsigned source, Clock clock)
      : MeterDataSinkAdaptorImpl(registry, source, std::move(clock)) {}
  ~Probe() override { Unsubscribe(); }

  std::function<void()> onBlock;
  std::atomic<unsigned> blocks{0};
  std::atomic<unsigned> resets{0};
  std::vector<uint32_t> sizes;
  std::vector<int64_t> positions;
  std::vector<float> firsts;
  bool dspKind = false, uiKind = true;

 protected:
  void ProcessBlock(checked_value<int64_t> position, uint32_t frames, float** channels) override {
    ++blocks;
    sizes.push_back(frames);
    positions.push_back(position.valid() ? position.get() : -1);
    firsts.push_back(channels[1][0]);
    dspKind = IsCurrentThread(::DSP::kDSPThread);
    uiKind = IsCurrentThread(::DSP::kUIThread);
    if (onBlock) onBlock();
  }
  void ResetBlocks() override { ++resets; }
};

std::atomic<int> gDeleted{0};

class Command : public ::DSP::DSPCommand {
 public:
  explicit Command(bool stay = true) : stay_(stay) {}
  ~Command() override { ++gDeleted; }
  bool ExecuteDSP() override {
    ++dsp;
    if (hook) hook();
    return true;
  }
  bool ExecuteUI() override {
    ++ui;
    return stay_;
  }
  std::function<void()> hook;
  std::atomic<int> dsp{0}, ui{0};

 private:
  bool stay_;
};

struct Rig {
  Rig() {
    registry.sources[4] = MeterTest::FakeMeterDataRegistry::Source{2, 44100.0f};
    probe.reset(new Probe(&registry, 4, [this]() { return now.load(); }));
    probe->Subscribe();
  }
  // A delivery on a thread of its own.
  void Deliver(int frames, uint64_t position = 0, int channels = 2) {
    std::vector<std::vector<float>> audio(2, std::vector<float>(size_t(frames) + 1));
    for (size_t i = 0; i < audio[1].size(); ++i) audio[1][i] = float(i);
    float* pointers[2] = {audio[0].data(), audio[1].data()};
    std::thread t([&]() { probe->OnData(4, checked_value<uint64_t>(position), channels, frames, pointers); });
    t.join();
  }
  MeterTest::FakeMeterDataRegistry registry;
  std::atomic<uint64_t> now{50000};
  std::unique_ptr<Probe> probe;
};

TEST(MeterDataSinkAdaptor, BlocksOfAtMost8192FramesWithTheirPositions) {
  Rig rig;
  EXPECT_EQ(44100.0f, rig.probe->GetStreamSampleRate());
  EXPECT_EQ(2, rig.probe->GetStreamChannelCount());
  rig.Deliver(20000, 1000);
  EXPECT_EQ((std::vector<uint32_t>{8192, 8192, 3616}), rig.probe->sizes);
  EXPECT_EQ((std::vector<int64_t>{1000, 9192, 17384}), rig.probe->positions);
  EXPECT_EQ((std::vector<float>{0.0f, 8192.0f, 16384.0f}), rig.probe->firsts);
  EXPECT_TRUE(rig.probe->dspKind);
  EXPECT_FALSE(rig.probe->uiKind);

  rig.Deliver(100, 0, 3);
  rig.Deliver(100, 0, 1);
  EXPECT_EQ(3u, rig.probe->blocks.load());
  EXPECT_EQ(2u, rig.probe->GetIgnoredDeliveryCount());
}

// On the UI thread the processing kind holds only once deliveries stopped.
TEST(MeterDataSinkAdaptor, ThreadKindsOnTheUiSide) {
  Rig rig;
  struct Step {
    uint64_t now;
    bool deliver;
    bool dsp;
  };
  const Step steps[] = {{50000, false, true}, {50000, true, false}, {52499, false, false}, {52500, false, true}};
  for (const Step& s : steps) {
    rig.now = s.now;
    if (s.deliver) rig.Deliver(64);
    EXPECT_TRUE(rig.probe->IsCurrentThread(::DSP::kUIThread)) << s.now;
    EXPECT_EQ(s.dsp, rig.probe->IsCurrentThread(::DSP::kDSPThread)) << s.now;
  }
}

// Posted while deliveries come, a command waits for the next one; once they
// stopped 2500 ms ago, it runs at once on both sides.
TEST(MeterDataSinkAdaptor, CommandsWhileDeliveringAndAfterSilence) {
  Rig rig;
  auto* c = new Command();
  rig.probe->PostCommand(c);
  EXPECT_EQ(1, c->dsp.load()) << "no delivery yet: run at once";
  EXPECT_EQ(1, c->ui.load());
  EXPECT_EQ(1u, rig.probe->GetQueuedCommandCount());

  rig.Deliver(64);  // at 50000
  EXPECT_EQ(2, c->dsp.load());
  EXPECT_EQ(1u, rig.probe->GetReturnedCommandCount());
  rig.now = 51000;
  rig.probe->ServiceUI();
  EXPECT_EQ(2, c->dsp.load());
  EXPECT_EQ(2, c->ui.load());
  auto* d = new Command(false);
  rig.probe->PostCommand(d);
  EXPECT_EQ(0, d->dsp.load());
  EXPECT_EQ(2u, rig.probe->GetQueuedCommandCount());

  rig.now = 52500;
  const int before = gDeleted.load();
  rig.probe->ServiceUI();
  EXPECT_EQ(3, c->dsp.load());
  EXPECT_EQ(3, c->ui.load());
  EXPECT_EQ(before + 1, gDeleted.load()) << "the finished command is freed";
  EXPECT_EQ(1u, rig.probe->GetQueuedCommandCount());
}

// The UI side's command pass holds the mutex; a delivery that begins meanwhile
// neither runs commands nor blocks, and is counted.
TEST(MeterDataSinkAdaptor, DeliveryAndUiCommandPassExcludeEachOther) {
  Rig rig;
  auto* c = new Command();
  unsigned blocksDuringPass = 0;
  bool once = false;
  c->hook = [&]() {
    if (once) return;
    once = true;
    std::thread t([&]() {
      float a[8] = {}, b[8] = {};
      float* pointers[2] = {a, b};
      rig.probe->OnData(4, checked_value<uint64_t>(0), 2, 8, pointers);
    });
    t.join();
    blocksDuringPass = rig.probe->blocks.load();
  };
  rig.probe->PostCommand(c);
  EXPECT_EQ(0u, blocksDuringPass);
  EXPECT_EQ(1, c->dsp.load()) << "the command ran once, on the UI side";
  EXPECT_EQ(1u, rig.probe->GetBusyDeliveryCount());
}

// Unsubscribing returns only after the delivery inside has left; later
// deliveries do nothing.
TEST(MeterDataSinkAdaptor, UnsubscribeWaitsForTheDeliveryInside) {
  Rig rig;
  std::atomic<bool> entered{false}, release{false};
  std::atomic<int> order{0};
  int deliveryLeft = -1, unsubscribed = -1;
  rig.probe->onBlock = [&]() {
    entered = true;
    while (!release) std::this_thread::yield();
    deliveryLeft = order++;
  };
  float a[16] = {}, b[16] = {};
  float* pointers[2] = {a, b};
  std::thread delivery([&]() { rig.probe->OnData(4, checked_value<uint64_t>(0), 2, 16, pointers); });
  while (!entered) std::this_thread::yield();
  std::thread ui([&]() {
    rig.probe->Unsubscribe();
    unsubscribed = order++;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  delivery.join();
  ui.join();
  EXPECT_LT(deliveryLeft, unsubscribed);
  EXPECT_TRUE(rig.registry.subscribers[4].empty());
  rig.probe->onBlock = nullptr;
  rig.Deliver(16);
  EXPECT_EQ(1u, rig.probe->blocks.load());
}

// Destruction frees what either queue holds.
TEST(MeterDataSinkAdaptor, DestructionFreesBothQueues) {
  Rig rig;
  rig.Deliver(16);  // deliveries come: posts wait in the queue
  auto* returned = new Command();
  rig.probe->PostCommand(returned);
  rig.Deliver(16);  // now in the return queue
  auto* queued = new Command();
  rig.probe->PostCommand(queued);
  ASSERT_EQ(1u, rig.probe->GetQueuedCommandCount());
  ASSERT_EQ(1u, rig.probe->GetReturnedCommandCount());
  const int before = gDeleted.load();
  rig.probe.reset();
  EXPECT_EQ(before + 2, gDeleted.load());
  EXPECT_EQ(std::vector<uint32_t>{7}, rig.registry.unregistered);
}

// A reset from the bundle reaches the meter before the next block, on the
// delivering side.
TEST(MeterDataSinkAdaptor, ResetBeforeTheNextBlock) {
  Rig rig;
  unsigned resetsAtBlock = 99;
  rig.probe->onBlock = [&]() { resetsAtBlock = rig.probe->resets.load(); };
  rig.registry.Notify(4, 3);
  EXPECT_EQ(0u, rig.probe->resets.load());
  rig.Deliver(16);
  EXPECT_EQ(1u, resetsAtBlock);
}

}  // namespace

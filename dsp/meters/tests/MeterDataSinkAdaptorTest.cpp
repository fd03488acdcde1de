/*
 * Drives a sink adaptor through a fake registry and records what comes out. Audio enters through
 * ReceiveData and reaches the recording subclass in ProcessBlock, piece by piece. Commands take a
 * round trip beside it: PostCommand queues them, a delivery executes them, and ReturnCommands then
 * deletes them or posts them again. The fixture supplies the registry and a two-channel source
 * numbered 3, and the tests check splitting, registration, thread identity, command ownership and
 * heap use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "dsp/meters/MeterDataSinkAdaptor.h"
#include "dsp/meters/tests/FakeMeterDataRegistry.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;
using MeterTest::FakeMeterDataRegistry;

namespace {

// Records the pieces it is handed: length, first sample, position.
class RecordingSink : public MeterDataSinkAdaptorImpl {
 public:
  using MeterDataSinkAdaptorImpl::MeterDataSinkAdaptorImpl;
  // Unsubscribes here, while the vectors and the ProcessBlock override still exist; once this body
  // has ended, a virtual call would no longer reach this class.
  ~RecordingSink() override { Unsubscribe(); }
  void OnSinkNotification0(unsigned) override {}
  void OnSinkNotification1(unsigned) override {}
  void OnSinkNotification2(unsigned) override {}
  void OnSubscriberNotification0(unsigned) override {}
  void OnSubscriberNotification1(unsigned) override {}
  void OnSubscriberNotification2(unsigned) override {}
  void ProcessBlock(unsigned source, checked_value<uint64_t> position, uint32_t frames, float** channels) override {
    pieces.push_back(frames);
    // Reads the second channel, the one Deliver fills with a ramp, so the stored value is the
    // frame index at which the piece starts. A piece therefore needs two channels and at least one
    // frame.
    firstSamples.push_back(channels[1][0]);
    positions.push_back(position);
    sources.push_back(source);
    // Runs on the delivering thread in the middle of the block. The test for empty is needed
    // because calling an empty std::function throws.
    if (duringBlock) duringBlock();
  }
  void OnReset(unsigned source) override { resets.push_back(source); }

  std::vector<uint32_t> pieces;
  std::vector<float> firstSamples;
  std::vector<checked_value<uint64_t>> positions;
  std::vector<unsigned> sources;
  std::vector<unsigned> resets;
  std::function<void()> duringBlock;
};

// Counts its passes (in counters that outlive it); not done on the
// processing side for the first `dspPasses` executions, and asks for
// `uiPasses` further trips.
struct Passes {
  int dspRuns = 0;
  int uiRuns = 0;
};
class CountingCommand : public DSPCommand {
 public:
  // Without an outside counter the command counts in its own member, which can be read only while
  // the command lives. Tests that read counts after deletion pass their own Passes.
  CountingCommand(int dspPasses, int uiPasses, bool* deleted, Passes* passes = nullptr)
      : dspPasses_(dspPasses), uiPasses_(uiPasses), deleted_(deleted), passes_(passes ? passes : &own_) {}
  ~CountingCommand() override {
    if (deleted_) *deleted_ = true;
  }
  // True means not done yet. The count rises before it is compared: with dspPasses 1 the first run
  // gives 1 <= 1, true, and the second 2 <= 1, false. With 0 the first run already finishes.
  bool ExecuteDSP() override { return ++passes_->dspRuns <= dspPasses_; }
  bool ExecuteUI() override { return ++passes_->uiRuns <= uiPasses_; }
  int dspRuns() const { return passes_->dspRuns; }

 private:
  int dspPasses_, uiPasses_;
  bool* deleted_;
  Passes own_;
  Passes* passes_;
};

struct SinkFixture : ::testing::Test {
  SinkFixture() { registry.sources[3] = {2, 44100.0f}; }
  // The buffer has two channels and at least one frame whatever is announced, so a call with 0
  // frames or another channel count still passes real pointers. Only the numbers handed to
  // ReceiveData change.
  void Deliver(RecordingSink& sink, int frames, checked_value<uint64_t> position = checked_value<uint64_t>(1000),
               int channels = 2) {
    audio = ElementTest::Buffers(2, unsigned(frames > 0 ? frames : 1));
    for (int i = 0; i < frames; ++i) audio.data[1][unsigned(i)] = float(i);
    sink.ReceiveData(3, position, channels, frames, audio.get());
  }
  FakeMeterDataRegistry registry;
  ElementTest::Buffers audio{2, 1};
};

}  // namespace

TEST_F(SinkFixture, DeliveriesAreHandedOnInPiecesOfAtMost8192) {
  struct Case {
    int frames;
    std::vector<uint32_t> pieces;
  } cases[] = {{8192, {8192}}, {8193, {8192, 1}}, {20000, {8192, 8192, 3616}}, {100, {100}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    RecordingSink sink(&registry, 3);
    Deliver(sink, c.frames, checked_value<uint64_t>(5000));
    EXPECT_EQ(c.pieces, sink.pieces);
    for (size_t k = 0; k < sink.pieces.size(); ++k) {
      // Piece k starts at frame 8192 * k, and the ramp holds the frame index: the third piece of
      // 20000 frames starts with 16384 and has the remaining 3616.
      EXPECT_EQ(float(8192 * k), sink.firstSamples[k]) << "pointers advance by each piece";
      EXPECT_EQ(checked_value<uint64_t>(5000), sink.positions[k]) << "the position is not advanced";
      EXPECT_EQ(3u, sink.sources[k]);
    }
  }
}

TEST_F(SinkFixture, ReadsTheSourceAndRegistersForItsLifetime) {
  {
    RecordingSink sink(&registry, 3);
    EXPECT_EQ(44100.0f, sink.GetSourceSampleRate());
    EXPECT_EQ(2u, sink.GetSourceChannelCount());
    ASSERT_TRUE(sink.GetSinkID().valid());
    EXPECT_EQ(1u, registry.sinks.count(sink.GetSinkID().get()));
    // Subscribing is the derived class's business.
    EXPECT_TRUE(registry.subscribers[3].empty());
  }
  // The braces make a list of one element, the id 7, not seven zeros. The check comes after the
  // inner scope because the sink's destruction does the unregistering.
  EXPECT_EQ(std::vector<uint32_t>{7}, registry.unregistered);

  registry.refuseSinks = true;
  { RecordingSink refused(&registry, 3); }
  EXPECT_EQ(1u, registry.unregistered.size()) << "nothing to unregister";

  RecordingSink inert(nullptr, 3);
  EXPECT_EQ(0u, inert.GetSourceChannelCount());
  EXPECT_FALSE(inert.GetSinkID().valid());
  // Announces 0 channels, equal to the inert sink's own count, so a channel mismatch can't be what
  // keeps the pieces empty.
  Deliver(inert, 64, checked_value<uint64_t>(1), 0);
  EXPECT_TRUE(inert.pieces.empty());
}

// Once unsubscribed, a delivery that still comes does nothing, not even
// run the queued commands.
TEST_F(SinkFixture, NothingIsHandledAfterUnsubscribing) {
  RecordingSink sink(&registry, 3);
  ASSERT_TRUE(sink.Subscribe());
  EXPECT_EQ(1u, registry.subscribers[3].size());
  Deliver(sink, 16);
  bool deleted = false;
  // Would finish on its first execution, so a count of 0 after the second delivery shows it was
  // never run. The sink's queue still holds it, which keeps the pointer readable.
  auto* c = new CountingCommand(0, 0, &deleted);
  sink.PostCommand(c);
  sink.Unsubscribe();
  EXPECT_TRUE(registry.subscribers[3].empty());
  Deliver(sink, 16);
  EXPECT_EQ(std::vector<uint32_t>{16}, sink.pieces);
  EXPECT_EQ(0, c->dspRuns());
  EXPECT_EQ(1u, sink.GetQueuedCommandCount());
  c->Cancel();  // freed with the sink
}

TEST_F(SinkFixture, AMismatchedDeliveryIsIgnoredWholly) {
  RecordingSink sink(&registry, 3);
  bool deleted = false;
  auto* c = new CountingCommand(0, 0, &deleted);
  ASSERT_TRUE(sink.PostCommand(c));
  // One channel is announced where the source has two. The audio is dropped and the queued command
  // stays unexecuted as well.
  Deliver(sink, 256, checked_value<uint64_t>(0), 1);
  EXPECT_TRUE(sink.pieces.empty());
  EXPECT_EQ(0, c->dspRuns());
  EXPECT_EQ(1u, sink.GetQueuedCommandCount());

  // A delivery of 0 frames still drains the commands.
  Deliver(sink, 0);
  EXPECT_TRUE(sink.pieces.empty());
  // The command can still be read after its execution: it waits among the returned ones until
  // ReturnCommands deletes it.
  EXPECT_EQ(1, c->dspRuns());
  EXPECT_EQ(0u, sink.GetQueuedCommandCount());
  EXPECT_EQ(1u, sink.GetReturnedCommandCount());
  sink.ReturnCommands();
  EXPECT_TRUE(deleted);
}

TEST_F(SinkFixture, CommandsTravelUntilNoLongerPending) {
  RecordingSink sink(&registry, 3);
  bool deleted = false;
  // Not done on the first processing pass; asks once for another trip.
  Passes passes;
  // Two round trips: the first execution leaves it pending, and ExecuteUI returns true once, so it
  // is queued again. The second execution finishes it, and the next ReturnCommands deletes it
  // without calling ExecuteUI. The counters live outside because they are read after that.
  auto* c = new CountingCommand(1, 1, &deleted, &passes);
  sink.PostCommand(c);
  Deliver(sink, 16);
  EXPECT_EQ(1, passes.dspRuns);
  EXPECT_TRUE(c->IsPending());
  sink.ReturnCommands();
  EXPECT_EQ(1, passes.uiRuns);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(1u, sink.GetQueuedCommandCount()) << "posted again";
  Deliver(sink, 16);
  EXPECT_EQ(2, passes.dspRuns);
  // Has to be asked before ReturnCommands, which deletes the finished command.
  EXPECT_FALSE(c->IsPending());
  sink.ReturnCommands();
  EXPECT_EQ(1, passes.uiRuns) << "a finished command is not completed again";
  EXPECT_TRUE(deleted);

  // A cancelled command ends on its way back.
  bool cancelledDeleted = false;
  // With five passes on each side it would keep travelling; after one execution, Cancel alone
  // makes ReturnCommands delete it.
  auto* cancelled = new CountingCommand(5, 5, &cancelledDeleted);
  sink.PostCommand(cancelled);
  Deliver(sink, 16);
  cancelled->Cancel();
  sink.ReturnCommands();
  EXPECT_TRUE(cancelledDeleted);
}

TEST_F(SinkFixture, TheDeliveringThreadIsTheProcessingSideDuringADelivery) {
  RecordingSink sink(&registry, 3);
  EXPECT_FALSE(sink.IsCurrentThread(kDSPThread));
  EXPECT_TRUE(sink.IsCurrentThread(kUIThread));
  // Both arrays start with the opposite of the expected answers, so a callback that never ran
  // would fail the checks.
  bool inside[2] = {false, true};
  bool other[2] = {true, false};
  sink.duringBlock = [&]() {
    inside[0] = sink.IsCurrentThread(kDSPThread);
    inside[1] = sink.IsCurrentThread(kUIThread);
    // Asks from a second thread while the delivery is still in progress. Joining inside the
    // callback ensures the answers are written before the block ends.
    std::thread t([&]() {
      other[0] = sink.IsCurrentThread(kDSPThread);
      other[1] = sink.IsCurrentThread(kUIThread);
    });
    t.join();
  };
  std::thread bundle([&]() { Deliver(sink, 32); });
  bundle.join();
  EXPECT_TRUE(inside[0]);
  EXPECT_FALSE(inside[1]);
  EXPECT_FALSE(other[0]);
  EXPECT_TRUE(other[1]);
  EXPECT_FALSE(sink.IsCurrentThread(kDSPThread)) << "cleared after the delivery";
}

TEST_F(SinkFixture, ResetReachesTheDerivedClass) {
  RecordingSink sink(&registry, 3);
  sink.Reset(3);
  EXPECT_EQ(std::vector<unsigned>{3}, sink.resets);
}

TEST_F(SinkFixture, DestructionDeletesFinishedCommandsOnly) {
  bool finished = false, pending = false;
  auto* done = new CountingCommand(0, 0, &finished);
  // One delivery finishes the first command and leaves the second pending at 1 of 10 passes.
  // ReturnCommands is not called, so the destructor meets both.
  auto* ongoing = new CountingCommand(10, 10, &pending);
  {
    RecordingSink sink(&registry, 3);
    sink.PostCommand(done);
    sink.PostCommand(ongoing);
    Deliver(sink, 16);
  }
  EXPECT_TRUE(finished);
  EXPECT_FALSE(pending) << "a pending command stays with its holder";
  // The sink left this command alone, so the test has to free it.
  delete ongoing;
}

// Commands that no delivery took are handled the same way at destruction:
// those no longer pending (their holder ended them) or cancelled are freed.
TEST_F(SinkFixture, DestructionAlsoEmptiesTheQueueToTheProcessingSide) {
  bool ended = false, cancelled = false, pending = false;
  auto* endedByHolder = new CountingCommand(0, 0, &ended);
  auto* cancelledOne = new CountingCommand(0, 0, &cancelled);
  auto* ongoing = new CountingCommand(0, 0, &pending);
  {
    RecordingSink sink(&registry, 3);
    sink.PostCommand(endedByHolder);
    sink.PostCommand(cancelledOne);
    sink.PostCommand(ongoing);
    // Both marks are set while the commands are queued, and the count of 3 below shows that
    // marking removes nothing from the queue. The destructor has to sort them out.
    endedByHolder->ClearPending();
    cancelledOne->Cancel();
    ASSERT_EQ(3u, sink.GetQueuedCommandCount());
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(pending) << "a pending command stays with its holder";
  delete ongoing;
}

// The delivery path allocates nothing, also for deliveries larger than the
// re-buffer was prepared for and with commands travelling both ways.
TEST_F(SinkFixture, DeliveriesTouchNoHeap) {
  RecordingSink sink(&registry, 3);
  // Room for the 8 pieces of both rounds, so that the recorder's own push_back calls don't
  // allocate while allocations are counted.
  sink.pieces.reserve(64);
  sink.firstSamples.reserve(64);
  sink.positions.reserve(64);
  sink.sources.reserve(64);
  Passes passes;
  bool deleted = false;
  sink.PostCommand(new CountingCommand(1, 1, &deleted, &passes));
  ElementTest::Buffers big(2, 20000), small(2, 64);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ElementTest::AllocationCounter::Begin();
    sink.ReceiveData(3, checked_value<uint64_t>(7), 2, 20000, big.get());
    sink.ReceiveData(3, checked_value<uint64_t>(), 2, 64, small.get());
    sink.ReceiveData(3, checked_value<uint64_t>(9), 2, 0, small.get());
    EXPECT_EQ(0u, ElementTest::AllocationCounter::End());
    // Stays outside the counted section, since OnReset appends to a vector for which no room was
    // reserved.
    sink.Reset(3);
    sink.ReturnCommands();
  }
  // Each round gives three pieces for 20000 frames and one for 64; the delivery of 0 frames adds
  // none.
  EXPECT_EQ((std::vector<uint32_t>{8192, 8192, 3616, 64, 8192, 8192, 3616, 64}), sink.pieces);
  EXPECT_EQ(2, passes.dspRuns) << "executed on the first delivery, again after its return";
  EXPECT_TRUE(deleted);
}

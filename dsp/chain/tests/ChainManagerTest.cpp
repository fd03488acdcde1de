/*
 * Exercises the chain manager's two views of one chain: the UI side, edited directly, and the
 * processing side, which takes edits over as posted commands. Affine elements (gain, then offset)
 * make the order of modules audible as a number, so most tests compare both the node names and a
 * processed sample. The cases cover edits during processing, removal into the pool and back,
 * refused cycles and duplicate names, the stored byte form of the order, repeated blocks, and a
 * reorder under a live audio thread. The test host counts commands posted and completed, which
 * shows when an edit crosses over and when it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ChainTestSupport.h"
#include "dsp/chain/ElementChainManager.h"

using namespace DSP;
using ChainTest::AffineElement;
using ChainTest::Block;
using ChainTest::TestHost;

namespace {

// Converts the ordered names to std::string so that they compare with plain literals.
std::vector<std::string> Names(const ElementChain& chain) {
  std::vector<std::string> out;
  for (const String& n : chain.GetOrderedNames()) out.push_back(n.StdString());
  return out;
}

std::vector<uint8_t> OrderBytes(std::initializer_list<const char*> names) {
  std::vector<String> list;
  for (const char* n : names) list.push_back(String(n));
  return ElementChainManager::WriteOrderBytes(list);
}

// Holds a four-bus stereo manager on a test host. The host is declared before the manager, which
// keeps a pointer to it, so it is destroyed after it.
class ChainManager : public ::testing::Test {
 protected:
  std::shared_ptr<AffineElement> Add(const char* name, float gain = 1.0f, float offset = 0.0f) {
    auto e = std::make_shared<AffineElement>(&host, String(name), gain, offset);
    elements[name] = e;
    manager.AddElement(kUIThread, e);
    return e;
  }
  // Feeds a constant block and returns one sample from the second channel; with constant input
  // through affine elements a single sample stands for the block.
  float Run(float input) {
    Block io(2, 64, input);
    host.ProcessBlock(manager, 64, io.Channels());
    return io.data[1][10];
  }
  TestHost host;
  ElementChainManager manager{&host, kChannelConfigStereo, 4, 44100.0f};
  std::map<std::string, std::shared_ptr<AffineElement>> elements;
};

TEST_F(ChainManager, EditsWhileProcessingReachTheAudioSideAtTheNextBlock) {
  // Makes the host count as processing, so edits are queued for the next block instead of applied
  // at once.
  host.forceProcessing = true;
  Add("A", 2.0f);
  Add("B", 1.0f, 1.0f);
  Add("C", 3.0f);
  EXPECT_EQ(3, host.posted.load());
  // Nothing has crossed yet: the UI side already knows the nodes while the processing side is
  // still without them.
  EXPECT_FALSE(manager.HasNode(kDSPThread, String("A")));
  EXPECT_TRUE(manager.HasNode(kUIThread, String("C")));
  EXPECT_FLOAT_EQ((1.0f * 2 + 1) * 3, Run(1.0f));  // all three swaps ran at the start of this block
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(manager.GetChain(kDSPThread)));
  // The block has run the commands but not retired them; they count as completed only once
  // UpdateUI collects them on the UI side.
  EXPECT_EQ(3, host.notifications.load());
  EXPECT_EQ(0, host.completed.load());
  manager.UpdateUI();
  EXPECT_EQ(3, host.completed.load());
  EXPECT_FLOAT_EQ((1.0f * 2 + 1) * 3, Run(1.0f));
  // Thread 0 edits do nothing.
  EXPECT_EQ(ElementChain::NoNode(), manager.AddElement(kDSPThread, std::make_shared<AffineElement>(&host, String("X"))));
  EXPECT_EQ(3, host.posted.load());
}

TEST_F(ChainManager, RemovalBridgesResetsIntoPoolAndKeepsParams) {
  Add("A");
  auto b = Add("B");
  Add("C");
  // Moves parameter 0 away from its initial gain of 1 so that the reset on removal can be seen
  // below.
  b->SetFloatParam(kUIThread, 0, 5.0f);
  const int postedBefore = host.posted.load();
  manager.RemoveNode(kUIThread, manager.FindNode(kUIThread, String("B")));
  EXPECT_GE(host.posted.load(), postedBefore + 3);  // bridge, disconnect, removal (+ B's own resets)
  EXPECT_EQ(host.posted.load(), host.completed.load());  // host idle: freed before return
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(manager.GetChain(kDSPThread)));
  // A's single outgoing edge is the bridge to C that replaced the path through B.
  EXPECT_EQ(1u, manager.GetOutDegree(kDSPThread, manager.FindNode(kDSPThread, String("A"))));
  ASSERT_EQ(1u, manager.GetElementPool().count(String("B")));
  // The gain is back at 1, yet the pooled element's parameters stay reachable through the map
  // until ForgetElement drops them.
  EXPECT_FLOAT_EQ(1.0f, b->GetFloatParam(kUIThread, 0));
  EXPECT_EQ(1u, manager.GetParamMap().count(String("BGain")));

  manager.ForgetElement(kUIThread, String("A"));  // still a node
  EXPECT_EQ(1u, manager.GetParamMap().count(String("AGain")));
  manager.ForgetElement(kUIThread, String("B"));
  EXPECT_EQ(0u, manager.GetParamMap().count(String("BGain")));
  EXPECT_EQ(0u, manager.GetElementPool().count(String("B")));
  // Nothing is posted for a missing node.
  const int posted = host.posted.load();
  manager.RemoveNode(kUIThread, 99);
  EXPECT_EQ(posted, host.posted.load());
}

// Travels once more through the UI side before it ends.
class TwoTripCommand : public DSPCommand {
 public:
  // Returns true on the first trip (1 < 2) and false on the second (2 < 2), so the command needs
  // one return through the UI side before it finishes.
  bool ExecuteDSP() override { return ++dspTrips < 2; }
  bool ExecuteUI() override { return true; }

 private:
  int dspTrips = 0;
};

TEST_F(ChainManager, WhatAPooledElementSendsBackEndsAtTheUIPump) {
  Add("A");
  auto b = Add("B");
  manager.RemoveNode(kUIThread, manager.FindNode(kUIThread, String("B")));
  ASSERT_EQ(1u, manager.GetElementPool().count(String("B")));
  // A view bound to a module outside the chain posts to it (a meter view
  // bound anew at a rate change); each post moves the one before back to
  // the element's UI side.
  const int before = host.completed.load();
  constexpr int kPosts = 8;
  // The commands are handed over as raw pointers and not freed here; the completed count below
  // accounts for each of them.
  for (int i = 0; i < kPosts; ++i) b->PostCommand(new TwoTripCommand);
  // Only the manager is pumped, never the element itself, so the queues can drain only if the
  // manager also serves its pooled elements.
  for (int i = 0; i < 3; ++i) manager.UpdateUI();
  EXPECT_EQ(0u, b->GetUIFIFO().GetCount()) << "commands wait on the pooled element's UI side";
  EXPECT_EQ(0u, b->GetProcessFIFO().GetCount());
  EXPECT_EQ(before + kPosts, host.completed.load());
}

TEST_F(ChainManager, CycleIsRefusedBeforeAnythingIsPosted) {
  Add("A", 2.0f);
  Add("B", 1.0f, 1.0f);
  // Set after the adds, so A and B are already on the processing side and anything the refused
  // edge posted would show in the count.
  host.forceProcessing = true;
  const int posted = host.posted.load();
  // A already feeds B, so an edge from B to A would close a loop. The exception must leave the UI
  // chain, the edges and the sound unchanged.
  EXPECT_THROW(manager.AddEdge(kUIThread, String("B"), String("A")), ChainCycleError);
  EXPECT_EQ(posted, host.posted.load());
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(manager.GetUIChain()));
  EXPECT_EQ(1u, manager.GetInDegree(kUIThread, manager.FindNode(kUIThread, String("B"))));
  EXPECT_FLOAT_EQ(3.0f, Run(1.0f));
}

TEST_F(ChainManager, LatencyResetAndParameterStateOfTheChain) {
  auto a = Add("A");
  auto b = Add("B");
  // Parameter 2 sets the latency an element reports; the chain adds them up, 10 + 5 = 15.
  a->SetFloatParam(kUIThread, 2, 10.0f);
  b->SetFloatParam(kUIThread, 2, 5.0f);
  manager.DisconnectAll(kUIThread);  // reset and latency reach unconnected nodes as well
  EXPECT_EQ(15u, manager.GetLatency(kDSPThread));
  EXPECT_EQ(15u, manager.GetMaxLatency());
  Run(1.0f);
  // One reset of the manager must reach each element exactly once, even without edges.
  manager.Reset();
  EXPECT_EQ(1, a->resets.load());
  EXPECT_EQ(1, b->resets.load());
  // The chain's parameters are reachable under combined names.
  manager.SetParamValue(kUIThread, String("BGain"), ParamValue(3.0f));
  // The combined name is the element's name followed by the parameter's, so BGain is parameter 0
  // of B.
  EXPECT_FLOAT_EQ(3.0f, b->GetFloatParam(kUIThread, 0));
  EXPECT_FLOAT_EQ(3.0f, boost::get<float>(manager.GetParamValue(kUIThread, String("BGain"))));
}

// ---- Stored order ----

TEST(ChainOrderBytes, LayoutOfNamesAndTruncation) {
  const std::vector<uint8_t> two = OrderBytes({"Equalizer", "Dynamics"});
  // Each name is stored as a four-byte length, lowest byte first, followed by its characters
  // without a terminator: 4 + 9 + 4 + 8 = 25 bytes.
  std::vector<uint8_t> expected = {9, 0, 0, 0};
  for (char c : std::string("Equalizer")) expected.push_back(static_cast<uint8_t>(c));
  for (uint8_t b : {8, 0, 0, 0}) expected.push_back(b);
  for (char c : std::string("Dynamics")) expected.push_back(static_cast<uint8_t>(c));
  ASSERT_EQ(25u, two.size());
  EXPECT_EQ(expected, two);

  const std::string longName(300, 'x');
  const std::vector<uint8_t> one = ElementChainManager::WriteOrderBytes({String(longName.c_str())});
  // 300 is 1 * 256 + 44, so the length needs its second byte and the byte order is tested too.
  EXPECT_EQ((std::vector<uint8_t>{44, 1, 0, 0}), std::vector<uint8_t>(one.begin(), one.begin() + 4));
  auto read = ElementChainManager::ReadOrderBytes(array_ref<const uint8_t>(one.data(), one.size()));
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ(longName, read[0].StdString());

  struct Case {
    std::vector<uint8_t> bytes;
    size_t names;
  };
  // Drops the last character: the second name announces 8 bytes and finds 7, so only the first
  // name is read.
  const std::vector<uint8_t> truncated(two.begin(), two.end() - 1);
  // 13 bytes hold the first name, which leaves 2 of the 4 bytes of the next length.
  const std::vector<uint8_t> shortLength(two.begin(), two.begin() + 15);
  // The largest length with one byte behind it must yield no name, so the bounds check must not
  // overflow when it adds the length to a position.
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
  // A zero length is a valid entry and gives one empty name, while no bytes at all give none.
  const Case cases[] = {{two, 2}, {truncated, 1}, {shortLength, 1}, {huge, 0}, {{}, 0}, {{0, 0, 0, 0}, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.names, ElementChainManager::ReadOrderBytes(array_ref<const uint8_t>(c.bytes.data(), c.bytes.size()))
                           .size());
}

TEST_F(ChainManager, StoredOrderIsWrittenAndApplied) {
  Add("Equalizer");
  Add("Dynamics");
  ASSERT_EQ(25u, manager.GetExtraBytesSize());
  std::vector<uint8_t> bytes(25);
  manager.GetExtraBytes(bytes.data());
  EXPECT_EQ(OrderBytes({"Equalizer", "Dynamics"}), bytes);

  int loading = 0;
  manager.OrderStateLoading().connect([&loading](const std::vector<uint8_t>&) { ++loading; });
  const auto reversed = OrderBytes({"Dynamics", "Equalizer"});
  manager.SetExtraBytes(reversed.data(), static_cast<unsigned>(reversed.size()));
  // The load is announced once for the whole order, not once per name.
  EXPECT_EQ(1, loading);
  EXPECT_EQ((std::vector<std::string>{"Dynamics", "Equalizer"}), Names(manager.GetChain(kDSPThread)));
  // Both modules stay nodes during a pure reorder, so none is left in the pool.
  EXPECT_TRUE(manager.GetElementPool().empty());

  // The default order is sized separately from the current one: one name of 9 characters takes 4 +
  // 9 = 13 bytes.
  manager.SetDefaultOrder({String("Equalizer")});
  EXPECT_EQ(13u, manager.GetDefaultExtraBytesSize());
}

TEST_F(ChainManager, StoredOrderAddsFromPoolAndRemovesIntoIt) {
  Add("A", 2.0f);
  Add("B");
  Add("C", 1.0f, 1.0f);
  // Puts C into the pool first, so the order below has to fetch it from there. The counter is
  // connected afterwards and misses this removal.
  manager.RemoveNode(kUIThread, manager.FindNode(kUIThread, String("C")));
  int removed = 0;
  manager.NodesRemoved().connect([&removed]() { ++removed; });
  // The order names C, which is pooled, and omits B, which is a node, so one call has to add and
  // remove.
  const auto ac = OrderBytes({"A", "C"});
  manager.SetExtraBytes(ac.data(), static_cast<unsigned>(ac.size()));
  EXPECT_EQ(1, removed);
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(manager.GetChain(kDSPThread)));
  EXPECT_EQ(1u, manager.GetElementPool().count(String("B")));
  EXPECT_EQ(0u, manager.GetElementPool().count(String("C")));
  // A then C gives 1 * 2 + 1 = 3.
  EXPECT_FLOAT_EQ(3.0f, Run(1.0f));

  // A state or preset without an order, missing or empty, leaves the chain
  // and the pool as they are, and announces no load.
  int loading = 0;
  manager.OrderStateLoading().connect([&loading](const std::vector<uint8_t>&) { ++loading; });
  host.AdvanceClock(3000);  // the host goes idle: a change would apply at once
  // Both forms of an absent order are tried: a null pointer, and a valid pointer with size zero.
  manager.SetExtraBytes(nullptr, 0);
  manager.SetExtraBytes(ac.data(), 0);
  EXPECT_EQ(0, loading);
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(manager.GetChain(kUIThread)));
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(manager.GetChain(kDSPThread)));
  EXPECT_EQ(1u, manager.GetElementPool().size());
  EXPECT_FLOAT_EQ(3.0f, Run(1.0f));
}

TEST_F(ChainManager, OrderNamingAModuleTwiceIsRefusedAndTheChainKept) {
  Add("A", 2.0f);
  Add("B", 1.0f, 1.0f);
  const auto twice = OrderBytes({"B", "A", "B"});
  int loading = 0;
  manager.OrderStateLoading().connect([&loading](const std::vector<uint8_t>&) { ++loading; });
  // Refusal comes before the loading signal and before the order is recorded, so the counter stays
  // 0 and GetOrder stays empty.
  EXPECT_THROW(manager.SetExtraBytes(twice.data(), static_cast<unsigned>(twice.size())), ChainOrderError);
  EXPECT_THROW(manager.SetOrder({String("A"), String("A")}), ChainOrderError);
  EXPECT_EQ(0, loading);
  EXPECT_TRUE(manager.GetOrder().empty());
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(manager.GetChain(kUIThread)));
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(manager.GetChain(kDSPThread)));
  EXPECT_FLOAT_EQ(3.0f, Run(1.0f));
}

// The chain's block, run again without its hooks asked while nothing changed,
// follows every edit of the chain and of its modules from the next block on
// (graph or series), and goes on repeating after it.
TEST(ChainRepeat, AnEditedChainRunsAsEditedFromTheNextBlock) {
  struct Case {
    const char* what;
    std::function<void(ElementChainManager&, TestHost&)> edit;
    float output;  // of 1.0, through A (x * 2) and B (x + 1) as edited
  };
  // Outputs for an input of 1: reordered (1 + 1) * 2 = 4; B removed 1 * 2 = 2; C added (1 * 2 + 1)
  // * 3 = 9; parallel adds both branches, 2 + 2 = 4; offset 4 gives 1 * 2 + 4 = 6; A bypassed 1 +
  // 1 = 2.
  const Case cases[] = {
      {"nothing", [](ElementChainManager&, TestHost&) {}, 3.0f},
      {"reordered",
       [](ElementChainManager& m, TestHost&) {
         const auto bytes = OrderBytes({"B", "A"});
         m.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
       },
       4.0f},
      {"a module removed",
       [](ElementChainManager& m, TestHost&) { m.RemoveNode(kUIThread, m.FindNode(kUIThread, String("B"))); }, 2.0f},
      {"a module added",
       [](ElementChainManager& m, TestHost& host) {
         m.AddElement(kUIThread, std::make_shared<AffineElement>(&host, String("C"), 3.0f));
       },
       9.0f},
      {"parallel", [](ElementChainManager& m, TestHost&) { m.DisconnectAll(kUIThread); }, 4.0f},
      {"a module's parameter, through the chain",
       [](ElementChainManager& m, TestHost&) { m.SetParamValue(kUIThread, String("BOffset"), ParamValue(4.0f)); },
       6.0f},
      {"a module bypassed",
       [](ElementChainManager& m, TestHost&) { m.SetParamValue(kUIThread, String("ABypass"), ParamValue(true)); },
       2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host and manager for each case keep edits and repeat counts from carrying over.
    TestHost host;
    ElementChainManager manager{&host, kChannelConfigStereo, 4, 44100.0f};
    manager.AddElement(kUIThread, std::make_shared<AffineElement>(&host, String("A"), 2.0f));
    manager.AddElement(kUIThread, std::make_shared<AffineElement>(&host, String("B"), 1.0f, 1.0f));
    auto run = [&] {
      Block io(2, 64, 1.0f);
      host.ProcessBlock(manager, 64, io.Channels());
      manager.UpdateUI();
      return io.data[1][10];
    };
    // The first of the four blocks runs in full and the other three count as repeats.
    for (int b = 0; b < 4; ++b) EXPECT_FLOAT_EQ(3.0f, run());
    const uint64_t repeats = manager.GetProcessingRepeatCount();
    ASSERT_EQ(repeats, 3u);
    const bool edited = std::string(c.what) != "nothing";
    c.edit(manager, host);
    EXPECT_FLOAT_EQ(c.output, run());
    // The first block after an edit must not count as a repeat; without an edit the count simply
    // goes on.
    EXPECT_EQ(manager.GetProcessingRepeatCount(), edited ? repeats : repeats + 1);
    EXPECT_FLOAT_EQ(c.output, run());
    EXPECT_FLOAT_EQ(c.output, run());
    // After an edit one of the two further blocks counts as a repeat, so the total rises by 1;
    // unedited, all three blocks do.
    EXPECT_EQ(manager.GetProcessingRepeatCount(), repeats + (edited ? 1u : 3u));
  }
}

// A reordered chain built on the UI thread reaches a running audio thread at
// a block boundary; the old chain comes back and is freed on the UI thread,
// and the audio thread never touches the heap.
TEST(ChainSwap, ReorderWhileAnAudioThreadRuns) {
  TestHost host(512);
  ElementChainManager manager(&host, kChannelConfigStereo, 4, 44100.0f);
  manager.AddElement(kUIThread, std::make_shared<AffineElement>(&host, String("A"), 2.0f));
  manager.AddElement(kUIThread, std::make_shared<AffineElement>(&host, String("B"), 1.0f, 1.0f));
  const int completedBefore = host.completed.load();

  // These atomics are the only results the audio thread shares with the test thread while it runs.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<float> last{0.0f};
  std::atomic<bool> torn{false};
  std::atomic<unsigned> heapCalls{0};
  std::thread audio([&]() {
    Block io(2, 512);
    // Counting starts after the block's buffers are allocated and ends before they are freed, so
    // only the loop is measured.
    TestSupport::HeapCounter::Begin();
    while (!stop.load()) {
      // Processing overwrites the buffers in place, so the input has to be restored to 1 before
      // each block.
      for (auto& c : io.data) std::fill(c.begin(), c.end(), 1.0f);
      host.ProcessBlock(manager, 512, io.Channels());
      const float v = io.data[0][0];
      for (auto& c : io.data)
        for (float s : c)
          if (s != v) torn = true;  // a swap inside a block would mix orders
      last = v;
      ++blocks;
    }
    heapCalls = TestSupport::HeapCounter::End();
  });

  // Plays the UI thread while waiting: each turn pumps UpdateUI, without which finished commands
  // would not be collected. The turn limit makes a condition that never holds a failed check
  // instead of a hang.
  auto waitFor = [&](auto condition) {
    for (long i = 0; i < 200000000L && !condition(); ++i) {
      manager.UpdateUI();
      std::this_thread::yield();
    }
    return condition();
  };
  // Uses EXPECT, not ASSERT: returning early would destroy a joinable std::thread, which
  // terminates the program.
  EXPECT_TRUE(waitFor([&]() { return blocks.load() > 10; }));
  EXPECT_FLOAT_EQ(3.0f, last.load());  // A then B

  const auto reversed = OrderBytes({"B", "A"});
  manager.SetExtraBytes(reversed.data(), static_cast<unsigned>(reversed.size()));
  // Read after the reorder, so the total includes its commands, and completed can equal it only
  // when each one has come back.
  const int posted = host.posted.load();
  // B then A gives (1 + 1) * 2 = 4 where the old order gave 3.
  EXPECT_TRUE(waitFor([&]() { return last.load() == 4.0f; }));  // B then A
  EXPECT_TRUE(waitFor([&]() { return host.completed.load() == posted; }));
  const int afterSwap = blocks.load();
  // Lets more blocks run in the new order, so a late mixed block or heap call is still caught.
  EXPECT_TRUE(waitFor([&]() { return blocks.load() > afterSwap + 10; }));
  stop = true;
  // The thread stores heapCalls as its last step, so that count and the processing chain are read
  // only after the join.
  audio.join();

  EXPECT_GT(host.completed.load(), completedBefore);
  // Counts commands completed on a thread other than the UI's, which must not happen.
  EXPECT_EQ(0, host.completedElsewhere.load());
  EXPECT_FALSE(torn.load());
  EXPECT_EQ(0u, heapCalls.load());
  EXPECT_EQ((std::vector<std::string>{"B", "A"}), Names(manager.GetChain(kDSPThread)));
}

}  // namespace

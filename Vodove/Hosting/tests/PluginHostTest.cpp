#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "TsBase/Util/ByteStream.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/tests/FakePlugin.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"

namespace {

using hosting_test::FakePlugin;
using Vodove::PluginHost;
using Vodove::PluginID;

// Runs every request at once on the calling thread and counts them.
struct CountingInstantiator : Vodove::PluginInstantiator {
  void requestInstantiation(Vodove::PluginInstantiatorHandler* h) override {
    ++instantiations;
    h->instantiate(this);
  }
  void requestRelease(Vodove::PluginInstantiatorHandler* h) override {
    ++releases;
    h->releasePlugin();
  }
  UI::Canvas* getCanvas() override { return canvas; }
  int instantiations = 0;
  int releases = 0;
  UI::Canvas* canvas = reinterpret_cast<UI::Canvas*>(0x1234);
};

std::vector<uint8_t> extraBytes(const String& identity, const std::vector<uint8_t>& state) {
  Util::ByteStream s;
  s.SetByteOrder(Util::DataStream::LittleEndian);
  s.WriteValue(uint32_t(identity.Length()));
  s.WriteBytes(identity.Length(), identity.CStr());
  if (!state.empty()) s.WriteBytes(unsigned(state.size()), state.data());
  return s.GetBuffer();
}

struct PluginHostFixture : ::testing::Test {
  PluginHostFixture() {
    PluginHost::setTestableDSPPluginFactory([this](const Vodove::TestableDSPPluginID& id, float rate,
                                                   DSP::ChannelConfig config, DSP::ElementHost& h, UI::Canvas* c) {
      ++made;
      seenCanvas = c;
      seenHost = &h;
      auto p = std::make_unique<FakePlugin>(config, rate);
      p->loaded = loadable;
      p->state = {uint8_t(id.index.get()), 0xAB};
      last = p.get();
      return std::unique_ptr<Vodove::Plugin>(std::move(p));
    });
    element = std::make_unique<PluginHost>(&host, 1, nullptr, &instantiator, "Vendor", 48000.0f, "Product");
  }
  ~PluginHostFixture() override {
    element.reset();
    PluginHost::setTestableDSPPluginFactory(nullptr);
  }
  FakePlugin* loadedPlugin() { return dynamic_cast<FakePlugin*>(element->getPlugin()); }
  std::vector<float> processBlock(float value = 1.0f) {
    std::vector<float> l(64, value), r(64, value);
    float* ch[2] = {l.data(), r.data()};
    element->Process(64, ch);
    return l;
  }

  Vodove::ElementHostImpl host;
  CountingInstantiator instantiator;
  std::unique_ptr<PluginHost> element;
  int made = 0;
  bool loadable = true;
  FakePlugin* last = nullptr;
  UI::Canvas* seenCanvas = nullptr;
  DSP::ElementHost* seenHost = nullptr;
};

TEST_F(PluginHostFixture, IsAnElementWithOneDirtyFlag) {
  EXPECT_EQ(element->GetName(), String("PluginHost"));
  ASSERT_EQ(element->GetNumParams(), 1u);
  EXPECT_EQ(element->GetParamName(0), String("Dirty Flag"));
  EXPECT_EQ(element->GetDefaultExtraBytesSize(), 0u);
  EXPECT_EQ(element->getPlugin(), nullptr);
  // Without a plug-in the extra bytes hold the text "None" only.
  EXPECT_EQ(element->GetExtraBytesSize(), 8u);
}

TEST_F(PluginHostFixture, LoadsThroughTheInstantiatorAndSavesIdentityThenState) {
  const PluginID id = PluginID::makeTDSP("/t/Bundle.bundle", 3);
  element->setPluginID(id, true);
  ASSERT_NE(loadedPlugin(), nullptr);
  bool valid = false;
  EXPECT_EQ(element->getLoadResult(valid), Vodove::Loaded);
  EXPECT_TRUE(valid);
  EXPECT_EQ(instantiator.instantiations, 1);
  EXPECT_EQ(seenCanvas, instantiator.canvas);
  EXPECT_EQ(seenHost, &host);
  EXPECT_EQ(host.getParamChangeCount(), 1u);
  EXPECT_FALSE(host.consumeDSPSideChange());

  const std::vector<uint8_t> expected = extraBytes(id.ToString(), {3, 0xAB});
  ASSERT_EQ(element->GetExtraBytesSize(), expected.size());
  std::vector<uint8_t> bytes(expected.size());
  element->GetExtraBytes(bytes.data());
  EXPECT_EQ(bytes, expected);

  // An equal identity changes nothing.
  element->setPluginID(id, true);
  EXPECT_EQ(made, 1);
  // Another one releases the running plug-in first.
  element->setPluginID(PluginID::makeTDSP("/t/Bundle.bundle", 4), true);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(instantiator.releases, 1);
  EXPECT_EQ(FakePlugin::alive.load(), 1);
  element.reset();
  EXPECT_EQ(FakePlugin::alive.load(), 0);
  EXPECT_EQ(instantiator.releases, 2);
}

TEST_F(PluginHostFixture, RestoringStateKeepsAnEqualPluginAndReplacesAnother) {
  const PluginID id = PluginID::makeTDSP("/t/B.bundle", 1);
  element->SetExtraBytes(extraBytes(id.ToString(), {9, 8, 7}).data(), 7 + id.ToString().Length());
  FakePlugin* first = loadedPlugin();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->state, (std::vector<uint8_t>{9, 8, 7}));

  const std::vector<uint8_t> again = extraBytes(id.ToString(), {5});
  element->SetExtraBytes(again.data(), unsigned(again.size()));
  EXPECT_EQ(loadedPlugin(), first);
  EXPECT_EQ(first->restores, 2);
  EXPECT_EQ(first->state, std::vector<uint8_t>{5});
  EXPECT_EQ(made, 1);

  // Texts that do not parse, lengths beyond the data or the limit: nothing changes.
  const std::vector<std::vector<uint8_t>> damaged = {
      extraBytes("Nonsense", {1}), {0xFF, 0xFF, 0xFF, 0x7F, 'N'}, {0x41, 0x0D, 0x03, 0x00, 'N'}, {4, 0}};
  for (const std::vector<uint8_t>& d : damaged) {
    element->SetExtraBytes(d.data(), unsigned(d.size()));
    EXPECT_EQ(loadedPlugin(), first);
  }
  EXPECT_EQ(first->restores, 2);

  // Empty extra bytes unload the plug-in; audio then passes unchanged.
  element->SetExtraBytes(nullptr, 0);
  EXPECT_EQ(element->getPlugin(), nullptr);
  EXPECT_EQ(element->getPluginID().kind, PluginID::None);
  EXPECT_EQ(processBlock(0.25f), std::vector<float>(64, 0.25f));
}

// The plug-in's own defaults are the state its full load gave it, before a
// stored state went in: a new track's chain puts it back there. A plug-in
// made in place of another brings its own.
TEST_F(PluginHostFixture, TheInitialStateIsTheOneTheFullLoadGave) {
  element->restoreInitialState();  // nothing loaded: nothing to do
  const PluginID first = PluginID::makeTDSP("/t/B.bundle", 1);
  const std::vector<uint8_t> stored = extraBytes(first.ToString(), {9, 8, 7});
  element->SetExtraBytes(stored.data(), unsigned(stored.size()));
  ASSERT_NE(loadedPlugin(), nullptr);
  EXPECT_EQ(loadedPlugin()->state, (std::vector<uint8_t>{9, 8, 7}));
  element->restoreInitialState();
  EXPECT_EQ(loadedPlugin()->state, (std::vector<uint8_t>{1, 0xAB}));

  const PluginID second = PluginID::makeTDSP("/t/B.bundle", 2);
  const std::vector<uint8_t> other = extraBytes(second.ToString(), {4});
  element->SetExtraBytes(other.data(), unsigned(other.size()));
  EXPECT_EQ(loadedPlugin()->state, std::vector<uint8_t>{4});
  element->restoreInitialState();
  EXPECT_EQ(loadedPlugin()->state, (std::vector<uint8_t>{2, 0xAB}));

  // A trial load keeps no state to go back to.
  element->setPluginID(PluginID::makeTDSP("/t/B.bundle", 3), false);
  ASSERT_NE(loadedPlugin(), nullptr);
  loadedPlugin()->state = {6};
  const int restores = loadedPlugin()->restores;
  element->restoreInitialState();
  EXPECT_EQ(loadedPlugin()->restores, restores);
  EXPECT_EQ(loadedPlugin()->state, std::vector<uint8_t>{6});
}

TEST_F(PluginHostFixture, LoadResultsOfKindsThatDoNotLoad) {
  struct Case {
    const char* what;
    PluginID id;
    bool valid;
    Vodove::PluginLoadResult result;
  };
  std::array<uint8_t, 16> dx{};
  dx[0] = 1;
  const std::vector<Case> cases = {
      {"dx never loads", PluginID::makeDX(dx), false, Vodove::Loaded},
      {"au is not found here", PluginID::makeAU(1, 2, 3), true, Vodove::NotFound},
      {"vst without a path", PluginID::makeVST("", 5), true, Vodove::NotFound},
  };
  for (const Case& c : cases) {
    element->setPluginID(c.id, true);
    bool valid = true;
    const Vodove::PluginLoadResult r = element->getLoadResult(valid);
    EXPECT_EQ(valid, c.valid) << c.what;
    if (c.valid) { EXPECT_EQ(r, c.result) << c.what; }
    EXPECT_EQ(element->getPlugin(), nullptr) << c.what;
  }
  // A testable DSP object that does not load, and no factory at all.
  loadable = false;
  element->setPluginID(PluginID::makeTDSP("/t/x", 0), true);
  bool valid = false;
  EXPECT_EQ(element->getLoadResult(valid), Vodove::Failed);
  EXPECT_TRUE(valid);
  EXPECT_EQ(element->getPlugin(), nullptr);
  EXPECT_EQ(FakePlugin::alive.load(), 0);
  PluginHost::setTestableDSPPluginFactory(nullptr);
  element->setPluginID(PluginID::makeTDSP("/t/y", 0), true);
  EXPECT_EQ(element->getLoadResult(valid), Vodove::Failed);
}

TEST_F(PluginHostFixture, ProcessesWithTheEngineTransportAndSkipsBlocksDuringASwap) {
  element->setPluginID(PluginID::makeTDSP("/t/g", 0), true);
  FakePlugin* plugin = loadedPlugin();
  ASSERT_NE(plugin, nullptr);
  Vodove::TransportInfo t;
  t.running = 1u;
  t.position = uint64_t(777);
  t.tempo = 90.0f;
  host.setTransport(t);
  EXPECT_EQ(processBlock(0.5f), std::vector<float>(64, 1.0f));
  EXPECT_EQ(plugin->lastTransport.position.get(), 777u);
  EXPECT_EQ(plugin->lastTransport.tempo.get(), 90.0f);
  EXPECT_EQ(plugin->resets, 1);  // the first running value counts as a change

  plugin->latency = 32;
  EXPECT_EQ(element->GetLatency(DSP::kDSPThread), 32u);
  const int resetsBefore = plugin->resets;
  // While another thread holds the plug-in lock, blocks pass unchanged at once.
  std::atomic<bool> held{false}, release{false};
  std::thread swapper([&] {
    Atomic::ScopedLock hold(element->getPluginLock());
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  TestSupport::ProcessingThread audio;
  std::vector<float> out;
  unsigned latencyDuringSwap = 1;
  TestSupport::LockCounts locks;
  const unsigned heap = audio.Run([&] {
    std::vector<float> l(64, 0.5f), r(64, 0.5f);
    float* ch[2] = {l.data(), r.data()};
    TestSupport::LockCounter::Begin();
    TestSupport::HeapCounter::Begin();
    element->Process(64, ch);
    latencyDuringSwap = element->GetLatency(DSP::kDSPThread);
    const unsigned inner = TestSupport::HeapCounter::End();
    locks = TestSupport::LockCounter::End();
    // Outside the counts: a reset takes the (free) processing mutex itself.
    element->ResetAll();
    EXPECT_EQ(inner, 0u);
    out = l;
  });
  (void)heap;
  release = true;
  swapper.join();
  EXPECT_EQ(out, std::vector<float>(64, 0.5f));
  // Latency and reset on the processing side skip the plug-in instead of waiting.
  EXPECT_EQ(latencyDuringSwap, 0u);
  EXPECT_EQ(plugin->resets, resetsBefore);
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_GE(locks.failedTries, 1u);
  EXPECT_EQ(plugin->renders.load(), 1);
}

// A UI-side latency query that meets a block in progress (the processing
// side holds the plug-in lock for it) answers the plug-in's latency, not the
// 0 of a swap.
TEST_F(PluginHostFixture, TheUISideLatencyOutlastsABlockInProgress) {
  element->setPluginID(PluginID::makeTDSP("/t/g", 0), true);
  FakePlugin* plugin = loadedPlugin();
  ASSERT_NE(plugin, nullptr);
  plugin->latency = 24;
  std::atomic<bool> held{false};
  std::thread block([&] {
    Atomic::ScopedLock hold(element->getPluginLock());
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(element->GetLatency(DSP::kUIThread), 24u);
  block.join();
  EXPECT_EQ(element->GetLatency(DSP::kUIThread), 24u);
}

TEST_F(PluginHostFixture, APluginThatChangedItselfGivesOneNewDirtyFlag) {
  element->setPluginID(PluginID::makeTDSP("/t/g", 0), true);
  FakePlugin* plugin = loadedPlugin();
  ASSERT_NE(plugin, nullptr);
  element->UpdateUI();
  const float before = element->GetFloatParam(DSP::kUIThread, 0);
  EXPECT_EQ(plugin->idles, 1);
  for (int round = 0; round < 50; ++round) {
    plugin->setChanged(true);
    element->UpdateUI();
    const float after = element->GetFloatParam(DSP::kUIThread, 0);
    EXPECT_NE(after, before == after ? -1.0f : before) << round;
    EXPECT_GE(after, 0.0f);
    EXPECT_LE(after, 1.0f);
    EXPECT_FALSE(plugin->hasChanged());
    element->UpdateUI();
    EXPECT_EQ(element->GetFloatParam(DSP::kUIThread, 0), after);
  }
}

// The generator's next value may equal the flag's value: it must still change.
TEST_F(PluginHostFixture, ADirtyFlagEqualToTheNextRandomValueStillChanges) {
  element->setPluginID(PluginID::makeTDSP("/t/g", 0), true);
  FakePlugin* plugin = loadedPlugin();
  ASSERT_NE(plugin, nullptr);
  element->seedDirtyFlagForTesting(7);
  Util::Random same(7u);
  const float next = same.NextFloat();
  element->SetFloatParam(DSP::kUIThread, 0, next);
  ASSERT_EQ(element->GetFloatParam(DSP::kUIThread, 0), next);
  plugin->setChanged(true);
  element->UpdateUI();
  EXPECT_NE(element->GetFloatParam(DSP::kUIThread, 0), next);
}

TEST_F(PluginHostFixture, ExtraBytesAreNotCopiedIntoABufferSizedForAnotherState) {
  element->setPluginID(PluginID::makeTDSP("/t/g", 0), true);
  FakePlugin* plugin = loadedPlugin();
  ASSERT_NE(plugin, nullptr);
  const unsigned size = element->GetExtraBytesSize();
  plugin->state.resize(plugin->state.size() + 16, 0x55);
  std::vector<uint8_t> buffer(size + 16, 0xEE);
  element->GetExtraBytes(buffer.data());
  EXPECT_EQ(buffer, std::vector<uint8_t>(size + 16, 0xEE));
}

TEST(CopyStringToBuffer, CutsToTheCapacityAndTerminates) {
  char buffer[6];
  std::memset(buffer, 'x', sizeof buffer);
  Vodove::CopyStringToBuffer(buffer, "abcdefgh", 4);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'x');
  Vodove::CopyStringToBuffer(buffer, String(), 6);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'q';
  Vodove::CopyStringToBuffer(buffer, "abc", 0);
  EXPECT_EQ(buffer[0], 'q');
  Vodove::CopyStringToBuffer(buffer, "abcde", 6);
  EXPECT_STREQ(buffer, "abcde");
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ChainTestSupport.h"
#include "PluginTestSupport.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "tests/support/LockCounter.h"

using namespace DSP;
using ChainTest::Block;
using ChainTest::FakeHostingLayer;
using ChainTest::TestHost;

namespace {

// A host whose audio thread is whichever thread the test names.
class AudioThreadHost : public TestHost {
 public:
  bool IsNotProcessingThread() override { return std::this_thread::get_id() != audioThread.load(); }
  std::atomic<std::thread::id> audioThread{std::thread::id()};
};

struct HostedFixture {
  AudioThreadHost host;
  FakeHostingLayer* layer = new FakeHostingLayer();
  TavroPluginInstantiator instantiator{nullptr, &host, std::unique_ptr<PluginHostingLayer>(layer)};
  std::unique_ptr<Tavro::TavroPluginHost> Make(float rate = 44100.0f) {
    return std::unique_ptr<Tavro::TavroPluginHost>(
        new Tavro::TavroPluginHost(&host, kChannelConfigStereo, &instantiator, rate));
  }
  float Run(Tavro::TavroPluginHost& e, float input) {
    Block io(2, 32, input);
    host.ProcessBlock(e, 32, io.Channels());
    return io.data[1][20];
  }
  static std::vector<uint8_t> Bytes(const char* identity, std::vector<uint8_t> state = {}) {
    std::vector<uint8_t> b(identity, identity + std::strlen(identity));
    b.push_back(0);
    b.insert(b.end(), state.begin(), state.end());
    return b;
  }
};

std::vector<uint8_t> Extra(Element& e) {
  std::vector<uint8_t> bytes(e.GetExtraBytesSize());
  e.GetExtraBytes(bytes.data());
  return bytes;
}

}  // namespace

TEST(HostedPlugin, PassesThroughWithoutAPlugin) {
  HostedFixture f;
  const std::pair<float, unsigned> rates[] = {{11025.0f, 5512u}, {44100.0f, 22050u}, {48000.0f, 24000u}};
  for (const auto& r : rates) EXPECT_EQ(f.Make(r.first)->GetMaxLatency(), r.second);
  auto e = f.Make();
  EXPECT_EQ(e->GetName(), String("PluginHost"));
  EXPECT_EQ(e->GetPreMeter()->GetName(), String("Level Meter Pre"));
  EXPECT_EQ(e->GetPostMeter()->GetName(), String("Level Meter Post"));
  EXPECT_EQ(e->GetLatency(kUIThread), 0u);
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 0.5f);
  EXPECT_EQ(Extra(*e), HostedFixture::Bytes("None"));
  EXPECT_EQ(e->GetDefaultExtraBytesSize(), 0u);
}

TEST(HostedPlugin, ExtraBytesCarryIdentityAndState) {
  HostedFixture f;
  auto e = f.Make();
  float gain = 3.0f;
  std::vector<uint8_t> state(sizeof(float));
  std::memcpy(state.data(), &gain, sizeof(float));
  const auto bytes = HostedFixture::Bytes("vst:glue", state);
  e->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(e->HasPluginInstance());
  EXPECT_EQ(e->GetLatency(kUIThread), 16u);
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 1.5f);
  EXPECT_EQ(Extra(*e), bytes);

  // A block that meets a load in progress passes unprocessed.
  std::atomic<bool> held{false}, done{false};
  std::thread loader([&]() {
    Atomic::ScopedLock lock(e->GetPluginLock());
    held = true;
    while (!done) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 0.5f);
  done = true;
  loader.join();

  // Bytes cut inside the identity still parse safely; empty bytes unload.
  const auto cut = std::vector<uint8_t>{'v', 's', 't'};
  e->SetExtraBytes(cut.data(), static_cast<unsigned>(cut.size()));
  EXPECT_FALSE(e->HasPluginInstance());
  e->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  e->SetExtraBytes(bytes.data(), 0);
  EXPECT_FALSE(e->HasPluginInstance());
  EXPECT_EQ(e->GetPluginID(), String("None"));
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 0.5f);
}

// A load asked for on the audio thread, with the processing lock held, does
// not wait for the main thread; the main thread performs it at its next pass.
TEST(HostedPlugin, AudioThreadNeverWaitsForTheMainThread) {
  HostedFixture f;
  auto e = f.Make();
  const auto bytes = HostedFixture::Bytes("vst:glue");
  std::thread audio([&]() {
    f.host.audioThread = std::this_thread::get_id();
    Atomic::ScopedLock lock(f.host.GetProcessingMutex());
    e->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  });
  audio.join();  // the main thread does not serve anything meanwhile
  EXPECT_FALSE(e->HasPluginInstance());
  EXPECT_EQ(f.layer->loads, 0);
  e->UpdateUI();
  EXPECT_TRUE(e->HasPluginInstance());
  EXPECT_EQ(f.layer->loads, 1);
}

namespace {

// A hosted plug-in whose state takes as long as the test wants: GetState
// waits until released.
class SlowStatePlugin : public ChainTest::ScalePlugin {
 public:
  SlowStatePlugin(std::atomic<bool>& inside, std::atomic<bool>& release)
      : ScalePlugin(2.0f, 0), inside_(inside), release_(release) {}
  std::vector<uint8_t> GetState() const override {
    inside_ = true;
    while (!release_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ScalePlugin::GetState();
  }

 private:
  std::atomic<bool>& inside_;
  std::atomic<bool>& release_;
};

class SlowStateLayer : public FakeHostingLayer {
 public:
  std::unique_ptr<HostedPluginInstance> Load(const String& identity, float, ChannelConfig) override {
    if (!IsValidIdentity(identity)) return nullptr;
    ++loads;
    return std::unique_ptr<HostedPluginInstance>(new SlowStatePlugin(inside, release));
  }
  std::atomic<bool> inside{false}, release{false};
};

}  // namespace

// A state save holds the plug-in lock while the hosted plug-in writes its
// state: the audio thread goes on completing blocks, passing them by the
// plug-in unprocessed, and only ever tries the lock.
TEST(HostedPlugin, BlocksGoOnWhileAStateSaveHoldsThePlugin) {
  TestHost host;
  auto* layer = new SlowStateLayer();
  TavroPluginInstantiator instantiator{nullptr, &host, std::unique_ptr<PluginHostingLayer>(layer)};
  Tavro::TavroPluginHost e(&host, kChannelConfigStereo, &instantiator, 44100.0f);
  const auto bytes = HostedFixture::Bytes("vst:slow");
  e.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(e.HasPluginInstance());
  Block io(2, 32, 0.5f);
  host.ProcessBlock(e, 32, io.Channels());
  EXPECT_FLOAT_EQ(io.data[1][20], 1.0f);  // the plug-in doubles

  std::thread save([&] { Extra(e); });  // the UI side saves the state
  while (!layer->inside.load()) std::this_thread::yield();
  const int kBlocks = 8;
  TestSupport::LockCounts locks;
  std::vector<float> out;
  out.reserve(kBlocks);
  std::atomic<bool> finished{false};
  std::thread audio([&] {
    TestSupport::LockCounter::Begin();
    for (int b = 0; b < kBlocks; ++b) {
      io.Fill(0.5f);
      e.Process(32, io.Channels());
      out.push_back(io.data[1][20]);
    }
    locks = TestSupport::LockCounter::End();
    finished = true;
  });
  // A wait for the plug-in would end only with the save: give up after a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!finished.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(finished.load()) << "the audio thread waits for the state save";
  layer->release = true;
  save.join();
  audio.join();
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_GE(locks.failedTries, unsigned(kBlocks));  // the plug-in lock, once per block
  EXPECT_EQ(out, std::vector<float>(kBlocks, 0.5f));
  io.Fill(0.5f);
  host.ProcessBlock(e, 32, io.Channels());
  EXPECT_FLOAT_EQ(io.data[1][20], 1.0f);
}

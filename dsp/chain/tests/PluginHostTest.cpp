#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ChainTestSupport.h"
#include "PluginTestSupport.h"
#include "dsp/chain/MainThreadDispatcher.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "TsBase/Util/ConfigFile.h"
#include "tests/support/LockCounter.h"

using namespace DSP;
using ChainTest::Block;
using ChainTest::FakePlugins;
using ChainTest::TestHost;

namespace {

// A host whose processing thread is whichever thread the test names.
class AudioThreadHost : public TestHost {
 public:
  bool IsNotProcessingThread() override { return std::this_thread::get_id() != audioThread.load(); }
  std::atomic<std::thread::id> audioThread{std::thread::id()};
};

struct HostedFixture {
  AudioThreadHost host;
  FakePlugins plugins;
  Util::ConfigFile config{String("com.tessaly.chain-plugin-test")};
  TavroPluginInstantiator instantiator{nullptr, &host, &config, nullptr};
  std::unique_ptr<Tavro::TavroPluginHost> Make(float rate = 44100.0f) {
    return std::unique_ptr<Tavro::TavroPluginHost>(
        new Tavro::TavroPluginHost(&host, kChannelConfigStereo, &instantiator, rate));
  }
  float Run(Tavro::TavroPluginHost& e, float input) {
    Block io(2, 32, input);
    host.ProcessBlock(e, 32, io.Channels());
    return io.data[1][20];
  }
  // The extra bytes: u32 length, the identity text, the state.
  static std::vector<uint8_t> Bytes(const String& identity, std::vector<uint8_t> state = {}) {
    const uint32_t n = identity.Length();
    std::vector<uint8_t> b;
    b.reserve(4 + n + state.size());
    for (unsigned shift : {0u, 8u, 16u, 24u}) b.push_back(uint8_t(n >> shift));
    b.insert(b.end(), identity.CStr(), identity.CStr() + n);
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
  const auto bytes = HostedFixture::Bytes(FakePlugins::Identity("Glue"), state);
  e->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(e->HasPluginInstance());
  EXPECT_EQ(e->GetLatency(kUIThread), 16u);
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 1.5f);
  EXPECT_EQ(Extra(*e), bytes);

  // A block that meets a load in progress passes unprocessed.
  std::atomic<bool> held{false}, done{false};
  std::thread loader([&]() {
    Atomic::ScopedLock lock(e->getPluginLock());
    held = true;
    while (!done) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 0.5f);
  done = true;
  loader.join();

  // Bytes cut inside the identity change nothing; empty bytes unload.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 7);
  e->SetExtraBytes(cut.data(), static_cast<unsigned>(cut.size()));
  EXPECT_TRUE(e->HasPluginInstance());
  e->SetExtraBytes(bytes.data(), 0);
  EXPECT_FALSE(e->HasPluginInstance());
  EXPECT_EQ(e->GetPluginID(), String("None"));
  EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), 0.5f);
}

// A load asked for on the processing thread, with the processing lock held,
// does not wait for the main thread: the main thread performs it at its next
// idle step, with the state that came with it.
TEST(HostedPlugin, TheProcessingThreadNeverWaitsForTheMainThread) {
  const String glue = FakePlugins::Identity("Glue");
  float gain = 3.0f;
  std::vector<uint8_t> state(sizeof(float));
  std::memcpy(state.data(), &gain, sizeof(float));
  struct Case {
    const char* what;
    std::function<void(Tavro::TavroPluginHost&)> ask;
    float expected;
  } cases[] = {
      {"state with an identity",
       [&](Tavro::TavroPluginHost& e) {
         const auto bytes = HostedFixture::Bytes(glue, state);
         e.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
       },
       1.5f},
      {"an identity",
       [&](Tavro::TavroPluginHost& e) {
         Vodove::PluginID id;
         ASSERT_TRUE(Vodove::PluginID::FromString(id, glue));
         e.setPluginID(id, true);
       },
       1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostedFixture f;
    auto e = f.Make();
    std::thread::id loadedOn;
    f.plugins.make = [&loadedOn](const String& name, ChannelConfig cfg, float r) {
      loadedOn = std::this_thread::get_id();
      return std::unique_ptr<Vodove::Plugin>(new ChainTest::ScalePlugin(name, 2.0f, 16, cfg, r));
    };
    std::thread audio([&]() {
      f.host.audioThread = std::this_thread::get_id();
      Atomic::ScopedLock lock(f.host.GetProcessingMutex());
      c.ask(*e);
      f.host.audioThread = std::thread::id();
    });
    audio.join();  // the main thread serves nothing meanwhile
    EXPECT_FALSE(e->HasPluginInstance());
    EXPECT_EQ(f.plugins.loads.load(), 0);
    e->UpdateUI();
    ASSERT_TRUE(e->HasPluginInstance());
    EXPECT_EQ(f.plugins.loads.load(), 1);
    EXPECT_EQ(loadedOn, std::this_thread::get_id());
    EXPECT_EQ(e->GetPluginID(), glue);
    EXPECT_FLOAT_EQ(f.Run(*e, 0.5f), c.expected);
  }
}

// A state save on the UI side does not hold the plug-in lock: the audio thread
// goes on processing blocks and only ever tries the lock.
TEST(HostedPlugin, BlocksGoOnWhileAStateSaveRuns) {
  TestHost host;
  FakePlugins plugins;
  std::atomic<bool> inside{false}, release{false};
  plugins.make = [&](const String&, ChannelConfig c, float r) {
    return std::unique_ptr<Vodove::Plugin>(new ChainTest::SlowStatePlugin(inside, release, c, r));
  };
  Util::ConfigFile config{String("com.tessaly.chain-plugin-test")};
  TavroPluginInstantiator instantiator{nullptr, &host, &config, nullptr};
  Tavro::TavroPluginHost e(&host, kChannelConfigStereo, &instantiator, 44100.0f);
  const auto bytes = HostedFixture::Bytes(FakePlugins::Identity("Slow"));
  e.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(e.HasPluginInstance());
  Block io(2, 32, 0.5f);
  host.ProcessBlock(e, 32, io.Channels());
  EXPECT_FLOAT_EQ(io.data[1][20], 1.0f);  // the plug-in doubles

  std::thread save([&] { Extra(e); });  // the UI side saves the state
  while (!inside.load()) std::this_thread::yield();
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
  release = true;
  save.join();
  audio.join();
  EXPECT_EQ(locks.blocking, 0u);
  EXPECT_EQ(out, std::vector<float>(kBlocks, 1.0f));
}

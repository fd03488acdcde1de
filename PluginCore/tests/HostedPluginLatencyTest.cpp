/*
 * A latency change inside a hosted plug-in is followed up to the figure that the outer instance
 * reports. HostedInstance installs a factory that makes fakes, then reconfigures the instance so
 * that its element set is one host element around such a fake. The test changes the fake or swaps
 * it, lets blocks and idle steps carry the change, and reads the result by each route a host has.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PluginTestSupport.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/tests/FakePlugin.h"

using namespace PluginTest;
using hosting_test::FakePlugin;

std::atomic<int> hosting_test::FakePlugin::alive{0};

namespace {

// An instance whose set is one plug-in host element holding a fake hosted
// plug-in, made with `madeLatency`.
struct HostedInstance {
  HostedInstance() {
    // The factory captures `this` and reads `madeLatency` when it is called, so a value set before
    // a swap goes to the plug-in which that swap makes.
    Vodove::PluginHost::setTestableDSPPluginFactory([this](const Vodove::TestableDSPPluginID&, float rate,
                                                           DSP::ChannelConfig config, DSP::ElementHost&, UI::Canvas*) {
      auto p = std::make_unique<FakePlugin>(config, rate);
      p->gain = 1.0f;
      p->latency = madeLatency;
      // A borrowed pointer: ownership moves on with the return, and a swap points `fake` at the
      // new plug-in.
      fake = p.get();
      return std::unique_ptr<Vodove::Plugin>(std::move(p));
    });
    auto& transform = static_cast<ProbeTransform&>(*i.plugin().GetTransform());
    transform.SetBuildersForTesting({[](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
      auto e = std::make_unique<Vodove::PluginHost>(&host, config, nullptr, nullptr, String(), rate, String());
      e->setPluginID(Vodove::PluginID::makeTDSP("/t/hosted", 0), true);
      return std::unique_ptr<DSP::ElementDispatcher>(std::move(e));
    }});
    // The builder set above takes effect when elements are made, so a configuration request makes
    // the set anew.
    PluginAudioConfigRequest rebuild{};
    rebuild.channelConfig = 1;
    rebuild.sampleRate = 44100.0f;
    Call(17, 1, i.core, &rebuild);
  }
  // The factory is static and holds this object's address, so it must go before the object does.
  ~HostedInstance() { Vodove::PluginHost::setTestableDSPPluginFactory(nullptr); }
  Vodove::PluginHost* element() {
    return dynamic_cast<Vodove::PluginHost*>(i.plugin().GetDSPSet().GetElement(String("PluginHost")));
  }
  void block() {
    Audio audio(2, 64);
    PluginProcessBlock b{};
    b.frames = 64;
    b.channels = audio.get();
    Call(22, 0, i.core, &b);
  }
  uint32_t refreshed() {
    // Starts at a figure the test never expects, so an answer left unwritten cannot pass for a
    // latency of 0.
    uint32_t answer = 0xFFFFFFFFu;
    EXPECT_EQ(Call(19, 1, i.core, &answer), kPluginDone);
    return answer;
  }

  Instance i;
  uint32_t madeLatency = 0;
  FakePlugin* fake = nullptr;
};

}  // namespace

// The latency of a hosted plug-in changes at run time, by a swap or by the
// plug-in itself (which notes it): after the UI idle step, with processing
// stopped or running, both slots report it, the host is told, and a
// refresh answers it.
TEST(PluginLatency, AHostedPluginsNewLatencyReachesTheHost) {
  struct Case {
    const char* what;
    bool processing;
    bool swap;
  };
  const Case cases[] = {
      {"stopped, the plug-in changes", false, false},
      {"running, the plug-in changes", true, false},
      {"stopped, a swap", false, true},
      {"running, a swap", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostedInstance h;
    ASSERT_NE(h.element(), nullptr);
    ASSERT_NE(h.fake, nullptr);
    ASSERT_EQ(Call(5, 1, h.i.core, nullptr), kPluginDone);
    if (c.processing) h.block();
    h.i.plugin().RunIdle();
    ASSERT_EQ(h.i.plugin().GetLatency(1), 0u);
    h.i.host.records.clear();

    if (c.swap) {
      h.madeLatency = 480;
      h.element()->setPluginID(Vodove::PluginID::makeTDSP("/t/other", 1), true);
    } else {
      h.fake->latency = 480;
      h.fake->noteLatencyChanged();
    }
    if (c.processing) h.block();
    h.i.plugin().RunIdle();
    // While processing runs, the change gets two rounds of block and idle step; when stopped, one
    // idle step must do.
    if (c.processing) {
      h.block();
      h.i.plugin().RunIdle();
    }
    EXPECT_EQ(h.i.plugin().GetLatency(1), 480u);
    EXPECT_EQ(h.i.plugin().GetLatency(0), 480u);
    const auto told = h.i.host.Of(kHostLatencyChanged);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().latency, 480u);
    EXPECT_EQ(h.refreshed(), 480u);
  }
}

// The LV2 and seam plug-ins built by the tests, hosted by the plug-in host
// element: the load results the host reports, and audio, latency and state
// through the element.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/VSTPlugin.h"
#include "Vodove/Hosting/tests/HostingTestSupport.h"

namespace {

using Vodove::PluginHost;
using Vodove::PluginID;

// The tests hold their elements as locals, so these are destroyed before the host and instantiator
// whose addresses they were given. lv2Path_ is there for its constructor, which narrows LV2_PATH
// before a test body runs.
class FormatHosting : public ::testing::Test {
 protected:
  std::unique_ptr<PluginHost> makeHost(DSP::ChannelConfig config = DSP::kChannelConfigStereo) {
    return std::make_unique<PluginHost>(&host, config, nullptr, &instantiator, "Vendor", 48000.0f, "Product");
  }

  Vodove::ElementHostImpl host;
  Vodove::Test::NowInstantiator instantiator;

 private:
  Vodove::Test::TestLV2Path lv2Path_;
};

TEST_F(FormatHosting, LoadResultsOfTheTestPlugins) {
  struct Case {
    PluginID id;
    DSP::ChannelConfig config;
    // Passed on inverted: true makes the second argument of setPluginID false, which asks for a
    // trial load.
    bool scanOnly;
    Vodove::PluginLoadResult result;
  };
  // The last row has to be a full load, because a trial load of the two-channel gain can switch
  // the channel count instead of refusing.
  const Case cases[] = {
      {PluginID::makeVST(TAVRO_TEST_SEAMEFFECT, 0), 1, true, Vodove::Loaded},
      {PluginID::makeVST(TAVRO_TEST_SEAMEFFECT, 0), 1, false, Vodove::Loaded},
      {PluginID::makeVST(TAVRO_TEST_SEAM_BUNDLE, 0), 1, true, Vodove::Loaded},
      {PluginID::makeVST(TAVRO_TEST_SEAMCOREONLY, 0), 1, true, Vodove::OwnPlugin},
      {PluginID::makeVST(TAVRO_TEST_SEAMNOEDITOR, 0), 1, true, Vodove::NoEditor},
      {PluginID::makeVST(TAVRO_TEST_SEAMSHELL, 0), 1, true, Vodove::ShellPlugin},
      {PluginID::makeVST(TAVRO_TEST_SEAMWRONGABI, 0), 1, true, Vodove::Failed},
      {PluginID::makeLV2("urn:tavro:test:lv2-gain"), 1, true, Vodove::Loaded},
      {PluginID::makeLV2("urn:tavro:test:lv2-instrument"), 1, true, Vodove::Loaded},
      {PluginID::makeLV2("urn:tavro:test:missing"), 1, true, Vodove::NotFound},
      {PluginID::makeLV2("urn:tavro:test:lv2-gain"), 0, false, Vodove::UnsupportedChannels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.ToString().StdString());
    auto element = makeHost(c.config);
    // The instantiator acts on this thread as soon as it is asked, so the result can be read
    // straight after this call.
    element->setPluginID(c.id, !c.scanOnly);
    bool valid = false;
    EXPECT_EQ(element->getLoadResult(valid), c.result);
    EXPECT_TRUE(valid);
    // A plug-in that loads is kept even after a trial; any other result leaves none.
    EXPECT_EQ(element->getPlugin() != nullptr, c.result == Vodove::Loaded);
  }
}

TEST_F(FormatHosting, TheLV2GainThroughTheElementAndItsStateInTheExtraBytes) {
  auto element = makeHost();
  element->setPluginID(PluginID::makeLV2("urn:tavro:test:lv2-gain"), true);
  Vodove::Plugin* gain = element->getPlugin();
  ASSERT_NE(gain, nullptr);
  ASSERT_EQ(gain->getKind(), 5u);
  // Parameter 0 is the gain and parameter 1 the delay in frames.
  gain->setParameterValue(1, 0, 2.0f);
  gain->setParameterValue(1, 1, 24.0f);

  std::vector<float> left(512), right(512);
  for (int i = 0; i < 512; ++i) left[i] = right[i] = 0.25f;
  float* table[2] = {left.data(), right.data()};
  // The delay starts out empty, so frames 0 to 23 are silent and frame 24 carries the first input,
  // 0.25 times 2. The latency is read after this block because the plug-in reports it through an
  // output it writes while running.
  element->processAudio(512, table);
  EXPECT_EQ(left[23], 0.0f);  // delayed by 24 frames
  EXPECT_EQ(left[24], 0.5f);
  EXPECT_EQ(right[511], 0.5f);
  EXPECT_EQ(gain->getLatency(0), 24u);

  // GetExtraBytes is given no length, so the buffer must already have the size asked for here.
  std::vector<uint8_t> extra(element->GetExtraBytesSize());
  element->GetExtraBytes(extra.data());
  auto second = makeHost();
  // The second element is never given a plug-in ID: the extra bytes alone name the plug-in, load
  // it and restore its values.
  second->SetExtraBytes(extra.data(), static_cast<unsigned>(extra.size()));
  Vodove::Plugin* restored = second->getPlugin();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->getPluginID(), PluginID::makeLV2("urn:tavro:test:lv2-gain"));
  EXPECT_EQ(restored->getParameterValue(1, 0), 2.0f);
  EXPECT_EQ(restored->getParameterValue(1, 1), 24.0f);
  std::vector<uint8_t> again(second->GetExtraBytesSize());
  second->GetExtraBytes(again.data());
  EXPECT_EQ(again, extra);
}

}  // namespace

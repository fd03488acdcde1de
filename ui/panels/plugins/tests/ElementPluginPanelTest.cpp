// The hosted plug-in panel's bypass history and the least editor window
// controller of a hosted plug-in element.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/chain/TavroPluginHost.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/chain/tests/PluginTestSupport.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/plugins/ElementPluginPanel.h"
#include "ui/panels/plugins/HostedPluginWindowController.h"

namespace {

// ---- Hosted plug-in panel ------------------------------------------------------------

class ElementPluginPanelTest : public module_page_test::ModulePageRig {
 protected:
  UI::Panel::ElementPlugin* open(unsigned int index = 7u) {
    product();
    return makePage<UI::Panel::ElementPlugin>(static_cast<UI::HistoryWindow*>(&history), pulse.get(),
                                              static_cast<Util::ConfigFile*>(&preferences), index);
  }
};

TEST_F(ElementPluginPanelTest, ABypassChangeIsOneHistoryStepWithoutAModuleName) {
  UI::Panel::ElementPlugin* panel = open();
  EXPECT_EQ("Panel Element Plugin", panel->getName().StdString());
  EXPECT_EQ(7u, panel->panelIndex);
  panel->setBypass(true);
  panel->setBypass(false);
  EXPECT_EQ((std::vector<String>{String(" Bypass: On"), String(" Bypass: Off")}), history.steps);
}

TEST_F(ElementPluginPanelTest, ThePanelHasNoControlsOfItsOwn) {
  UI::Panel::ElementPlugin* panel = open();
  panel->setSoloMute(true);
  EXPECT_FALSE(panel->isBypassed());
  EXPECT_FALSE(panel->isSoloMuted());
  std::vector<UI::Window*> focus;
  panel->appendFocusChain(focus);
  EXPECT_TRUE(focus.empty());
  EXPECT_TRUE(history.steps.empty());
  // The panel base's reset button is the only window it holds.
  for (const auto& w : pageWindows()) EXPECT_NE(std::string::npos, w.first.find("Reset PushButton")) << w.first;
}

// ---- Editor window controller ------------------------------------------------------------

using ChainTest::FakePlugins;

class HostedPluginWindowControllerTest : public module_page_test::ModulePageRig {
 protected:
  HostedPluginWindowControllerTest() {
    instantiator.reset(new TavroPluginInstantiator(set(), &product().host(),
                                                   static_cast<Util::ConfigFile*>(&preferences), nullptr));
  }
  ~HostedPluginWindowControllerTest() override { instantiator.reset(); }

  std::unique_ptr<Tavro::TavroPluginHost> makeHost(const String& identity) {
    std::unique_ptr<Tavro::TavroPluginHost> host(
        new Tavro::TavroPluginHost(&product().host(), DSP::kChannelConfigStereo, instantiator.get(), 44100.0f));
    Vodove::PluginID id;
    Vodove::PluginID::FromString(id, identity);
    host->setPluginID(id, true);
    return host;
  }

  FakePlugins plugins;
  std::unique_ptr<TavroPluginInstantiator> instantiator;
};

TEST_F(HostedPluginWindowControllerTest, TheWindowOpensOnlyForAHostWithAPluginLoaded) {
  struct Case {
    String identity;
    bool opens;
  };
  for (const Case& c : {Case{FakePlugins::Identity("Room"), true}, Case{FakePlugins::Identity("Broken"), false},
                        Case{"VST: 'abcd',/plugins/Gone.so", false}, Case{"", false}}) {
    std::unique_ptr<Tavro::TavroPluginHost> host = makeHost(c.identity);
    UI::HostedPluginWindowController controller(host.get(), canvas.get(), nullptr);
    int opened = 0, closed = 0;
    controller.opened.connect([&]() { ++opened; });
    controller.closed.connect([&]() { ++closed; });
    EXPECT_FALSE(controller.isOpen()) << c.identity.CStr();
    controller.open();
    controller.open();
    EXPECT_EQ(c.opens, controller.isOpen()) << c.identity.CStr();
    EXPECT_EQ(c.opens ? 1 : 0, opened) << c.identity.CStr();
    controller.close();
    controller.close();
    EXPECT_FALSE(controller.isOpen()) << c.identity.CStr();
    EXPECT_EQ(c.opens ? 1 : 0, closed) << c.identity.CStr();
  }
}

// The host element may go first (its composite left the chain): the window
// closes and the controller forgets the host.
TEST_F(HostedPluginWindowControllerTest, TheWindowClosesWhenItsHostElementGoes) {
  std::unique_ptr<Tavro::TavroPluginHost> host = makeHost(FakePlugins::Identity("Room"));
  UI::HostedPluginWindowController controller(host.get(), canvas.get(), nullptr);
  controller.open();
  ASSERT_TRUE(controller.isOpen());
  host.reset();
  EXPECT_FALSE(controller.isOpen());
  EXPECT_EQ(nullptr, controller.getPluginHost());
  controller.open();
  EXPECT_FALSE(controller.isOpen());
}

}  // namespace

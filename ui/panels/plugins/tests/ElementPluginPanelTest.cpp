// The hosted plug-in panel's bypass history.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/plugins/ElementPluginPanel.h"

namespace {

// ---- Hosted plug-in panel ------------------------------------------------------------

class ElementPluginPanelTest : public module_page_test::ModulePageRig {
 protected:
  // Calls product() before building the page, and passes in the fixture's own history, so a test
  // can read from history.steps what the panel recorded.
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
  // Comparing whole vectors fixes the number and order of the steps as well as their text: two
  // calls give exactly two entries. Each text starts with a space, with no module name in front of
  // it.
  EXPECT_EQ((std::vector<String>{String(" Bypass: On"), String(" Bypass: Off")}), history.steps);
}

TEST_F(ElementPluginPanelTest, ThePanelHasNoControlsOfItsOwn) {
  UI::Panel::ElementPlugin* panel = open();
  // Tried with true, so that the false read back below shows the call was ignored and not just a
  // default nobody touched.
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

}  // namespace

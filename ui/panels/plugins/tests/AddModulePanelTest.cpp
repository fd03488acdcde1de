// The add-module panel on the suite's real set, without a plug-in manager
// (as the suite plug-in opens it): its window tree, the module buttons and
// the chain's limit of six, the remembered page, the tabs and the layouts.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamConfigFile.h"
#include "dsp/chain/SerialChainController.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/plugins/AddModulePanel.h"
#include "ui/panels/plugins/AddModulePluginList.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace {

using UI::Panel::AddModule;

// What the suite set's chain can hold, in byte-wise name order: its modules.
const std::vector<std::string> kButtonElements = {
    "Dynamic EQ",    "Dynamics",           "Equalizer",  "Exciter",         "Maximizer",   "Post Equalizer",
    "Stereo Imager", "Vintage Compressor", "Vintage EQ", "Vintage Limiter", "Vintage Tape"};

const char* const kFive[] = {"Equalizer", "Dynamics", "Maximizer", "Exciter", "Post Equalizer"};

class AddModulePanelTest : public module_page_test::ModulePageRig {
 protected:
  AddModulePanelTest() {
    // The pictures come from the archive, which the set loads on first use.
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  }

  DSP::SerialChainController* chain() { return set()->GetSerialChainController(); }

  void setChain(const std::vector<const char*>& names) {
    std::vector<String> order;
    for (const char* n : names) order.emplace_back(n);
    set()->SetChainOrder(order);
  }
  std::vector<std::string> chainNames() {
    std::vector<std::string> out;
    for (const String& n : chain()->getOrderedElements(DSP::kUIThread)) out.push_back(n.StdString());
    return out;
  }

  // The panel as the main window makes it for the suite plug-in: no
  // plug-in manager.
  AddModule* open() {
    product();
    AddModule* panel = makePage<AddModule>(static_cast<DSP::AutoDSPSet*>(set()), chain(),
                                           static_cast<Vodove::PluginManager*>(nullptr),
                                           static_cast<UI::HistoryWindow*>(&history), pulse.get(),
                                           static_cast<Util::ConfigFile*>(&preferences), 9u);
    added.clear();
    panel->moduleAdded.connect([this](const String& name) { added.push_back(name.StdString()); });
    return panel;
  }

  UI::TavroPushButton* button(const std::string& element) {
    return windowAs<UI::TavroPushButton>("Module/Plugins Tabs/Modules/" + element + " PushButton");
  }
  std::vector<std::string> enabledButtons(AddModule* panel) {
    std::vector<std::string> out;
    for (UI::TavroPushButton* b : panel->moduleButtons)
      if (b->isEnabled()) out.push_back(b->getName().StdString());
    return out;
  }
  void click(UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    mouse(UI::MouseLeftDown, r.left + 3, r.top + 3);
    mouse(UI::MouseLeftUp, r.left + 3, r.top + 3);
  }

  std::vector<std::string> added;
};

// ---- Window tree ----------------------------------------------------------------------

TEST_F(AddModulePanelTest, ConstructionBuildsTheNamedWindowsOfBothPages) {
  AddModule* panel = open();
  EXPECT_EQ("Panel Add Module", panel->getName().StdString());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, panel->getDynamicLayout());

  const std::map<std::string, std::string> expected = {
      {"Module/Plugins Tabs", "UI::WindowStack"},
      {"Module/Plugins Tabs/Modules", "UI::Window"},
      {"Module/Plugins Tabs/Plugins", "UI::Window"},
      {"Module/Plugins Tabs/Plugins/PluginsList", "UI::AddModulePluginList"},
      {"Module/Plugins Tabs/Plugins/Scanning Indicator", "UI::Bitmap"},
      {"Launch Plugin Options Button", "UI::TavroPushButton"},
      {"Tavro Modules", "UI::AddModuleTab"},
      {"3rd Party Plugins", "UI::AddModuleTab"},
  };
  std::map<std::string, std::string> found;
  for (const auto& w : pageWindows())
    if (expected.count(w.first)) found[w.first] = w.second;
  EXPECT_EQ(expected, found);

  // Pages by identifier; the indicator is a layout-kind window and hidden.
  EXPECT_EQ(window("Module/Plugins Tabs/Modules"), panel->pageStack->findWindow(0u));
  EXPECT_EQ(window("Module/Plugins Tabs/Plugins"), panel->pageStack->findWindow(1u));
  EXPECT_EQ(UI::Window::LayoutFactoryMade, panel->scanningIndicator->getDynamicLayout());
  EXPECT_FALSE(panel->scanningIndicator->isVisible());
  EXPECT_FALSE(panel->resetButton->isVisible());
  EXPECT_EQ(UI::ButtonOptionNone, panel->pluginOptionsButton->getButtonOption());
}

TEST_F(AddModulePanelTest, EveryElementTheChainCanHoldGetsOneButtonInNameOrder) {
  AddModule* panel = open();
  std::vector<std::string> names;
  for (UI::TavroPushButton* b : panel->moduleButtons) {
    names.push_back(b->getName().StdString());
    EXPECT_EQ(window("Module/Plugins Tabs/Modules"), b->getParent()) << names.back();
    EXPECT_EQ(UI::ButtonOptionCheck, b->getButtonOption()) << names.back();
  }
  std::vector<std::string> expected;
  for (const std::string& e : kButtonElements) expected.push_back(e + " PushButton");
  EXPECT_EQ(expected, names);
}

// The names of the hosted plug-in panel and of the lane's add tile are no
// modules: the set does not offer them for the chain, so they get no button
// and cannot be appended.
TEST_F(AddModulePanelTest, ThePanelNamesThatAreNoModulesAreNotOfferedForTheChain) {
  open();
  for (const char* name : {"Element Plugin", "Add Module"}) {
    SCOPED_TRACE(name);
    const std::vector<String> offered = chain()->getAllElementNames();
    EXPECT_EQ(0, std::count(offered.begin(), offered.end(), String(name)));
    EXPECT_FALSE(window(std::string("Module/Plugins Tabs/Modules/") + name + " PushButton"));
    chain()->addElementByName(DSP::kUIThread, String(name));
    const std::vector<std::string> names = chainNames();
    EXPECT_EQ(0, std::count(names.begin(), names.end(), std::string(name)));
  }
}

// ---- The chain's limit -------------------------------------------------------------------

TEST_F(AddModulePanelTest, ButtonsFollowTheChainUpToSixElements) {
  setChain({kFive[0], kFive[1], kFive[2], kFive[3], kFive[4]});
  AddModule* panel = open();
  ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced_NoPlugins"));

  // Five: the modules not in the chain are enabled, the others not.
  std::vector<std::string> expected;
  for (const std::string& e : kButtonElements)
    if (std::find(std::begin(kFive), std::end(kFive), e) == std::end(kFive)) expected.push_back(e + " PushButton");
  EXPECT_EQ(expected, enabledButtons(panel));
  EXPECT_FALSE(panel->pluginList->isChainFull());

  // A click on a module appends it as the sixth and fills the chain.
  click(button("Stereo Imager"));
  EXPECT_EQ((std::vector<std::string>{"Equalizer", "Dynamics", "Maximizer", "Exciter", "Post Equalizer",
                                      "Stereo Imager"}),
            chainNames());
  EXPECT_EQ(std::vector<std::string>{"Stereo Imager"}, added);
  EXPECT_TRUE(enabledButtons(panel).empty());
  EXPECT_TRUE(panel->pluginList->isChainFull());

  // A disabled button adds nothing.
  click(button("Vintage EQ"));
  EXPECT_EQ(6u, chainNames().size());
  EXPECT_EQ(1u, added.size());

  // Taking one out opens every module that is not in the chain again.
  chain()->removeElement(DSP::kUIThread, String("Dynamics"));
  expected.clear();
  for (const std::string& e : kButtonElements)
    if (e != "Stereo Imager" && (e == "Dynamics" || std::find(std::begin(kFive), std::end(kFive), e) == std::end(kFive)))
      expected.push_back(e + " PushButton");
  EXPECT_EQ(expected, enabledButtons(panel));
  EXPECT_FALSE(panel->pluginList->isChainFull());
}

// The panel starts with the chain's state, shown or not.
TEST_F(AddModulePanelTest, APanelMadeOnAFullChainStartsWithEveryButtonDisabled) {
  setChain({kFive[0], kFive[1], kFive[2], kFive[3], kFive[4], "Vintage EQ"});
  AddModule* panel = open();
  EXPECT_TRUE(enabledButtons(panel).empty());
  EXPECT_TRUE(panel->pluginList->isChainFull());
}

TEST_F(AddModulePanelTest, AModuleInTheChainKeepsItsButtonDisabledAtAnyLength) {
  AddModule* panel = open();
  for (const std::vector<const char*>& order :
       {std::vector<const char*>{}, {"Equalizer"}, {"Dynamics", "Equalizer", "Maximizer"}}) {
    setChain(order);
    panel->updateModuleButtons();
    for (const char* name : order) EXPECT_FALSE(button(name)->isEnabled()) << name << " of " << order.size();
    EXPECT_TRUE(button("Vintage Tape")->isEnabled()) << order.size();
  }
  // An element added by someone else (the lane, a preset) disables its button.
  chain()->addElementByName(DSP::kUIThread, String("Vintage Tape"));
  EXPECT_FALSE(button("Vintage Tape")->isEnabled());
  EXPECT_TRUE(added.empty());
}

// A module button reads as checked while its module is in the chain: the
// check mark at full strength, though the button is disabled. One that may
// be added shows an empty ring, bright while it can be pressed, faded while
// the chain is full.
TEST_F(AddModulePanelTest, AModuleInTheChainReadsAsCheckedAndOneThatMayBeAddedAsAnEmptyRing) {
  const std::shared_ptr<UI::DIBits> check = UI::loadEmbeddedImage(String("UI/png/checkbutton.png"));
  const std::shared_ptr<UI::DIBits> ring = UI::loadEmbeddedImage(String("UI/png/Panel/AddModule/module_addable.png"));
  ASSERT_TRUE(check && ring);
  AddModule* panel = open();
  ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced_NoPlugins"));
  const std::vector<const char*> five(std::begin(kFive), std::end(kFive));
  std::vector<const char*> six = five;
  six.push_back("Vintage EQ");
  for (const std::vector<const char*>& order : {std::vector<const char*>{}, five, six}) {
    SCOPED_TRACE(std::to_string(order.size()) + " in the chain");
    setChain(order);
    panel->updateModuleButtons();
    for (const std::string& e : kButtonElements) {
      SCOPED_TRACE(e);
      UI::TavroPushButton* b = button(e);
      ASSERT_NE(b, nullptr);
      const bool inChain = std::find(order.begin(), order.end(), e) != order.end();
      EXPECT_EQ(b->getNormalImage(), inChain ? check : ring);
      EXPECT_EQ(b->getPressedImage(), inChain ? check : ring);
      EXPECT_EQ(b->isEnabled(), !inChain && order.size() < 6);
      EXPECT_EQ(b->getGroupAlpha() == 255, inChain || order.size() < 6) << int(b->getGroupAlpha());
    }
  }
}

TEST_F(AddModulePanelTest, TheAddedModuleReachesTheAudioThreadsChain) {
  setChain({"Equalizer"});
  open();
  ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced_NoPlugins"));
  click(button("Vintage Tape"));
  ASSERT_EQ((std::vector<std::string>{"Equalizer", "Vintage Tape"}), chainNames());
  runBlock();
  std::vector<std::string> processing;
  for (const String& n : chain()->getOrderedElements(DSP::kDSPThread)) processing.push_back(n.StdString());
  EXPECT_EQ(chainNames(), processing);
}

// ---- The remembered page -------------------------------------------------------------------

// Without a plug-in manager the module page is the only page, whatever the
// preferences hold, and the stored value is left as it was.
TEST_F(AddModulePanelTest, WithoutAPluginManagerOnlyTheModulePageShows) {
  for (int stored : {0, 1}) {
    preferences.ints[AddModule::kModeKey] = stored;
    AddModule* panel = open();
    EXPECT_EQ(checked_value<unsigned int>(0u), panel->pageStack->getCurrentIndex()) << stored;
    EXPECT_FALSE(panel->pluginOptionsButton->isVisible()) << stored;
    for (UI::AddModuleTab* tab : {panel->modulesTab, panel->pluginsTab}) {
      EXPECT_FALSE(tab->isVisible()) << stored;
      EXPECT_FALSE(tab->isEnabled()) << stored;
    }
    closePage();
    EXPECT_EQ(stored, preferences.ints[AddModule::kModeKey]);
  }
}

TEST_F(AddModulePanelTest, TheModeParameterChoosesThePageAndTheOptionsButton) {
  AddModule* panel = open();
  UI::Window* sibling = new UI::Window(frame, panel, String("Later Sibling"));
  (void)sibling;
  panel->modeParam->setInOneGesture(1u);
  EXPECT_EQ(checked_value<unsigned int>(1u), panel->pageStack->getCurrentIndex());
  EXPECT_TRUE(panel->pluginOptionsButton->isVisible());
  EXPECT_EQ(panel->getChildren().back(), panel->pluginOptionsButton);
  EXPECT_TRUE(panel->pluginsTab->isSelected());
  EXPECT_FALSE(panel->modulesTab->isSelected());

  panel->modeParam->setInOneGesture(0u);
  EXPECT_EQ(checked_value<unsigned int>(0u), panel->pageStack->getCurrentIndex());
  EXPECT_FALSE(panel->pluginOptionsButton->isVisible());
  EXPECT_TRUE(panel->modulesTab->isSelected());
}

// ---- Tabs ------------------------------------------------------------------------------------

TEST_F(AddModulePanelTest, ATabDrawsItsPictureForItsStateOrARedFieldWithout) {
  Controller::EnumParamMemory mode(0u, value_range<unsigned int>(0u, 1u));
  auto* tab = new UI::AddModuleTab(frame, root, String("Tab"), &mode, 1u);
  tab->setBounds(0, 0, 14, 14);
  EXPECT_FALSE(tab->isSelected());
  golden::Pixels plain = render(tab, 0xFF000000u);
  EXPECT_EQ(UI::AddModuleTab::kEmptyFill, plain.at(0, 0));
  EXPECT_EQ(UI::AddModuleTab::kEmptyFill, plain.at(13, 13));

  const char* selected = "UI/png/Panel/AddModule/tab_selected.png";
  const char* deselected = "UI/png/Panel/AddModule/tab_deselected.png";
  tab->setProperty<String>("Image (Selected)", String(selected));
  tab->setProperty<String>("Image (Deselected)", String(deselected));
  ASSERT_TRUE(tab->getSelectedImage() && tab->getDeselectedImage());
  EXPECT_EQ(UI::loadEmbeddedImage(String(selected)), tab->getSelectedImage());

  // Centre pixels: the lit plate's dot versus the dark plate.
  const uint32_t off = render(tab, 0xFF000000u).at(7, 7);
  mode.setInOneGesture(1u);
  EXPECT_TRUE(tab->isSelected());
  const uint32_t on = render(tab, 0xFF000000u).at(7, 7);
  EXPECT_NE(off, on);
  EXPECT_NE(UI::AddModuleTab::kEmptyFill, on);
  EXPECT_GT((on >> 16) & 0xFF, 200u) << std::hex << on;

  // A name that loads nothing empties the picture again.
  tab->setProperty<String>("Image (Selected)", String("UI/png/Panel/AddModule/no such tab.png"));
  EXPECT_FALSE(tab->getSelectedImage());
  EXPECT_EQ(UI::AddModuleTab::kEmptyFill, render(tab, 0xFF000000u).at(7, 7));
  delete tab;
}

TEST_F(AddModulePanelTest, AClickOnATabSetsTheModeAsOneStep) {
  Controller::EnumParamMemory mode(0u, value_range<unsigned int>(0u, 1u));
  auto* tab = new UI::AddModuleTab(frame, root, String("Tab"), &mode, 1u);
  tab->setBounds(20, 20, 14, 14);
  int changes = 0;
  mode.valueChanged.connect([&](const unsigned int&) { ++changes; });
  click(tab);
  EXPECT_EQ(1u, mode.get());
  EXPECT_EQ(1, changes);
  EXPECT_TRUE(tab->isSelected());
  delete tab;
}

// ---- Scanning indicator picture -------------------------------------------------------------

TEST_F(AddModulePanelTest, TheScanningIndicatorPropertyGivesTheIndicatorItsPicture) {
  AddModule* panel = open();
  panel->setProperty<String>("Scanning Indicator", String("UI/png/Panel/AddModule/scanning_indicator.png"));
  ASSERT_TRUE(panel->scanningIndicator->getImage());
  const auto shown = panel->scanningIndicator->getImage();
  for (const char* name : {"", "UI/png/Panel/AddModule/no such picture.png"}) {
    panel->setProperty<String>("Scanning Indicator", String(name));
    EXPECT_EQ(shown, panel->scanningIndicator->getImage()) << name;
  }
}

// ---- Commands --------------------------------------------------------------------------------

TEST_F(AddModulePanelTest, NoRescanCommandWithoutAPluginManager) {
  open();
  EXPECT_EQ(0u, canvas->getCommandManager()->getAllCommands().count(String(AddModule::kRescanCommand)));
}

// ---- Layouts -----------------------------------------------------------------------------------

// Every window that a layout places is one that the panel made; the
// modules are shown with their names.
TEST_F(AddModulePanelTest, TheLayoutsPlaceOnlyThePanelsWindows) {
  for (const char* name : {"Layout_AddModule_Panel_Advanced", "Layout_AddModule_Panel_Advanced_NoPlugins"}) {
    SCOPED_TRACE(name);
    AddModule* panel = open();
    const std::string text = module_page_test::layoutText(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(std::string::npos, text.find("<NewChild"));
    ASSERT_TRUE(loadLayout(name));
    for (const std::string& path : module_page_test::layoutWindowPaths(text)) EXPECT_TRUE(window(path)) << path;
    for (const std::string& e : kButtonElements) {
      UI::TavroPushButton* b = button(e);
      ASSERT_TRUE(b) << e;
      EXPECT_TRUE(b->isVisible()) << e;
      EXPECT_EQ(e.substr(0, 7), b->getLabelText().StdString().substr(0, 7)) << e;
    }
    EXPECT_EQ(checked_value<unsigned int>(0u), panel->pageStack->getCurrentIndex());
    EXPECT_FALSE(panel->pluginOptionsButton->isVisible());

    // Loaded again (a layout change), the page keeps one label per module.
    const size_t windows = pageWindows().size();
    ASSERT_TRUE(loadLayout(name));
    EXPECT_EQ(windows, pageWindows().size());
  }
}

// The module page as the suite plug-in shows it (no tabs), with a chain of
// five: the modules in the chain checked, the others empty rings.
TEST_F(AddModulePanelTest, TheLaidOutModulePageLooksAsDrawn) {
  setChain({kFive[0], kFive[1], kFive[2], kFive[3], kFive[4]});
  preferences.ints[AddModule::kModeKey] = 1;
  open();
  ASSERT_TRUE(loadLayout("Layout_AddModule_Panel_Advanced"));
  const golden::Pixels whole = draw();
  golden::Pixels top;
  top.width = 720;
  top.height = 230;
  for (int y = 0; y < top.height; ++y)
    for (int x = 0; x < top.width; ++x) top.argb.push_back(whole.at(x, y));
  EXPECT_TRUE(matchesGolden(top, "add-module-page"));
}

}  // namespace

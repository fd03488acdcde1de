#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "TsBase/Util/Random.h"
#include "app-frame/CommandManager.h"
#include "controller/PersistentParam.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/chain/tests/PluginTestSupport.h"
#include "dsp/meters/LevelMeter.h"
#include "Vodove/PluginWindow/HostedPluginWindowController.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/ParamView.h"
#include "ui/panels/chain/FilterGraphBox.h"
#include "ui/panels/chain/FilterGraphThumbnail.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/panels/modules/CodecPreviewView.h"
#include "ui/panels/modules/DitherPanel.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/modules/ExciterPanel.h"
#include "ui/panels/modules/MaximizerPanel.h"
#include "ui/panels/modules/StereoImagerPanel.h"
#include "ui/panels/modules/VintageCompressorView.h"
#include "ui/panels/modules/VintageEQView.h"
#include "ui/panels/modules/VintageLimiterView.h"
#include "ui/panels/modules/VintageTapeView.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/plugins/AddModulePanel.h"
#include "ui/panels/plugins/ElementPluginPanel.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/meters/BitMeter.h"
#include "ui/widgets/saffron/SaffronToolTip.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/views/curves/ControlCurve.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/ContainerVisibleOnBool.h"
#include "ui/widgets/saffron/ContainerVisibleOnEnum.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace {

using UI::TavroMainWindow;

// The suite main window made as its owners make it, on the suite's real set
// (the rig's stand-in dirty-flag command left out: the window registers its
// own), then its layout and the module layouts applied.
class MainWindowTest : public module_page_test::ModulePageRig {
 protected:
  MainWindowTest() {
    auto options = module_page_test::suiteOptions();
    options.dirtyFlagCommand = false;
    useOptions(options);
    chain()->setOrder(DSP::kUIThread, kChain);
  }

  // A user chain as the suite starts it, with both limiters.
  const std::vector<String> kChain{String("Equalizer"), String("Dynamics"), String("Exciter"),
                                   String("Stereo Imager"), String("Maximizer"), String("Vintage Limiter")};

  TavroMainWindow* open() {
    window_ = makePage<TavroMainWindow>(String("Tavro Main Window"), static_cast<DSP::AutoDSPSet*>(set()),
                                        instantiator_,
                                        static_cast<UI::HistoryWindow*>(&history),
                                        static_cast<Util::ConfigFile*>(&preferences), pulse.get(),
                                        static_cast<Tavro::UIState*>(nullptr));
    window_->applyModuleLayouts();
    return window_;
  }

  DSP::SerialChainController* chain() { return set()->GetSerialChainController(); }
  std::vector<String> chainNames() { return chain()->getOrderedElements(DSP::kUIThread); }

  Controller::EnumParam* globalEnum(const char* name) {
    return element("Global")->GetEnumController(String(name));
  }
  Controller::BoolParam* globalBool(const char* name) {
    return element("Global")->GetBoolController(String(name));
  }
  // The window's switches that act on a module's parameter, not on one of
  // the window's own: each turned on and off, the module's follows.
  void expectSwitchesDriveTheirModules() {
    const struct {
      UI::OnOffButton* button;
      const char* element;
      const char* param;
    } switches[] = {{window_->monoButton, "ChannelOps", "Mono"},
                    {window_->lrSwapButton, "ChannelOps", "Switch L/R"},
                    {window_->bypassButton, "Global", "Global Bypass"},
                    {window_->ditherBypassButton, "Dither", "Bypass"},
                    {window_->codecPreviewBypassButton, "Codec Preview", "Bypass"}};
    for (const auto& sw : switches) {
      ASSERT_NE(nullptr, sw.button) << sw.param;
      Controller::BoolParam* bound = sw.button->getParam();
      Controller::BoolParam* target = element(sw.element)->GetBoolController(String(sw.param));
      ASSERT_NE(nullptr, bound) << sw.param;
      ASSERT_NE(nullptr, target) << sw.param;
      for (bool on : {true, false}) {
        bound->setInOneGesture(on);
        EXPECT_EQ(on, target->get()) << sw.element << " " << sw.param;
      }
    }
  }
  float dirtyFlag() { return product().dirtyFlagValue(); }
  unsigned currentPanel() { return globalEnum("Currently Visible Panel")->get(); }
  unsigned previousPanel() { return globalEnum("Previous Visible Panel")->get(); }

  // The index of the page the stack shows, or -1.
  int shownIndex() {
    const checked_value<unsigned> i = window_->panelStack->getCurrentIndex();
    return i.valid() ? static_cast<int>(i.get()) : -1;
  }
  // The names of the lane's selected tiles.
  std::vector<std::string> selectedTiles() {
    std::vector<std::string> out;
    for (const auto& entry : window_->lane->getShownTiles())
      if (entry.tile && entry.tile->selected) out.push_back(entry.name.StdString());
    return out;
  }
  // A mouse press and release at the centre of a window.
  void click(UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    mouse(UI::MouseLeftDown, x, y, UI::EventFlagButton);
    mouse(UI::MouseLeftUp, x, y);
  }

  TavroMainWindow* window_ = nullptr;
  TavroPluginInstantiator* instantiator_ = nullptr;
};

// ---- The name-to-panel map ----------------------------------------------------------

TEST(MainWindowPanelMap, NamesAndIndexesGoBothWaysWithTheFirstNameForAnIndex) {
  struct Row {
    const char* name;
    int index;  // -1: no index
  };
  const Row rows[] = {{"Equalizer", 0},      {"Spectrum", 0},       {"Post Equalizer", 1},   {"Dynamics", 2},
                      {"Exciter", 3},        {"Stereo Imager", 4},  {"Maximizer", 5},        {"Vintage Limiter", 6},
                      {"Element Plugin", 7}, {"Dither", 8},         {"Add Module", 9},       {"Dynamic EQ", 10},
                      {"Vintage Tape", 11},  {"Vintage EQ", 12},    {"Vintage Compressor", 13},
                      {"Codec Preview", 14}, {"Some Hosted Plug-in", -1}, {"", -1},          {"equalizer", -1}};
  for (const Row& row : rows) {
    const checked_value<unsigned> index = TavroMainWindow::getPanelIndex(String(row.name));
    EXPECT_EQ(row.index >= 0, index.valid()) << row.name;
    if (row.index >= 0) { EXPECT_EQ(static_cast<unsigned>(row.index), index.get()) << row.name; }
  }
  const char* const names[] = {"Equalizer",    "Post Equalizer", "Dynamics", "Exciter",    "Stereo Imager",
                               "Maximizer",    "Vintage Limiter", "Element Plugin", "Dither", "Add Module",
                               "Dynamic EQ",   "Vintage Tape",   "Vintage EQ", "Vintage Compressor",
                               "Codec Preview"};
  for (unsigned i = 0; i < 15; ++i) {
    const checked_value<String> name = TavroMainWindow::getPanelName(i);
    ASSERT_TRUE(name.valid()) << i;
    EXPECT_EQ(std::string(names[i]), name.get().StdString()) << i;
  }
  EXPECT_FALSE(TavroMainWindow::getPanelName(15).valid());
  EXPECT_FALSE(TavroMainWindow::getPanelName(0xFFFFFFFFu).valid());
}

// ---- Construction -----------------------------------------------------------------------

TEST_F(MainWindowTest, FifteenPagesStandAtTheirIndexesWithTheirLayouts) {
  open();
  struct Page {
    unsigned index;
    const std::type_info& type;
    const char* name;
    bool ownLayout;
  };
  const Page pages[] = {
      {0, typeid(UI::Panel::Equalizer), "Panel Equalizer", true},
      {1, typeid(UI::Panel::Equalizer), "Panel Post Equalizer", true},
      {2, typeid(UI::Panel::Dynamics), "Panel Dynamics", true},
      {3, typeid(UI::Panel::Exciter), "Panel Exciter", true},
      {4, typeid(UI::Panel::StereoImager), "Panel StereoImager", true},
      {5, typeid(UI::Panel::Limiter), "Panel Limiter", true},
      {6, typeid(UI::View::VintageLimiterView), "VintageLimiter", true},
      {7, typeid(UI::Panel::ElementPlugin), "Panel Element Plugin", false},
      {8, typeid(UI::Panel::DitherPanel), "Panel Dither", true},
      {9, typeid(UI::Panel::AddModule), "Panel Add Module", false},
      {10, typeid(UI::Panel::DynamicEQ), "Panel DynamicEQ", true},
      {11, typeid(UI::View::VintageTapeView), "VintageTape", true},
      {12, typeid(UI::View::VintageEQView), "VintageEQ", true},
      {13, typeid(UI::View::VintageCompressorView), "VintageCompressor", true},
      {14, typeid(UI::View::CodecPreviewView), "CodecPreview", true},
  };
  ASSERT_EQ(15u, window_->panelStack->getPageCount());
  for (const Page& p : pages) {
    UI::Window* page = window_->getPanel(p.index);
    ASSERT_NE(nullptr, page) << p.index;
    EXPECT_EQ(std::string(p.type.name()), std::string(typeid(*page).name())) << p.index;
    EXPECT_EQ(std::string(p.name), page->getName().StdString()) << p.index;
    EXPECT_EQ(window_->panelStack, page->getParent()) << p.index;
    // A page whose layout loaded holds windows that the layout made.
    bool layoutMade = false;
    for (UI::Window* c : page->getChildren()) layoutMade = layoutMade || c->isCreatedByFactory();
    if (p.ownLayout) { EXPECT_TRUE(layoutMade) << p.name; }
  }
  EXPECT_EQ(nullptr, window_->getPanel(15));
  EXPECT_TRUE(window_->layoutLoaded);
  // The layout's two own windows, the logo with its picture.
  UI::Window* global = window_->findChild(String("Global Frame"));
  ASSERT_NE(nullptr, global);
  EXPECT_EQ(global, window_->getChildren().front()) << "lowered behind its siblings";
  UI::Window* logo = window_->findChild(String("Tavro Logo"));
  ASSERT_NE(nullptr, logo);
  EXPECT_EQ("UI/png/tavro7logo.png", logo->getProperty<String>(String("Image")).value_or(String()).StdString());
  // The add-module panel's layout without a plug-in manager.
  EXPECT_EQ("Layout_AddModule_Panel_Advanced_NoPlugins", window_->addModulePanel->getLayoutName().StdString());
}

TEST_F(MainWindowTest, TheLayoutsFindEveryWindowTheyNameAndBindEveryKeyPath) {
  std::vector<std::string> reports;
  UI::LayoutFile::setDiagnosticSink([&reports](const String& text) { reports.push_back(text.StdString()); });
  open();
  UI::LayoutFile::setDiagnosticSink(UI::LayoutFile::DiagnosticSink());
  // Reports about the windows of the main window's own two layouts.
  std::vector<std::string> own;
  const std::string text = module_page_test::layoutText("Layout_TavroMainWindow") +
                           module_page_test::layoutText("Layout_DitherCodecPreview_Advanced");
  for (const std::string& r : reports)
    for (const std::string& path : module_page_test::layoutWindowPaths(text)) {
      const std::string name = path.substr(path.rfind('/') + 1);
      if (r.find(" " + name + " ") != std::string::npos || r.find("[" + name) != std::string::npos) own.push_back(r);
    }
  EXPECT_TRUE(own.empty()) << ::testing::PrintToString(own);
  // The switches the constructor leaves unbound act on the parameters the
  // layouts name.
  expectSwitchesDriveTheirModules();
}

// The whole window, every page with its layout included, finds every window
// its layouts name and binds without a failure.
TEST_F(MainWindowTest, TheWholeWindowFindsEveryLayoutWindowAndBindsWithoutAFailure) {
  std::vector<std::string> reports;
  UI::LayoutFile::setDiagnosticSink([&reports](const String& text) {
    // Properties a window does not carry are a separate matter.
    if (text.StdString().find("Unhandled property type") == std::string::npos) reports.push_back(text.StdString());
  });
  UI::Panel::clearBindingFailures();
  open();
  UI::LayoutFile::setDiagnosticSink(UI::LayoutFile::DiagnosticSink());
  EXPECT_TRUE(reports.empty()) << ::testing::PrintToString(reports);
  std::vector<std::string> failures;
  for (const String& f : UI::Panel::bindingFailures()) failures.push_back(f.StdString());
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount()) << ::testing::PrintToString(failures);
}

TEST_F(MainWindowTest, ConstructionAndLayoutsMarkNothingDirty) {
  Controller::FloatParam* flag = element("Global")->GetFloatController(String("Global Dirty Flag"));
  int changes = 0;
  ScopedConnection counting = flag->valueChanged.connect([&changes](const float&) { ++changes; });
  const float before = dirtyFlag();
  open();
  EXPECT_EQ(0, changes);
  EXPECT_EQ(before, dirtyFlag());
  UI::Panel::clearBindingFailures();
}

TEST_F(MainWindowTest, TheSavedPanelIsRepairedOnlyWhenItsModuleIsNotInTheChain) {
  const std::vector<String> names = chainNames();
  ASSERT_FALSE(names.empty());
  struct Case {
    unsigned saved;
    unsigned expected;
  };
  const unsigned first = TavroMainWindow::getPanelIndex(names.front()).value_or(9u);
  // A module in the chain stays; Codec Preview (not a chain module) and 15
  // (no name) go to the chain's first module.
  const unsigned inChain = TavroMainWindow::getPanelIndex(names.back()).value_or(9u);
  const Case cases[] = {{inChain, inChain}, {14u, first}, {15u, first}};
  for (const Case& c : cases) {
    closePage();
    globalEnum("Currently Visible Panel")->setInOneGesture(c.saved);
    if (globalEnum("Currently Visible Panel")->get() != c.saved) continue;  // outside the range
    open();
    EXPECT_EQ(c.expected, currentPanel()) << c.saved;
    EXPECT_EQ(static_cast<int>(c.expected), shownIndex()) << c.saved;
  }
}

// ---- Currently Visible Panel, both ways -----------------------------------------------------

TEST_F(MainWindowTest, TheShownPageAndTheLaneFollowTheVisiblePanelParameterBothWays) {
  open();
  std::vector<String> names = chainNames();
  ASSERT_GE(names.size(), 2u);
  // Parameter -> page and lane.
  for (const String& name : names) {
    const checked_value<unsigned> index = TavroMainWindow::getPanelIndex(name);
    if (!index.valid()) continue;
    globalEnum("Currently Visible Panel")->setInOneGesture(index.get());
    EXPECT_EQ(static_cast<int>(index.get()), shownIndex()) << name.StdString();
    EXPECT_EQ(window_->getPanel(index.get()), window_->currentPanel) << name.StdString();
    EXPECT_EQ(std::vector<std::string>{name.StdString()}, selectedTiles()) << name.StdString();
  }
  // Lane -> parameter and page: a click on each tile, back through the chain
  // (the tiles slide to their places first).
  clock->runUntilIdle(10, 2000);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const checked_value<unsigned> index = TavroMainWindow::getPanelIndex(*it);
    if (!index.valid()) continue;
    UI::FilterGraphThumbnail* tile = window_->lane->findTile(*it);
    ASSERT_NE(nullptr, tile) << it->StdString();
    click(tile);
    EXPECT_EQ(index.get(), currentPanel()) << it->StdString();
    EXPECT_EQ(std::vector<std::string>{it->StdString()}, selectedTiles()) << it->StdString();
    EXPECT_EQ(static_cast<int>(index.get()), shownIndex()) << it->StdString();
  }
  // A name without a panel changes nothing.
  const unsigned before = currentPanel();
  window_->lane->elementSelected(String("Some Hosted Plug-in"));
  EXPECT_EQ(before, currentPanel());
}

TEST_F(MainWindowTest, APanelWithoutAChainModuleIsShownWithNoTileSelectedAndTheButtonsFollow) {
  open();
  globalEnum("Currently Visible Panel")->setInOneGesture(8);
  EXPECT_TRUE(window_->ditherPanelButton->isPressed());
  const float flag = dirtyFlag();
  // "Element Plugin" has a page but no chain element bears its name.
  globalEnum("Currently Visible Panel")->setInOneGesture(7);
  EXPECT_EQ(7, shownIndex());
  EXPECT_TRUE(selectedTiles().empty());
  EXPECT_FALSE(window_->ditherPanelButton->isPressed());
  EXPECT_FALSE(window_->codecPreviewButton->isPressed());
  EXPECT_NE(flag, dirtyFlag());
}

// ---- Dither and Codec Preview ---------------------------------------------------------------

TEST_F(MainWindowTest, DitherThenCodecPreviewThenReleaseReturnsToThePanelBeforeDither) {
  open();
  const unsigned start = currentPanel();
  ASSERT_NE(8u, start);
  ASSERT_NE(14u, start);
  struct Step {
    UI::TavroPushButton* TavroMainWindow::*button;
    unsigned panel;
    bool ditherPressed, codecPressed;
  };
  const Step steps[] = {
      {&TavroMainWindow::ditherPanelButton, 8, true, false},
      {&TavroMainWindow::codecPreviewButton, 14, false, true},
      {&TavroMainWindow::codecPreviewButton, start, false, false},
  };
  // The container keeps its place of the window's layout, at the bottom
  // right; the codec button lies below the rig's 600-pixel frame, so the
  // buttons are pressed directly.
  ASSERT_NE(window_->ditherCodecPreviewContainer, nullptr);
  EXPECT_EQ(window_->ditherCodecPreviewContainer->getRect().left, 1120);
  EXPECT_EQ(window_->ditherCodecPreviewContainer->getRect().top, 540);
  EXPECT_EQ(window_->ditherCodecPreviewContainer->getWidth(), 160);
  for (const Step& s : steps) {
    (window_->*(s.button))->click();
    EXPECT_EQ(s.panel, currentPanel());
    EXPECT_EQ(static_cast<int>(s.panel), shownIndex());
    EXPECT_EQ(s.ditherPressed, window_->ditherPanelButton->isPressed());
    EXPECT_EQ(s.codecPressed, window_->codecPreviewButton->isPressed());
    EXPECT_EQ(start, previousPanel()) << "Dither and Codec Preview are never remembered";
  }
}

// ---- The dirty flag -----------------------------------------------------------------------------

TEST_F(MainWindowTest, EachListedChangeGivesANewDirtyFlagInZeroToOne) {
  open();
  Controller::BoolParam* mono = window_->monoButton->getParam();
  Controller::BoolParam* swap = window_->lrSwapButton->getParam();
  ASSERT_NE(nullptr, mono) << "the layout binds the Mono button";
  ASSERT_NE(nullptr, swap) << "the layout binds the L/R Swap button";
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"Global AutoGain Enable",
       [this]() {
         Controller::BoolParam* p = globalBool("Global AutoGain Enable");
         p->setInOneGesture(!p->get());
       }},
      {"Currently Visible Panel",
       [this]() { globalEnum("Currently Visible Panel")->setInOneGesture(currentPanel() == 9 ? 8 : 9); }},
      {"IO panel meter display", [this]() { window_->ioPanel->zoomChanged(); }},
      {"IO panel option", [this]() { window_->ioPanel->midSideChanged(); }},
      {"Mono", [mono]() { mono->setInOneGesture(!mono->get()); }},
      {"L/R Swap", [swap]() { swap->setInOneGesture(!swap->get()); }},
  };
  for (int round = 0; round < 3; ++round)
    for (const Change& c : changes) {
      const float before = dirtyFlag();
      c.make();
      const float after = dirtyFlag();
      EXPECT_NE(before, after) << c.what << " round " << round;
      EXPECT_GE(after, 0.0f) << c.what;
      EXPECT_LE(after, 1.0f) << c.what;
    }
  EXPECT_EQ(0u, window_->dirtyFlagFallbacks);
}

TEST_F(MainWindowTest, ADrawThatRepeatsTheCurrentValueIsDrawnAgain) {
  open();
  Controller::FloatParam* flag = element("Global")->GetFloatController(String("Global Dirty Flag"));
  // A twin of the window's generator tells the next draw; the flag is set to
  // it first, so a single draw would leave it unchanged.
  window_->random.reset(new Util::Random(checked_value<unsigned>(1234u)));
  Util::Random twin(checked_value<unsigned>(1234u));
  const float next = twin.NextFloat();
  flag->setInOneGesture(next);
  ASSERT_EQ(next, dirtyFlag());
  window_->markDirty();
  EXPECT_NE(next, dirtyFlag());
  EXPECT_EQ(twin.NextFloat(), dirtyFlag()) << "the second draw";
  EXPECT_EQ(0u, window_->dirtyFlagFallbacks);
}

// ---- Chain reactions ------------------------------------------------------------------------------

TEST_F(MainWindowTest, RemovingTheShownModuleShowsTheFirstModuleLeftAndAnEmptyChainShowsAddModule) {
  open();
  std::vector<String> names = chainNames();
  ASSERT_GE(names.size(), 2u);
  while (!chainNames().empty()) {
    names = chainNames();
    // Show the last module, then remove it.
    const String last = names.back();
    const checked_value<unsigned> index = TavroMainWindow::getPanelIndex(last);
    if (index.valid()) globalEnum("Currently Visible Panel")->setInOneGesture(index.get());
    chain()->removeElement(DSP::kUIThread, last);
    names.pop_back();
    checked_value<unsigned> expected;
    String expectedName(UI::FilterGraphView::kAddModuleName);
    for (const String& n : names)
      if (TavroMainWindow::getPanelIndex(n).valid()) {
        expected = TavroMainWindow::getPanelIndex(n);
        expectedName = n;
        break;
      }
    const unsigned want = expected.valid() ? expected.get() : 9u;
    EXPECT_EQ(want, currentPanel()) << last.StdString();
    EXPECT_EQ(static_cast<int>(want), shownIndex()) << last.StdString();
    EXPECT_EQ(std::vector<std::string>{expectedName.StdString()}, selectedTiles()) << last.StdString();
  }
}

TEST_F(MainWindowTest, TheDitherDCFilterIsAvailableExactlyWhileALimiterIsInTheChain) {
  open();
  auto available = [this]() { return window_->ditherPanel->filterDCOffsetButton->isEnabled(); };
  std::vector<String> names = chainNames();
  const bool limiter = std::find(names.begin(), names.end(), String("Maximizer")) != names.end() ||
                       std::find(names.begin(), names.end(), String("Vintage Limiter")) != names.end();
  EXPECT_EQ(limiter, available());
  for (const char* name : {"Maximizer", "Vintage Limiter"}) chain()->removeElement(DSP::kUIThread, String(name));
  chain()->orderChanged();
  EXPECT_FALSE(available());
  chain()->addElementByName(DSP::kUIThread, String("Maximizer"));
  chain()->orderChanged();
  EXPECT_TRUE(available());
}

// ---- Auto gain ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, TheAutoGainButtonSwitchesEveryModulesAutoGainAtOnce) {
  open();
  std::vector<Controller::BoolParam*> targets = window_->autoGainControllers();
  ASSERT_GE(targets.size(), 4u) << "the global switch and the modules'";
  for (bool on : {true, false, true}) {
    window_->autoGainParam->setInOneGesture(on);
    for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(on, targets[i]->get()) << i;
  }
  // A module that joins later takes the current value.
  chain()->removeElement(DSP::kUIThread, String("Dynamics"));
  window_->autoGainParam->setInOneGesture(false);
  chain()->addElementByName(DSP::kUIThread, String("Dynamics"));
  EXPECT_FALSE(element("Dynamics")->GetBoolController(String("Auto Gain Enable"))->get());
  window_->autoGainParam->setInOneGesture(true);
  EXPECT_TRUE(element("Dynamics")->GetBoolController(String("Auto Gain Enable"))->get());
  EXPECT_TRUE(globalBool("Global AutoGain Enable")->get());
}

// ---- Owner notifications, options, focus, tool tips ------------------------------------------

TEST_F(MainWindowTest, TheMeterTickUpdatesOnlyTheShownPageAndADisplayResetReachesEveryPage) {
  open();
  UI::BitMeter* bits = window_->ditherPanel->bitMeter;
  ASSERT_NE(nullptr, bits);
  auto anyBit = [bits]() {
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned p = 0; p < 24; ++p)
        if (bits->getCurrentBit(c, p)) return true;
    return false;
  };
  // Hidden: the tick leaves the dither page's meter alone.
  globalEnum("Currently Visible Panel")->setInOneGesture(0);
  bits->reset();
  for (int i = 0; i < 4; ++i) runBlock("BitMeter");
  window_->updateMeters();
  EXPECT_FALSE(anyBit());
  // Shown: the tick polls it.
  globalEnum("Currently Visible Panel")->setInOneGesture(8);
  for (int i = 0; i < 4; ++i) runBlock("BitMeter");
  window_->updateMeters();
  EXPECT_TRUE(anyBit());
  const unsigned resets = bits->getResetCount();
  window_->resetAllDisplays();
  EXPECT_EQ(resets + 1, bits->getResetCount());
}

// The IO panel's meters read the set's input and output level meters, also
// after a new audio configuration makes them anew; a tone through the new
// meters lifts both.
TEST_F(MainWindowTest, AToneThroughTheSetMovesTheIOPanelsMeters) {
  open();
  UI::IOLevelMeter* meters[2] = {window_->ioPanel->getInputMeter(), window_->ioPanel->getOutputMeter()};
  ASSERT_TRUE(meters[0] && meters[1]);
  auto feed = [this]() {
    // The set's two level meters are outside the chain: each takes the tone.
    std::vector<float> l(256), r(256);
    for (unsigned k = 0; k < 256; ++k) l[k] = r[k] = 0.125f * static_cast<float>(std::sin(k * 0.0627));
    for (int i = 0; i < 8; ++i) {
      for (const char* name : {"Level Meter Input", "Level Meter Output"}) {
        std::vector<float> cl(l), cr(r);
        float* ch[2] = {cl.data(), cr.data()};
        if (DSP::Element* e = element(name)) {
          product().host().ProcessBlock(*e, 256, ch);
          e->UpdateUI();
        }
      }
    }
    window_->updateMeters();
  };
  struct Stage {
    const char* name;
    float rate;
  };
  for (const Stage& stage : {Stage{"after a new configuration", 48000.0f}, Stage{"fed a tone on the new set", 0.0f}}) {
    if (stage.rate > 0.0f) {
      product().setSampleRate(stage.rate);
      window_->setSampleRate(stage.rate);
    }
    if (stage.rate == 0.0f) feed();
    const char* sources[2] = {"Level Meter Input", "Level Meter Output"};
    for (unsigned side = 0; side < 2; ++side) {
      auto* composite = dynamic_cast<DSP::CompositeElement*>(element(sources[side]));
      ASSERT_NE(nullptr, composite) << sources[side];
      auto child = composite->GetChildren().find(String(sources[side]));
      ASSERT_NE(composite->GetChildren().end(), child);
      auto* level = dynamic_cast<DSP::Meter::Level::Level*>(child->second.element.get());
      ASSERT_NE(nullptr, level);
      const auto delegates = meters[side]->getDelegates();
      EXPECT_EQ(1u, meters[side]->getSubscriptionCount()) << stage.name << " side " << side;
      EXPECT_NE(delegates.end(), std::find(delegates.begin(), delegates.end(), level->GetStreamDelegate(0)))
          << stage.name << ": side " << side << " reads the set's current meter";
      if (stage.rate == 0.0f) { EXPECT_GT(meters[side]->getLevelPixel(0), 0) << stage.name << " side " << side; }
    }
  }
  // The level reaches the screen: the lit bars are drawn while the set's
  // "Enable" is on, and nothing once it is off.
  auto litPixels = [](UI::IOLevelMeter* meter) {
    const golden::Pixels px = widget_test::renderAlone(meter, 0xFF000000u);
    size_t lit = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x)
        if ((px.at(x, y) >> 8 & 0xFF) > 0x80) ++lit;
    return lit;
  };
  for (unsigned side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    EXPECT_GT(litPixels(meters[side]), 1000u);
    Controller::BoolParam* enable = element(side ? "Level Meter Output" : "Level Meter Input")
                                        ->GetBoolController(String("Enable"));
    ASSERT_NE(nullptr, enable);
    enable->setInOneGesture(false);
    EXPECT_EQ(litPixels(meters[side]), 0u);
    enable->setInOneGesture(true);
  }
}

TEST_F(MainWindowTest, TheOptionsDialogOpensAtThePanelsTab) {
  open();
  std::vector<unsigned> tabs;
  canvas->getCommandManager()->registerCommand(String(Command::LaunchOptionsCommand::kId), {String(), false})
      .connect([&tabs](const Command::CommandInvocation& invocation, bool& handled) {
        if (auto* c = dynamic_cast<const Command::LaunchOptionsCommand*>(&invocation)) tabs.push_back(c->tabIndex);
        handled = true;
      });
  const unsigned expected[15] = {2, 2, 3, 6, 4, 0, 0, 8, 0, 0 /* no plug-in manager */, 5, 0, 0, 0, 0};
  for (unsigned panel = 0; panel < 15; ++panel) {
    tabs.clear();
    window_->launchOptionsDialog(panel);
    EXPECT_EQ(std::vector<unsigned>{expected[panel]}, tabs) << panel;
  }
  // The Options button asks for the shown panel's tab; a page's own request
  // and the IO panel's launcher go through unchanged.
  globalEnum("Currently Visible Panel")->setInOneGesture(3);
  tabs.clear();
  click(window_->optionsButton);
  static_cast<UI::Panel::Base*>(window_->getPanel(2))->optionsRequested(11u);
  window_->ioPanel->openOptions();
  EXPECT_EQ((std::vector<unsigned>{6, 11, 7}), tabs);
  canvas->getCommandManager()->unregisterCommand(String(Command::LaunchOptionsCommand::kId));
}

TEST_F(MainWindowTest, TheFocusOrderEndsWithTheGlobalControlsInTheirOrder) {
  open();
  std::vector<UI::Window*> order;
  window_->appendFocusOrder(order);
  const std::vector<UI::Window*> tail = {
      window_->presetsButton,    window_->leftArrowButton,   window_->rightArrowButton,
      window_->undoButton,       window_->historyButton,     window_->optionsButton,
      window_->helpButton,       window_->bypassButton,      window_->autoGainButton,
      window_->monoButton,       window_->lrSwapButton,      window_->codecPreviewButton,
      window_->codecPreviewBypassButton, window_->ditherBypassButton, window_->ditherPanelButton};
  ASSERT_GE(order.size(), tail.size());
  EXPECT_EQ(tail, std::vector<UI::Window*>(order.end() - tail.size(), order.end()));
  EXPECT_GT(order.size(), tail.size()) << "the shown page's controls come first";
}

TEST_F(MainWindowTest, ToolTipsFollowTheGlobalSwitch) {
  open();
  Controller::BoolParam* tips = globalBool("Global Enable Tooltips");
  for (bool on : {false, true, false}) {
    tips->setInOneGesture(on);
    EXPECT_EQ(on ? static_cast<UI::Window*>(window_->toolTip.get()) : nullptr, canvas->getToolTipWindow()) << on;
  }
  tips->setInOneGesture(true);
}

TEST_F(MainWindowTest, TheGlobalBypassDisablesTheContainersBypassButtons) {
  open();
  Controller::BoolParam* bypass = globalBool("Global Bypass");
  for (bool on : {true, false}) {
    bypass->setInOneGesture(on);
    EXPECT_EQ(!on, window_->ditherBypassButton->isEnabled());
    EXPECT_EQ(!on, window_->codecPreviewBypassButton->isEnabled());
    EXPECT_EQ(bypass, window_->bypassButton->getParam());
  }
}

TEST_F(MainWindowTest, TheBypassButtonIsRedAfterAPaletteChange) {
  open();
  window_->notifyPaletteChanged(true);
  EXPECT_EQ(0xE6FF0000u, window_->bypassButton->getOnFillColor());
  EXPECT_EQ(0x33FF0000u, window_->bypassButton->getOffFillColor());
  EXPECT_EQ(0xE6FF0000u, window_->bypassButton->getOnOutlineColor());
  EXPECT_EQ(0x33FF0000u, window_->bypassButton->getOffOutlineColor());
}

TEST_F(MainWindowTest, TheIOPanelsStepsReachTheWindowsUndoSignalAndItsGlobalControlsTheOwner) {
  open();
  std::vector<std::string> steps;
  ScopedConnection undo = window_->getUndoStepSignal().connect([&steps](String t) { steps.push_back(t.StdString()); });
  window_->ioPanel->changeDescription(String("Input Gain Lock"));
  EXPECT_EQ(std::vector<std::string>{"Input Gain Lock"}, steps);

  std::vector<std::string> emitted;
  std::vector<ScopedConnection> connections;
  struct Forward {
    UI::TavroPushButton* TavroMainWindow::*button;
    Signal<> TavroMainWindow::*signal;
    const char* name;
  };
  const Forward forwards[] = {
      {&TavroMainWindow::presetsButton, &TavroMainWindow::presetsClicked, "presets"},
      {&TavroMainWindow::presetReadout, &TavroMainWindow::presetsClicked, "presets"},
      {&TavroMainWindow::leftArrowButton, &TavroMainWindow::previousPresetClicked, "previous"},
      {&TavroMainWindow::rightArrowButton, &TavroMainWindow::nextPresetClicked, "next"},
      {&TavroMainWindow::historyButton, &TavroMainWindow::historyClicked, "history"},
      {&TavroMainWindow::undoButton, &TavroMainWindow::undoClicked, "undo"},
      {&TavroMainWindow::helpButton, &TavroMainWindow::helpClicked, "help"},
  };
  for (const Forward& f : forwards) {
    const std::string name = f.name;
    connections.push_back((window_->*(f.signal)).connect([&emitted, name]() { emitted.push_back(name); }));
  }
  for (const Forward& f : forwards) {
    emitted.clear();
    click(window_->*(f.button));
    ASSERT_FALSE(emitted.empty()) << f.name;
    EXPECT_EQ(std::string(f.name), emitted.front()) << f.name;
  }
  // The readout and the Presets button share their pressed state.
  const bool pressed = window_->presetsButton->isPressed();
  click(window_->presetReadout);
  EXPECT_EQ(window_->presetReadout->isPressed(), window_->presetsButton->isPressed());
  EXPECT_NE(pressed, window_->presetsButton->isPressed());
}

// A slider of a module page moved by a key names its undo step after the
// module: without a name the history records nothing and Ctrl+Z passes it by.
TEST_F(MainWindowTest, ModulePageSlidersNameTheUndoStepsOfAKeyMove) {
  open();
  const std::function<UI::Window*(UI::Window*, const String&)> find = [&find](UI::Window* in, const String& name) {
    if (UI::Window* w = in->findChild(name)) return w;
    for (UI::Window* child : in->getChildren())
      if (UI::Window* w = find(child, name)) return w;
    return static_cast<UI::Window*>(nullptr);
  };
  const struct {
    unsigned page;
    const char* control;
    const char* step;
  } cases[] = {{5, "Character", "MAX Character: 10"},
               {5, "Stereo Link", "MAX Stereo Link: 100%"},
               {5, "Transient Emphasis", "MAX Transient Emphasis: 200%"},
               {5, "Maximizer Threshold Group Left Slider", "MAX Threshold: -20.0 dB"},
               {6, "Character Slider", "VLIM Character: 10"},
               {6, "Threshold Group Right Slider", "VLIM Margin: -20.0 dB"},
               {11, "InputSlider", "TAPE Input Drive: 30"},
               {11, "HighEmphasisSlider", "TAPE High Emphasis: 10"},
               {4, "Band 2 Widening", "IMG Band 2 Width: 100%"},
               {2, "Single Band 1 Comp Attack", "DYN Band 1 Comp Attack: 500"},
               {2, "Single Band 1 Threshold Group Left Slider", "DYN Band 1 Comp Threshold: -130"}};
  // Controls that are disabled at rest take no key: enable them.
  element("Maximizer")->GetBoolController(String("Enable Transient Shaping"))->setInOneGesture(true);
  element("Stereo Imager")->GetEnumController(String("Num Bands"))->setInOneGesture(4);
  for (const auto& c : cases) {
    UI::Window* page = window_->getPanel(c.page);
    ASSERT_NE(nullptr, page) << c.page;
    UI::Window* control = find(page, String(c.control));
    ASSERT_NE(nullptr, control) << c.control;
    std::vector<std::string> steps;
    std::vector<ScopedConnection> connections;
    std::vector<UI::Window*> pending = {control};
    while (!pending.empty()) {
      UI::Window* w = pending.back();
      pending.pop_back();
      connections.push_back(w->getUndoStepSignal().connect([&steps](String t) { steps.push_back(t.StdString()); }));
      for (UI::Window* child : w->getChildren()) pending.push_back(child);
    }
    UI::Window* slider = find(control, String(c.control) + String(" Slider"));
    frame->setFocus(slider ? slider : control);
    // End moves to the end of the travel; the release ends the gesture.
    frame->handleKeyEvent(UI::KeyDown, 35, 0, 0, false);
    frame->handleKeyEvent(UI::KeyUp, 35, 0, 0, false);
    EXPECT_EQ(std::vector<std::string>{c.step}, steps) << c.control;
  }
}

// The parameter a window edits, or null when it edits none of the set's
// (unbound, bound to a stand-alone parameter of its own, or a container that
// only shows itself on a value).
const void* editedParam(UI::Window* w) {
  if (dynamic_cast<UI::ContainerVisibleOnBool*>(w) || dynamic_cast<UI::ContainerVisibleOnEnum*>(w)) return nullptr;
  if (auto* v = dynamic_cast<UI::ParamView<float>*>(w)) return v->hasDefaultController() ? nullptr : v->getParam();
  if (auto* v = dynamic_cast<UI::ParamView<bool>*>(w)) return v->hasDefaultController() ? nullptr : v->getParam();
  if (auto* v = dynamic_cast<UI::ParamView<unsigned int>*>(w))
    return v->hasDefaultController() ? nullptr : v->getParam();
  return nullptr;
}

// A child's name in its parent, else its type.
std::string childName(UI::Window* parent, UI::Window* child) {
  for (const auto& entry : parent->getChildrenByName())
    if (entry.second == child) return entry.first.StdString();
  return module_page_test::typeName(*child);
}

// A name whose format did not match its arguments: a placeholder left in
// ("EQ Band %3 Q"), or a word filled in twice ("EQ S/R Band S/R Phase").
bool madeByABadFormat(const std::string& name) {
  if (name.find('%') != std::string::npos) return true;
  std::istringstream words(name);
  std::set<std::string> seen;
  for (std::string word; words >> word;)
    if (!seen.insert(word).second) return true;
  return false;
}

// Every control of a module page that edits one of the set's parameters
// names its undo steps after the module ("MAX Character"), from a format that
// matched its arguments: a control without
// an undo prefix records no step, so Ctrl+Z passes its move by and undoes an
// earlier, unrelated one. A window inside a group bound to the same parameter
// leaves the naming to the group.
TEST_F(MainWindowTest, EveryBoundControlOfAModulePageNamesItsUndoStepsAfterTheModule) {
  open();
  // Every module page; the hosted plug-in page edits the plug-in's own
  // parameters and the add-module page none.
  const char* const pages[] = {"Equalizer",       "Post Equalizer", "Dynamics",   "Exciter",
                               "Stereo Imager",   "Maximizer",      "Vintage Limiter", "Dither",
                               "Dynamic EQ",      "Vintage Tape",   "Vintage EQ", "Vintage Compressor",
                               "Codec Preview"};
  // Controls that deliberately record no step, with the reason.
  const std::set<std::string> unnamed = {
      // Oversampling stays out of the saved state that the history restores:
      // a step would undo nothing.
      "Exciter/Main Processing Container/Oversample Off Button",
      "Exciter/Main Processing Container/Oversample On Button",
      "Exciter/Aux Processing Container/Aux: Oversample Off Button",
      "Exciter/Aux Processing Container/Aux: Oversample On Button",
      // The equalizers' view is how the page looks, not the sound: no step.
      "Equalizer/Show All Bands View Button",
      "Equalizer/Show Full View Button",
      "Equalizer/Show Main View Button",
      "Post Equalizer/Show All Bands View Button",
      "Post Equalizer/Show Full View Button",
      "Post Equalizer/Show Main View Button",
  };
  for (const char* pageName : pages) {
    const unsigned index = TavroMainWindow::getPanelIndex(String(pageName)).get();
    UI::Window* page = window_->getPanel(index);
    ASSERT_NE(nullptr, page) << pageName;
    const std::string shortName = UI::Panel::getModuleShortName(index).StdString() + " ";
    struct Pending {
      UI::Window* window;
      std::string path;
      const void* inherited;  // the parameter the nearest bound ancestor edits
    };
    std::vector<Pending> pending = {{page, pageName, nullptr}};
    std::vector<std::string> wrong;
    unsigned bound = 0;
    const auto check = [&](const Pending& p) {
      ++bound;
      const std::string prefix = p.window->getProperty<String>(String("UndoPrefix")).value_or(String("")).StdString();
      if (prefix.compare(0, shortName.size(), shortName) != 0 || prefix.size() == shortName.size() ||
          madeByABadFormat(prefix))
        wrong.push_back(p.path + " \"" + prefix + "\"");
    };
    while (!pending.empty()) {
      const Pending p = pending.back();
      pending.pop_back();
      // The band shape view names the steps of its buttons itself.
      if (dynamic_cast<UI::TavroEQBandShapeView*>(p.window)) {
        check(p);
        continue;
      }
      const void* param = editedParam(p.window);
      if (param && param != p.inherited && !unnamed.count(p.path)) check(p);
      for (UI::Window* child : p.window->getChildren())
        pending.push_back({child, p.path + "/" + childName(p.window, child), param ? param : p.inherited});
    }
    EXPECT_GT(bound, 4u) << pageName;
    std::sort(wrong.begin(), wrong.end());
    std::string list;
    for (const std::string& w : wrong) list += w + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " controls of " << pageName << " name no undo step after the module:\n"
                               << list;
  }
}

// A button of a module page clicked on the shown page names its undo step
// after the module; a button that changes only the page's view records none.
TEST_F(MainWindowTest, ModulePageButtonsNameTheUndoStepsOfAClick) {
  open();
  const struct {
    unsigned page;
    const char* control;
    const char* step;
  } cases[] = {{8, "Bit Depth Button 20", "DITH Bit Depth: 20"},
               // The shaping buttons answer under the type they serve.
               {8, "Dither Type Button Adaptive", "DITH Dither Type: Selvar+"},
               {8, "Noise Shaping Button Low", "DITH Noise Shaping: Light"},
               {14, "Bit Rate Button Group 2 Button", "CODEC PRE Bit Rate: 128 kbps"},
               {6, "Modern Button", "VLIM Mode: Modern"},
               {3, "Retro Mode Button", "EXC Mode: Retro"},
               {12, "Mid/Side Mode Selection", "VEQ Processing Mode: Mid/Side"},
               {10, "Digital Mode Button", "DYN EQ Filter Mode: Digital"},
               {10, "Analog Mode Button", "DYN EQ Filter Mode: Analog"},
               {0, "Band 1 Enable Button", "EQ Band 1 Enable: On"},
               {0, "Show All Bands View Button", nullptr},
               {2, "Link Bands Button", "DYN Link Bands: On"}};
  for (const auto& c : cases) {
    globalEnum("Currently Visible Panel")->setInOneGesture(c.page);
    UI::Window* control = nullptr;
    std::vector<UI::Window*> pending = {window_->getPanel(c.page)};
    while (!pending.empty() && !control) {
      UI::Window* w = pending.back();
      pending.pop_back();
      control = w->findChild(String(c.control));
      for (UI::Window* child : w->getChildren()) pending.push_back(child);
    }
    ASSERT_NE(nullptr, control) << c.control;
    std::vector<std::string> steps;
    ScopedConnection connection =
        control->getUndoStepSignal().connect([&steps](String t) { steps.push_back(t.StdString()); });
    click(control);
    // The equalizer's view is no change of the sound: no step at all.
    EXPECT_EQ(c.step ? std::vector<std::string>{c.step} : std::vector<std::string>{}, steps) << c.control;
  }
}

// Every change of the sound made on the window's pages names one step of
// its own, heard on the undo signals of the window's tree as its owners
// connect them: a module added through the Add Module page, a reset on each
// vintage page (a press or a double click), a joint of the dynamics curve
// dragged. A change without a step leaves Ctrl+Z to take back the one
// before it together with it.
TEST_F(MainWindowTest, ChangesOfTheSoundOnThePagesAreOneNamedStepEach) {
  open();
  std::vector<std::string> steps;
  std::vector<ScopedConnection> connections;
  std::vector<UI::Window*> pending = {window_};
  while (!pending.empty()) {
    UI::Window* w = pending.back();
    pending.pop_back();
    connections.push_back(w->getUndoStepSignal().connect([&steps](String t) { steps.push_back(t.StdString()); }));
    for (UI::Window* child : w->getChildren()) pending.push_back(child);
  }
  const std::function<UI::Window*(UI::Window*, const String&)> find = [&find](UI::Window* in, const String& name) {
    for (UI::Window* child : in->getChildren()) {
      if (!child->isVisible()) continue;
      if (child->getName() == name) return child;
      if (UI::Window* w = find(child, name)) return w;
    }
    return static_cast<UI::Window*>(nullptr);
  };
  auto centre = [](UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    return UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto doubleClick = [&](UI::Window* w) {
    click(w);
    const UI::Point at = centre(w);
    mouse(UI::MouseLeftDoubleClick, at.x, at.y, UI::EventFlagButton);
    mouse(UI::MouseLeftUp, at.x, at.y);
  };
  // Room for one more module.
  chain()->removeElement(DSP::kUIThread, String("Exciter"));
  const struct {
    const char* what;
    const char* page;
    const char* control;
    bool twice;  // a double click
    const char* step;
  } cases[] = {
      {"a module added", "Add Module", "Exciter PushButton", false, "EXC Module: Added"},
      {"the vintage limiter's reset", "Vintage Limiter", "Reset PushButton", false, "VLIM Module Reset"},
      {"the vintage tape's reset", "Vintage Tape", "Reset PushButton", false, "TAPE Module Reset"},
      {"the vintage EQ's reset", "Vintage EQ", "Reset PushButton", true, "VEQ Module Reset"},
      {"the vintage compressor's reset", "Vintage Compressor", "Reset PushButton", true, "VCOMP Module Reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned index = TavroMainWindow::getPanelIndex(String(c.page)).get();
    window_->setVisiblePanel(index);
    UI::Window* control = find(window_->getPanel(index), String(c.control));
    ASSERT_NE(nullptr, control) << c.control;
    steps.clear();
    if (c.twice)
      doubleClick(control);
    else
      click(control);
    EXPECT_EQ(std::vector<std::string>{c.step}, steps);
  }
  EXPECT_EQ(String("Exciter"), chainNames().back()) << "the button added no module";

  // The compressor's joint of band 1's curve, dragged: the band named as
  // its sliders name it, the threshold as its slider shows it.
  const unsigned dynamics = TavroMainWindow::getPanelIndex(String("Dynamics")).get();
  window_->setVisiblePanel(dynamics);
  UI::Window* curve = find(window_->getPanel(dynamics), String("Band 1 Dynamics Curve"));
  ASSERT_NE(nullptr, curve);
  auto* slider = dynamic_cast<UI::SliderGroup*>(
      find(window_->getPanel(dynamics), String("Single Band 1 Threshold Group Left Slider")));
  ASSERT_NE(nullptr, slider);
  const float before = slider->getParam()->get();
  const UI::Point at = centre(curve->findChild(String("Joint 1")));
  steps.clear();
  mouse(UI::MouseLeftDown, at.x, at.y, UI::EventFlagButton);
  mouse(UI::MouseMove, at.x + 17, at.y, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, at.x + 17, at.y);
  ASSERT_NE(before, slider->getParam()->get()) << "the drag moved nothing";
  const std::string shown = slider->formatValue(slider->getParam()->get()).value_or(String("?")).StdString();
  EXPECT_EQ(std::vector<std::string>{"DYN Band 1 Comp Threshold: " + shown}, steps);
}

// The points of the side-chain filter curves, dragged: each step names the
// module and the channel's side chain, as the page's other side-chain
// controls do.
TEST_F(MainWindowTest, TheSideChainCurvesPointsNameTheirStepsAfterTheModule) {
  open();
  // The dynamics' side-chain filter on, so that its point can be dragged.
  Controller::EnumParam* mode = element("Dynamics")->GetEnumController(String("Sidechain Filter Mode"));
  ASSERT_NE(nullptr, mode);
  mode->setInOneGesture(1);
  const std::function<UI::Window*(UI::Window*, const String&)> find = [&find](UI::Window* in, const String& name) {
    for (UI::Window* child : in->getChildren()) {
      if (child->getName() == name) return child;
      if (UI::Window* w = find(child, name)) return w;
    }
    return static_cast<UI::Window*>(nullptr);
  };
  const struct {
    const char* page;
    const char* meters;
    const char* curve;
    const char* prefix;
  } cases[] = {
      {"Vintage Compressor", "VintageCompressor Meter View", "VintageCompressor Meter View FilterCurve",
       "VCOMP Sidechain "},
      {"Dynamics", "Dynamics panel meter view", "Dynamics panel meter view FilterCurve", "DYN Sidechain "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const unsigned index = TavroMainWindow::getPanelIndex(String(c.page)).get();
    window_->setVisiblePanel(index);
    auto* meters = dynamic_cast<UI::MultiMeterView*>(find(window_->getPanel(index), String(c.meters)));
    ASSERT_NE(nullptr, meters);
    auto* curve = dynamic_cast<UI::ControlCurve*>(find(meters, String(c.curve)));
    ASSERT_NE(nullptr, curve);
    // The meter page that shows the curve.
    const auto shown = [curve]() {
      for (UI::Window* w = curve; w; w = w->getParent())
        if (!w->isVisible()) return false;
      return true;
    };
    for (unsigned m = 0; m < 4 && !shown(); ++m) meters->selectMeter(m);
    ASSERT_TRUE(shown());
    std::vector<std::string> steps;
    ScopedConnection connection =
        curve->getUndoStepSignal().connect([&steps](String t) { steps.push_back(t.StdString()); });
    ASSERT_GT(curve->getPointCount(), 0u);
    for (unsigned p = 0; p < curve->getPointCount(); ++p) {
      const UI::Rect r = curve->getFrameRect();
      const UI::Point at(r.left + curve->getPoint(p)->position.x, r.top + curve->getPoint(p)->position.y);
      steps.clear();
      mouse(UI::MouseLeftDown, at.x, at.y, UI::EventFlagButton);
      mouse(UI::MouseMove, at.x + 15, at.y - 5, UI::EventFlagButton);
      mouse(UI::MouseLeftUp, at.x + 15, at.y - 5);
      ASSERT_EQ(1u, steps.size()) << "point " << p;
      EXPECT_EQ(0u, steps[0].find(c.prefix)) << steps[0];
    }
  }
}

// The global switches change the sound: a click on each, and its keyboard
// command, name one step each after the switch, with its new state.
TEST_F(MainWindowTest, TheGlobalSwitchesNameTheirStepsByClickAndByCommand) {
  open();
  std::vector<std::string> steps;
  std::vector<ScopedConnection> connections;
  std::vector<UI::Window*> pending = {window_};
  while (!pending.empty()) {
    UI::Window* w = pending.back();
    pending.pop_back();
    connections.push_back(w->getUndoStepSignal().connect([&steps](String t) { steps.push_back(t.StdString()); }));
    for (UI::Window* child : w->getChildren()) pending.push_back(child);
  }
  Command::CommandManager* commands = window_->getCanvas()->getCommandManager();
  ASSERT_NE(nullptr, commands);
  const struct {
    UI::OnOffButton* button;
    const char* command;
    const char* step;
  } switches[] = {{window_->bypassButton, "Audio.Bypass", "Global Bypass"},
                  {window_->autoGainButton, "Audio.Auto Match Effective Gain", "Auto Gain"},
                  {window_->monoButton, "Audio.Sum to Mono", "Mono"},
                  {window_->lrSwapButton, "Audio.Left/Right Swap", "L/R Swap"},
                  {window_->ditherBypassButton, "Audio.Bypass Dither", "DITH Bypass"},
                  {window_->codecPreviewBypassButton, "Audio.Bypass Codec Preview", "CODEC PRE Bypass"}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.step);
    ASSERT_NE(nullptr, s.button);
    const std::string name(s.step);
    const auto state = [&s]() { return std::string(s.button->getParam()->get() ? "On" : "Off"); };
    // Pressed on the button itself: the dither and codec preview container
    // lies beyond the test's frame.
    const std::string before = state();
    const UI::Point centre(s.button->getWidth() / 2, s.button->getHeight() / 2);
    steps.clear();
    s.button->onMouseLeftPress(centre, 0);
    s.button->onMouseLeftRelease(centre, 0);
    ASSERT_NE(before, state()) << "the click changed nothing";
    EXPECT_EQ(std::vector<std::string>{name + ": " + state()}, steps) << "a click";
    steps.clear();
    EXPECT_TRUE(commands->invokeCommand(String(s.command), nullptr));
    EXPECT_EQ(std::vector<std::string>{name + ": " + state()}, steps) << "the command";
  }
}

// ---- Hosted plug-ins -------------------------------------------------------------------------------


// A fake plug-in with an editor, so that its window can open.
class EditorScalePlugin : public ChainTest::ScalePlugin {
 public:
  using ScalePlugin::ScalePlugin;
  checked_value<bool> hasEditor() override { return true; }
  void getEditorSize(int& w, int& h) override {
    w = 200;
    h = 100;
  }
  bool isEditorOpen() override { return editorOpen; }
  bool openEditor(void*, int, int) override { return editorOpen = true; }
  void closeEditor() override { editorOpen = false; }
  bool editorOpen = false;
};

class MainWindowHostingTest : public MainWindowTest {
 protected:
  MainWindowHostingTest() {
    plugins.make = [](const String& name, DSP::ChannelConfig config, float rate) {
      return std::unique_ptr<Vodove::Plugin>(new EditorScalePlugin(name, 2.0f, 16, config, rate));
    };
    hosting.reset(new TavroPluginInstantiator(set(), &product().host(),
                                              static_cast<Util::ConfigFile*>(&preferences), nullptr));
    instantiator_ = hosting.get();
  }
  ~MainWindowHostingTest() override {
    closePage();
    hosting.reset();
  }
  ChainTest::FakePlugins plugins;
  std::unique_ptr<TavroPluginInstantiator> hosting;
};

// The box of a hosted plug-in that did not load says why where the user
// points at it.
TEST_F(MainWindowHostingTest, TheBoxOfAPluginThatDidNotLoadSaysWhy) {
  open();
  auto failed = hosting->CreatePluginElement(ChainTest::FakePlugins::Identity("Broken"), String("Broken"), set());
  ASSERT_TRUE(failed);
  UI::FilterGraphThumbnail* tile = window_->lane->findTile(String("Broken"));
  ASSERT_NE(nullptr, tile);
  EXPECT_EQ("Broken: it could not be made", tile->getToolTipText().StdString());
  chain()->removeElement(DSP::kUIThread, String("Broken"));
  // A placeholder leaves the set only when asked (before the instantiator goes).
  set()->ForgetElement(DSP::kUIThread, String("Broken"));
}

TEST_F(MainWindowHostingTest, AHostedPluginsBoxOpensAndClosesItsEditorAndLeavingTheChainDeletesIt) {
  open();
  EXPECT_TRUE(window_->hasPluginManager);
  EXPECT_EQ("Layout_AddModule_Panel_Advanced", window_->addModulePanel->getLayoutName().StdString());
  hosting->CreatePluginElement(ChainTest::FakePlugins::Identity("Room"), String(), set());
  ASSERT_EQ(1u, window_->hostedPluginWindows.count(String("Room")));
  std::shared_ptr<UI::HostedPluginWindowController> editor = window_->hostedPluginWindows[String("Room")];
  // A new hosted plug-in shows its editor at once.
  EXPECT_TRUE(editor->isOpen());
  editor->close();
  EXPECT_FALSE(editor->isOpen());
  const unsigned panel = currentPanel();
  // Clicks and double clicks on the box, in turn: (open?, opened by selection?).
  struct Step {
    bool doubleClick;
    bool open, flag;
  };
  const Step steps[] = {
      {false, true, true},   // a click opens it
      {true, true, true},    // a double click right after does nothing
      {false, true, false},  // a click on the open window clears the flag
      {true, false, false},  // now a double click closes it
      {true, true, false},   // and opens it again
  };
  for (const Step& s : steps) {
    if (s.doubleClick)
      window_->lane->elementDoubleClicked(String("Room"));
    else
      window_->lane->elementClicked(String("Room"));
    EXPECT_EQ(s.open, editor->isOpen());
    EXPECT_EQ(s.flag, window_->openedBySelection);
  }
  window_->lane->elementSelected(String("Room"));
  EXPECT_EQ(panel, currentPanel()) << "a hosted plug-in has no panel of its own";
  // Its page is the hosted plug-in page, not the one shown before (the
  // add-module list).
  EXPECT_EQ(static_cast<int>(TavroMainWindow::kElementPluginPanel), shownIndex());

  // An edit of the plug-in marks the session dirty.
  const float flag = dirtyFlag();
  hosting->PluginChanged()();
  EXPECT_NE(flag, dirtyFlag());

  // Out of the chain: its editor closes, its entry goes and the set forgets it.
  chain()->removeElement(DSP::kUIThread, String("Room"));
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(0u, window_->hostedPluginWindows.count(String("Room")));
  EXPECT_EQ(0u, set()->GetChainElements().count(String("Room")));
  EXPECT_EQ(panel, currentPanel());
}

// ---- Meters and the sample rate ------------------------------------------------------------------

// Every meter delegate that the set's elements (and their children) offer
// for one result type.
template <class Delegate>
void collectDelegates(DSP::Element* element, std::set<const Delegate*>& out) {
  if (!element) return;
  for (const auto& entry : element->GetMeterResultDelegates())
    if (const auto* d = boost::any_cast<Delegate*>(&entry.second)) out.insert(*d);
  if (auto* composite = dynamic_cast<DSP::CompositeElement*>(element))
    for (const auto& child : composite->GetChildren()) collectDelegates(child.second.element.get(), out);
}

// Every spectrum below a window, by its path of names.
void collectSpectra(UI::Window* w, const std::string& path, std::map<std::string, UI::SpectrumUI*>& out) {
  for (UI::Window* c : w->getChildren()) {
    const std::string p = path + "/" + c->getName().StdString();
    if (auto* spectrum = dynamic_cast<UI::SpectrumUI*>(c)) out[p] = spectrum;
    collectSpectra(c, p, out);
  }
}

TEST_F(MainWindowTest, AfterANewAudioConfigurationThePagesTheLaneAndTheLinkFollowTheNewElements) {
  open();
  using SpectrumDelegate = UI::SpectrumUI::Delegate;
  auto pageSpectra = [this]() {
    std::map<std::string, UI::SpectrumUI*> out;
    for (unsigned i = 0; i < 15; ++i)
      if (UI::Window* page = window_->getPanel(i)) collectSpectra(page, std::to_string(i), out);
    return out;
  };
  std::set<std::string> fed;
  for (const auto& s : pageSpectra())
    if (s.second->getSubscriptionCount() > 0) fed.insert(s.first);
  ASSERT_GE(fed.size(), 3u) << "spectra of the equalizer, vintage EQ and codec preview pages";

  // The old module is kept alive here, so that a new one cannot take its
  // address, nor a new meter an old meter's.
  const std::shared_ptr<DSP::Element> oldDynamics = set()->GetElement(String("Dynamics"));
  product().setSampleRate(48000.0f);
  ASSERT_NE(oldDynamics.get(), element("Dynamics")) << "the set makes its modules anew";
  window_->setSampleRate(48000.0f);
  EXPECT_EQ(1u, window_->elementRebuilds);

  // Every spectrum that was fed is fed again, and only by the new set.
  std::set<const SpectrumDelegate*> current;
  for (const auto& entry : set()->GetElements()) collectDelegates(entry.second.get(), current);
  for (const auto& entry : set()->GetChainElements()) collectDelegates(entry.second.get(), current);
  const auto after = pageSpectra();
  for (const std::string& path : fed) {
    auto it = after.find(path);
    ASSERT_NE(after.end(), it) << path;
    EXPECT_GT(it->second->getSubscriptionCount(), 0u) << path;
    for (const SpectrumDelegate* d : it->second->getDelegates())
      EXPECT_TRUE(!d || current.count(d)) << path << " follows a meter of the old set";
  }

  // The window's own switches act on the new elements too.
  expectSwitchesDriveTheirModules();

  // The chain follows the new controller: removing the shown module moves on.
  globalEnum("Currently Visible Panel")->setInOneGesture(2);
  chain()->removeElement(DSP::kUIThread, String("Dynamics"));
  EXPECT_EQ(0u, currentPanel()) << "the first module left";
  EXPECT_EQ(0, shownIndex());
  // The auto-gain link covers the new modules.
  window_->autoGainParam->setInOneGesture(true);
  for (const char* name : {"Equalizer", "Exciter", "Maximizer"})
    EXPECT_TRUE(element(name)->GetBoolController(String("Auto Gain Enable"))->get()) << name;
  // A second rate with the same elements only tells the pages.
  window_->setSampleRate(44100.0f);
  EXPECT_EQ(1u, window_->elementRebuilds);
}

}  // namespace

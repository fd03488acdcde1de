#include "ui/panels/presets/PresetReadout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/CommandManager.h"
#include "app/dialogs/AppPresetWindow.h"
#include "controller/ParamMemory.h"
#include "tests/support/AppPresetFixture.h"
#include "ui/core/Canvas.h"
#include "ui/panels/presets/PresetExplorerView.h"
#include "ui/panels/presets/PresetWindowBase.h"
#include "ui/widgets/Text.h"

namespace {

String S(const char* text) { return String(text); }
String S(const std::string& text) { return String(text.c_str()); }

// The global preset manager over the application's real set, in a widget
// test's frame, with presets of its own folder; the readout in test font 0.
class PresetReadoutTest : public app_preset_test::Fixture {
 protected:
  PresetReadoutTest() {
    useTestFonts();
    prefs.SetString(S("PresetFolder"), S(presets.Root() + "/"));
    readout = UI::createText(frame, root, S("Preset Readout"));
    readout->setFont(checked_value<unsigned int>(0));
  }
  ~PresetReadoutTest() override {
    group.reset();
    UI::Native::processPendingEvents();
  }

  std::string savePreset(const std::string& name) {
    Preset::PresetHubBase* hub = dsp->getAppPresetHub();
    auto file = hub->getFactory()->createPresetFile();
    const Preset::PresetData data = Preset::capturePresetData(*dsp->getDSPSet()->GetPresetDSPInterface());
    const std::string path = presets.Root() + "/" + name + ".xml";
    file->saveAs(Util::FilePath(S(path)), data, false);
    return path;
  }
  UI::PresetGroup& makeGroup() {
    group = makeGlobalGroup();
    return *group;
  }
  void select(const std::string& path) {
    UI::PresetExplorerViewBase* explorer = group->getPresetWindow()->getExplorer();
    explorer->clearFileSelection();
    explorer->selectFile(S(path));
  }
  UI::PresetReadout::ToolTip recordTips() {
    return [this](const String& text) { tips.push_back(text.StdString()); };
  }

  ScratchTest::ScratchFolder presets;
  std::unique_ptr<UI::PresetGroup> group;
  UI::Text* readout = nullptr;
  std::vector<std::string> tips;
};

TEST_F(PresetReadoutTest, TheModifiedMarkerFollowsTheTableAndAShownMarkerStays) {
  const std::string warm = savePreset("Warm");
  UI::PresetGroup& g = makeGroup();
  select(warm);
  ASSERT_EQ(S("Warm"), g.getCurrentPresetName());
  struct Case {
    const char* shown;
    bool modified;
    const char* after;
    std::vector<std::string> tips;
  };
  const Case cases[] = {
      {"*Warm", false, "Warm", {"Warm"}},
      {"Warm", false, "Warm", {}},
      // A marker already shown stays, and nothing is told.
      {"*Warm", true, "*Warm", {}},
      {"Warm", true, "*Warm", {"*Warm"}},
      {"Something Else", true, "*Warm", {"*Warm"}},
  };
  for (const Case& c : cases) {
    readout->setText(S(c.shown));
    tips.clear();
    UI::PresetReadout::onModified(g, readout, c.modified, recordTips());
    EXPECT_EQ(std::string(c.after), readout->getText().StdString()) << c.shown << " " << c.modified;
    EXPECT_EQ(c.tips, tips) << c.shown << " " << c.modified;
  }
  // Twice true in a row shows one marker.
  readout->setText(S("Warm"));
  UI::PresetReadout::onModified(g, readout, true, recordTips());
  UI::PresetReadout::onModified(g, readout, true, recordTips());
  EXPECT_EQ("*Warm", readout->getText().StdString());
}

// A change with the default preset, or none chosen yet, leaves the default
// text as it is: no lone marker, no "*<Default>".
TEST_F(PresetReadoutTest, AChangeWithTheDefaultPresetOrNoneChosenMarksNothing) {
  UI::PresetGroup& g = makeGroup();
  for (bool none : {true, false}) {
    if (none)
      group->getPresetWindow()->getExplorer()->clearFileSelection();
    else
      select("<Default>");
    ASSERT_EQ(S(none ? "" : "<Default>"), g.getCurrentPresetName());
    readout->setText(S("Click an arrow to load a preset"));
    tips.clear();
    UI::PresetReadout::onModified(g, readout, true, recordTips());
    EXPECT_EQ("Click an arrow to load a preset", readout->getText().StdString()) << none;
    EXPECT_TRUE(tips.empty()) << none;
  }
}

// No preset chosen yet (as after an import into a new project) reads as the
// default preset: the default text, never a lone marker.
TEST_F(PresetReadoutTest, RefreshShowsTheDefaultTextForTheDefaultPresetAndMarksOnlyANamedOne) {
  const std::string warm = savePreset("Warm");
  UI::PresetGroup& g = makeGroup();
  const String defaultText = S("Click an arrow to load a preset");
  enum Chosen { kNothing, kDefault, kWarm };
  struct Case {
    Chosen chosen;
    bool modified;
    const char* text;
  };
  const Case cases[] = {{kDefault, false, "Click an arrow to load a preset"},
                        {kDefault, true, "Click an arrow to load a preset"},
                        {kWarm, false, "Warm"},
                        {kWarm, true, "*Warm"},
                        {kNothing, false, "Click an arrow to load a preset"},
                        {kNothing, true, "Click an arrow to load a preset"}};
  for (const Case& c : cases) {
    if (c.chosen == kWarm) {
      select(warm);
    } else if (c.chosen == kDefault) {
      select("<Default>");
    } else {
      group->getPresetWindow()->getExplorer()->clearFileSelection();
    }
    const char* names[] = {"", "<Default>", "Warm"};
    ASSERT_EQ(S(names[c.chosen]), g.getCurrentPresetName());
    g.getPresetWindow()->setModified(c.modified);
    ASSERT_EQ(c.modified, g.isPresetModified());
    tips.clear();
    UI::PresetReadout::refresh(g, readout, defaultText, recordTips());
    EXPECT_EQ(std::string(c.text), readout->getText().StdString()) << c.chosen << c.modified;
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(std::string(c.text), tips.back()) << c.chosen << c.modified;
  }
}

TEST_F(PresetReadoutTest, ALongNameIsShortenedInTheReadoutAndWholeInTheToolTip) {
  const std::string name = "A Preset With A Name Much Too Long For The Readout Line Of The Main Window";
  const std::string path = savePreset(name);
  UI::PresetGroup& g = makeGroup();
  select(path);
  ASSERT_EQ(S(name), g.getCurrentPresetName());
  ASSERT_GT(readout->ellipsize(S(name), 100000, UI::EllipsisMode::End).Length(), 0u);
  UI::PresetReadout::onPresetChanged(g, readout, recordTips());
  const std::string shown = readout->getText().StdString();
  EXPECT_LT(shown.size(), name.size());
  EXPECT_EQ(0u, shown.find("A Preset"));
  EXPECT_NE(std::string::npos, shown.find("\xE2\x80\xA6")) << shown;
  EXPECT_EQ((std::vector<std::string>{name}), tips);
  // A short one is shown whole.
  UI::PresetReadout::onPresetText(readout, S("Warm"), recordTips());
  EXPECT_EQ("Warm", readout->getText().StdString());
}

// Wired to the group, the readout shows the name a load reports, the new
// name after the shown preset was renamed in the tree, and the marker while
// it is modified; the connections end with their receiver.
TEST_F(PresetReadoutTest, AConnectedReadoutFollowsLoadsRenamesAndChanges) {
  const std::string warm = savePreset("Warm");
  UI::PresetGroup& g = makeGroup();
  struct Receiver : Trackable {};
  auto receiver = std::make_unique<Receiver>();
  UI::PresetReadout::connectToGroup(g, readout, recordTips(), receiver.get());

  // "Next Preset" loads the one preset with a name of its own.
  ASSERT_TRUE(canvas->getCommandManager()->invokeCommand(S("Presets.Next Preset"), nullptr));
  ASSERT_EQ(S("Warm"), g.getCurrentPresetName());
  EXPECT_EQ("Warm", readout->getText().StdString());
  EXPECT_EQ((std::vector<std::string>{"Warm"}), tips);

  // A rename in the tree: the file moves, the selection follows, then the
  // window hears of it.
  const std::string hot = presets.Root() + "/Hot.xml";
  ASSERT_EQ(0, std::rename(warm.c_str(), hot.c_str()));
  select(hot);
  tips.clear();
  g.getPresetWindow()->onPresetFileRenamed(S(warm), S(hot));
  ASSERT_EQ(S("Hot"), g.getCurrentPresetName());
  EXPECT_EQ("Hot", readout->getText().StdString()) << "a rename left the old name shown";
  EXPECT_EQ((std::vector<std::string>{"Hot"}), tips);

  tips.clear();
  g.getPresetWindow()->setModified(true);
  EXPECT_EQ("*Hot", readout->getText().StdString());
  g.getPresetWindow()->setModified(false);
  EXPECT_EQ("Hot", readout->getText().StdString());
  EXPECT_EQ((std::vector<std::string>{"*Hot", "Hot"}), tips);

  receiver.reset();
  tips.clear();
  g.getPresetWindow()->setModified(true);
  EXPECT_EQ("Hot", readout->getText().StdString());
  EXPECT_TRUE(tips.empty());
}

// Three module managers wired as the main window wires them: each switch
// drives its module's window.
class ModulePresetSwitchTest : public PresetReadoutTest {
 protected:
  ModulePresetSwitchTest() {
    prefs.SetBool(S("PresetAttached"), false);
    for (unsigned i = 0; i < 3; ++i) {
      groups.push_back(makeModuleGroup(i));
      switches.push_back(std::make_unique<Controller::BoolParamMemory>(false));
    }
    for (size_t i = 0; i < groups.size(); ++i) {
      modules.push_back({groups[i].get(), switches[i].get()});
      switches[i]->valueChanged.connect([this, i](const bool& v) { UI::switchModulePresetWindow(modules, i, v); });
      groups[i]->closed.connect([this, i]() { switches[i]->setInOneGesture(false); });
    }
  }
  ~ModulePresetSwitchTest() override {
    modules.clear();
    switches.clear();
    groups.clear();
    UI::Native::processPendingEvents();
  }
  std::vector<bool> shown() const {
    std::vector<bool> v;
    for (const auto& g : groups) v.push_back(g->isPresetWindowVisible());
    return v;
  }
  std::vector<bool> switched() const {
    std::vector<bool> v;
    for (const auto& s : switches) v.push_back(s->get());
    return v;
  }

  std::vector<std::unique_ptr<UI::TavroAppModulePresetGroup>> groups;
  std::vector<std::unique_ptr<Controller::BoolParamMemory>> switches;
  std::vector<UI::ModulePresetSwitch> modules;
};

TEST_F(ModulePresetSwitchTest, OneModuleWindowIsOpenAtATime) {
  switches[0]->set(true);
  EXPECT_EQ((std::vector<bool>{true, false, false}), shown());
  switches[2]->set(true);
  EXPECT_EQ((std::vector<bool>{false, false, true}), shown());
  EXPECT_EQ((std::vector<bool>{false, false, true}), switched());
  switches[2]->set(false);
  EXPECT_EQ((std::vector<bool>{false, false, false}), shown());
  // An index beyond the list and a switch that matches the window change nothing.
  UI::switchModulePresetWindow(modules, 7, true);
  UI::switchModulePresetWindow(modules, 1, false);
  EXPECT_EQ((std::vector<bool>{false, false, false}), shown());
}

// The window's Close turns its switch off, and the switch opens it again.
TEST_F(ModulePresetSwitchTest, ClosingTheWindowTurnsItsSwitchOff) {
  switches[1]->set(true);
  ASSERT_EQ((std::vector<bool>{false, true, false}), shown());
  groups[1]->getPresetWindow()->closeRequested();
  UI::Native::processPendingEvents();
  EXPECT_EQ((std::vector<bool>{false, false, false}), shown());
  EXPECT_EQ((std::vector<bool>{false, false, false}), switched());
  switches[1]->set(true);
  EXPECT_EQ((std::vector<bool>{false, true, false}), shown());
}

TEST_F(ModulePresetSwitchTest, AnOpenModuleWindowFollowsThePanelAndNoneOpensWithoutOne) {
  // Panel 1 shows module 1 only; panel 9 shows none of them.
  auto onPanel = [](unsigned panel) {
    return [panel](size_t module) { return panel == 1 && module == 1; };
  };
  UI::followVisiblePanel(modules, onPanel(1));
  EXPECT_EQ((std::vector<bool>{false, false, false}), shown());

  switches[0]->set(true);
  UI::followVisiblePanel(modules, onPanel(1));
  EXPECT_EQ((std::vector<bool>{false, true, false}), shown());
  EXPECT_EQ((std::vector<bool>{false, true, false}), switched());
  UI::followVisiblePanel(modules, onPanel(9));
  EXPECT_EQ((std::vector<bool>{false, false, false}), shown());
  EXPECT_EQ((std::vector<bool>{false, false, false}), switched());
}

}  // namespace

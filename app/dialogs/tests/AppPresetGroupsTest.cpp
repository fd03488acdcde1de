/*
 * Checks how the global preset group and the groups of single modules connect their preset windows
 * to commands, preferences and preset hubs. The fixture's makeGlobalGroup() and makeModuleGroup()
 * build groups that share one canvas, one preference store and one processing set. Tests act
 * through a command, a window call or a signal, then look at the command list, the stored strings
 * and numbers or the signals that came back. As the preferences are shared, tests that compare
 * stored strings clear them first.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetFolders.h"
#include "app-frame/CommandManager.h"
#include "app/dialogs/AppModulePresetWindow.h"
#include "app/dialogs/AppPresetWindow.h"
#include "dsp/modules/GlobalElement.h"
#include "tests/support/AppPresetFixture.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"

namespace {

String S(const char* text) { return String(text); }
String S(const std::string& text) { return String(text.c_str()); }

// Lets two spellings of a folder compare equal: "/a/b//" becomes "/a/b". The size check keeps a
// lone "/" from becoming empty.
std::string withoutSlash(const String& folder) {
  std::string text = folder.StdString();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

using ScratchTest::ScratchFolder;

// The application's real set and hubs, in a widget test's frame.
class AppPresetGroupsTest : public app_preset_test::Fixture {
 protected:
  Command::CommandManager& commands() { return *canvas->getCommandManager(); }
};

TEST_F(AppPresetGroupsTest, TheGlobalGroupOwnsItsThreeCommandsForItsLifetime) {
  const char* const ids[][2] = {{"File.Preset Browser", "Preset Browser"},
                                {"Presets.Next Preset", "Next Preset"},
                                {"Presets.Previous Preset", "Previous Preset"}};
  {
    // The inner block ends the group's life, so that the check after it can show that the three
    // commands went with it.
    auto group = makeGlobalGroup();
    ASSERT_NE(nullptr, group->getAppPresetWindow());
    for (const auto& id : ids) {
      ASSERT_EQ(1u, commands().getAllCommands().count(S(id[0]))) << id[0];
      EXPECT_EQ(S(id[1]), commands().getCommandDescription(S(id[0])).name) << id[0];
    }
    // Each handler reports the command handled.
    for (const auto& id : ids) EXPECT_TRUE(commands().invokeCommand(S(id[0]), nullptr)) << id[0];
  }
  for (const auto& id : ids) EXPECT_EQ(0u, commands().getAllCommands().count(S(id[0]))) << id[0];
  // A module group registers none.
  auto module = makeModuleGroup(2);
  for (const auto& id : ids) EXPECT_EQ(0u, commands().getAllCommands().count(S(id[0]))) << id[0];
}

TEST_F(AppPresetGroupsTest, ThePresetBrowserCommandReportsHiddenThenToggles) {
  prefs.SetBool(S("PresetAttached"), false);
  auto group = makeGlobalGroup();
  std::vector<bool> visibility;
  group->visibilityChanged.connect([&](bool v) { visibility.push_back(v); });
  ASSERT_FALSE(group->isPresetWindowVisible());
  EXPECT_TRUE(commands().invokeCommand(S("File.Preset Browser"), nullptr));
  EXPECT_TRUE(group->isPresetWindowVisible());
  EXPECT_TRUE(commands().invokeCommand(S("File.Preset Browser"), nullptr));
  EXPECT_FALSE(group->isPresetWindowVisible());
  // Each command first reports false and then the result of the toggle. The first gives false,
  // true as the window opens; the second gives false, false as it closes.
  EXPECT_EQ((std::vector<bool>{false, true, false, false}), visibility);
}

// Each kind keeps its place under its own keys; every module window shares
// the module keys.
TEST_F(AppPresetGroupsTest, GlobalAndModuleManagersKeepTheirPlacesUnderTheirOwnKeys) {
  struct Case {
    bool module;
    const char* geometry;
    const char* x;
    const char* y;
    int minWidth;
    int minHeight;
  };
  const Case cases[] = {{false, "PresetManagerGeometry", "PresetManagerX", "PresetManagerY", 490, 485},
                        {true, "ModulePresetManagerGeometry", "ModulePresetManagerX", "ModulePresetManagerY", 400, 420}};
  prefs.SetBool(S("PresetAttached"), false);
  for (const Case& c : cases) {
    // Leaves the store without strings, so that the count of one below proves that this case wrote
    // its own geometry key and no other.
    prefs.strings.clear();
    std::unique_ptr<UI::TavroPresetGroup> group;
    if (c.module)
      group = makeModuleGroup(0);
    else
      group = makeGlobalGroup();
    EXPECT_EQ(c.minWidth, group->getHostWindow()->getMinWidth().get()) << c.geometry;
    EXPECT_EQ(c.minHeight, group->getHostWindow()->getMinHeight().get()) << c.geometry;
    group->togglePresetWindow();
    ASSERT_TRUE(group->isPresetWindowVisible()) << c.geometry;
    // The size of 640 by 500 lies above both minimum sizes in the table, so neither limit has a
    // reason to alter it.
    group->getHostWindow()->setFrameRect(321, 123, 640, 500);
    // The second toggle hides the window, and the place is expected in the preferences after that.
    group->togglePresetWindow();
    EXPECT_EQ(1u, prefs.strings.count(c.geometry)) << c.geometry;
    EXPECT_EQ(1u, prefs.strings.size()) << c.geometry;
    EXPECT_EQ(321, prefs.GetInt(S(c.x), 0)) << c.x;
    EXPECT_EQ(123, prefs.GetInt(S(c.y), 0)) << c.y;
    // With the two numbers erased, the module manager opened after the loop can take its place
    // only from the geometry string, which the last case leaves behind.
    prefs.ints.erase(c.x);
    prefs.ints.erase(c.y);
    group.reset();
    UI::Native::processPendingEvents();
  }
  // Another module's manager opens where the last module manager was hidden.
  auto other = makeModuleGroup(5);
  // Puts unusable text under the global key. The module window must still open at 321, 123, which
  // shows that it reads the module key.
  prefs.SetString(S("PresetManagerGeometry"), S("not a rectangle"));
  other->togglePresetWindow();
  EXPECT_EQ(321, other->getHostWindow()->getFrameRect().left);
  EXPECT_EQ(123, other->getHostWindow()->getFrameRect().top);
}

TEST_F(AppPresetGroupsTest, AModuleWindowShowsItsFolderOrItsDefaultWhenTheFolderIsGone) {
  ScratchFolder mine;
  const unsigned module = 3;  // "EQ2"
  // Taken while no folder is stored for the module, so it is the default that the last two cases
  // must fall back to.
  const String defaultFolder = Preset::getModulePresetFolder(prefs, module);
  struct Case {
    const char* what;
    std::string stored;
    bool exists;
  };
  const Case cases[] = {{"an existing folder", mine.Root() + "/", true},
                        {"a folder that is gone", mine.Root() + "/Gone/", false},
                        {"nothing stored", "", false}};
  for (const Case& c : cases) {
    prefs.strings.clear();
    // An empty string in the table stands for no entry at all, which differs from an entry with
    // empty text.
    if (!c.stored.empty()) prefs.SetString(S("EQ2PresetFolder"), S(c.stored));
    auto group = makeModuleGroup(module);
    UI::AppModulePresetWindow* window = group->getAppModulePresetWindow();
    ASSERT_NE(nullptr, window);
    // Trailing slashes are dropped on both sides, because the comparison is about the folder and
    // not its spelling.
    EXPECT_EQ(withoutSlash(c.exists ? S(c.stored) : defaultFolder), withoutSlash(window->getPresetFolder())) << c.what;
  }
  // Storing writes the module's own preference only.
  prefs.strings.clear();
  auto group = makeModuleGroup(module);
  group->getAppModulePresetWindow()->setPresetFolder(S(mine.Root() + "/"));
  // Compares the whole map, so a string written under another key, even while the group was being
  // made, would fail the test.
  EXPECT_EQ((std::map<std::string, String>{{"EQ2PresetFolder", S(mine.Root() + "/")}}), prefs.strings);
}

TEST_F(AppPresetGroupsTest, TheGlobalWindowStoresTheGlobalFolder) {
  ScratchFolder mine;
  auto group = makeGlobalGroup();
  UI::AppPresetWindow* window = group->getAppPresetWindow();
  ASSERT_NE(nullptr, window);
  window->setPresetFolder(S(mine.Root() + "/"));
  EXPECT_EQ(S(mine.Root() + "/"), prefs.GetString(S("PresetFolder"), S("")));
  EXPECT_EQ(S(mine.Root() + "/"), window->getPresetFolder());
}

TEST_F(AppPresetGroupsTest, AModulePresetIsAppliedThroughTheModuleHubAndANullOneIsIgnored) {
  const unsigned module = 0;
  Preset::ModulePresetHub* hub = dsp->getModulePresetHub(module);
  ASSERT_NE(nullptr, hub);
  auto group = makeModuleGroup(module);
  std::vector<String> statuses;
  unsigned changes = 0;
  hub->statusSignal().connect([&](String text) { statuses.push_back(text); });
  hub->modulePresetChangedSignal().connect([&]() { ++changes; });

  // A path without a preset object is not enough: neither the status text nor the change signal
  // may come.
  group->getAppModulePresetWindow()->applyPreset(S("/nowhere/Warm.xml"), nullptr);
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(0u, changes);

  // The hub's own factory makes the file, so it has the kind this module loads. The name set on
  // it, not the path, is what the status text is expected to repeat.
  std::shared_ptr<Preset::PresetFileBase> file = hub->getFactory()->createPresetFile();
  file->resetToDefaults();
  file->setName(S("Warm"));
  group->getAppModulePresetWindow()->applyPreset(S("/nowhere/Warm.xml"), file);
  EXPECT_EQ((std::vector<String>{S("Loaded preset: Warm")}), statuses);
  EXPECT_EQ(1u, changes);
  // The load is over when applyPreset() returns, so the hub must not be left in its loading state.
  EXPECT_FALSE(hub->isLoading());
}

// Each load through a group's hub reaches the group's preset-loaded signal
// (the main window's history step), and a null file loads nothing.
TEST_F(AppPresetGroupsTest, EveryGroupPassesItsHubsLoadsOn) {
  auto global = makeGlobalGroup();
  auto module = makeModuleGroup(0);
  unsigned globalLoads = 0;
  unsigned moduleLoads = 0;
  global->hubPresetLoaded.connect([&]() { ++globalLoads; });
  module->hubPresetLoaded.connect([&]() { ++moduleLoads; });

  Preset::ModulePresetHub* hub = dsp->getModulePresetHub(0);
  std::shared_ptr<Preset::PresetFileBase> file = hub->getFactory()->createPresetFile();
  file->resetToDefaults();
  file->setName(S("Warm"));
  module->getAppModulePresetWindow()->applyPreset(S("/nowhere/Warm.xml"), nullptr);
  EXPECT_EQ(0u, moduleLoads);
  module->getAppModulePresetWindow()->applyPreset(S("/nowhere/Warm.xml"), file);
  EXPECT_EQ(1u, moduleLoads);
  // The module's load must not count for the global group; the last check of the test proves the
  // reverse, with moduleLoads still at one after the global load.
  EXPECT_EQ(0u, globalLoads);

  Preset::TavroAppPresetHub* appHub = dsp->getAppPresetHub();
  std::shared_ptr<Preset::PresetFileBase> whole = appHub->getFactory()->createPresetFile();
  whole->resetToDefaults();
  whole->setName(S("Bright"));
  global->getAppPresetWindow()->applyPreset(S("/nowhere/Bright.xml"), whole);
  // The application hub may hold a load back while the chain is changing.
  appHub->updatePendingPreset();
  EXPECT_EQ(1u, globalLoads);
  EXPECT_EQ(1u, moduleLoads);
}

// A window made before the module panel existed has no element; connecting
// the new one makes its changes and the set's preset parameters mark the
// shown preset modified.
TEST_F(AppPresetGroupsTest, ConnectingTheGlobalElementMarksThePresetModifiedOnItsChanges) {
  DSP::GlobalBase::GlobalBase* global = dsp->getDSPSet()->GlobalChild();
  ASSERT_NE(nullptr, global);
  struct Case {
    const char* what;
    bool connect;
    bool modified;
  };
  for (const Case& c : {Case{"not connected", false, false}, Case{"connected", true, true}}) {
    UI::AppPresetWindow window(frame, root, nullptr, &prefs, dsp->getAppPresetHub());
    // Cleared before the signal is raised, so that a set flag can come only from the connection
    // under test.
    window.setModified(false);
    if (c.connect) window.connectGlobalElement(global);
    // The first parentheses fetch the element's signal and the second raise it.
    global->PresetModified()();
    EXPECT_EQ(c.modified, window.isModified()) << c.what;
  }
  // Through the group: the set's current element.
  auto group = makeGlobalGroup();
  // The history window blocks this one while it writes the flag.
  EXPECT_TRUE(group->getGlobalDirtyFlagConnection().connected());
  UI::AppPresetWindow* window = group->getAppPresetWindow();
  group->connectGlobalElement();
  // Cleared after connecting, so that whatever connecting did to the flag does not count as a
  // reaction to the signal.
  window->setModified(false);
  global->PresetModified()();
  EXPECT_TRUE(window->isModified());
}

}  // namespace

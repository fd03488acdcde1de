/*
 * Exercises the options dialog's application page: a check box backed by the overlay preference
 * and a check box bound to a parameter registered on the canvas. The fixture supplies the canvas,
 * native host window, in-memory preferences and follow parameter, and records the overlay commands
 * that reach the canvas's command manager. The page looks up the parameter and reads the
 * preference while the dialog is built, so tests set both up before they call make(). They then
 * click the boxes or the dialog's Cancel, OK and Reset buttons and compare the box, the stored
 * value, the parameter and the recorded commands.
 */
#include "app/dialogs/AppOption.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/dialogs/AppOptionTab.h"
#include "app/dialogs/EnableSegmentationCommand.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroCheckBox.h"

namespace {

using UI::Dialog::AppOption;
using UI::Dialog::OptionTab::AppTab;

// Serves twice: as the preference key the parameter is stored under and as the key the parameter
// is registered under on the canvas. The overlay key below is a preference key only.
const char* const kFollowKey = "PlayheadFollowsPlayback";
const char* const kOverlayKey = "SegmentationOverlay";

// Holds one dialog at a time. The parameter is created in SetUp() but not put on the canvas, so
// that a test can decide whether the page finds it, by registerFollow() or by a registration of
// its own.
class AppOptionTest : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String(""), String("UI/Layout"));
    // The host window is made on the canvas, so the canvas has to exist first and be released
    // after it.
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Tavro Options Host Window")));
    // As the main window holds it: stored at each change, default off.
    follow = std::make_unique<Controller::BoolParamConfigFile>(false, &prefs, String(kFollowKey), true);
    // Stands in for the receiver of the overlay command. It writes one entry to each of the two
    // vectors per command, so the same index in both describes the same command.
    Command::CommandManager::connectCommandImpl(
        canvas->getCommandManager()->registerCommand(String(Command::EnableSegmentationCommand::kCommandId), {}),
        nullptr, [this](const Command::CommandInvocation& invocation) {
          // A command that arrives under this id with another type is recorded as "untyped"
          // instead of being dereferenced, so a comparison with "on" and "off" fails readably.
          const auto* command = dynamic_cast<const Command::EnableSegmentationCommand*>(&invocation);
          overlayCommands.push_back(command ? (command->enabled ? "on" : "off") : "untyped");
          senders.push_back(invocation.data);
          return true;
        });
  }
  // The order matters: the dialog goes while the frame it is root of still exists, then the host
  // window, then the canvas under it. The parameter is released after the dialog, because the
  // play-head box may still point to it until then.
  void TearDown() override {
    drop();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    follow.reset();
    project_test::Fixture::TearDown();
  }

  void registerFollow() {
    // The cast fixes the type kept in the registry. A boost::any is matched by its exact type, so
    // the derived pointer without the cast would not be found as a BoolParam pointer.
    canvas->registerKeyValueObject(String(kFollowKey), static_cast<Controller::BoolParam*>(follow.get()));
  }
  // As the main window builds it: the root window of the host's frame.
  AppOption* make(UI::Dialog::OptionsConfig config) {
    // Tests call this repeatedly, so the previous dialog is removed before its successor becomes
    // the root window.
    drop();
    dialog = new AppOption(host->getFrame(), nullptr, dsp->getDSPSet().get(), &prefs, String("7.0"),
                           instantiator->GetPluginManager(), config);
    dialog->init();
    host->getFrame()->setRootWindow(dialog);
    return dialog;
  }
  void drop() {
    if (!dialog) return;
    // Takes the dialog off the frame before deleting it, so that the frame does not keep a pointer
    // to a destroyed root window. Without a dialog the method does nothing, so it may be called
    // twice.
    host->getFrame()->setRootWindow(nullptr);
    delete dialog;
    dialog = nullptr;
  }
  // Finds the page by its type, not its position, since the position depends on the configuration.
  // The result is null for a configuration without the page, so callers check it before use.
  AppTab* appTab() const {
    for (auto* tab : dialog->getTabs())
      if (auto* app = dynamic_cast<AppTab*>(tab)) return app;
    return nullptr;
  }
  unsigned appTabIndex() const {
    for (unsigned i = 0; i < dialog->getNumTabs(); ++i)
      if (dialog->getTab(i) == appTab()) return i;
    return ~0u;
  }
  // The fallback is true, so a false result proves that false was stored, while true is also the
  // answer for an absent key.
  bool storedOverlay() const { return prefs.GetBool(String(kOverlayKey), true); }

  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  eq_panel_test::MemoryPreferences prefs;
  std::unique_ptr<Controller::BoolParamConfigFile> follow;
  // Owned by the fixture through a raw pointer: drop() deletes it, whether or not it was made the
  // frame's root window.
  AppOption* dialog = nullptr;
  std::vector<std::string> overlayCommands;
  std::vector<void*> senders;
};

std::vector<std::string> tabNames(const AppOption& d) {
  std::vector<std::string> names;
  for (auto* tab : d.getTabs()) names.push_back(tab->tabName.StdString());
  return names;
}

// Help in any tab runs the application's "File.Help", whatever the topic.
TEST_F(AppOptionTest, HelpRunsTheApplicationsHelpCommand) {
  // Built directly to pass a null plug-in manager, and without registering the follow parameter.
  // TearDown() still deletes it, because it is kept in the same member.
  dialog = new UI::Dialog::AppOption(host->getFrame(), nullptr, dsp->getDSPSet().get(), &prefs, String("7.0"),
                                     nullptr, 0);
  dialog->init();
  EXPECT_EQ(dialog->getPreferences(), &prefs);
  int helps = 0;
  Command::CommandManager& commands = *canvas->getCommandManager();
  commands.connectCommand(String("File.Help"), String("Help"), nullptr, [&] {
    ++helps;
    return true;
  });
  dialog->helpRequested(3);
  dialog->helpRequested(0);
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(dialog->getHelpCount(), 2u);
}

// The application's pages come after the product's, by configuration, and
// keep no geometry in the dialog's layout.
TEST_F(AppOptionTest, ThePluginAndApplicationPagesFollowTheProductsByConfiguration) {
  registerFollow();
  using Names = std::vector<std::string>;
  const Names eight{"General", "Spectrum", "Equalizer", "Dynamics", "Imager", "Dynamic EQ", "Exciter", "I/O"};
  const Names basic{"General", "Spectrum", "I/O"};
  // Takes the list by value, so eight and basic stay unchanged for the other cases.
  auto plus = [](Names names, std::initializer_list<const char*> more) {
    for (const char* m : more) names.push_back(m);
    return names;
  };
  struct Case {
    UI::Dialog::OptionsConfig config;
    Names tabs;
  };
  // Configuration 0 has the eight product pages and both extra ones, ten in all. 10 and 11 add one
  // extra page each to the short list, while 1 and 12 add neither.
  const Case cases[] = {
      {0, plus(eight, {"Plug-in", "App"})},
      {10, plus(basic, {"Plug-in"})},
      {11, plus(basic, {"App"})},
      {1, {"General", "Spectrum", "Equalizer", "I/O"}},
      {12, basic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    make(c.config);
    EXPECT_EQ(c.tabs, tabNames(*dialog));
    // The loop below indexes the headers by page number, so a different count has to stop the test
    // here.
    ASSERT_EQ(c.tabs.size(), dialog->getTabHeaders().size());
    for (size_t i = 0; i < c.tabs.size(); ++i) {
      SCOPED_TRACE(c.tabs[i]);
      EXPECT_EQ(c.tabs[i], dialog->getTabHeaders()[i]->getCaption().StdString());
      EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, dialog->getTabs()[i]->getDynamicLayout());
      EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, dialog->getTabHeaders()[i]->getDynamicLayout());
    }
  }
  // The last case, 12, has no application page, so the dialog is built again with a configuration
  // that has one.
  make(0);
  AppTab* tab = appTab();
  ASSERT_NE(nullptr, tab);
  EXPECT_EQ(String("Option Tab App"), tab->getName());
  EXPECT_EQ(0u, tab->getHelpId());
  EXPECT_EQ(String("Layout_AppOptionTab"), tab->getLayoutName());
  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  EXPECT_TRUE(chain.empty());
}

TEST_F(AppOptionTest, TheOverlayBoxStartsFromItsPreference) {
  registerFollow();
  struct Case {
    const char* name;
    int stored;  // -1: absent
    bool checked;
  };
  for (const Case& c : {Case{"absent", -1, true}, Case{"off", 0, false}, Case{"on", 1, true}}) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's value, so that "absent" really has no entry under the key. A
    // stored value of -1 then skips the write.
    prefs.ints.erase(kOverlayKey);
    if (c.stored >= 0) prefs.SetBool(String(kOverlayKey), c.stored != 0);
    make(11);
    ASSERT_NE(nullptr, appTab());
    UI::TavroCheckBox* box = appTab()->overlayBox();
    EXPECT_EQ(String("Enabled Segmentation CheckBox"), box->getName());
    EXPECT_EQ(String("Enable Waveform Segmentation Overlay"), box->getLabel());
    EXPECT_EQ(c.checked, box->isChecked());
    // The list is not cleared between cases, so it has to be empty after each of the three builds.
    EXPECT_TRUE(overlayCommands.empty()) << "building raises no command";
  }
}

// Each click stores the state and raises the overlay command with it, sent
// by the tab; a missing handler changes nothing but the preference.
TEST_F(AppOptionTest, EachOverlayClickStoresItsStateAndAnnouncesIt) {
  registerFollow();
  make(0);
  AppTab* tab = appTab();
  ASSERT_NE(nullptr, tab);
  UI::TavroCheckBox* box = tab->overlayBox();
  // Nothing is stored yet, so the box starts checked. That fixes the sequence below: the first
  // toggle gives "off" and the second "on".
  ASSERT_TRUE(box->isChecked());
  box->toggle();
  EXPECT_FALSE(storedOverlay());
  box->toggle();
  EXPECT_TRUE(storedOverlay());
  EXPECT_EQ((std::vector<std::string>{"off", "on"}), overlayCommands);
  EXPECT_EQ((std::vector<void*>{tab, tab}), senders);

  // Removes the recording handler along with the command. The third toggle must still store false,
  // while the recorded count stays at two.
  canvas->getCommandManager()->unregisterCommand(String(Command::EnableSegmentationCommand::kCommandId));
  EXPECT_NO_THROW(box->toggle());
  EXPECT_FALSE(storedOverlay());
  EXPECT_EQ(2u, overlayCommands.size());
}

// The play-head box edits the registered parameter, both ways, and the tab
// lists it for the dialog's snapshot.
TEST_F(AppOptionTest, ThePlayheadBoxIsBoundToTheRegisteredParameter) {
  registerFollow();
  make(0);
  AppTab* tab = appTab();
  ASSERT_NE(nullptr, tab);
  UI::TavroCheckBox* box = tab->playheadBox();
  EXPECT_EQ(String("Playhead Follows CheckBox"), box->getName());
  EXPECT_EQ(String("Playhead follows playback"), box->getLabel());
  EXPECT_EQ(static_cast<Controller::BoolParam*>(follow.get()), box->getParam());
  EXPECT_FALSE(box->isChecked());
  // First direction: a change of the parameter shows in the box. The toggle that follows goes the
  // other way, from the box to the parameter and its preference.
  follow->setInOneGesture(true);
  EXPECT_TRUE(box->isChecked());
  box->toggle();
  EXPECT_FALSE(follow->get());
  EXPECT_FALSE(prefs.GetBool(String(kFollowKey), true)) << "stored at each change";
  const auto params = tab->getParams();
  ASSERT_EQ(1u, params.size());
  ASSERT_TRUE(std::holds_alternative<Controller::BoolParam*>(params[0]));
  EXPECT_EQ(static_cast<Controller::BoolParam*>(follow.get()), std::get<Controller::BoolParam*>(params[0]));
  EXPECT_TRUE(overlayCommands.empty()) << "the play-head box raises no overlay command";
}

// Whatever the canvas holds under the key, the dialog is built; only a
// BoolParam pointer binds the box, anything else leaves it a value of its
// own, no parameter for the snapshot, and is counted.
TEST_F(AppOptionTest, OnlyABoolParamUnderTheKeyBindsThePlayheadBox) {
  // A local that ends before TearDown() deletes the last dialog, so the case that binds to it must
  // not be the last one in the table.
  Controller::BoolParamConfigFile otherParam(true, nullptr, String("Other"), false);
  struct Case {
    const char* name;
    boost::any value;  // empty: nothing registered
    bool bound;
  };
  const Case cases[] = {
      {"a BoolParam", boost::any(static_cast<Controller::BoolParam*>(&otherParam)), true},
      {"missing", boost::any(), false},
      {"the derived type's pointer", boost::any(&otherParam), false},
      {"a key-value object", boost::any(static_cast<Controller::KeyValueCoding*>(nullptr)), false},
      {"a number", boost::any(7), false},
      {"a null BoolParam", boost::any(static_cast<Controller::BoolParam*>(nullptr)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old dialog goes before its parameter is taken off the canvas, so no box is left bound
    // while the registration changes.
    drop();
    canvas->unregisterKeyValueObject(String(kFollowKey));
    if (!c.value.empty()) canvas->registerKeyValueObject(String(kFollowKey), c.value);
    // The count is shared by all pages and keeps growing, so each case compares with the value
    // just before its own build: five of the six cases add one, the bound one adds none.
    const unsigned unboundBefore = AppTab::getUnboundPlayheadCount();
    ASSERT_NO_THROW(make(0));
    AppTab* tab = appTab();
    ASSERT_NE(nullptr, tab);
    UI::TavroCheckBox* box = tab->playheadBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(c.bound, !box->hasDefaultController());
    EXPECT_EQ(c.bound ? 1u : 0u, tab->getParams().size());
    EXPECT_EQ(c.bound ? &otherParam : nullptr, tab->getPlayheadParam());
    EXPECT_EQ(unboundBefore + (c.bound ? 0u : 1u), AppTab::getUnboundPlayheadCount());
    // The dialog works as before: show, edit, Cancel, Reset.
    dialog->showTab(checked_value<unsigned int>(appTabIndex()));
    box->toggle();
    EXPECT_NO_THROW(dialog->getCancelButton()->click());
    dialog->showTab(checked_value<unsigned int>(appTabIndex()));
    EXPECT_NO_THROW(dialog->getResetButton()->click());
  }
}

// Cancel puts the play-head parameter and the overlay box back to how they
// were shown; the overlay preference and the overlay keep the click.
TEST_F(AppOptionTest, CancelRestoresWhatTheDialogShowed) {
  registerFollow();
  make(0);
  AppTab* tab = appTab();
  ASSERT_NE(nullptr, tab);
  // Also a running total, so the test compares it at the end with this starting value instead of
  // with zero.
  const unsigned dropped = UI::Dialog::OptionTab::Base::getDroppedSnapshotCount();
  // Shown with the overlay off and following on.
  tab->overlayBox()->toggle();
  follow->setInOneGesture(true);
  const size_t commandsBefore = overlayCommands.size();

  // Showing the dialog fixes the state Cancel returns to: overlay off, following on. The two
  // clicks after it turn that into overlay on and following off, and store true for the overlay.
  dialog->showTab(checked_value<unsigned int>(appTabIndex()));
  ASSERT_TRUE(dialog->isVisible());
  tab->overlayBox()->toggle();
  tab->playheadBox()->toggle();
  ASSERT_TRUE(tab->overlayBox()->isChecked());
  ASSERT_FALSE(follow->get());
  dialog->getCancelButton()->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(follow->get());
  EXPECT_FALSE(tab->overlayBox()->isChecked());
  EXPECT_TRUE(storedOverlay()) << "the preference keeps the clicked state";
  EXPECT_EQ(commandsBefore + 1, overlayCommands.size()) << "Cancel raises no command";

  // The next showing starts from the restored box.
  dialog->showTab(checked_value<unsigned int>(appTabIndex()));
  // The preference now says true, yet the box stays unchecked: showing the dialog does not read
  // the preference again, only building it does.
  EXPECT_FALSE(tab->overlayBox()->isChecked());
  dialog->getOkButton()->click();
  EXPECT_FALSE(tab->overlayBox()->isChecked());
  EXPECT_EQ(dropped, UI::Dialog::OptionTab::Base::getDroppedSnapshotCount());
}

// Reset on the application page: the play-head parameter's default, the
// overlay box checked and true stored, no command.
TEST_F(AppOptionTest, ResetSetsTheDefaults) {
  registerFollow();
  prefs.SetBool(String(kOverlayKey), false);
  make(0);
  AppTab* tab = appTab();
  ASSERT_NE(nullptr, tab);
  // Uses the opposite of the default, so the later comparison proves a change whatever the default
  // is.
  follow->setInOneGesture(!follow->getDefault());
  ASSERT_FALSE(tab->overlayBox()->isChecked());

  // Reset on another page leaves this one alone.
  dialog->showTab(checked_value<unsigned int>(0u));
  dialog->getResetButton()->click();
  EXPECT_NE(follow->getDefault(), follow->get());
  EXPECT_FALSE(tab->overlayBox()->isChecked());

  dialog->selectTab(appTabIndex());
  dialog->getResetButton()->click();
  EXPECT_EQ(follow->getDefault(), follow->get());
  EXPECT_TRUE(tab->overlayBox()->isChecked());
  // The fallback here is false, so true can only come from a value that Reset stored.
  EXPECT_TRUE(prefs.GetBool(String(kOverlayKey), false));
  EXPECT_TRUE(overlayCommands.empty()) << "Reset raises no command";
}

}  // namespace

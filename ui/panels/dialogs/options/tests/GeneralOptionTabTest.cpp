/*
 * Tests the General page of the options dialog: which controls it builds, how they bind to the
 * global element's parameters, and what Reset, Cancel and the update and analytics actions change.
 * The fixture builds a fake product, takes its "Global" element and hands it to the page together
 * with a test preferences object; a test then acts through the page, its controls or the
 * parameters and reads the result back from the other side. The analytics and updater settings go
 * through configuration stores under one temporary folder that all tests of the program share, so
 * the fixture clears those keys before each test. The folder must be set before the first store is
 * opened.
 */
#include "ui/panels/dialogs/options/GeneralOptionTab.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/Analytics.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "controller/ParamConfigFile.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/core/Palette.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::OptionTab::General;

// The preferences of this program live in a folder of its own, removed
// when the program ends.
const std::string& configFolder() {
  // Ties the folder to a static object: the constructor makes it and points XDG_CONFIG_HOME at it,
  // the destructor removes it at program exit.
  struct Folder {
    std::string path;
    Folder() {
      char pattern[] = "/tmp/tavro-general-tab-XXXXXX";
      // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
      // and not a pointer to a literal. On failure the path stays empty and the destructor removes
      // nothing.
      if (mkdtemp(pattern)) path = pattern;
      ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~Folder() {
      // The overload with an error code reports a failed removal without a filesystem exception,
      // which would end the program if it left a destructor.
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  // Initialised on the first call only, so that call decides when the environment variable
  // changes; later calls just return the same path.
  static const Folder folder;
  return folder.path;
}

// Builds the product and its global element but no page, because several tests must change
// parameters, stores or the palette before the page is constructed. A test calls makeTab() or
// makeTabOn() when its starting state is ready.
class GeneralOptionTabTest : public widget_test::WidgetFixture {
 protected:
  GeneralOptionTabTest() {
    // Has to come first: clearStore() below opens configuration stores, and they must already find
    // the temporary folder.
    configFolder();
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
    // The pointer refers to an element of the product, so it is usable only as long as the product
    // lives.
    global = dynamic_cast<DSP::ElementDispatcher*>(product->element("Global"));
    // The stores outlast a single test, so a value written by an earlier one would otherwise be
    // read by the next page.
    clearStore("com.Tessaly.Updater", "UpdateInterval");
    preferences.RemoveKey(String("InteractiveUpdaterPath"));
    preferences.RemoveKey(String("SilentUpdaterPath"));
    clearStore("com.tessaly.Tavro7.Analytics", "EnableAnalytics");
    // Records the analytics commands that the page sends. Other invocations are reported as not
    // handled, by returning false; the matching ones leave their switch value and their sender in
    // two lists that grow in step, so entry n of both belongs to the same command.
    Command::CommandManager::connectCommandImpl(
        canvas->getCommandManager()->registerCommand(String("Enable Analytics"), Command::CommandManager::CommandDescription()),
        product.get(), [this](const Command::CommandInvocation& invocation) {
          auto* analytics = dynamic_cast<const Command::EnableAnalyticsCommand*>(&invocation);
          if (!analytics) return false;
          analyticsRuns.push_back(analytics->enabled);
          analyticsSenders.push_back(invocation.data);
          return true;
        });
  }
  // The widgets go before the product, because the page was built on parameters that belong to the
  // product's element. Clearing root leaves no dangling pointer for the base class.
  ~GeneralOptionTabTest() override {
    delete root;
    root = nullptr;
    product.reset();
  }

  // Removes both the general and the per-host entry, since the interval tests write the per-host
  // one and a leftover of either kind could answer the next read. Synchronize then commits the
  // removal.
  static void clearStore(const char* domain, const char* key) {
    Util::ConfigFile store{String(domain)};
    store.RemoveKey(String(key));
    store.RemoveKeyForHost(String(key));
    store.Synchronize();
  }
  General* makeTab() { return makeTabOn(global); }
  // Overwrites tab without deleting the page it pointed to, so a test that wants a fresh page
  // deletes the old one first. A null element is allowed and is one of the tested cases.
  General* makeTabOn(DSP::ElementDispatcher* element) {
    tab = new General(frame, root, element, &preferences, nullptr);
    return tab;
  }
  // Turns windows into plain strings, so that a failed comparison prints readable names. A null
  // window becomes "-" and shows up as a mismatch, not as a crash.
  static std::vector<std::string> namesOf(const std::vector<UI::Window*>& windows) {
    std::vector<std::string> names;
    for (UI::Window* w : windows) names.push_back(w ? w->getName().StdString() : std::string("-"));
    return names;
  }
  // Gives null when the page has no child of that name; the tests of left out controls depend on
  // this.
  UI::Window* child(const char* name) const { return tab->findChild(String(name)); }

  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  DSP::ElementDispatcher* global = nullptr;
  eq_panel_test::MemoryPreferences preferences{"com.tessaly.general-tab-test"};
  General* tab = nullptr;
  std::vector<bool> analyticsRuns;
  std::vector<void*> analyticsSenders;
};

// The page is built here with a null last argument. The seven controls marked false below must
// then exist but be hidden, which is different from being left out.
TEST_F(GeneralOptionTabTest, TheApplicationShowsItsOwnControlsAndNoHostControls) {
  makeTab();
  EXPECT_EQ(String("Option Tab General"), tab->getName());
  EXPECT_EQ(1u, tab->getHelpId());
  // These are numbers of slots, not of live controls: a slot keeps its index even when its control
  // is left out and the entry is null.
  EXPECT_EQ(7u, tab->buttons.size());
  EXPECT_EQ(3u, tab->sliderGroups.size());
  EXPECT_EQ(8u, tab->checkBoxes.size());
  EXPECT_EQ(3u, tab->comboBoxes.size());
  EXPECT_TRUE(tab->otherWidgets.empty());
  EXPECT_EQ(nullptr, tab->getDelayCompensationDialog());

  struct Row {
    const char* name;
    bool shown;
  };
  const Row rows[] = {{"Enable Meters CheckBox", true},
                      {"Enable ToolTips CheckBox", true},
                      {"FPS Slider", true},
                      {"Show Panel Inactive Overlay CheckBox", true},
                      {"History Depth ComboBox", true},
                      {"Module Preset Manager Checkbox", true},
                      {"Check For Updates Text", true},
                      {"Update Interval ComboBox", true},
                      {"Run Updater Button", true},
                      {"Enabled Analytics CheckBox", true},
                      {"Opacity Slider", false},
                      {"Keyboard Support ComboBox", false},
                      {"Host Title", false},
                      {"Delay Compensation Dialog Button", false},
                      {"Buffer Size Dialog Button", false},
                      {"Host Sync Viewer Dialog Button", false},
                      {"Enable Low Latency CheckBox", false}};
  for (const Row& r : rows) {
    UI::Window* w = child(r.name);
    // Stops at a missing control, since the visibility check on the next line would dereference
    // the null pointer.
    ASSERT_TRUE(w) << r.name;
    EXPECT_EQ(r.shown, w->isVisible()) << r.name;
  }
  // The controls sit where the layout puts them; the keyboard box stays put
  // outside the plug-ins.
  EXPECT_EQ(UI::Point(370, 20), UI::Point(child("FPS Slider")->getRect().left, child("FPS Slider")->getRect().top));
  EXPECT_EQ(370, child("Keyboard Support ComboBox")->getRect().left);

  // The bound controls follow the global element.
  EXPECT_EQ(global->GetEnumController(String("Global History Depth")),
            dynamic_cast<UI::ParamView<unsigned int>*>(tab->comboBoxes[General::kHistoryDepthCombo])->getParam());
  // Compares addresses: the slider must work on the element's own parameter object, so an equal
  // value in another object would not do.
  EXPECT_EQ(global->GetFloatController(String("Global FPS")), tab->sliderGroups[General::kFPSSlider]->getParam());
  // A missing tooltip property turns into an empty string and fails the comparison with the
  // expected text.
  EXPECT_EQ(String("Sets how many undo levels are remembered in the History dialog"),
            child("History Depth ComboBox")->getProperty<String>("ToolTip").value_or(String()));
}

// Six of the thirteen are hidden in this setup and still hold their place in the order. The module
// preset and analytics check boxes are on the page but not in this chain.
TEST_F(GeneralOptionTabTest, TheTabOrderHoldsTheThirteenControlsHiddenOnesIncluded) {
  makeTab();
  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  const char* expected[] = {"Enable Meters CheckBox",
                            "Enable ToolTips CheckBox",
                            "FPS Slider",
                            "Opacity Slider",
                            "Show Panel Inactive Overlay CheckBox",
                            "Delay Compensation Dialog Button",
                            "Buffer Size Dialog Button",
                            "Host Sync Viewer Dialog Button",
                            "Enable Low Latency CheckBox",
                            "History Depth ComboBox",
                            "Keyboard Support ComboBox",
                            "Update Interval ComboBox",
                            "Run Updater Button"};
  // The loop is bounded by the chain and indexes the expected names with the same number, so the
  // length has to be settled first: a longer chain would read past the thirteen names.
  ASSERT_EQ(13u, chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    ASSERT_TRUE(chain[i]) << i;
    EXPECT_EQ(String(expected[i]), chain[i]->getName()) << i;
  }
}

// Compares the list in order, and each entry by its kind of parameter as well as its address.
TEST_F(GeneralOptionTabTest, TheParametersAreTheNineThatResetCovers) {
  makeTab();
  const UI::Dialog::OptionTab::ParamList params = tab->getParams();
  const std::vector<UI::Dialog::OptionTab::ParamRef> expected{
      global->GetBoolController(String("Global Enable Meters")),
      global->GetBoolController(String("Global Enable Tooltips")),
      global->GetFloatController(String("Global FPS")),
      global->GetFloatController(String("Global Opacity")),
      global->GetBoolController(String("Global Show Panel Inactive Overlay")),
      global->GetBoolController(String("Global Enable Low Latency Buffers")),
      global->GetEnumController(String("Global History Depth")),
      global->GetEnumController(String("Global Keyboard Support")),
      static_cast<Controller::BoolParam*>(tab->getAnalyticsParam())};
  EXPECT_EQ(expected, params);

  // Reset goes through that list: the update interval and the module preset
  // preference are not among them.
  global->GetEnumController(String("Global History Depth"))->set(3);
  // True is away from the default, so the later check for false shows that Reset reached this
  // parameter too.
  tab->getAnalyticsParam()->set(true);
  // Picking entry 2 writes the interval to its store at once; the read of 2 after the Reset shows
  // that the value survived.
  tab->comboBoxes[General::kUpdateIntervalCombo]->userSelectedIndex(2);
  preferences.SetBool(String("ModulePresetWindowFollowsSelectedModule"), false);
  tab->resetToDefaults();
  // The fallback is true, so a false result can only come from the stored value. Had Reset removed
  // the key, this would read true.
  EXPECT_FALSE(preferences.GetBool(String("ModulePresetWindowFollowsSelectedModule"), true));
  EXPECT_EQ(1u, global->GetEnumController(String("Global History Depth"))->get());
  EXPECT_FALSE(tab->getAnalyticsParam()->get());
  EXPECT_EQ(2, General::readUpdateInterval());
}

// The parameter, the check box, the store and the command have to agree after a change made in
// code as well as after a Reset.
TEST_F(GeneralOptionTabTest, UsageReportsAreStoredAndAnnouncedOnEveryChange) {
  makeTab();
  UI::CheckBox* box = tab->checkBoxes[General::kAnalyticsBox];
  EXPECT_FALSE(box->isChecked());
  tab->getAnalyticsParam()->set(true);
  EXPECT_TRUE(box->isChecked());
  {
    // Opens a store object of its own and synchronizes it, so the check reads what was persisted
    // and not the state of the page. The fallback false cannot be mistaken for the expected true.
    Util::ConfigFile store{String("com.tessaly.Tavro7.Analytics")};
    store.Synchronize();
    EXPECT_TRUE(store.GetBool(String("EnableAnalytics"), false));
  }
  tab->resetToDefaults();
  EXPECT_FALSE(tab->getAnalyticsParam()->get());
  // The first set gives true and the Reset gives false, so two commands are expected, both
  // carrying the page as sender. The check stands before the next set, which would add a third.
  EXPECT_EQ((std::vector<bool>{true, false}), analyticsRuns);
  EXPECT_EQ((std::vector<void*>{tab, tab}), analyticsSenders);

  // A new tab reads the stored value.
  tab->getAnalyticsParam()->set(true);
  // The old page must go first: the value is meant to reach the new one through the store, by way
  // of its constructor.
  delete tab;
  makeTab();
  EXPECT_TRUE(tab->checkBoxes[General::kAnalyticsBox]->isChecked());
}

// Covers both directions: the stored number selects an entry when the page is built, and a choice
// is written back. Numbers with no entry, such as 7 or -2, leave the box without a selection, and
// merely opening the page must not replace them.
TEST_F(GeneralOptionTabTest, TheUpdateIntervalIsReadAndWrittenInTheUpdatersDomain) {
  struct Case {
    bool absent;
    int stored;
    int selection;  // -1: none
  };
  // An absent key counts as 0 and selects entry 0, just like a stored 0; that is why the first
  // case has stored set to 0 as well.
  const Case cases[] = {{true, 0, 0}, {false, 0, 0}, {false, 3, 3}, {false, 7, -1}, {false, -2, -1}};
  for (const Case& c : cases) {
    {
      // Prepared before the page is built, because the selection is taken from the store at
      // construction. Both kinds of entry are removed so that the absent case starts with nothing.
      Util::ConfigFile store{String("com.Tessaly.Updater")};
      store.RemoveKey(String("UpdateInterval"));
      store.RemoveKeyForHost(String("UpdateInterval"));
      if (!c.absent) store.SetIntForHost(String("UpdateInterval"), c.stored);
    }
    makeTab();
    const checked_value<unsigned int> selection = tab->comboBoxes[General::kUpdateIntervalCombo]->getSelection();
    // Turns the -1 marker into "no selection expected": for a stored 7 the left side is false, and
    // the selection must then be invalid.
    EXPECT_EQ(c.selection >= 0, selection.valid()) << c.stored;
    // Reads the selection only when it is valid; a mismatch in validity has already been reported
    // by the line above.
    if (c.selection >= 0 && selection.valid()) { EXPECT_EQ(static_cast<unsigned int>(c.selection), selection.get()); }
    EXPECT_EQ(c.stored, General::readUpdateInterval()) << "nothing written back";
    delete tab;
  }
  makeTab();
  // From here on the writing side: entry 2 is stored as 2, an index of 9 passed to the handler
  // reads back as 0, and after writing 5 the store still gives 0. A written -1 is kept as -1, and
  // a page built on it shows no selection.
  tab->comboBoxes[General::kUpdateIntervalCombo]->userSelectedIndex(2);
  EXPECT_EQ(2, General::readUpdateInterval());
  tab->onUpdateIntervalChanged(9);
  EXPECT_EQ(0, General::readUpdateInterval());
  General::writeUpdateInterval(5);
  EXPECT_EQ(0, General::readUpdateInterval());
  General::writeUpdateInterval(-1);
  EXPECT_EQ(-1, General::readUpdateInterval());
  delete tab;
  makeTab();
  EXPECT_FALSE(tab->comboBoxes[General::kUpdateIntervalCombo]->getSelection().valid());
}

// The box is a view of the preference. A toggle inverts the stored value and then shows the
// result, so the two agree again even if the preference was changed behind the box.
TEST_F(GeneralOptionTabTest, TheModulePresetBoxFollowsTheStoredPreference) {
  makeTab();
  UI::CheckBox* box = tab->checkBoxes[General::kModulePresetBox];
  EXPECT_TRUE(box->isChecked());  // absent counts as true
  box->userToggled();
  EXPECT_FALSE(preferences.GetBool(String("ModulePresetWindowFollowsSelectedModule"), true));
  EXPECT_FALSE(box->isChecked());
  // The stored value, not the box, decides.
  preferences.SetBool(String("ModulePresetWindowFollowsSelectedModule"), true);
  // The box is still unchecked while the store says true. Inverting the store gives false and an
  // unchecked box; inverting the box would have given true, which the two checks below rule out.
  box->userToggled();
  EXPECT_FALSE(preferences.GetBool(String("ModulePresetWindowFollowsSelectedModule"), true));
  EXPECT_FALSE(box->isChecked());
}

// Follows the counter of missing updater reports: 1 with no path set, 2 with only the silent path,
// and still 2 once an interactive path is there.
TEST_F(GeneralOptionTabTest, CheckNowSaysWhenNoUpdaterIsSet) {
  makeTab();
  tab->onCheckNowClicked();
  EXPECT_EQ(1u, tab->getMissingUpdaterReports());
  // The silent updater is the scheduled check's, not this action's.
  preferences.SetString(String("SilentUpdaterPath"), String("/bin/true"));
  tab->onCheckNowClicked();
  EXPECT_EQ(2u, tab->getMissingUpdaterReports());
  // /bin/true exits at once with success, so the action has something to start that leaves no
  // trace.
  preferences.SetString(String("InteractiveUpdaterPath"), String("/bin/true"));
  tab->onCheckNowClicked();
  EXPECT_EQ(2u, tab->getMissingUpdaterReports());
  preferences.RemoveKey(String("InteractiveUpdaterPath"));
  preferences.RemoveKey(String("SilentUpdaterPath"));
}

// Two distinct colours show which palette entry a control takes. The palette is installed before
// the page is built, so the colours are there at construction.
TEST_F(GeneralOptionTabTest, PaletteColoursGoToTheBoxesAndSliders) {
  auto* palette = new UI::TavroPalette();
  palette->setColor("DialogSecondaryColor", 0xFF123456u);
  palette->setColor("TouchscreenPrimaryColor", 0xFF654321u);
  canvas->setPalette(palette);
  makeTab();
  // The fallback 0 differs from the expected colour, so a box that never received a colour fails
  // as well.
  for (unsigned int slot : {0u, 1u, 2u, 6u, 7u})
    EXPECT_EQ(0xFF123456u, tab->checkBoxes[slot]->getProperty<unsigned int>("Color").value_or(0u)) << slot;
  EXPECT_EQ(0xFF654321u, tab->checkBoxes[General::kLowLatencyBox]->getProperty<unsigned int>("Color").value_or(0u));
  for (unsigned int slot : {0u, 1u})
    EXPECT_EQ(0xFF654321u, tab->sliderGroups[slot]->getProperty<unsigned int>("Color").value_or(0u)) << slot;
}

// The fallback is 1 on purpose: it separates a colour that was set to 0 from a property that was
// never set, which would read as 1.
TEST_F(GeneralOptionTabTest, APaletteWithoutTheEntriesGivesColourZero) {
  canvas->setPalette(new UI::Palette());
  makeTab();
  EXPECT_EQ(0u, tab->checkBoxes[General::kMetersBox]->getProperty<unsigned int>("Color").value_or(1u));
  EXPECT_EQ(0u, tab->sliderGroups[General::kFPSSlider]->getProperty<unsigned int>("Color").value_or(1u));
}

// Both a null element and an element that lacks the settings must give the same reduced page.
// Eight controls depend on global parameters; they are not created, their slots stay null and
// their setting names are recorded.
TEST_F(GeneralOptionTabTest, AControlWhoseGlobalSettingIsMissingIsLeftOut) {
  struct Case {
    const char* what;
    DSP::ElementDispatcher* element;
  };
  const Case cases[] = {{"no global element", nullptr},
                        {"an element without the global settings",
                         dynamic_cast<DSP::ElementDispatcher*>(product->element("Equalizer"))}};
  const std::vector<std::string> missing{"Global Enable Meters",
                                         "Global Enable Tooltips",
                                         "Global FPS",
                                         "Global Opacity",
                                         "Global Show Panel Inactive Overlay",
                                         "Global History Depth",
                                         "Global Keyboard Support",
                                         "Global Enable Low Latency Buffers"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record belongs to no single page, so the names from the first case would still be there
    // in the second. It is cleared again after the loop for the tests that follow.
    UI::Dialog::OptionTab::clearLeftOutSettings();
    makeTabOn(c.element);
    for (const char* name : {"Enable Meters CheckBox", "Enable ToolTips CheckBox", "FPS Slider", "Opacity Slider",
                             "Show Panel Inactive Overlay CheckBox", "History Depth ComboBox",
                             "Keyboard Support ComboBox", "Enable Low Latency CheckBox"})
      EXPECT_EQ(nullptr, child(name)) << name;
    for (unsigned int slot : {General::kMetersBox, General::kToolTipsBox, General::kInactiveOverlayBox,
                              General::kLowLatencyBox})
      EXPECT_EQ(nullptr, tab->checkBoxes[slot]) << slot;
    EXPECT_EQ(nullptr, tab->sliderGroups[General::kFPSSlider]);
    EXPECT_EQ(nullptr, tab->sliderGroups[General::kOpacitySlider]);
    EXPECT_EQ(nullptr, tab->comboBoxes[General::kHistoryDepthCombo]);
    EXPECT_EQ(nullptr, tab->comboBoxes[General::kKeyboardSupportCombo]);

    // The unbound controls stay, in their Tab order.
    std::vector<UI::Window*> chain;
    // Of the thirteen controls in the full chain the eight bound ones drop out, which leaves these
    // five in their usual relative order and without null entries.
    tab->appendFocusChain(chain);
    EXPECT_EQ((std::vector<std::string>{"Delay Compensation Dialog Button", "Buffer Size Dialog Button",
                                        "Host Sync Viewer Dialog Button", "Update Interval ComboBox",
                                        "Run Updater Button"}),
              namesOf(chain));
    // The analytics parameter comes from the page and not from the global element, so it is the
    // one parameter left.
    const std::vector<UI::Dialog::OptionTab::ParamRef> onlyAnalytics{
        static_cast<Controller::BoolParam*>(tab->getAnalyticsParam())};
    EXPECT_EQ(onlyAnalytics, tab->getParams());
    std::vector<std::string> leftOut;
    for (const String& n : UI::Dialog::OptionTab::leftOutSettings()) leftOut.push_back(n.StdString());
    // Both lists are sorted because only the set of names matters here, not the order in which the
    // page met the missing settings.
    std::sort(leftOut.begin(), leftOut.end());
    std::vector<std::string> expected = missing;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, leftOut);

    // Snapshot, restore and Reset have to work with the null slots. Analytics is false when saved,
    // becomes true and must come back as false; the Reset after it only has to run through.
    tab->saveSnapshot();
    tab->getAnalyticsParam()->set(true);
    tab->restoreSnapshot();
    EXPECT_FALSE(tab->getAnalyticsParam()->get());
    tab->resetToDefaults();
    // Deleted within the loop so that the next case starts without this page on the same root.
    delete tab;
    tab = nullptr;
  }
  UI::Dialog::OptionTab::clearLeftOutSettings();
}

// Plays a showing of the dialog by hand: saveSnapshot() stands for the show and restoreSnapshot()
// for Cancel. What is restored are the parameters; the interval and the module preset preference
// were written directly and keep their new values.
TEST_F(GeneralOptionTabTest, CancelPutsBackTheValuesAtShowTimeAndLeavesThePreferencesAlone) {
  Controller::BoolParam* meters = global->GetBoolController(String("Global Enable Meters"));
  Controller::BoolParam* tooltips = global->GetBoolController(String("Global Enable Tooltips"));
  Controller::FloatParam* fps = global->GetFloatController(String("Global FPS"));
  Controller::FloatParam* opacity = global->GetFloatController(String("Global Opacity"));
  Controller::BoolParam* overlay = global->GetBoolController(String("Global Show Panel Inactive Overlay"));
  Controller::BoolParam* lowLatency = global->GetBoolController(String("Global Enable Low Latency Buffers"));
  Controller::EnumParam* depth = global->GetEnumController(String("Global History Depth"));
  Controller::EnumParam* keyboard = global->GetEnumController(String("Global Keyboard Support"));
  // Values at show time away from the defaults, so that a Reset would not pass.
  meters->set(false);
  tooltips->set(false);
  fps->set(45.0f);
  opacity->set(60.0f);
  overlay->set(false);
  lowLatency->set(true);
  depth->set(2);
  keyboard->set(2);
  makeTab();
  // Set before the snapshot, so true is the value to return to. It also counts as the first
  // recorded command.
  tab->getAnalyticsParam()->set(true);

  // From here on each of the nine parameters gets a value other than its saved one, for example 45
  // to 10 for the frame rate and 2 to 0 for the history depth, so one that is not restored shows
  // up below.
  tab->saveSnapshot();
  meters->set(true);
  tooltips->set(true);
  fps->set(10.0f);
  opacity->set(90.0f);
  overlay->set(true);
  lowLatency->set(false);
  depth->set(0);
  keyboard->set(0);
  tab->getAnalyticsParam()->set(false);
  // Goes through the controls as a user would, because these two settings have no entry in the
  // parameter list.
  tab->comboBoxes[General::kUpdateIntervalCombo]->userSelectedIndex(2);
  tab->checkBoxes[General::kModulePresetBox]->userToggled();
  tab->restoreSnapshot();

  EXPECT_FALSE(meters->get());
  EXPECT_FALSE(tooltips->get());
  EXPECT_FLOAT_EQ(45.0f, fps->get());
  EXPECT_FLOAT_EQ(60.0f, opacity->get());
  EXPECT_FALSE(overlay->get());
  EXPECT_TRUE(lowLatency->get());
  EXPECT_EQ(2u, depth->get());
  EXPECT_EQ(2u, keyboard->get());
  EXPECT_TRUE(tab->getAnalyticsParam()->get());
  // The bound controls show the restored values.
  EXPECT_FALSE(tab->checkBoxes[General::kMetersBox]->isChecked());
  // The bound box must follow a value set by the restore, not only a click by the user.
  EXPECT_TRUE(tab->checkBoxes[General::kAnalyticsBox]->isChecked());
  // The stored analytics switch follows, and the program heard each change.
  {
    Util::ConfigFile store{String("com.tessaly.Tavro7.Analytics")};
    store.Synchronize();
    EXPECT_TRUE(store.GetBool(String("EnableAnalytics"), false));
  }
  // True was set before the snapshot, false afterwards, and true came back with the restore:
  // putting a value back is announced like any other change.
  EXPECT_EQ((std::vector<bool>{true, false, true}), analyticsRuns);
  // The update interval and the module preset preference are not undone.
  EXPECT_EQ(2, General::readUpdateInterval());
  EXPECT_FALSE(preferences.GetBool(String("ModulePresetWindowFollowsSelectedModule"), true));
}

}  // namespace

/*
 * Tests the general options page and the two diagnostic dialogs opened from it, by driving
 * parameters and clicking widgets found by name. The GeneralTab fixture builds the page under a
 * bare root window, and a test may tear that tree down to rebuild it or to use the page inside a
 * full OptionWindow. Parameter changes are checked in the widgets and, for low latency, in the
 * calls recorded by the instance's host. The update interval is the exception: it is kept in a
 * preferences file that outlives the instance, so the fixture clears it before each test.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/GeneralOptionTab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/DiagnosticDialogs.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/core/Palette.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperListBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"

namespace {

using UI::Dialog::OptionTab::VarnelGeneral;

// Element name passed to the parameter lookups for each setting on this page except the update
// interval.
const char* const kGlobal = "Global";

class GeneralTab : public OptionsRig::Rig {
 protected:
  GeneralTab() {
    // The key must go before the tab is built, or an interval left by an earlier test would be
    // selected in the new combo box.
    Util::ConfigFile(String("com.Tessaly.Updater")).RemoveKey(String("UpdateInterval"));
    build();
  }
  // Only the root is deleted here. The tab was created as its child and goes with it.
  ~GeneralTab() override { delete root; }
  // Can be called again within a test to get a new page on the same instance. It replaces both
  // root and tab, so widget pointers found earlier must be looked up again.
  void build() {
    delete root;
    root = new UI::Window(frame, nullptr, String("Options Root"));
    tab = new VarnelGeneral(frame, root);
  }
  // Searches below the current tab only. Without a template argument it gives a plain window,
  // enough for name, parent, visibility and tooltip checks.
  template <typename T = UI::Window>
  T* find(const char* name) {
    return findBelow<T>(tab, name);
  }
  // The low-latency values the plug-in passed to its host, in order.
  std::vector<int> lowLatencyCalls() {
    std::vector<int> values;
    // Other calls to the host are skipped. The first byte of each match is the value, so switching
    // off and then on yields {0, 1}.
    for (const auto& c : instance->host.calls)
      if (c.op == 13 && c.slot == 1) values.push_back(c.bytes[0]);
    return values;
  }

  // Null when the test has deleted the tree itself. Both build() and the destructor delete it, so
  // a test that deletes it must also reset it.
  UI::Window* root = nullptr;
  VarnelGeneral* tab = nullptr;
};

TEST_F(GeneralTab, EveryRowFollowsItsGlobalParameter) {
  EXPECT_EQ(tab->getName(), String("Option Tab General"));
  EXPECT_EQ(tab->getHelpId(), 1u);
  const struct {
    const char* box;
    const char* param;
  } boxes[] = {{"Enable ToolTips CheckBox", "Global Enable ToolTips"},
               {"Enable Animated Focus CheckBox", "Global Enable Animated Focus"},
               {"Enable Low Latency CheckBox", "Global Enable Low Latency Buffers"}};
  for (const auto& b : boxes) {
    auto* box = find<UI::CheckBox>(b.box);
    ASSERT_NE(box, nullptr);
    // Off comes first, then on: whatever state the box started in, at least one of the two steps
    // has to change it.
    for (bool on : {false, true}) {
      boolParam(kGlobal, b.param).set(on);
      EXPECT_EQ(box->isChecked(), on) << b.box;
    }
  }
  // The value is an item index, while the caption is that item's text: index 2 of the buffer size
  // reads "128".
  const struct {
    const char* button;
    const char* param;
    unsigned value;
    const char* shown;
  } steppers[] = {{"Levels Buffer Size Button", "Level Forced Buffer Size", 2, "128"},
                  {"Keyboard Support Button", "Global Keyboard Support Mode", 2, "Full"}};
  for (const auto& s : steppers) {
    enumParam(kGlobal, s.param).set(s.value);
    auto* button = find<UI::PushButton>(s.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getCaptionText(), String(s.shown)) << s.button;
  }
  // Only the buffer-size row sits in its bracket.
  EXPECT_EQ(find("Levels Buffer Size Button")->getParent()->getName(), String("Performance Bracket Set"));
  // The other rows are children of the tab itself, as this check box shows.
  EXPECT_EQ(find("Enable ToolTips CheckBox")->getParent(), tab);
  for (const char* slider : {"FPS Slider", "Opacity Slider"}) {
    auto* group = find<UI::SliderGroup>(slider);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getDecimalPlaces(), 0) << slider;
  }
  EXPECT_EQ(find("Opacity Slider")->getToolTipText(),
            String("Adjusts the transparency of the Ormelin UI. Lower the opacity to work with Ormelin and view the "
                   "windows behind the Ormelin UI"));
}

TEST_F(GeneralTab, TheLowLatencyBoxShowsOnlyForTheTwoFormatsThatUseIt) {
  // Only kHostFormatDPM_RT and kHostFormatAAX_RT show the box. The other AAX formats are listed as
  // hidden, so the test is on the exact format and not on the AAX family.
  const struct {
    uint32_t format;
    bool shown;
  } rows[] = {{kHostFormatSA, false},      {kHostFormatVST, false},    {kHostFormatDPM_RT, true},
              {kHostFormatAAX_RT, true},   {kHostFormatAAX_AS, false}, {kHostFormatAAX_TI, false},
              {kHostFormatAU, false},      {kHostFormatVST3, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.format);
    delete root;
    // Cleared because build() deletes root again further down, which would otherwise free the same
    // tree twice.
    root = nullptr;
    remake(r.format);
    build();
    EXPECT_EQ(find("Enable Low Latency CheckBox")->isVisible(), r.shown);
  }
  // A change, by a click or otherwise, goes to the host-format wrapper.
  instance->host.calls.clear();
  // The last format of the table hides the box, yet its click still reaches the parameter. The
  // click turns the setting off, which records 0, and the direct set that follows records 1.
  find<UI::CheckBox>("Enable Low Latency CheckBox")->click();
  boolParam(kGlobal, "Global Enable Low Latency Buffers").set(true);
  EXPECT_EQ(lowLatencyCalls(), (std::vector<int>{0, 1}));
}

TEST_F(GeneralTab, TheUpdateIntervalLivesInTheUpdatersPreferences) {
  auto* box = find<UI::ComboBox>("Update Interval ComboBox");
  ASSERT_NE(box, nullptr);
  // Nothing stored: "Never", and nothing written back by building the tab.
  EXPECT_EQ(box->getSelectedText(), String("Never"));
  // The fallback of -1 is not a valid interval, so getting it back proves that the key is absent
  // and not stored as 0.
  EXPECT_EQ(Util::ConfigFile(String("com.Tessaly.Updater")).GetInt(String("UpdateInterval"), -1), -1);
  tab->getUpdateIntervalParam()->set(3);
  EXPECT_EQ(UI::Dialog::OptionTab::GetUpdateInterval(), 3);
  // The second tab has to read the stored 3 by itself and show it as "Monthly".
  build();
  EXPECT_EQ(find<UI::ComboBox>("Update Interval ComboBox")->getSelectedText(), String("Monthly"));
  // Reset leaves it alone.
  tab->resetToDefaults();
  EXPECT_EQ(UI::Dialog::OptionTab::GetUpdateInterval(), 3);
  // Values outside the range read back as 0. Since 2 is written just before 4, the 0 read after it
  // also shows that a bad value replaces the old one instead of being ignored.
  const struct {
    int written, stored;
  } rows[] = {{0, 0}, {2, 2}, {4, 0}, {9, 0}};
  for (const auto& r : rows) {
    UI::Dialog::OptionTab::SetUpdateInterval(r.written);
    EXPECT_EQ(UI::Dialog::OptionTab::GetUpdateInterval(), r.stored) << r.written;
  }
  EXPECT_EQ(UI::Dialog::OptionTab::UpdateIntervalName(1), String("Daily"));
}

TEST_F(GeneralTab, ResetRestoresTheSevenGlobalSettingsAndPassesLowLatencyOn) {
  boolParam(kGlobal, "Global Enable ToolTips").set(false);
  boolParam(kGlobal, "Global Enable Animated Focus").set(false);
  boolParam(kGlobal, "Global Enable Low Latency Buffers").set(false);
  // The two sliders are float parameters and have no rig helper here, so they are reached through
  // the element.
  element(kGlobal).GetFloatController(String("Global FPS"))->set(12.0f);
  element(kGlobal).GetFloatController(String("Global Opacity"))->set(40.0f);
  enumParam(kGlobal, "Global Keyboard Support Mode").set(0);
  enumParam(kGlobal, "Level Forced Buffer Size").set(0);
  // Switching low latency off above was itself passed to the host. Clearing the record leaves only
  // what the reset sends.
  instance->host.calls.clear();

  // The update interval is not among the seven, which is why a reset does not touch it.
  EXPECT_EQ(tab->getParams().size(), 7u);
  tab->resetToDefaults();
  EXPECT_TRUE(boolParam(kGlobal, "Global Enable ToolTips").get());
  EXPECT_TRUE(boolParam(kGlobal, "Global Enable Animated Focus").get());
  EXPECT_TRUE(boolParam(kGlobal, "Global Enable Low Latency Buffers").get());
  EXPECT_EQ(element(kGlobal).GetFloatController(String("Global FPS"))->get(), 30.0f);
  EXPECT_EQ(element(kGlobal).GetFloatController(String("Global Opacity"))->get(), 100.0f);
  EXPECT_EQ(enumParam(kGlobal, "Global Keyboard Support Mode").get(), 1u);
  EXPECT_EQ(enumParam(kGlobal, "Level Forced Buffer Size").get(), 5u);
  // Exactly one call with the value 1: the reset has to notify the host as a click does, and must
  // not do it twice.
  EXPECT_EQ(lowLatencyCalls(), std::vector<int>{1});
}

TEST_F(GeneralTab, DialogsOpenFromTheirButtonsAndTheirHelpReachesTheOptionWindow) {
  // The page under test here is the one the option window makes for itself, so the fixture's own
  // tree is removed. Root stays null, which leaves nothing for the destructor to delete, while the
  // window goes at the end of the test.
  delete root;
  root = nullptr;
  UI::OptionWindow window(frame, nullptr);
  tab = dynamic_cast<VarnelGeneral*>(window.getTab(0));
  ASSERT_NE(tab, nullptr);
  std::vector<int> topics;
  // Collects topics in order of arrival, from the dialogs as well as from the window's own help
  // button.
  window.helpRequested.connect([&topics](const int& t) { topics.push_back(t); });
  unsigned updates = 0;
  window.updateCheckRequested.connect([&updates]() { ++updates; });

  UI::Varnel::BufferSizeDialog* buffers = tab->getBufferSizeDialog();
  UI::Varnel::HostSyncDialog* sync = tab->getHostSyncDialog();
  ASSERT_TRUE(buffers && sync);
  EXPECT_FALSE(buffers->isVisible());
  find<UI::Button>("Buffer Size Dialog Button")->click();
  EXPECT_TRUE(buffers->isVisible());
  find<UI::Button>("Host Sync Viewer Dialog Button")->click();
  EXPECT_TRUE(sync->isVisible());
  // Both are elements of the accessibility tree of their own while shown.
  UI::Native::AccessibilityServerRoot* access = frame->getAccessibilityRoot();
  // The list follows the order in which the dialogs were shown, and closing one takes out that one
  // only.
  EXPECT_EQ(access->getRegisteredWindows(), (std::vector<UI::Window*>{buffers, sync}));
  buffers->close();
  EXPECT_EQ(access->getRegisteredWindows(), std::vector<UI::Window*>{sync});
  // The signals are raised directly to test the relay from dialog to window. They give 8 and 9,
  // and the help button then adds 1, the topic of the general page.
  buffers->helpRequested(UI::Varnel::BufferSizeDialog::kHelpTopic);
  sync->helpRequested(UI::Varnel::HostSyncDialog::kHelpTopic);
  window.getHelpButton()->click();
  EXPECT_EQ(topics, (std::vector<int>{8, 9, 1}));
  find<UI::Button>("Run Updater Button")->click();
  EXPECT_EQ(updates, 1u);
}

TEST_F(GeneralTab, FocusRunsThroughTheRowsInOrder) {
  std::vector<UI::Window*> chain;
  // The chain is compared by window name, so a failure prints readable rows instead of pointers.
  tab->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Enable ToolTips CheckBox", "Enable Animated Focus CheckBox",
                                             "FPS Slider", "Opacity Slider", "Levels Buffer Size Button",
                                             "Buffer Size Dialog Button", "Host Sync Viewer Dialog Button",
                                             "Enable Low Latency CheckBox", "Keyboard Support Button",
                                             "Update Interval ComboBox", "Run Updater Button"}));
}

// ---- The two dialogs ------------------------------------------------------------------------

class DiagnosticDialogs : public OptionsRig::Rig {};

// Shows how a palette entry's alpha is used: text and border colours are forced opaque, so
// 0x80102030 becomes 0xFF102030, while the background's alpha moves to the interior box, so
// 0x40405060 gives colour 0xFF405060 and an own alpha of 0x40.
TEST_F(DiagnosticDialogs, TakeTheDialogColoursOnceAndTheirOwnWidgets) {
  // The entries are set before the dialogs are constructed, and their alphas all differ from 0xFF,
  // so a colour copied unchanged would fail.
  canvas->setPaletteColor(String("DialogForegroundColor"), 0x80102030u);
  canvas->setPaletteColor(String("DialogBackgroundColor"), 0x40405060u);
  canvas->setPaletteColor(String("TextColor"), 0x20A0B0C0u);
  UI::Window root(frame, nullptr, String("Root"));
  auto* buffers = new UI::Varnel::BufferSizeDialog(frame, &root, plugin());
  auto* sync = new UI::Varnel::HostSyncDialog(frame, &root, plugin());
  // The casts give the list one element type, since the two dialogs are different classes.
  for (UI::Dialog::Base* d : {static_cast<UI::Dialog::Base*>(buffers), static_cast<UI::Dialog::Base*>(sync)}) {
    SCOPED_TRACE(d->getName().StdString());
    EXPECT_EQ(d->getBorderBox()->getColor(), 0xFF102030u);
    EXPECT_EQ(d->getCaptionText()->getColor(), 0xFF102030u);
    EXPECT_EQ(d->getInteriorBox()->getColor(), 0xFF405060u);
    EXPECT_EQ(d->getInteriorBox()->getOwnAlpha(), 0x40);
  }
  EXPECT_EQ(buffers->getLabel()->getColor(), 0xFFA0B0C0u);
  for (UI::Text* t : sync->getTexts()) EXPECT_EQ(t->getColor(), 0xFFA0B0C0u);
  EXPECT_EQ(buffers->getHelpId(), 8u);
  EXPECT_EQ(sync->getHelpId(), 9u);
  EXPECT_NE(dynamic_cast<UI::SaffronProperListBox*>(buffers->getListBox()), nullptr);
  for (UI::PushButton* b : buffers->getButtons()) EXPECT_NE(dynamic_cast<UI::SaffronProperPushButton*>(b), nullptr);
  EXPECT_NE(dynamic_cast<UI::SaffronProperPushButton*>(sync->getCloseButton()), nullptr);

  // Without the entries: black, and an interior that is not drawn.
  canvas->setPalette(new UI::Palette());
  auto* bare = new UI::Varnel::BufferSizeDialog(frame, &root, plugin());
  EXPECT_EQ(bare->getLabel()->getColor(), 0xFF000000u);
  EXPECT_EQ(bare->getInteriorBox()->getOwnAlpha(), 0);
}

TEST_F(DiagnosticDialogs, HostSyncValuesStackAtTheFirstOnesSizeOneEmptyRowApart) {
  UI::Window root(frame, nullptr, String("Root"));
  auto* sync = new UI::Varnel::HostSyncDialog(frame, &root, plugin());
  const std::vector<UI::Text*>& texts = sync->getTexts();
  ASSERT_EQ(texts.size(), 12u);
  // One value is given a wrong size and place on purpose, so the layout has to correct it from the
  // first value instead of keeping what it finds.
  texts[3]->setBounds(0, 0, 5, 5);
  sync->layoutChildren();
  const UI::Rect first = texts[0]->getRect();
  EXPECT_EQ(first.left, 13);
  EXPECT_EQ(first.top, 36);
  for (size_t i = 1; i < texts.size(); ++i) {
    const UI::Rect r = texts[i]->getRect();
    EXPECT_EQ(r.left, 13) << i;
    EXPECT_EQ(r.width(), first.width()) << i;
    EXPECT_EQ(r.height(), first.height()) << i;
    // Each top is measured from the row above: if the first value ran from 36 to 50, the second
    // would start at 52.
    EXPECT_EQ(r.top, texts[i - 1]->getRect().bottom + 2) << i;
  }
}

}  // namespace

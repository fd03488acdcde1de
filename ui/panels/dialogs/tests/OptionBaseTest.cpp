/*
 * Builds an options dialog from fake tabs over in-memory parameters and preferences, then checks
 * its layout, tab selection, keyboard handling, and OK, Cancel, Reset and Help. A dialog must be
 * constructed first and then given init(), which creates the tabs through the virtual
 * createOptionTabs. Tests act through button clicks, key events or direct calls, and read the
 * outcome from the parameters, the stored "LastOptionTab" and the signals. The tabs also write
 * their show and hide hooks to one static event list, so the order of calls across tabs can be
 * compared.
 */
#include "ui/panels/dialogs/OptionBase.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"

#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/panels/dialogs/TavroOptionsTab.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::OptionBase;
using UI::Dialog::OptionTab::ParamList;

// A tab with no widget lists of its own (the five zeros) and a single child window. That child is
// its whole focus chain, so a tab order shows at once which tab contributed to it.
class FakeTab : public UI::Dialog::OptionTab::Base {
 public:
  FakeTab(UI::Frame* frame, UI::Window* parent, const String& name, unsigned helpId, ParamList params)
      : Base(frame, parent, name, helpId, 0, 0, 0, 0, 0), params(std::move(params)) {
    control = new UI::Window(frame, this, name + String(" Control"));
  }
  void appendFocusChain(std::vector<UI::Window*>& chain) override { chain.push_back(control); }
  ParamList getParams() override { return params; }
  void onDialogShowStarted() override { events.push_back("show started " + tabName.StdString()); }
  void onDialogHideStarted() override { events.push_back("hide started " + tabName.StdString()); }
  void onDialogHidden() override { events.push_back("hidden " + tabName.StdString()); }
  ParamList params;
  UI::Window* control;
  // Static because the hooks of several tabs must land in one sequence. It outlives each test, so
  // the fixture's constructor empties it.
  static std::vector<std::string> events;
};
std::vector<std::string> FakeTab::events;

// One row per tab to create. An empty size leaves the tab at the dialog's default, which the first
// test expects to be 585 by 300.
struct TabSpec {
  const char* name;
  unsigned helpId;
  ParamList params;
  checked_value<UI::Size> size;
};

// The smallest concrete dialog: it supplies the tabs, the button and header widgets and the
// version text that the base asks for through virtual calls.
class TestDialog : public OptionBase {
 public:
  TestDialog(UI::Frame* frame, UI::Window* parent, Util::ConfigFile* config, std::vector<TabSpec> specs)
      : OptionBase(frame, parent, config, Immediate), specs(std::move(specs)) {}
  // Reads specs, which is filled only after the base constructor has finished, so this can run no
  // earlier than init(). The loop index is also the tab's position in the stack and in the header
  // row.
  void createOptionTabs() override {
    for (unsigned i = 0; i < specs.size(); ++i)
      addTab(new FakeTab(m_pFrame, this, specs[i].name, specs[i].helpId, specs[i].params), i, specs[i].size);
  }
  UI::PushButton* createButton(UI::Frame* frame, UI::Window* parent, const String& name,
                               const String& caption) override {
    return new UI::TavroPushButton(frame, parent, name, caption, UI::ButtonOptionNone);
  }
  UI::Tab* createTabHeader(UI::Frame* frame, UI::Window* parent, const String& name, const String& caption) override {
    return new UI::TavroOptionsTab(frame, parent, name, caption);
  }
  String getVersionText(bool) override { return String("Version 7.0.1"); }
  // The cast holds because createOptionTabs adds nothing but FakeTab objects.
  FakeTab* tab(unsigned i) const { return static_cast<FakeTab*>(getTabs().at(i)); }
  std::vector<TabSpec> specs;
};

class OptionBaseTest : public widget_test::WidgetFixture {
 protected:
  OptionBaseTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    FakeTab::events.clear();
  }

  // Four tabs: two with parameters, one with none, one with a bool.
  TestDialog* makeDialog(int lastTab = -100) {
    // -100 means "leave the preference unset", which keeps -1 free as a stored value to test. The
    // value has to be in place before init(), because the starting tab is already chosen when this
    // method returns.
    if (lastTab != -100) prefs.SetInt(String("LastOptionTab"), lastTab);
    auto* d = new TestDialog(frame, root, &prefs,
                             {{"General", 1, {&gain, &mode}, {}},
                              {"Spectrum", 0, {&speed}, {}},
                              {"Equalizer", 0, {}, checked_value<UI::Size>(UI::Size(400, 200))},
                              {"I/O", 0, {&hold}, {}}});
    // The caller deletes the returned dialog. It refers to prefs and, through its tabs, to the
    // parameters, which are members of the fixture, so it has to go before they do.
    d->init();
    return d;
  }

  // A key through the frame's dispatch, as the platform delivers it.
  bool key(unsigned code, unsigned flags) {
    return frame->handleKeyEvent(UI::KeyDown, code, 0, flags, false);
  }

  eq_panel_test::MemoryPreferences prefs;
  // The second argument is the value that Reset returns to: 0 dB here, and 100 ms for speed below.
  Controller::FloatParamMemory gain{String("dB"), 0.0f, value_range<float>(-24.0f, 24.0f)};
  Controller::EnumParamMemory mode{0u, value_range<unsigned>(0u, 4u)};
  Controller::FloatParamMemory speed{String("ms"), 100.0f, value_range<float>(10.0f, 1000.0f)};
  Controller::BoolParamMemory hold{false};
};

TEST_F(OptionBaseTest, InitBuildsTheWindowsAndLaysTheHeadersOutInARow) {
  TestDialog* d = makeDialog();
  EXPECT_EQ(d->getName(), String("Dialog Option"));
  EXPECT_EQ(d->getLayoutName(), String("Layout_OptionDialog"));
  for (const char* name : {"Tab Parent", "Option Tab Stack", "OK Button", "Cancel Button", "Reset Button",
                           "Help Button", "Version Text"})
    EXPECT_NE(d->findChild(String(name)), nullptr) << name;
  EXPECT_EQ(d->getVersionTextWindow()->getText(), String("Version 7.0.1"));
  ASSERT_EQ(d->getNumTabs(), 4u);
  ASSERT_EQ(d->getTabHeaders().size(), 4u);

  // Header i: "<name> Tab", its name's width in the default font + 30,
  // overlapping its left neighbour by 7.
  int previousRight = 0;
  // Each header's left edge depends on the one before, so the row is checked from left to right: a
  // header whose right edge is 80 puts the next one's left edge at 73.
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    UI::Tab* header = d->getTabHeaders()[i];
    EXPECT_EQ(header->getParent(), d->getTabParent());
    EXPECT_EQ(header->getName(), d->tab(i)->tabName + String(" Tab"));
    const int text = UI::Text::measureText(frame, d->tab(i)->tabName, checked_value<unsigned int>()).width;
    EXPECT_EQ(header->getWidth(), text + 30);
    EXPECT_EQ(header->getRect().left, i == 0 ? 0 : previousRight - 7);
    EXPECT_EQ(header->getRect().top, 0);
    previousRight = header->getRect().right;
    EXPECT_EQ(d->tab(i)->getParent(), d->getTabStack());
    EXPECT_EQ(d->getTabStack()->findWindow(i), d->tab(i));
  }
  // General gave no size and gets the default; Equalizer, at index 2, gave 400 by 200 and keeps
  // it.
  EXPECT_EQ(d->tab(0)->getWidth(), 585);
  EXPECT_EQ(d->tab(0)->getHeight(), 300);
  EXPECT_EQ(d->tab(2)->getWidth(), 400);
  EXPECT_EQ(d->tab(2)->getHeight(), 200);

  // Cancel, Reset and Help were raised to the top, in this order.
  const auto& children = d->getChildren();
  // Asserted rather than expected, since size() - 3 on an unsigned count would wrap around for a
  // shorter list.
  ASSERT_GE(children.size(), 3u);
  EXPECT_EQ(children[children.size() - 3], d->getCancelButton());
  EXPECT_EQ(children[children.size() - 2], d->getResetButton());
  EXPECT_EQ(children[children.size() - 1], d->getHelpButton());
  delete d;
}

TEST_F(OptionBaseTest, RemembersTheLastTabAndFallsBackToTheFirst) {
  struct Case {
    int stored;
    unsigned expected;
  };
  // With four tabs the valid indices are 0 to 3. 4 is the first one past the end, 7 lies further
  // out and -1 is negative; all three open the first tab.
  for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{7, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.stored);
    TestDialog* d = makeDialog(c.stored);
    EXPECT_EQ(d->getCurrentTab(), c.expected);
    // 99 matches no expected index, so a stack without a current page fails here instead of
    // passing as tab 0.
    EXPECT_EQ(d->getTabStack()->getCurrentIndex().value_or(99u), c.expected);
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_EQ(d->getTabHeaders()[i]->isSelected(), i == c.expected) << i;
      EXPECT_EQ(d->tab(i)->isVisible(), i == c.expected) << i;
    }
    delete d;
  }
}

TEST_F(OptionBaseTest, SelectingATabShowsItAndStoresItButTheCurrentOneChangesNothing) {
  TestDialog* d = makeDialog(1);
  // -5 is a marker that no selection would store. If clicking the current header wrote the
  // preference, it would read 1 afterwards.
  prefs.SetInt(String("LastOptionTab"), -5);
  d->getTabHeaders()[1]->click();
  EXPECT_EQ(prefs.GetInt(String("LastOptionTab"), 0), -5) << "the current tab's header writes nothing";

  d->getTabHeaders()[3]->click();
  EXPECT_EQ(d->getCurrentTab(), 3u);
  EXPECT_EQ(prefs.GetInt(String("LastOptionTab"), 0), 3);
  EXPECT_TRUE(d->tab(3)->isVisible());
  EXPECT_FALSE(d->tab(1)->isVisible());
  EXPECT_TRUE(d->getTabHeaders()[3]->isSelected());
  EXPECT_FALSE(d->getTabHeaders()[1]->isSelected());

  // Indices past the last tab, 4 being the nearest, are ignored: neither the current tab nor the
  // stored one moves.
  d->selectTab(4);
  d->selectTab(100);
  EXPECT_EQ(d->getCurrentTab(), 3u);
  EXPECT_EQ(prefs.GetInt(String("LastOptionTab"), 0), 3);
  delete d;
}

TEST_F(OptionBaseTest, CommandPageKeysCycleThroughTheTabs) {
  TestDialog* d = makeDialog(0);
  // An empty index shows the dialog on the tab it already has, here 0, so the first Page Up in the
  // table has to wrap.
  d->showTab(checked_value<unsigned int>());
  struct Step {
    unsigned key;
    unsigned flags;
    bool handled;
    unsigned tab;
  };
  // The rows build on each other: each starts from the tab the previous one left, so they can't be
  // reordered without new expected values.
  const Step steps[] = {
      {UI::KEY_PAGEUP, UI::EventFlagCommand, true, 3},    // first wraps to last
      {UI::KEY_PAGEDOWN, UI::EventFlagCommand, true, 0},  // last wraps to first
      {UI::KEY_PAGEDOWN, UI::EventFlagCommand, true, 1},
      {UI::KEY_PAGEDOWN, 0, false, 1},                    // without Command
      {UI::KEY_PAGEUP, UI::EventFlagShift, false, 1},
      {'A', UI::EventFlagCommand, false, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(d->onModalKeyDown(s.key, s.flags, false), s.handled);
    EXPECT_EQ(d->getCurrentTab(), s.tab);
  }
  // The keys store the tab as a click does. The last handled step ended on 1, and the unhandled
  // ones after it changed nothing.
  EXPECT_EQ(prefs.GetInt(String("LastOptionTab"), 0), 1);
  // Through the frame, as the platform delivers Ctrl+PgDn.
  EXPECT_TRUE(key(UI::KEY_PAGEDOWN, UI::EventFlagCommand));
  EXPECT_EQ(d->getCurrentTab(), 2u);
  delete d;
}

// The order is OK, Cancel, all headers, the current tab's own chain, Help, Reset. Help comes
// before Reset here, although Reset lies before Help among the child windows.
TEST_F(OptionBaseTest, TabOrderRunsFromTheButtonsThroughTheCurrentTab) {
  TestDialog* d = makeDialog(2);
  std::vector<UI::Window*> order;
  d->collectTabOrder(order);
  std::vector<UI::Window*> expected{d->getOkButton(), d->getCancelButton()};
  for (UI::Tab* h : d->getTabHeaders()) expected.push_back(h);
  expected.push_back(d->tab(2)->control);
  expected.push_back(d->getHelpButton());
  expected.push_back(d->getResetButton());
  EXPECT_EQ(order, expected);
  delete d;

  // Without tabs the order is empty, leaving out even the buttons, and the page keys are not
  // handled. The current index still reads 0, so it does not prove that a tab exists.
  TestDialog empty(frame, root, &prefs, {});
  empty.init();
  order.clear();
  empty.collectTabOrder(order);
  EXPECT_TRUE(order.empty());
  EXPECT_FALSE(empty.onModalKeyDown(UI::KEY_PAGEDOWN, UI::EventFlagCommand, false));
  EXPECT_EQ(empty.getCurrentTab(), 0u);
}

// Cancel puts every tab back to its values when the dialog was shown, not
// when it was made; Reset touches only the current tab.
TEST_F(OptionBaseTest, CancelRestoresEveryTabToItsValuesAtShowTimeAndResetOnlyTheCurrentOne) {
  TestDialog* d = makeDialog(0);
  // Set between creation and showing, and all different from the defaults, so a restore to
  // creation values or to defaults would be noticed.
  gain.set(-6.0f);
  mode.set(3u);
  speed.set(250.0f);
  hold.set(true);
  d->showTab(checked_value<unsigned int>(0u));
  ASSERT_TRUE(d->isVisible());

  // Edits parameters on two tabs and cancels from the second, so the return of gain and mode shows
  // that a tab which is no longer current is restored as well.
  gain.set(12.0f);
  mode.set(1u);
  d->selectTab(1);
  speed.set(900.0f);
  d->getCancelButton()->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_FLOAT_EQ(gain.get(), -6.0f);
  EXPECT_EQ(mode.get(), 3u);
  EXPECT_FLOAT_EQ(speed.get(), 250.0f);
  EXPECT_TRUE(hold.get());
  EXPECT_FALSE(d->isModified());

  // Shown again on Spectrum: Reset sets only its parameters to the defaults.
  d->showTab(checked_value<unsigned int>());
  d->getResetButton()->click();
  // Only speed goes to its default. Gain, mode and hold keep -6, 3 and true, though their defaults
  // are 0, 0 and false.
  EXPECT_FLOAT_EQ(speed.get(), 100.0f);
  EXPECT_FLOAT_EQ(gain.get(), -6.0f);
  EXPECT_EQ(mode.get(), 3u);
  EXPECT_TRUE(hold.get());
  EXPECT_TRUE(d->isVisible()) << "Reset keeps the dialog open";
  // Cancel undoes the reset too.
  d->cancel();
  // Showing the dialog again took a new snapshot with speed at 250, and Reset did not replace it.
  EXPECT_FLOAT_EQ(speed.get(), 250.0f);
  delete d;
}

TEST_F(OptionBaseTest, OkEmitsOptionsChangedOnlyAfterAnEdit) {
  TestDialog* d = makeDialog(0);
  int changes = 0;
  d->optionsChanged.connect([&changes]() { ++changes; });
  struct Case {
    const char* what;
    bool edit;
    int changes;
  };
  // The rows share one dialog and one running count, hence 0, 1, 1. In the last row hold is still
  // true from the edit, but showing the dialog again makes that the new starting point, so it no
  // longer counts as modified.
  for (const Case& c : {Case{"untouched", false, 0}, Case{"edited", true, 1}, Case{"untouched again", false, 1}}) {
    SCOPED_TRACE(c.what);
    d->showTab(checked_value<unsigned int>());
    if (c.edit) hold.set(true);
    EXPECT_EQ(d->isModified(), c.edit);
    d->getOkButton()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->isModified());
    EXPECT_EQ(changes, c.changes);
  }
  EXPECT_TRUE(hold.get()) << "OK keeps the edits";
  delete d;
}

TEST_F(OptionBaseTest, HelpReportsTheCurrentTabsHelpIdAndForwardsTheTabsOwnRequests) {
  TestDialog* d = makeDialog(0);
  std::vector<unsigned> ids;
  d->helpRequested.connect([&ids](unsigned id) { ids.push_back(id); });
  d->getHelpButton()->click();
  d->selectTab(1);
  d->getHelpButton()->click();
  // Tab 3 asks for help while tab 1 is current. Its id, 42, is passed on unchanged, and an id of
  // 0, as Spectrum has, is reported too.
  d->tab(3)->helpRequested(42u);
  EXPECT_EQ(ids, (std::vector<unsigned>{1u, 0u, 42u}));
  delete d;
}

// The two "started" hooks go to the current tab alone, while "hidden" goes to every tab in tab
// order.
TEST_F(OptionBaseTest, ShowAndHideHooksReachTheCurrentTabOrEveryTab) {
  TestDialog* d = makeDialog(1);
  d->showTab(checked_value<unsigned int>());
  d->accept();
  EXPECT_EQ(FakeTab::events, (std::vector<std::string>{"show started Spectrum", "hide started Spectrum",
                                                        "hidden General", "hidden Spectrum", "hidden Equalizer",
                                                        "hidden I/O"}));
  delete d;
}

TEST_F(OptionBaseTest, TabBorderWidthPropertyResizesEveryHeader) {
  TestDialog* d = makeDialog(0);
  EXPECT_FLOAT_EQ(d->getTabBorderWidth(), 30.0f);
  ASSERT_TRUE(d->setProperty<float>("Tab Border Width", 12.5f));
  EXPECT_FLOAT_EQ(d->getTabBorderWidth(), 12.5f);
  for (unsigned i = 0; i < 4; ++i) {
    const int text = UI::Text::measureText(frame, d->tab(i)->tabName, checked_value<unsigned int>()).width;
    // The sum is rounded to the nearest pixel with halves going up: a text 40 wide gives floor(40
    // + 12.5 + 0.5) = 53.
    EXPECT_EQ(d->getTabHeaders()[i]->getWidth(), static_cast<int>(std::floor(text + 12.5 + 0.5))) << i;
    // Moved up to their narrower neighbours.
    if (i > 0) {
      EXPECT_EQ(d->getTabHeaders()[i]->getRect().left, d->getTabHeaders()[i - 1]->getRect().right - 7) << i;
    }
  }
  delete d;
}

// A border width from a layout's text as large as a float can be is held to
// the geometry bound when read: the headers' row is sized without overflow
// and the borders narrow to fit.
TEST_F(OptionBaseTest, AHugeTabBorderWidthFromALayoutNarrowsToTheRow) {
  TestDialog* d = makeDialog(0);
  // Both values are beyond the range of a signed 64-bit integer, and the second is close to the
  // largest float.
  for (const char* text : {"1e19", "3e38"}) {
    SCOPED_TRACE(text);
    canvas->getPropertySerializer()
        .deserializeProperty(*d, String("Tab Border Width"), String("Float"), String(text))
        .fire();
    // The property reads back the bound, not the narrower border that the headers were laid out
    // with.
    EXPECT_FLOAT_EQ(d->getTabBorderWidth(), 32767.0f);
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_GT(d->getTabHeaders()[i]->getWidth(), 0) << i;
      EXPECT_LT(d->getTabHeaders()[i]->getWidth(), d->getTabParent()->getWidth()) << i;
    }
  }
  delete d;
}

// Ten pages' headers at the full border would pass the layout's tab row:
// the borders narrow, alike, until the row fits.
TEST_F(OptionBaseTest, AHeaderRowWiderThanTheTabRowNarrowsItsBordersToFit) {
  std::vector<TabSpec> specs;
  for (const char* name :
       {"General", "Spectrum", "Equalizer", "Dynamics", "Imager", "Dynamic EQ", "Exciter", "I/O", "Plug-in", "App"})
    specs.push_back({name, 0, {}, {}});
  // Passes its own ten specs instead of using makeDialog. No tab needs parameters, as only the
  // names affect the header widths.
  auto* d = new TestDialog(frame, root, &prefs, specs);
  d->init();
  const int room = d->getTabParent()->getWidth();
  ASSERT_GT(room, 0);
  std::vector<int> texts;
  // Ten headers have nine overlaps of 7, so the sum starts at -63. Texts adding up to 500 would
  // give 500 + 300 - 63 = 737.
  int atFullBorder = -7 * 9;
  for (unsigned i = 0; i < 10; ++i) {
    texts.push_back(UI::Text::measureText(frame, d->tab(i)->tabName, checked_value<unsigned int>()).width);
    atFullBorder += texts.back() + 30;
  }
  ASSERT_GT(atFullBorder, room) << "the row must not fit at the full border for this test to mean anything";
  // The narrowed border is worked out from the first header; the loop below then holds the other
  // headers to the same value.
  const int border = d->getTabHeaders()[0]->getWidth() - texts[0];
  EXPECT_GE(border, OptionBase::kMinTabBorder);
  EXPECT_LT(border, 30);
  for (unsigned i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const UI::Tab* header = d->getTabHeaders()[i];
    EXPECT_EQ(header->getWidth(), texts[i] + border);
    EXPECT_EQ(header->getRect().left, i == 0 ? 0 : d->getTabHeaders()[i - 1]->getRect().right - 7);
  }
  EXPECT_LT(d->getTabHeaders().back()->getRect().right, room);
  EXPECT_FLOAT_EQ(d->getTabBorderWidth(), 30.0f) << "the styled border stays as it was given";
  delete d;
}

}  // namespace

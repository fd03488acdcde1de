/*
 * Drives a whole OptionWindow on the rig's headless frame and checks its tabs, headers, buttons,
 * focus order and drawn pixels. The tests share one window pointer, which make() replaces. The
 * preference "LastOptionTab" carries the chosen page from one window to the next, so several tests
 * write it, or select a tab, and then build a window again. expectShown() compares the page
 * number, the tab stack, the headers and the visible tab in one go, so that they cannot drift
 * apart.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/Plugin.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/LevelsOptionTab.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/tests/OptionsRig.h"
#include "ui/core/Frame.h"
#include "ui/panels/dialogs/OptionTabBase.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperTab.h"

namespace {

using UI::OptionWindow;

// Indexed by page number, so this order is the order in which the window must build its tabs.
const char* const kTabNames[] = {"General", "I/O", "Levels", "Sound Field", "Spectrogram", "Spectrum"};

class Options : public OptionsRig::Rig {
 protected:
  // Drops the window while its frame is alive: this destructor runs before ~Rig, which deletes the
  // frame and the canvas.
  ~Options() override { window.reset(); }
  OptionWindow* make() {
    // The old window goes first. Without this line the next one would build the second window
    // while the first still stood on the frame.
    window.reset();
    window.reset(new OptionWindow(frame, nullptr));
    return window.get();
  }
  // The shown page and whether exactly its header is selected.
  void expectShown(unsigned page) {
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(window);
    EXPECT_EQ(window->getCurrentTab(), page);
    // 99 is no page, so an empty index fails the comparison.
    EXPECT_EQ(window->getTabStack()->getCurrentIndex().value_or(99), page);
    for (unsigned i = 0; i < OptionWindow::kTabCount; ++i) {
      EXPECT_EQ(window->getTabHeader(i)->isSelected(), i == page) << i;
      EXPECT_EQ(window->getTab(i)->isVisible(), i == page) << i;
    }
  }

  std::unique_ptr<OptionWindow> window;
};

TEST_F(Options, BuildsSixTabsInPageOrderUnderTheirHeaders) {
  // The sink must be in place before make(), or reports from building the window would be missed.
  collectLayoutReports();
  make();
  EXPECT_EQ(layoutReports, std::vector<std::string>());
  EXPECT_EQ(window->getName(), String("Preset"));
  // Stops on any other count, since the loop below indexes tabs 0 to 5.
  ASSERT_EQ(window->getTabCount(), 6u);
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(kTabNames[i]);
    EXPECT_EQ(window->getTab(i)->getTabName(), String(kTabNames[i]));
    EXPECT_EQ(window->getTab(i)->getName(), String("Option Tab %1").Arg(String(kTabNames[i])));
    EXPECT_EQ(window->getTab(i)->getSize(), UI::Size(585, 300));
    EXPECT_EQ(window->getTabHeader(i)->getName(), String("%1 Tab").Arg(String(kTabNames[i])));
    EXPECT_EQ(window->getTabHeader(i)->getCaption(), String(kTabNames[i]));
    EXPECT_EQ(window->getTabHeader(i)->getParent(), window->getTabParent());
    EXPECT_EQ(window->getTab(i)->getParent(), window->getTabStack());
  }
  EXPECT_NE(dynamic_cast<UI::Dialog::OptionTab::Levels*>(window->getTab(2)), nullptr);
  EXPECT_EQ(window->getVersionText(), String("Ormelin %1").Arg(plugin()->GetVersionText(false)));
  EXPECT_EQ(window->getVersionTextWindow()->getText(), window->getVersionText());
  EXPECT_TRUE(window->getVersionTextWindow()->isEnabled());
  // The background is faint: the window's alpha less 230.
  EXPECT_EQ(window->getBackgroundBox()->getGroupAlpha(), 25);
  // The buttons are drawn over the tab stack.
  const auto& children = window->getChildren();
  // Gives a window's index in the child list, where a higher index means drawn later.
  const auto at = [&](UI::Window* w) { return std::find(children.begin(), children.end(), w) - children.begin(); };
  // The casts give the braced list a single element type, which the range loop needs.
  for (UI::Window* b : {static_cast<UI::Window*>(window->getCloseButton()),
                        static_cast<UI::Window*>(window->getResetButton()),
                        static_cast<UI::Window*>(window->getHelpButton())})
    EXPECT_GT(at(b), at(window->getTabStack())) << b->getName().StdString();
}

TEST_F(Options, OpensOnTheStoredTabOrOnGeneralWhenItIsOutOfRange) {
  // Pages 0 to 5 are in range, so 5 is kept. 6 is the first past the end; it and the negative and
  // large values open page 0.
  const struct {
    int stored;  // -100: absent
    unsigned shown;
  } rows[] = {{-100, 0}, {0, 0}, {5, 5}, {2, 2}, {6, 0}, {-1, 0}, {1000, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stored);
    if (r.stored == -100)
      prefs().RemoveKey(String("LastOptionTab"));
    else
      prefs().SetInt(String("LastOptionTab"), r.stored);
    // Built after the preference is written, because the page is chosen as the window opens.
    make();
    expectShown(r.shown);
  }
}

TEST_F(Options, AHeaderClickShowsItsTabAndStoresItForTheNextWindow) {
  make();
  expectShown(0);
  // The header of the tab already shown changes nothing and stores nothing.
  window->getTabHeader(0)->click();
  // -7 comes back only if the key is absent. The rig removed it at the start, so this shows that
  // nothing was written.
  EXPECT_EQ(prefs().GetInt(String("LastOptionTab"), -7), -7);
  window->getTabHeader(5)->click();
  expectShown(5);
  EXPECT_EQ(prefs().GetInt(String("LastOptionTab"), -7), 5);
  // Out of range: nothing.
  window->selectTab(6);
  expectShown(5);
  // A second window has only the stored 5 to go by, which shows that the click, not the refused 6,
  // was kept.
  make();
  expectShown(5);
}

TEST_F(Options, HeadersOverlapByEightPixelsAndTheParentEndsFiveAfterTheLast) {
  make();
  // Running left edge: each header starts 8 pixels before the previous one ends. With widths of 60
  // and 50, the first three lefts would be 0, 52 and 94.
  int expectedX = 0;
  for (unsigned i = 0; i < 6; ++i) {
    UI::SaffronProperTab* h = window->getTabHeader(i);
    SCOPED_TRACE(kTabNames[i]);
    EXPECT_EQ(h->getRect().left, expectedX);
    EXPECT_EQ(h->getRect().top, 0);
    EXPECT_EQ(h->getWidth(),
              UI::Text::measureText(frame, String(kTabNames[i]), checked_value<unsigned int>(0u)).width + 30);
    expectedX += h->getWidth() - 8;
  }
  const int w0 = window->getTabHeader(0)->getWidth();
  EXPECT_EQ(window->getTabHeader(1)->getRect().left, w0 - 8);
  EXPECT_EQ(window->getTabParent()->getWidth(), window->getTabHeader(5)->getRect().right + 5);
  EXPECT_EQ(window->getTabParent()->getHeight(), window->getTabHeader(5)->getHeight());
}

TEST_F(Options, HelpAsksForTheTopicOfTheShownTab) {
  make();
  std::vector<int> topics;
  window->helpRequested.connect([&topics](const int& t) { topics.push_back(t); });
  for (unsigned i = 0; i < 6; ++i) {
    window->selectTab(i);
    window->getHelpButton()->click();
  }
  // Topics belong to the tab and do not follow the page number: page 4, Spectrogram, gives 6 and
  // page 5, Spectrum, gives 2.
  EXPECT_EQ(topics, (std::vector<int>{1, 3, 4, 5, 6, 2}));
  // A tab's own request goes out unchanged.
  window->getTab(2)->helpRequested(9);
  // 9 is none of the six topics above, so it can only have come from the direct request.
  EXPECT_EQ(topics.back(), 9);

  int closes = 0;
  window->closeRequested.connect([&closes]() { ++closes; });
  window->getCloseButton()->click();
  EXPECT_EQ(closes, 1);
}

TEST_F(Options, ResetActsOnTheShownTabOnly) {
  make();
  Controller::EnumParam& hold = enumParam("Input/Output Level", "Peak Hold Time");
  // 5 differs from the default of 3, so a reset of this parameter cannot go unseen.
  hold.set(5);
  // General is shown: the Levels parameter stays.
  window->getResetButton()->click();
  // Page 0 is open because the rig removed the stored tab before the window was made.
  EXPECT_EQ(hold.get(), 5u);
  window->selectTab(2);
  window->getResetButton()->click();
  EXPECT_EQ(hold.get(), 3u);
}

TEST_F(Options, FocusAfterATabChangeRunsCloseHeadersTabHelpReset) {
  make();
  window->selectTab(2);
  const std::vector<UI::Window*>& order = frame->getTabOrder();
  std::vector<UI::Window*> tabChain;
  // Asks the tab for its own chain, so this test does not depend on which rows the Levels tab has.
  window->getTab(2)->appendFocusChain(tabChain);
  // One close button, six headers, the tab's windows, then help and reset. With a tab chain of 4
  // that makes 13 entries: the tab holds 7 to 10, help is 11 and reset 12. The later index
  // arithmetic relies on this size.
  ASSERT_EQ(order.size(), 1 + 6 + tabChain.size() + 2);
  EXPECT_EQ(order.front(), window->getCloseButton());
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(order[1 + i], window->getTabHeader(i)) << i;
  for (size_t i = 0; i < tabChain.size(); ++i) EXPECT_EQ(order[7 + i], tabChain[i]) << i;
  EXPECT_EQ(order[order.size() - 2], window->getHelpButton());
  EXPECT_EQ(order.back(), window->getResetButton());
}

}  // namespace

namespace {

// The window on each page that has rows, as the tool window shows it:
// headers, brackets with their rows, the buttons and the version line.
TEST_F(Options, LooksAsDrawnOnItsPages) {
  const struct {
    int page;
    const char* golden;
  } rows[] = {{0, "option-window-general"}, {2, "option-window-levels"}};
  for (const auto& r : rows) {
    // The page is picked through the preference, so the window is drawn just as it opens, with no
    // tab change in between.
    prefs().SetInt(String("LastOptionTab"), r.page);
    make();
    // Bounds are fixed before rendering, since the pixels are compared with a stored image.
    window->setBounds(0, 0, 529, 253);
    const golden::Pixels pixels = widget_test::renderAlone(window.get(), 0xFF1A1D1Fu);
    EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + r.golden + ".png",
                                      TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2));
  }
}

}  // namespace

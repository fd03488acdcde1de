/*
 * Drives an Overview window with simulated mouse events and parameter writes, then checks panel
 * layout, tabs, maximising, splitter swaps, the context menu and the drawn picture. The fixture
 * builds the window when a test calls open(), so a test can first write the state the window must
 * start from. Clicks go to absolute points computed from the live windows, and results are read
 * from the controllers as well as the windows, which shows whether the two stay in step. In the
 * partition tree, partition 2 is the block of panels 0 to 3, and partition 3 is the root that adds
 * panel 4 below it.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/MainWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/Overview.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelArea.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessPanel.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpacePartition.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/tests/FrameTestSupport.h"
#include "controller/Param.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using DSP::HudState::HudState;
using UI::Overview;

// Frame, root window, canvas and mouse() come from the base fixture. The derived part adds a
// HudState with its controllers and the one Overview under test.
class OverviewTest : public varnel_test::FrameFixture {
 protected:
  OverviewTest() {
    canvas->setPalette(new UI::VarnelPalette());
    cs = state.GetControllerSet();
  }
  // The body runs before the members are destroyed, so the window goes while the state and host it
  // points to still exist. A test that never opened it deletes null, which does nothing.
  ~OverviewTest() override { delete overview; }

  // Call it once per test, after any writes to the state that the window should find when it is
  // constructed.
  Overview* open() {
    overview = new Overview(frame, root, "Varnel Overview", nullptr, nullptr, nullptr, nullptr, &state);
    return overview;
  }
  // Panel and partition numbers in the controller names count from 0, in step with getPanel() and
  // getPartition().
  Controller::BoolParam* visible(unsigned i) { return cs->getBoolController(String("Panel %1 Visible").Arg(i)); }
  Controller::BoolParam* isMaximized() { return cs->getBoolController(String("Is Panel Maximized")); }
  Controller::EnumParam* maximizedPanel() { return cs->getEnumController(String("Maximized Panel")); }
  float ratio(unsigned k) { return cs->getFloatController(String("Partition %1 Ratio").Arg(k))->get(); }

  // The events carry a position and not the window, so w has to be laid out and uncovered at its
  // centre. The point is computed once, so the release lands where the press did even if the press
  // moved or hid w.
  void click(UI::Window* w) {
    const UI::Point p = w->getAbsolutePosition() + UI::Point(w->getWidth() / 2, w->getHeight() / 2);
    mouse(UI::MouseLeftDown, p.x, p.y);
    mouse(UI::MouseLeftUp, p.x, p.y);
  }
  // Where a panel is on screen: hidden windows anywhere in its chain count as off.
  bool onScreen(UI::Window* w) {
    for (; w; w = w->getParent())
      if (!w->isVisible()) return false;
    return true;
  }
  // Rect takes left, right, top, bottom, and its edges are inclusive: a window at x = 5 that is 10
  // wide has right = 14.
  UI::Rect absRect(UI::Window* w) {
    const UI::Point o = w->getAbsolutePosition();
    return UI::Rect(o.x, o.x + w->getWidth() - 1, o.y, o.y + w->getHeight() - 1);
  }
  UI::Rect rootArea() { return absRect(overview->getPartition(3)); }
  // The splitter rectangle is relative to its partition, hence the added absolute position. It is
  // also used for a splitter that is hidden.
  UI::Point splitterCentre(unsigned k) {
    UI::SpacePartition* p = overview->getPartition(k);
    const UI::Rect r = p->getSplitterRect();
    return p->getAbsolutePosition() + UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Indices come out ascending, so expected lists must be written in ascending order whatever
  // order the panels were clicked in.
  std::vector<unsigned> shownPanels() {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < Overview::kPanelCount; ++i)
      if (onScreen(overview->getPanel(i))) out.push_back(i);
    return out;
  }

  // The host is declared before the state because the state is built with its address and must be
  // destroyed first.
  TestSupport::TestElementHost host{String("Overview test"), 1024};
  HudState state{&host, DSP::kChannelConfigStereo, 44100.0f};
  Controller::ControllerSet* cs = nullptr;
  Overview* overview = nullptr;
};

TEST_F(OverviewTest, BothArrangementsPutEachPanelInItsQuadrant) {
  open();
  ASSERT_EQ(overview->getSize(), UI::Size(980, 620));
  const int L = overview->getLeftBorderWidth(), R = overview->getRightBorderWidth(),
            T = overview->getTopBorderHeight(), B = overview->getBottomBorderHeight();
  // Reduced, the right edge is 980 - R - 4, the same as the strip's, and the bottom is 620 - B -
  // 40, which leaves five free rows above the strip's top at 620 - B - 34.
  EXPECT_EQ(overview->getPartition(3)->getRect(), UI::Rect(L + 5, L + 5 + 980 - L - R - 8 - 1, T + 3,
                                                           T + 3 + 620 - T - B - 42 - 1));
  EXPECT_EQ(overview->getButtonStrip()->getRect(), UI::Rect(L + 5, 980 - R - 4, 620 - B - 34, 620 - B - 5));
  // The three buttons lie in the strip, clear of every partition, and are drawn after them.
  const int y = 620 - B - 27;
  // With inclusive edges, 117 to 186 is 70 pixels wide and y to y + 15 is 16 high. The next button
  // starts at 201, after a gap of 14, and so does the one at 285.
  EXPECT_EQ(overview->getPresetButton()->getRect(), UI::Rect(117, 186, y, y + 15));
  EXPECT_EQ(overview->getOptionsButton()->getRect(), UI::Rect(201, 270, y, y + 15));
  EXPECT_EQ(overview->getHelpButton()->getRect(), UI::Rect(285, 300, y, y + 15));
  const UI::Rect meters = overview->getPartition(3)->getRect();
  for (UI::Window* b : {static_cast<UI::Window*>(overview->getPresetButton()),
                        static_cast<UI::Window*>(overview->getOptionsButton()),
                        static_cast<UI::Window*>(overview->getHelpButton())}) {
    EXPECT_GT(b->getRect().top, meters.bottom) << b->getName().CStr();
    EXPECT_GE(b->getRect().top, overview->getButtonStrip()->getRect().top) << b->getName().CStr();
    EXPECT_LE(b->getRect().bottom, overview->getButtonStrip()->getRect().bottom) << b->getName().CStr();
  }
  EXPECT_EQ(overview->getPartition(3)->getName(), String("Parition All-to-Loudness"));

  // Arrangement flag, then for each panel: left half?, top half? of the 2 x 2 block.
  struct Row {
    unsigned panel;
    bool left, top;
  };
  // Read as columns, panels 0 and 1 are the left one and 2 and 3 the right one. Both arrangements
  // must give these same quadrants, so one table serves both passes.
  const Row rows[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};
  // The window opens in arrangement 0, and the second pass toggles it once, so the order of the
  // two values matters.
  for (int arrangement : {0, 1}) {
    SCOPED_TRACE(arrangement);
    if (arrangement == 1) overview->toggleArrangement(overview->getPartition(0)->getSplitPosition());
    ASSERT_EQ(overview->getArrangement(), arrangement);
    const UI::Rect block = absRect(overview->getPartition(2));
    const int midX = (block.left + block.right) / 2, midY = (block.top + block.bottom) / 2;
    for (const Row& r : rows) {
      const UI::Rect p = absRect(overview->getPanel(r.panel));
      // Only the far edges are compared. A left panel ends near the middle while a right one
      // reaches the block's right edge, so 60 pixels of slack allow for the splitter without
      // mixing up the halves. The vertical test works the same way.
      EXPECT_EQ(p.right < midX + 60, r.left) << r.panel;
      EXPECT_EQ(p.bottom < midY + 60, r.top) << r.panel;
      EXPECT_TRUE(onScreen(overview->getPanel(r.panel)));
    }
    // The loudness history spans the bottom under the block.
    const UI::Rect loud = absRect(overview->getPanel(4));
    EXPECT_GT(loud.top, block.bottom);
    EXPECT_EQ(loud.left, block.left);
    EXPECT_EQ(loud.right, block.right);
    // Column-first: the two columns split by a vertical bar; row-first: rows by a horizontal one.
    EXPECT_EQ(overview->getPartition(2)->getOrientation(),
              arrangement == 0 ? UI::PartitionSideBySide : UI::PartitionStacked);
    EXPECT_EQ(overview->getPartition(0)->partner, overview->getPartition(1));
    EXPECT_EQ(overview->getPartition(1)->partner, overview->getPartition(0));
  }
}

TEST_F(OverviewTest, MinimisingNeverHidesTheLastPanelAndTabsLineUpInIndexOrder) {
  open();
  for (unsigned i = 0; i < Overview::kPanelCount; ++i) EXPECT_FALSE(overview->getTabButton(i)->isVisible()) << i;
  // Deliberately out of index order: tabs placed in the order of the clicks would fail the
  // position checks below.
  const unsigned order[] = {3, 0, 4, 1};
  for (unsigned i : order) click(overview->getPanel(i)->getMinimizeButton());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({2}));
  for (unsigned i : order) EXPECT_FALSE(visible(i)->get()) << i;

  // The last one stays.
  click(overview->getPanel(2)->getMinimizeButton());
  // The click is refused at the parameter too, so the controller must not be left saying hidden
  // while the panel is on screen.
  EXPECT_TRUE(visible(2)->get());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({2}));
  // It takes the whole meter area.
  EXPECT_EQ(absRect(overview->getPanel(2)), rootArea());

  // Four tabs: S = strip's right edge; w = min(80, (S - 40 - 321) / 4).
  const UI::Rect strip = overview->getButtonStrip()->getRect();
  // The strip's right edge is 976 - R, so the quotient is (615 - R) / 4. The cap of 80 applies for
  // any border R up to 295, and the assertion below guards the fixed positions that follow.
  const int w = std::min(80, (strip.right - 40 - 321) / 4);
  ASSERT_EQ(w, 80);
  int x = 324;
  const int B = overview->getBottomBorderHeight();
  // Tabs start at 324, 414, 504 and 594: each is 80 wide with a gap of 10. They are 25 high and
  // end on the strip's bottom row.
  for (unsigned i : {0u, 1u, 3u, 4u}) {
    UI::OnOffButton* tab = overview->getTabButton(i);
    ASSERT_TRUE(tab->isVisible()) << i;
    EXPECT_EQ(tab->getRect(), UI::Rect(x, x + w - 1, 620 - B - 25 - 4, 620 - B - 5)) << i;
    x += w + 10;
  }
  EXPECT_FALSE(overview->getTabButton(2)->isVisible());

  // A tab brings its panel back and the remaining tabs close up.
  click(overview->getTabButton(1));
  EXPECT_TRUE(visible(1)->get());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({1, 2}));
  EXPECT_FALSE(overview->getTabButton(1)->isVisible());
  // Tab 3 was third at 504; with tab 1 gone it is second, at 324 + 90 = 414.
  EXPECT_EQ(overview->getTabButton(3)->getRect().left, 324 + 90);
}

TEST_F(OverviewTest, NoChangeOfTheVisibilityParametersLeavesTheOverviewEmpty) {
  open();
  for (unsigned i = 0; i < 4; ++i) visible(i)->setInOneGesture(false);
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({4}));
  // Hiding four of five panels is allowed, so the counter of corrections must still be zero here.
  EXPECT_EQ(overview->getLastPanelKeptCount(), 0u);
  // A host or preset writing the last one off: it comes straight back.
  visible(4)->set(false);
  EXPECT_TRUE(visible(4)->get());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({4}));
  EXPECT_TRUE(overview->getPanel(4)->isShown());
  EXPECT_EQ(overview->getLastPanelKeptCount(), 1u);
}

TEST_F(OverviewTest, AStateWithEveryPanelHiddenOpensWithTheFirstShown) {
  // The five visibility parameters have consecutive ids starting at kPanelVisible. They are
  // written before the window exists, so the correction has to happen while it opens.
  for (unsigned i = 0; i < 5; ++i) state.SetBoolParam(DSP::kUIThread, HudState::kPanelVisible + i, false);
  open();
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({0}));
  EXPECT_EQ(overview->getLastPanelKeptCount(), 1u);
}

TEST_F(OverviewTest, MaximisingShowsOnePanelAndSuspendsTheSpectrogramUnlessItIsThatPanel) {
  open();
  UI::SpectrogramPanel* spectrogram = overview->getSpectrogramPanel();
  click(overview->getPanel(4)->getMaximizeButton());
  EXPECT_TRUE(isMaximized()->get());
  EXPECT_EQ(maximizedPanel()->get(), 4u);
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({4}));
  EXPECT_TRUE(overview->getPanel(4)->isMaximized());
  // With its maximise button disabled, the panel is restored through its minimise button or the
  // parameter, as the steps below do.
  EXPECT_FALSE(overview->getPanel(4)->getMaximizeButton()->isEnabled());
  EXPECT_EQ(absRect(overview->getPanel(4)), rootArea());
  EXPECT_TRUE(spectrogram->isSuspended());
  // No tab appears for the panels a maximise hides.
  for (unsigned i = 0; i < 5; ++i) EXPECT_FALSE(overview->getTabButton(i)->isVisible()) << i;

  // Another panel by the parameter: 4 is restored first, 2 shown alone, the view stays suspended.
  const unsigned suspends = spectrogram->getSuspendCount(), resumes = spectrogram->getResumeCount();
  maximizedPanel()->set(2);
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({2}));
  EXPECT_FALSE(overview->getPanel(4)->isMaximized());
  EXPECT_TRUE(overview->getPanel(2)->isMaximized());
  EXPECT_EQ(absRect(overview->getPanel(2)), rootArea());
  EXPECT_TRUE(spectrogram->isSuspended());
  EXPECT_EQ(spectrogram->getSuspendCount(), suspends);
  EXPECT_EQ(spectrogram->getResumeCount(), resumes);

  // The panel's minimise button ends the maximised state: all five back, the view resumed.
  click(overview->getPanel(2)->getMinimizeButton());
  EXPECT_FALSE(isMaximized()->get());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({0, 1, 2, 3, 4}));
  // Here the minimise button only restores: panel 2 keeps its visibility parameter instead of
  // turning into a tab.
  for (unsigned i = 0; i < 5; ++i) EXPECT_TRUE(visible(i)->get()) << i;
  EXPECT_FALSE(overview->getPanel(2)->isMaximized());
  EXPECT_FALSE(spectrogram->isSuspended());

  // Maximising the spectrogram itself keeps its view.
  click(overview->getPanel(0)->getMaximizeButton());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({0}));
  EXPECT_FALSE(spectrogram->isSuspended());
}

TEST_F(OverviewTest, RestoringWhileTheSpectrogramIsHiddenLeavesItsViewSuspended) {
  open();
  // Panel 0 is the spectrogram. Ending the maximised state must go back to the stored
  // visibilities, in which it is still hidden, and not resume its view regardless.
  click(overview->getPanel(0)->getMinimizeButton());
  click(overview->getPanel(3)->getMaximizeButton());
  isMaximized()->set(false);
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({1, 2, 3, 4}));
  EXPECT_TRUE(overview->getSpectrogramPanel()->isSuspended());
}

TEST_F(OverviewTest, ChangingAVisibilityWhileMaximisedFirstEndsTheMaximisedState) {
  open();
  click(overview->getPanel(1)->getMinimizeButton());
  click(overview->getPanel(3)->getMaximizeButton());
  ASSERT_EQ(shownPanels(), std::vector<unsigned>({3}));
  // Panel 1 was hidden before panel 3 was maximised. Showing it must bring back the normal layout
  // with panel 1 added, so all five appear.
  visible(1)->setInOneGesture(true);
  EXPECT_FALSE(isMaximized()->get());
  EXPECT_FALSE(overview->isMaximized());
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({0, 1, 2, 3, 4}));
}

TEST_F(OverviewTest, ARestoredMaximisedStateShowsAtOnce) {
  state.SetEnumParam(DSP::kUIThread, HudState::kMaximizedPanel, 1);
  state.SetBoolParam(DSP::kUIThread, HudState::kIsPanelMaximized, true);
  open();
  EXPECT_TRUE(overview->isMaximized());
  EXPECT_EQ(overview->getMaximizedIndex(), 1u);
  EXPECT_EQ(shownPanels(), std::vector<unsigned>({1}));
  EXPECT_EQ(absRect(overview->getPanel(1)), rootArea());
}

TEST_F(OverviewTest, DoubleClickingAnInnerSplitterSwapsWhichSplitterRunsThrough) {
  open();
  // A tall block, so that the two rows of the other arrangement fit at the clicked height.
  cs->getFloatController(String("Partition 3 Ratio"))->set(0.9f);
  cs->getFloatController(String("Partition 0 Ratio"))->set(0.4f);
  // Both positions are read before the swap, because the double click exchanges them: a moves to
  // partition 2, and b goes to partitions 0 and 1.
  const int a = overview->getPartition(0)->getSplitPosition();
  const int b = overview->getPartition(2)->getSplitPosition();
  const UI::Point at = splitterCentre(0);
  mouse(UI::MouseLeftDoubleClick, at.x, at.y);
  ASSERT_EQ(overview->getArrangement(), 1);
  // The clicked split runs through at its height; the former one is now two aligned halves.
  EXPECT_EQ(overview->getPartition(2)->getSplitPosition(), a);
  EXPECT_EQ(overview->getPartition(0)->getSplitPosition(), b);
  EXPECT_EQ(overview->getPartition(1)->getSplitPosition(), b);
  // The stored ratio has to follow the new pixel position, as a fraction of partition 2's extent
  // along its new direction.
  EXPECT_FLOAT_EQ(ratio(2), float(a) / float(overview->getPartition(2)->getExtent()));
  EXPECT_EQ(absRect(overview->getPanel(0)).bottom + 1 + UI::SpacePartition::kSplitterThickness,
            absRect(overview->getPanel(1)).top);
  EXPECT_EQ(absRect(overview->getPanel(1)).left, absRect(overview->getPanel(0)).left);

  // The root's splitter changes nothing.
  const UI::Point root3 = splitterCentre(3);
  mouse(UI::MouseLeftDoubleClick, root3.x, root3.y);
  EXPECT_EQ(overview->getArrangement(), 1);

  // A splitter hidden with its panel still toggles at its old place.
  click(overview->getPanel(3)->getMinimizeButton());
  const UI::Point hidden = splitterCentre(1);
  // Confirms that the splitter really is hidden, so the double click that follows lands on the
  // bare partition.
  ASSERT_FALSE(overview->getPartition(1)->getSplitter()->isVisible());
  mouse(UI::MouseLeftDoubleClick, hidden.x, hidden.y);
  EXPECT_EQ(overview->getArrangement(), 0);

  // Not while a panel is maximised.
  click(overview->getPanel(0)->getMaximizeButton());
  const int before = overview->getArrangement();
  // Tried both by a direct call and by a double click, since the maximised state must block each
  // route.
  overview->toggleArrangement(100);
  const UI::Point inner = splitterCentre(2);
  mouse(UI::MouseLeftDoubleClick, inner.x, inner.y);
  EXPECT_EQ(overview->getArrangement(), before);
}

TEST_F(OverviewTest, TheContextMenuResetsVisibilityAndRatios) {
  open();
  click(overview->getPanel(0)->getMinimizeButton());
  click(overview->getPanel(4)->getMinimizeButton());
  // Three ratios are moved off their defaults (0.25 to 0.6, 0.73 to 0.9, 0.5 to 0.4). Partition 2
  // is left alone and must still read 0.5 afterwards.
  cs->getFloatController(String("Partition 1 Ratio"))->set(0.6f);
  cs->getFloatController(String("Partition 3 Ratio"))->set(0.9f);
  cs->getFloatController(String("Partition 0 Ratio"))->set(0.4f);

  mouse(UI::MouseRightDown, 500, 300);
  UI::SaffronProperMenu* menu = overview->getContextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->isVisible());
  ASSERT_GE(menu->getItemCount(), 1u);
  // Item 0 is the reset entry. Its rectangle is relative to the menu, so the menu's absolute
  // position is added before clicking.
  const UI::Rect item = menu->getItemRect(0);
  const UI::Point at = menu->getAbsolutePosition() + UI::Point((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  mouse(UI::MouseLeftDown, at.x, at.y);
  mouse(UI::MouseLeftUp, at.x, at.y);

  EXPECT_EQ(shownPanels(), std::vector<unsigned>({0, 1, 2, 3, 4}));
  const float defaults[] = {0.5f, 0.25f, 0.5f, 0.73f};
  for (unsigned k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(ratio(k), defaults[k]) << k;

  // No menu while maximised, and the press is still taken.
  click(overview->getPanel(2)->getMaximizeButton());
  // Hidden first, so that the last check can fail only if the right press shows the menu again.
  // The handler is called directly to see its return value.
  menu->hide();
  EXPECT_TRUE(overview->onMouseRightPress(UI::Point(500, 300), 0));
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(OverviewTest, ButtonsAskForTheToolsAndTheLevelsResetClearsTheHistory) {
  open();
  // Records the order of requests: -1 for options, -2 for presets, and the topic itself for help.
  // Topics are unsigned, so small ones cannot be mistaken for the negative marks.
  std::vector<int> asked;
  overview->optionsRequested.connect([&]() { asked.push_back(-1); });
  overview->presetsRequested.connect([&]() { asked.push_back(-2); });
  overview->helpRequested.connect([&](unsigned topic) { asked.push_back(int(topic)); });
  click(overview->getOptionsButton());
  click(overview->getPresetButton());
  click(overview->getHelpButton());
  EXPECT_EQ(asked, std::vector<int>({-1, -2, 0}));

  // The casts are unchecked and rely on panel 3 being the level panel and panel 4 the loudness
  // panel.
  auto* levels = static_cast<UI::LevelPanel*>(overview->getPanel(3));
  auto* loudness = static_cast<UI::LoudnessPanel*>(overview->getPanel(4));
  UI::Varnel::LoudnessHistoryMeter* meter = loudness->getArea()->getMeter();
  UI::Varnel::LoudnessPoint point;
  point.time = 48000;
  meter->history().assign({point, point}, 0.01f, 96000);
  // Called on the levels panel, yet checked on the loudness meter, so it tests the link between
  // the two panels. A cleared history reports a length of 1, not 0, while the time scale's maximum
  // drops to 0.
  levels->reset();
  EXPECT_TRUE(meter->getHistory().points().empty());
  EXPECT_EQ(meter->getHistory().totalLength(), 1u);
  EXPECT_EQ(meter->getTimeScale()->view.max, 0u);
}

}  // namespace

namespace {

// The smallest editor with one panel hidden: frame, black meter area, the
// four framed panels (the spectrum panel with its axes and grid), the strip
// with its buttons and one tab, both logos.
TEST_F(OverviewTest, LooksAsDrawnAtTheSmallestEditorSize) {
  UI::Varnel::AddPushButtonColors(*canvas);
  open();
  overview->setBounds(0, 0, 698, 530);
  // Minimising panel 1 puts one tab into the strip, so the picture covers a tab as well as the
  // buttons.
  click(overview->getPanel(1)->getMinimizeButton());
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(overview, 0xFF202020u), "varnel-overview-698x530"));
}

TEST_F(OverviewTest, LooksAsDrawnAtScaleTwoAfterPaintsAtOtherScalesAndSizes) {
  // The pictures drawn at scale 2 are stretched once and kept: paints at
  // another scale and size before must leave no trace.
  UI::Varnel::AddPushButtonColors(*canvas);
  open();
  overview->setBounds(0, 0, 698, 530);
  click(overview->getPanel(1)->getMinimizeButton());
  // These pictures are discarded; the calls matter for what they leave behind. The one at 760 x
  // 560 uses the final scale with another size, which would expose a stretched picture reused by
  // scale alone.
  widget_test::renderAlone(overview, 0xFF202020u, 1.5f);
  widget_test::renderAlone(overview, 0xFF202020u, 1.0f);
  overview->setBounds(0, 0, 760, 560);
  widget_test::renderAlone(overview, 0xFF202020u, 2.0f);
  widget_test::renderAlone(overview, 0xFF202020u, 3.0f);
  overview->setBounds(0, 0, 698, 530);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(overview, 0xFF202020u, 2.0f), "varnel-overview-698x530-scale2", 0));
}

}  // namespace

// The loudness history meter as a window: its children and their places,
// the maximised-panel controls, the legend and ruler menus, its picture, and
// the loudness area and panel around it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/SaffronLegend.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/tests/LoudnessTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "ui/core/Canvas.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using namespace loudness_test;
using UI::Rect;
using UI::Varnel::LoudnessPoint;

std::string str(const String& s) { return s.StdString(); }

// Looks at the meter as a user would: where its windows lie, when they show, and what clicks,
// menus and drags do. No meter is made by the constructor, because several tests must set
// preferences or state parameters first and then call make(), or build a whole panel instead. The
// helpers send mouse events through the frame in absolute coordinates, so a click works only if
// the window is really there to receive it.
class LoudnessView : public MeterFixture {
 protected:
  LoudnessView() { Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder()); }
  // `local` is relative to the window's own corner; the frame expects its own coordinates, so the
  // window's absolute position is added.
  void clickAt(UI::Window* w, UI::Point local) {
    const UI::Point p = w->getAbsolutePosition() + local;
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  }
  // Clicks the middle of the item. Its rectangle is relative to the menu, which is what clickAt()
  // takes.
  void clickItem(UI::Menu* menu, unsigned index) {
    const Rect r = menu->getItemRect(index);
    clickAt(menu, UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // Sets the panel before the flag, so when the flag goes on, the panel number is already the
  // intended one.
  void maximize(unsigned panel, bool on) {
    stateEnum("Maximized Panel")->set(panel);
    stateBool("Is Panel Maximized")->set(on);
  }
};

// Rect takes left, right, top and bottom, with the last pixel included. A 400 x 300 meter gives 28
// columns to the magnitude ruler and 19 rows to the time ruler, which leaves a plot of 372 x 281.
TEST_F(LoudnessView, ChildrenAreMadeInOrderAndLaidOutAroundThePlot) {
  make(400, 300);
  const char* names[] = {"LoudnessHistoryMeter time ruler", "LoudnessHistoryMeter mag ruler",
                         "LoudnessHistoryMeter grid overlay",
                         "LoudnessHistoryMeter Legend",     "Loudness History Zoom Out Button",
                         "Loudness History Copy Data Button", "Loudness History Copy Image Button"};
  std::vector<std::string> made;
  for (UI::Window* w : meter->getChildren()) made.push_back(str(w->getName()));
  // Stops the test on a different count, since the loop below indexes the table of names by child.
  ASSERT_EQ(made.size(), sizeof names / sizeof names[0]);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i], names[i]) << i;
  for (UI::Window* w : meter->getChildren())
    EXPECT_EQ(w->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry) << str(w->getName());

  EXPECT_EQ(meter->getTimeRuler()->getRect(), Rect(0, 371, 281, 299));
  EXPECT_TRUE(meter->getTimeRuler()->isBorderSuppressed());
  EXPECT_EQ(meter->getMagRuler()->getRect(), Rect(372, 399, 0, 280));
  EXPECT_EQ(meter->getGridOverlay()->getRect(), Rect(0, 371, 0, 280));
  // The scales span exactly the plot: columns 0 to 371 and rows 0 to 280.
  EXPECT_EQ(meter->getTimeScale()->pixelLength, 372);
  EXPECT_EQ(meter->getMagScale()->getLength(), 281);
  ASSERT_NE(meter->getMagRuler()->getCaption(), nullptr);
  EXPECT_EQ(str(meter->getMagRuler()->getCaption()->getText()), "LUFS");
  const Rect legend = meter->getLegend()->getRect();
  EXPECT_EQ(legend.left, 10);
  EXPECT_EQ(legend.top, 5);
  EXPECT_EQ(legend.width(), 270);
  const Rect zoom = meter->getZoomOutButton()->getRect();
  EXPECT_EQ(zoom.right, 400 - 40 - 1);
  EXPECT_EQ(zoom.top, 7);
  // The copy buttons stand either side of the middle, column 200: one ends at 194, the other
  // starts at 205, with ten free columns between them.
  EXPECT_EQ(meter->getCopyDataButton()->getRect().right, 200 - 5 - 1);
  EXPECT_EQ(meter->getCopyImageButton()->getRect().left, 205);
  EXPECT_EQ(meter->getCopyImageButton()->getRect().top, 7);
  EXPECT_EQ(str(meter->getCopyDataButton()->getCaptionText()), "Copy Data");
  EXPECT_EQ(str(meter->getCopyImageButton()->getCaptionText()), "Copy Image");
  EXPECT_EQ(str(meter->getZoomOutButton()->getCaptionText()), "Zoom Out");
  // The legend's three items carry the trace names, bound to the state's parameters.
  UI::Varnel::SaffronLegend* l = meter->getLegend();
  ASSERT_EQ(l->getItemCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(str(l->getItem(i).label->getText()), LoudnessHistoryMeter::kTraceTable[i].name);
    // Compares pointers: the legend item must hold the state's own parameter, so that a change on
    // either side is seen by the other.
    EXPECT_EQ(l->getItemParam(i), stateBool(("LoudnessHistory Trace " + std::to_string(i) + " Enabled").c_str()));
  }
  // The momentary trace starts switched off, the other two switched on.
  EXPECT_FALSE(meter->isTraceEnabled(0));
  EXPECT_TRUE(meter->isTraceEnabled(1));
  EXPECT_TRUE(meter->isTraceEnabled(2));
  // A new meter follows the whole time axis, so there is nothing to zoom out of.
  EXPECT_FALSE(meter->getZoomOutButton()->isVisible());
}

TEST_F(LoudnessView, LegendAndCopyButtonsShowOnlyWhileTheLoudnessPanelIsMaximized) {
  make();
  struct Case {
    unsigned panel;
    bool maximized;
    bool shown;
  };
  // Both conditions are needed: panel 4 and the maximised flag. The last case repeats the first,
  // to show that the controls come back after being hidden.
  const Case cases[] = {{4, true, true}, {4, false, false}, {0, true, false}, {3, true, false}, {4, true, true}};
  for (const Case& c : cases) {
    // The meter already exists here, so it has to react to the parameters changing.
    maximize(c.panel, c.maximized);
    SCOPED_TRACE(std::to_string(c.panel) + (c.maximized ? " maximized" : ""));
    EXPECT_EQ(meter->getLegend()->isVisible(), c.shown);
    EXPECT_EQ(meter->getCopyDataButton()->isVisible(), c.shown);
    EXPECT_EQ(meter->getCopyImageButton()->isVisible(), c.shown);
    // This button depends on the zoom, not on the maximised panel.
    EXPECT_FALSE(meter->getZoomOutButton()->isVisible());
  }
  // A meter made while maximised starts with them shown.
  make();
  // The state still holds the last case, panel 4 maximised, so the new meter has to read it while
  // being made rather than wait for a change.
  EXPECT_TRUE(meter->getLegend()->isVisible());
}

TEST_F(LoudnessView, ALegendClickTogglesItsTraceInOneGesture) {
  make();
  // Makes the legend visible, which the real mouse press further down needs.
  maximize(4, true);
  Controller::BoolParam* momentary = stateBool("LoudnessHistory Trace 0 Enabled");
  host.events.clear();
  meter->onLegendClicked(0);
  EXPECT_TRUE(momentary->get());
  EXPECT_EQ(host.events, std::vector<std::string>(
                             {"begin LoudnessHistory Trace 0 Enabled", "end LoudnessHistory Trace 0 Enabled"}));
  // A press on the legend's first item reaches the handler.
  UI::Varnel::SaffronLegend* legend = meter->getLegend();
  // The press lands on the swatch's left edge, halfway down, so the swatch belongs to the
  // clickable part of the item and not just its label.
  const Rect swatch = legend->getItem(0).swatch;
  clickAt(legend, UI::Point(swatch.left, (swatch.top + swatch.bottom) / 2));
  EXPECT_FALSE(momentary->get());
  // An index past the three items is ignored.
  meter->onLegendClicked(7);  // no such item
  EXPECT_FALSE(momentary->get());
}

TEST_F(LoudnessView, RulerMenusZoomOutAndChooseTheScaleType) {
  // The preference is read while the meter is made, so it is set first and a new meter is made for
  // each value. 0 stands for Decibel, 1 for 90 dB and 2 for 120 dB.
  preferences.SetInt(String("LoudnessHistoryMagScaleType"), 2);
  make();
  EXPECT_EQ(meter->getMagScale()->scaleType, UI::MagScaleType::Db120PlusInf) << "from the preference";
  preferences.SetInt(String("LoudnessHistoryMagScaleType"), 0);
  make();
  EXPECT_EQ(meter->getMagScale()->scaleType, UI::MagScaleType::Decibel);

  deliver(batch(100, 0, 480, 1, 1, 1));
  // A partial view of the 48000 samples ends following, so that the menu entry has something to
  // undo.
  meter->getTimeScale()->setViewRange(UI::TimeScale::SampleRange(100, 2000), false);
  ASSERT_FALSE(meter->isFollowing());
  meter->showTimeRulerMenu();
  UI::Menu* menu = meter->getMenu();
  ASSERT_TRUE(menu && menu->isVisible());
  ASSERT_EQ(menu->getItemCount(), 1u);
  EXPECT_EQ(str(menu->getItemText(0)->getText()), "Zoom Out Full");
  clickItem(menu, 0);
  EXPECT_TRUE(meter->isFollowing());
  EXPECT_EQ(meter->getTimeScale()->view.max, meter->getHistory().totalLength() - 1);

  // Moves one end of the range, so that the reset by the menu's second entry can be seen.
  stateFloat("LoudnessHistory Magnitude Range Minimum")->set(-40.0f);
  meter->showMagRulerMenu();
  menu = meter->getMenu();
  UI::Menu* scales = meter->getScaleMenu();
  ASSERT_EQ(menu->getItemCount(), 2u);
  EXPECT_EQ(str(menu->getItemText(0)->getText()), "Magnitude Scale");
  EXPECT_EQ(menu->getItemSubmenu(0), scales);
  EXPECT_EQ(str(menu->getItemText(1)->getText()), "Zoom Out Full");
  ASSERT_EQ(scales->getItemCount(), 3u);
  // The angle brackets mark the scale type in use.
  EXPECT_EQ(str(scales->getItemText(0)->getText()), "< Decibel >");
  EXPECT_EQ(str(scales->getItemText(1)->getText()), "90 dB + Inf.");
  EXPECT_EQ(str(scales->getItemText(2)->getText()), "120 dB + Inf.");
  clickItem(menu, 1);
  EXPECT_EQ(stateFloat("LoudnessHistory Magnitude Range Minimum")->get(), -50.0f);

  meter->showMagRulerMenu();
  // Both menus are fetched again after reopening instead of relying on the pointers from the first
  // time.
  menu = meter->getMenu();
  scales = meter->getScaleMenu();
  // Over its item the submenu opens; choosing an entry sets the type and remembers it.
  const Rect more = menu->getItemRect(0);
  // Calls the handler directly, with a point relative to the menu.
  EXPECT_TRUE(menu->onMouseMove(UI::Point(5, more.top + 5), 0));
  ASSERT_TRUE(scales->isVisible());
  const Rect second = scales->getItemRect(1);
  // The press goes to the parent menu, which passes it on to its open submenu. The point must
  // therefore be in the parent's coordinates: the submenu's offset from the parent plus a spot
  // inside the second entry.
  EXPECT_TRUE(menu->onMouseLeftPress(
      scales->getAbsolutePosition() - menu->getAbsolutePosition() + UI::Point(5, second.top + 5), 0));
  EXPECT_EQ(meter->getMagScale()->scaleType, UI::MagScaleType::Db90PlusInf);
  // The preference now holds the entry's index, 1, where it held 0.
  EXPECT_EQ(preferences.GetInt(String("LoudnessHistoryMagScaleType"), -1), 1);
}

TEST_F(LoudnessView, ADragOverThePlotZoomsBothAxesAndLeavesFollowing) {
  make(400, 300);
  deliver(batch(200, 0, 480, 1, 1, 1));
  ASSERT_TRUE(meter->isFollowing());
  const uint64_t total = meter->getHistory().totalLength();
  // Both corners, (100, 60) and (250, 200), lie well inside the 372 x 281 plot, so each of the
  // four limits checked below has to move inwards.
  mouse(UI::MouseLeftDown, 100, 60, UI::EventFlagButton);
  mouse(UI::MouseMove, 250, 200, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, 250, 200, UI::EventFlagButton);
  EXPECT_FALSE(meter->isFollowing());
  EXPECT_TRUE(meter->getZoomOutButton()->isVisible());
  const UI::TimeScale* scale = meter->getTimeScale();
  EXPECT_GT(scale->view.min, 0u);
  EXPECT_LT(scale->view.max, total - 1);
  const float low = stateFloat("LoudnessHistory Magnitude Range Minimum")->get();
  const float high = stateFloat("LoudnessHistory Magnitude Range Maximum")->get();
  // The starting range is -50 to 0, and zooming changes it through the state's parameters.
  EXPECT_GT(low, -50.0f);
  EXPECT_LT(high, 0.0f);
  // The zoom-out button brings both back.
  clickAt(meter->getZoomOutButton(), UI::Point(5, 5));
  // The click can reach the button because the zoom has just made it visible.
  EXPECT_TRUE(meter->isFollowing());
  EXPECT_EQ(scale->view.max, total - 1);
  EXPECT_EQ(stateFloat("LoudnessHistory Magnitude Range Minimum")->get(), -50.0f);
}

TEST_F(LoudnessView, TheMeterDrawsItsTracesAgainstTheTarget) {
  // Palette, target, traces and the maximised panel are set before the meter is made, so the
  // picture shows them from the start, legend included.
  canvas->setPalette(new UI::VarnelPalette());
  levelFloat("Loudness Target")->set(-23.0f);
  for (unsigned i = 0; i < 3; ++i)
    stateBool(("LoudnessHistory Trace " + std::to_string(i) + " Enabled").c_str())->set(true);
  maximize(4, true);
  make(400, 160);
  // A slow swell past the target and back, the momentary value above the short-term one.
  std::vector<LevelResult*> b;
  // 60 results of 0.1 s. The short-term value rises from -40 to about -10 and falls back, with the
  // momentary value 4 dB above it. The integrated value climbs evenly to -22.3 and passes the
  // target of -23 at k = 57, so each trace has parts on both sides of the target.
  for (unsigned k = 0; k < 60; ++k) {
    const double swell = -40.0 + 30.0 * std::sin(3.14159265 * k / 59.0);
    const std::vector<LevelResult*> one =
        batch(1, k * 4800u, 4800, power(swell + 4.0), power(swell), power(-40.0 + 0.3 * k));
    // Each result is made by its own batch() call because its powers differ. The pointers stay
    // valid as more are added, since the fixture keeps the records in a deque that grows only at
    // its end.
    b.push_back(one[0]);
  }
  deliver(b);
  // One point per result: 60 is far below the limit at which points are merged. A different count
  // stops the test before the pictures are compared.
  ASSERT_EQ(meter->getHistory().points().size(), 60u);
  EXPECT_TRUE(matchesGolden(render(meter, 0xFF101010u), "varnel-loudness-history"));
}

TEST_F(LoudnessView, ThePanelsAreaGivesTheMeterItsSizeAndResetsTheHistory) {
  // make() is not called, so the panel's meter is the only one listening to the level element.
  UI::Varnel::LoudnessPanel* panel =
      new UI::Varnel::LoudnessPanel(frame, root, String("Loudness History Panel"), &level, services);
  EXPECT_EQ(str(panel->getTitleText()->getText()), "Loudness History");
  EXPECT_EQ(panel->getMinimumWidth().get(), 390);
  EXPECT_EQ(panel->getMinimumHeight().get(), 80);
  UI::Varnel::LoudnessArea* area = panel->getArea();
  ASSERT_EQ(panel->getContent(), area);
  EXPECT_EQ(str(area->getName()), "Hud Level");
  LoudnessHistoryMeter* m = area->getMeter();
  EXPECT_EQ(str(m->getName()), "Loudness History Meter");
  // First a larger and then a smaller size, so the meter has to follow both ways. Its rectangle is
  // relative to the area and fills it, with the time ruler on the last row.
  for (const UI::Size size : {UI::Size(500, 200), UI::Size(420, 120)}) {
    panel->setBounds(0, 0, size.width, size.height);
    EXPECT_EQ(m->getRect(), Rect(0, area->getWidth() - 1, 0, area->getHeight() - 1));
    EXPECT_EQ(m->getTimeRuler()->getRect().bottom, area->getHeight() - 1);
  }
  deliver(batch(10, 0, 480, 1, 1, 1));
  EXPECT_EQ(m->getHistory().points().size(), 10u);
  // The reset leaves an axis of one sample and a view of 0 to 0, the same state as after a result
  // with the reset flag.
  panel->resetHistory();
  EXPECT_TRUE(m->getHistory().points().empty());
  EXPECT_EQ(m->getTimeScale()->length, 1u);
  EXPECT_EQ(m->getTimeScale()->view.min, 0u);
  EXPECT_EQ(m->getTimeScale()->view.max, 0u);
  // The panel is deleted here, ahead of the fixture's teardown, while the level element is still
  // alive to deliver once more.
  delete panel;
  // The meter's subscription went with it: nothing reaches a destroyed view.
  deliver(batch(1, 0, 480, 1, 1, 1));
}

}  // namespace

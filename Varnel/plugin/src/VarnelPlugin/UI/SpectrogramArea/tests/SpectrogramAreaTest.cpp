// The spectrogram area: its rulers and layout in 2D and 3D, the time scale,
// the frequency-scale menu, suspension and the OpenGL-failure warning.

#include <cmath>
#include <functional>
#include <string>

#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/tests/AreaTestSupport.h"
#include "ui/core/Frame.h"
#include "ui/core/SimpleTimer.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using namespace area_test;
using UI::Rect;

std::string str(const String& s) { return s.StdString(); }

// The tests steer an area through the base fixture: parameters switch its mode, rows sets the 2D
// rows its spectrogram reports, and draws decides whether a context can be made. Results are read
// from the area's getters and from the stored OpenGLFailed preference.
class SpectrogramAreas : public AreaFixture {
 protected:
  // Press and release go to the frame in absolute coordinates, so the click depends on the frame's
  // own routing to reach w.
  void clickAt(UI::Window* w, UI::Point local) {
    const UI::Point p = w->getAbsolutePosition() + local;
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  }
  static Rect bounds(const UI::Window* w) { return w->getRect(); }
};

// Setting the parameter is enough to build or drop the rulers; no layout call is needed. Edges are
// inclusive: 500 - 41 = 459 columns are 0 to 458 and 300 - 19 = 281 rows are 0 to 280. The
// frequency ruler gets columns 459 to 499 and the time ruler rows 281 to 299, and neither covers
// the corner where the strips meet.
TEST_F(SpectrogramAreas, In3DTheSpectrogramFillsTheAreaAndIn2DTheRulersTakeTheirStrips) {
  auto area = makeArea(500, 300);
  ASSERT_NE(area->getSpectrogram(), nullptr);
  ASSERT_TRUE(area->getTimer() && area->getTimer()->isStarted());
  EXPECT_EQ(bounds(area->getSpectrogram()), Rect(0, 499, 0, 299));
  EXPECT_TRUE(area->getFreqRulers().empty());
  EXPECT_EQ(area->getTimeRuler(), nullptr);

  boolParam("Spectrogram Is 2D").set(true);
  ASSERT_EQ(area->getFreqRulers().size(), 1u);
  EXPECT_EQ(bounds(area->getSpectrogram()), Rect(0, 458, 0, 280)) << "41 px narrower, 19 px lower";
  ASSERT_NE(area->getTimeRuler(), nullptr);
  EXPECT_EQ(bounds(area->getTimeRuler()), Rect(0, 458, 281, 299));
  EXPECT_EQ(bounds(area->getFreqRulers()[0].get()), Rect(459, 499, 0, 280));
  EXPECT_EQ(str(area->getFreqRulers()[0]->getName()), "Freq Ruler 0");
  // The ruler points at the spectrogram's own scale object, so both map frequencies the same way.
  EXPECT_EQ(area->getFreqRulers()[0]->getScale(), area->getSpectrogram()->getFreqScale());
  EXPECT_EQ(area->getFreqRulers()[0]->getOwnAlpha(), 128);
  EXPECT_FALSE(area->getTimeRuler()->isEnabled());
  EXPECT_EQ(area->getTimeRuler()->getOwnAlpha(), 128);

  boolParam("Spectrogram Is 2D").set(false);
  EXPECT_TRUE(area->getFreqRulers().empty());
  EXPECT_EQ(area->getTimeRuler(), nullptr);
  EXPECT_EQ(bounds(area->getSpectrogram()), Rect(0, 499, 0, 299));
}

// Each row is a lower edge and a height in a range from -1 to 1, so a height of 2 is the full 281
// px and a height of 1 gives 140.5, rounded to 141. Rulers stack by their rounded heights, not by
// the rows' lower edges: three of 94 add up to 282, and the two pairs of equal rows in view 1
// still get four separate places. In view 1 the time ruler exists but is hidden.
TEST_F(SpectrogramAreas, RowsGiveOneRulerEachStackedFromTheTop) {
  struct Case {
    unsigned view;
    std::vector<std::pair<float, float>> rows;
    std::vector<int> heights;
    bool timeRuler;
  };
  // H - 19 = 281; 281 × 2/3 × 0.5 = 93.67 -> 94; 281 × 0.5 × 0.5 = 70.25 -> 70.
  const Case cases[] = {
      {0, {{-1.0f, 2.0f}}, {281}, true},
      {2, {{1.0f / 3, 2.0f / 3}, {-1.0f / 3, 2.0f / 3}, {-1.0f, 2.0f / 3}}, {94, 94, 94}, true},
      {1, {{0.0f, 1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, 1.0f}}, {141, 141, 141, 141}, false},
      {2, {{0.5f, 0.5f}, {0.0f, 0.5f}, {-0.5f, 0.5f}, {-1.0f, 0.5f}}, {70, 70, 70, 70}, true},
  };
  boolParam("Spectrogram Is 2D").set(true);
  auto area = makeArea(500, 300);
  for (const Case& c : cases) {
    rows.rows = c.rows;
    // The view is first set to a different value, so the second set is a real change whatever the
    // previous case left behind. Without it, a case whose view is already current might keep the
    // rulers of the old rows.
    enumParam("Spectrogram 2D View").set(c.view == 0 ? 2 : 0);
    enumParam("Spectrogram 2D View").set(c.view);
    const auto& rulers = area->getFreqRulers();
    ASSERT_EQ(rulers.size(), c.rows.size()) << "view " << c.view;
    int y = 0;
    for (size_t i = 0; i < rulers.size(); ++i) {
      EXPECT_EQ(bounds(rulers[i].get()), Rect(459, 499, y, y + c.heights[i] - 1)) << "view " << c.view << " row " << i;
      EXPECT_EQ(str(rulers[i]->getName()), "Freq Ruler " + std::to_string(i));
      y += c.heights[i];
    }
    ASSERT_NE(area->getTimeRuler(), nullptr);
    EXPECT_EQ(area->getTimeRuler()->isVisible(), c.timeRuler) << "view " << c.view;
  }
  // A changed row count seen by the 2D layout rebuilds the rulers first.
  rows.rows = {{-1.0f, 2.0f}};
  // The last case left four rulers; no parameter changes here, so layout2D itself must notice that
  // one row remains.
  area->layout2D();
  ASSERT_EQ(area->getFreqRulers().size(), 1u);
  EXPECT_EQ(bounds(area->getFreqRulers()[0].get()), Rect(459, 499, 0, 280));
}

TEST_F(SpectrogramAreas, EveryRebuildMakesNewRulersAndTheTimeScaleFollowsTheShownSpan) {
  boolParam("Spectrogram Is 2D").set(true);
  auto area = makeArea(500, 300);
  ASSERT_EQ(area->getFreqRulers().size(), 1u);
  // The old addresses are kept for comparison only and must not be dereferenced after the rebuild,
  // which replaces the rulers.
  const UI::Window* before = area->getFreqRulers()[0].get();
  const UI::TimeRuler* ruler = area->getTimeRuler();
  area->rebuildRulers();
  EXPECT_NE(area->getFreqRulers()[0].get(), before);
  EXPECT_NE(area->getTimeRuler(), ruler);
  EXPECT_EQ(area->getChildren().size(), 3u) << "replaced rulers are detached: spectrogram and two rulers";

  // Rebuilt from the parameter: 10 s until the next 2D layout.
  const UI::TimeScale* fresh = nullptr;
  {
    enumParam("Spectrogram Scroll Speed").set(2);
    fresh = area->getTimeScale();
    ASSERT_NE(fresh, nullptr);
  }
  // The shown span is read after the history geometry is brought up to date and before layout2D,
  // which puts that span into the time scale.
  area->getSpectrogram()->updateHistoryGeometry();
  const value_range<float> shown = area->getSpectrogram()->getTimeRange();
  ASSERT_GT(shown.max - shown.min, 0.0f);
  area->layout2D();
  // The length is the span in seconds times 48000, cut to whole samples: 10 s would give 480000,
  // with a view from 0 to 479999. The arithmetic is done in double, since the comparison is exact.
  // A span of 0 would make n - 1 wrap around, which the assertion above rules out. The 459 pixels
  // are the width left of the frequency ruler.
  const auto n = uint64_t(double(shown.max - shown.min) * 48000.0);
  EXPECT_EQ(area->getTimeScale()->length, n);
  EXPECT_EQ(area->getTimeScale()->view.min, 0u);
  EXPECT_EQ(area->getTimeScale()->view.max, n - 1);
  EXPECT_EQ(area->getTimeScale()->pixelLength, 459);
}

// The submenu lists the scale types in the order of the parameter's values, so item 1, Mel, stores
// 1. The current type is marked with angle brackets, here Log for the 3 set at the start.
TEST_F(SpectrogramAreas, TheRulerMenuSetsTheFrequencyScaleType) {
  boolParam("Spectrogram Is 2D").set(true);
  enumParam("Spectrogram Mag Scale Type").set(3);
  auto area = makeArea(500, 300);
  ASSERT_EQ(area->getFreqRulers().size(), 1u);
  UI::SpectrogramFreqRuler* ruler = area->getFreqRulers()[0].get();
  ruler->rightClick();
  UI::Menu* menu = area->getMenu();
  UI::Menu* scales = area->getScaleMenu();
  ASSERT_TRUE(menu && menu->isVisible());
  ASSERT_EQ(menu->getItemCount(), 1u);
  EXPECT_EQ(str(menu->getItemText(0)->getText()), "Frequency &Scale");
  EXPECT_EQ(menu->getItemSubmenu(0), scales);
  ASSERT_EQ(scales->getItemCount(), 6u);
  const char* names[] = {"Linear", "Mel", "Bark", "< Log >", "Extended Log", "Flat Log"};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(str(scales->getItemText(i)->getText()), names[i]);

  // Dismissed: nothing changes.
  menu->close();
  EXPECT_EQ(enumParam("Spectrogram Mag Scale Type").get(), 3u);

  ruler->rightClick();
  const Rect item = menu->getItemRect(0);
  // Moving over the only item opens the submenu, which has to be visible before an entry in it can
  // be pressed.
  EXPECT_TRUE(menu->onMouseMove(UI::Point(5, item.top + 5), 0));
  ASSERT_TRUE(scales->isVisible());
  const Rect mel = scales->getItemRect(1);
  // The press goes to the parent menu, in the parent's coordinates, although the point lies in the
  // submenu. The difference of the two absolute positions converts it, and the parent passes the
  // press on.
  EXPECT_TRUE(
      menu->onMouseLeftPress(scales->getAbsolutePosition() - menu->getAbsolutePosition() + UI::Point(5, mel.top + 5), 0));
  EXPECT_EQ(enumParam("Spectrogram Mag Scale Type").get(), 1u);
  EXPECT_EQ(area->getSpectrogram()->getFreqScale()->scaleType, UI::FreqScaleType::Mel);
  ASSERT_EQ(area->getFreqRulers().size(), 1u);
  EXPECT_EQ(area->getFreqRulers()[0]->getScale()->scaleType, UI::FreqScaleType::Mel);
  EXPECT_FALSE(area->getFreqRulers()[0]->onMouseWheel(UI::Point(5, 5), 120, 0)) << "no wheel zoom";
}

// Both signals follow real changes: the second suspend emits nothing, and a resume with a live
// spectrogram emits nothing either.
TEST_F(SpectrogramAreas, SuspendingDestroysOnceAndResumingMakesItAgain) {
  boolParam("Spectrogram Is 2D").set(true);
  auto area = makeArea(500, 300);
  std::vector<bool> suspended;
  int created = 0;
  area->suspendedChanged.connect([&](bool s) { suspended.push_back(s); });
  area->spectrogramCreated.connect([&]() { ++created; });

  area->setSuspended(false);
  EXPECT_TRUE(suspended.empty()) << "resuming while a spectrogram exists emits nothing";
  area->setSuspended(true);
  area->setSuspended(true);
  EXPECT_EQ(area->getSpectrogram(), nullptr);
  EXPECT_TRUE(area->getFreqRulers().empty());
  EXPECT_EQ(area->getTimeRuler(), nullptr);
  EXPECT_EQ(area->getTimeScale(), nullptr);
  EXPECT_EQ(suspended, std::vector<bool>{true});
  area->onTick();  // nothing to tick

  // 7 is neither of the values the area is seen to store, so the 1 read below must have been
  // written by the resume.
  prefs().SetInt(String("OpenGLFailed"), 7);
  area->setSuspended(false);
  ASSERT_NE(area->getSpectrogram(), nullptr);
  EXPECT_EQ(suspended, (std::vector<bool>{true, false}));
  EXPECT_EQ(created, 1);
  EXPECT_EQ(failedFlag(), 1) << "every new spectrogram stores the flag until its first good frame";
  drawAll();
  EXPECT_EQ(area->getFreqRulers().size(), 1u);
}

// The flag is 1 from construction until a tick finds that a frame was drawn. Drawing alone does
// not clear it, so the order is draw, then tick. If the process dies in between, the stored 1
// makes the next area open with the warning.
TEST_F(SpectrogramAreas, TheFailureFlagIsClearedByTheFirstGoodFrame) {
  boolParam("Spectrogram Is 2D").set(true);  // the widget's own 2D renderer
  std::unique_ptr<UI::SpectrogramArea> area(new UI::SpectrogramArea(frame, root, String("Hud Spectrogram"), &global(),
                                                                    &meter(), &state()));
  area->setBounds(0, 0, 500, 300);
  EXPECT_EQ(failedFlag(), 1) << "set before the first frame";
  area->onTick();
  EXPECT_EQ(failedFlag(), 1) << "not drawn yet";
  drawAll();
  ASSERT_FALSE(area->hasFailed());
  ASSERT_NE(area->getSpectrogram()->getView(), nullptr);
  area->onTick();
  EXPECT_EQ(failedFlag(), 0);
  EXPECT_TRUE(area->getSpectrogram()->hasRenderer());
}

// An orderly end before any good frame must take the flag back to 0; left at 1, it would make the
// next area start with the warning instead of a spectrogram.
TEST_F(SpectrogramAreas, ASpectrogramGoneBeforeItsFirstFrameLeavesNoWarningForNextTime) {
  // A panel that starts out of the overview suspends its new spectrogram at
  // once; an editor may close as fast. Neither is a crash.
  const struct {
    const char* name;
    // The owner is passed by reference so that a case can destroy the area itself; the later reset
    // then has nothing left to do.
    std::function<void(std::unique_ptr<UI::SpectrogramArea>&)> end;
  } cases[] = {
      {"suspended", [](std::unique_ptr<UI::SpectrogramArea>& a) { a->setSuspended(true); }},
      {"destroyed", [](std::unique_ptr<UI::SpectrogramArea>& a) { a.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().SetInt(String("OpenGLFailed"), 0);
    std::unique_ptr<UI::SpectrogramArea> area = makeArea();
    ASSERT_EQ(failedFlag(), 1) << "no good frame yet";
    c.end(area);
    EXPECT_EQ(failedFlag(), 0);
    area.reset();
    std::unique_ptr<UI::SpectrogramArea> next = makeArea();
    EXPECT_FALSE(next->hasFailed());
    EXPECT_NE(next->getSpectrogram(), nullptr);
  }
}

TEST_F(SpectrogramAreas, AFailureRecordedLastTimeShowsTheWarningUntilReEnabled) {
  prefs().SetInt(String("OpenGLFailed"), 1);
  std::unique_ptr<UI::SpectrogramArea> area = makeArea(600, 300);
  EXPECT_TRUE(area->hasFailed());
  EXPECT_EQ(area->getSpectrogram(), nullptr);
  UI::MultiText* text = area->getWarningText();
  UI::SaffronProperPushButton* button = area->getReEnableButton();
  ASSERT_TRUE(text && button);
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(str(text->getText()),
            "Tavro has detected a previous failure possibly related to OpenGL.\n"
            "As a precaution, the spectrogram has been disabled.");
  EXPECT_EQ(text->getWidth(), 300);
  const Rect t = bounds(text), b = bounds(button);
  // The text is half the area's width, so its left edge is (600 - 300) / 2 = 150.
  EXPECT_EQ(t.left, 150);
  // The 1 makes up for the inclusive bottom edge: a text from 140 to 159 would have its middle at
  // 300 / 2 = 150.
  EXPECT_EQ((t.top + t.bottom + 1) / 2, 150) << "centred";
  EXPECT_EQ(b.left, t.left);
  // With inclusive edges, a top 17 below the text's bottom leaves 16 empty rows between them.
  EXPECT_EQ(b.top, t.bottom + 17);
  EXPECT_EQ(b.width(), t.width());
  EXPECT_EQ(b.height(), t.height());

  // Suspension only stores its flag meanwhile.
  int events = 0;
  area->suspendedChanged.connect([&](bool) { ++events; });
  area->setSuspended(true);
  area->setSuspended(false);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(area->getSpectrogram(), nullptr);

  drawAll();
  clickAt(button, UI::Point(5, 5));
  EXPECT_FALSE(area->hasFailed());
  ASSERT_NE(area->getSpectrogram(), nullptr);
  EXPECT_FALSE(text->isVisible());
  EXPECT_FALSE(button->isVisible());
  // Re-enabling does not store 0: the new spectrogram has yet to show a good frame, so the flag
  // stands at 1 again.
  EXPECT_EQ(failedFlag(), 1);
}

// draws is cleared before makeArea because the context is tried while the area is being set up,
// and the failure is already visible when makeArea returns. Unlike a suspend before the first
// frame, this way of losing the spectrogram keeps the flag at 1.
TEST_F(SpectrogramAreas, AContextThatCannotBeMadeShowsTheWarning) {
  draws = false;
  auto area = makeArea(500, 300);
  EXPECT_TRUE(area->hasFailed());
  EXPECT_EQ(area->getSpectrogram(), nullptr);
  ASSERT_NE(area->getWarningText(), nullptr);
  EXPECT_TRUE(area->getWarningText()->isVisible());
  EXPECT_EQ(failedFlag(), 1) << "a reopened editor warns again";
}

// A new renderer leaves one repaint pending and the next tick uses it up, so two ticks add one to
// the count. Emitting rendererCreated by hand stands for a second renderer and arms the repaint
// again.
TEST_F(SpectrogramAreas, TheTickRepaintsTheRulersOnceAfterEachNewRenderer) {
  boolParam("Spectrogram Is 2D").set(true);
  auto area = makeArea(500, 300);
  area->onTick();
  area->onTick();
  EXPECT_EQ(area->getRulerRepaints(), 1u);
  area->getSpectrogram()->rendererCreated();
  area->onTick();
  area->onTick();
  EXPECT_EQ(area->getRulerRepaints(), 2u);
}

}  // namespace

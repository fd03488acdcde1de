/*
 * Checks the overlay that draws the selection and the playhead and turns mouse gestures into
 * requests. The overlay asks through two signals, one for seeks and one for selections, and the
 * fixture answers by calling setPlayheadPosition() and setSelection(), so the next step of a
 * gesture meets the accepted state. Further tests cover which rows take a press, the cursor, the
 * clipping of rectangles to the view, the drawn pixels and the amplitude zoom by wheel. The scales
 * are shared by pointer, and a test changes the view by changing a scale.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/session/SelectionOverlay.h"
#include "app/session/TransportState.h"
#include "ui/core/Cursor.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Range = value_range<unsigned long long>;
using UI::TimeScale;
using Cursor = UI::Cursor;
// A range with min above max is empty; the frequency ranges use the same form, 1.0 to 0.0.
const Range kEmpty(1, 0);
const unsigned kYellow = UI::SelectionOverlay::kPlayheadColor;

// The overlay at (0, 0) of the root, 100 x 30, over 100 samples: pixel x
// shows sample x. The fixture stands for the overlay's owner: it records
// both requests and, unless told otherwise, hands them back as the accepted
// selection and playhead.
class SelectionOverlayTest : public widget_test::WidgetFixture {
 protected:
  SelectionOverlayTest() : time("Time", -1, -1, false), freq("Freq", true), amp("Amp") {
    time.setPixelLength(100);
    time.setLength(100);
    time.setViewRange(TimeScale::SampleRange(0, 99), false);
    overlay = new UI::SelectionOverlay(nullptr, frame, root, "Selection Overlay", &time, &freq, &amp, &transport);
    overlay->setBounds(0, 0, 100, 30);
    overlay->seekRequested.connect([this](unsigned long long s) {
      seeks.push_back(s);
      // With applySeeks off the request is recorded but the playhead stays where it was, as with
      // an owner that has not followed it.
      if (applySeeks) overlay->setPlayheadPosition(s);
    });
    overlay->selectionChanged.connect([this](Range r, value_range<float> f) {
      selections.push_back(r);
      EXPECT_GT(f.min, f.max) << "the overlay's gestures carry the empty frequency range";
      overlay->setSelection(r, f);
    });
  }

  Range selection() const {
    Range r;
    value_range<float> f;
    overlay->getSelection(r, f);
    return r;
  }

  UI::TimeScale time;
  UI::FreqScale freq;
  UI::AmpScale amp;
  UI::TransportState transport;
  UI::SelectionOverlay* overlay = nullptr;
  bool applySeeks = true;
  std::vector<unsigned long long> seeks;
  std::vector<Range> selections;
};

struct Event {
  unsigned type;
  int x;
  unsigned flags = 0;
};
Event down(int x, unsigned flags = 0) { return {UI::MouseLeftDown, x, flags}; }
Event move(int x) { return {UI::MouseMove, x, UI::EventFlagButton}; }
Event up(int x) { return {UI::MouseLeftUp, x, 0}; }

// A gesture and the requests it must cause. The lists seeks and selections are in order with
// repeats included, and final is the selection left at the end. An unset playhead keeps the one
// from the preceding case, so a case that depends on its position has to set it.
struct GestureCase {
  const char* name;
  Range initial;
  bool playing;
  checked_value<unsigned long long> playhead;
  bool applySeeks;
  std::vector<Event> events;
  std::vector<unsigned long long> seeks;
  std::vector<Range> selections;
  Range final;
};

TEST_F(SelectionOverlayTest, GesturesAskForSeeksAndSelections) {
  const unsigned cmd = UI::EventFlagCommand;
  // A press away from the edges clears the selection and seeks; while stopped, a move that selects
  // also seeks to the selection's start. The first case therefore asks for 20 three times, once
  // for the press and once for each of two moves, and its release adds nothing. An edge drag does
  // not clear: the press at 37 keeps 40 to 60, and the move to 30 makes it 30 to 60.
  const GestureCase cases[] = {
      {"drag right selects, the playhead follows the start while stopped", kEmpty, false, {}, true,
       {down(20), move(30), move(40), up(40)}, {20, 20, 20}, {kEmpty, Range(20, 30), Range(20, 40)}, Range(20, 40)},
      {"drag left puts the anchor at the end", kEmpty, false, {}, true, {down(50), move(30), up(30)}, {50, 30},
       {kEmpty, Range(30, 50)}, Range(30, 50)},
      {"a press clears and seeks; a release without a move adds nothing", Range(10, 60), false, {}, true,
       {down(20), up(20)}, {20}, {kEmpty}, kEmpty},
      {"a move of 1 pixel is still a click: the release clears", kEmpty, false, {}, true,
       {down(20), move(21), up(21)}, {20}, {kEmpty, kEmpty}, kEmpty},
      {"10 pixels right and back to 1 pixel from the press clear on release", kEmpty, false, {}, true,
       {down(20), move(30), move(21), up(21)}, {20, 20}, {kEmpty, Range(20, 30), kEmpty}, kEmpty},
      {"within 4 pixels of the start drags the start edge; release seeks to the new start", Range(40, 60), false,
       {}, true, {down(37), move(30), up(30)}, {30, 30}, {Range(30, 60)}, Range(30, 60)},
      {"within 4 pixels of the end drags the end edge", Range(40, 60), false, uint64_t(40), true,
       {down(64), move(70), up(70)}, {40}, {Range(40, 70)}, Range(40, 70)},
      {"midway between two near edges takes the end edge", Range(40, 46), false, uint64_t(40), true,
       {down(43), move(50), up(50)}, {40}, {Range(40, 50)}, Range(40, 50)},
      {"5 pixels from an edge starts a new selection", Range(40, 60), false, {}, true, {down(35), move(25), up(25)},
       {35, 25}, {kEmpty, Range(25, 35)}, Range(25, 35)},
      {"Ctrl+click only seeks, also on an edge", Range(40, 60), false, {}, true, {down(40, cmd), move(50), up(50)},
       {40}, {}, Range(40, 60)},
      {"while playing a drag leaves the playhead alone", kEmpty, true, {}, true, {down(20), move(30), up(30)}, {20},
       {kEmpty, Range(20, 30)}, Range(20, 30)},
      {"while playing a playhead after the new end goes to its start", kEmpty, true, uint64_t(80), false,
       {down(20), move(30), up(30)}, {20, 20}, {kEmpty, Range(20, 30)}, Range(20, 30)},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    overlay->setSelection(c.initial, value_range<float>(1.0f, 0.0f));
    if (c.playhead.valid()) overlay->setPlayheadPosition(c.playhead.get());
    transport.playing = c.playing;
    // In the last case the seek that is not applied keeps the playhead at 80 during the drag; 80
    // lies after the new end 30, which brings the second seek to 20.
    applySeeks = c.applySeeks;
    // Cleared after the setup calls, so that requests they might cause are not counted.
    seeks.clear();
    selections.clear();
    for (const Event& e : c.events) mouse(e.type, e.x, 10, e.flags);
    EXPECT_EQ(seeks, c.seeks);
    EXPECT_EQ(selections, c.selections);
    EXPECT_EQ(selection(), c.final);
    EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  }
}

TEST_F(SelectionOverlayTest, TheBottomBandAndTheSegmentStripPassPressesOn) {
  // A plain window with this name is enough for the overlay to treat its rows as the strip. It is
  // created after the overlay and therefore lowered behind it.
  UI::Window strip(frame, root, "Segmentation View");
  strip.setBounds(0, 16, 100, 6);
  strip.lower();
  overlay->setProperty<int>("Selection Rect Bottom Margin", 8);
  // Rows 22..29 are the band, 16..21 the strip (right above the band).
  struct {
    int y;
    bool handled;
    unsigned cursor;
  } rows[] = {{29, false, Cursor::PointingHand}, {22, false, Cursor::PointingHand},
              {21, false, Cursor::PointingHand}, {16, false, Cursor::PointingHand},
              {15, true, Cursor::IBeam}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.y);
    seeks.clear();
    // The handlers are called directly, so the result is the overlay's own answer and not that of
    // a window behind it.
    overlay->onMouseMove(UI::Point(50, r.y), 0);
    EXPECT_EQ(overlay->getCursor().getKind(), r.cursor);
    EXPECT_EQ(overlay->onMouseLeftPress(UI::Point(50, r.y), 0), r.handled);
    EXPECT_EQ(seeks.size(), r.handled ? 1u : 0u);
    overlay->onMouseLeftRelease(UI::Point(50, r.y), 0);
  }
  strip.hide();
  EXPECT_TRUE(overlay->onMouseLeftPress(UI::Point(50, 18), 0)) << "a hidden strip takes nothing";
  overlay->onMouseLeftRelease(UI::Point(50, 18), 0);

  overlay->setSelection(Range(20, 40), value_range<float>(1.0f, 0.0f));
  ASSERT_EQ(overlay->getRects().size(), 1u);
  EXPECT_EQ(overlay->getRects().front().y1, 30 - 1 - 8) << "the rectangle ends above the band";
}

TEST_F(SelectionOverlayTest, CursorTellsWhatAPressWouldDo) {
  overlay->setSelection(Range(40, 60), value_range<float>(1.0f, 0.0f));
  // Edges are held up to 4 pixels away: 36 and 44 resize at the edge 40 but 45 does not, and at
  // the edge 60 the same holds for 64 and 65.
  struct {
    int x;
    unsigned cursor;
  } points[] = {{36, Cursor::ResizeLeftRight}, {44, Cursor::ResizeLeftRight}, {45, Cursor::IBeam},
                {64, Cursor::ResizeLeftRight}, {65, Cursor::IBeam}};
  for (const auto& p : points) {
    overlay->onMouseMove(UI::Point(p.x, 5), 0);
    EXPECT_EQ(overlay->getCursor().getKind(), p.cursor) << p.x;
  }
  time.setLength(0);
  time.setViewRange(TimeScale::SampleRange(1, 0), true);
  overlay->onMouseMove(UI::Point(50, 5), 0);
  EXPECT_EQ(overlay->getCursor().getKind(), unsigned(Cursor::Default)) << "empty view";
  // The press is taken although the view is empty, but there is no sample to seek to and no drag
  // to start, so the mouse is not captured.
  EXPECT_TRUE(overlay->onMouseLeftPress(UI::Point(50, 5), 0));
  EXPECT_TRUE(seeks.empty()) << "an empty view asks for nothing";
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

TEST_F(SelectionOverlayTest, RectanglesFollowTheView) {
  // A range includes its last sample, so 20 to 40 gives columns 20 to 40. An end outside the view
  // is cut to the border column and marked open: with the view from 30, the start 20 becomes
  // column 0 and the end 40 column 10. A selection wholly left of the view keeps a rectangle with
  // x1 below x0.
  struct {
    const char* name;
    Range view, selection;
    bool invisible, openLeft, openRight;
    int x0, x1;
  } cases[] = {
      {"inside", Range(0, 99), Range(20, 40), false, false, false, 20, 40},
      {"starts before the view", Range(30, 129), Range(20, 40), false, true, false, 0, 10},
      {"ends after the view", Range(0, 99), Range(50, 150), false, false, true, 50, 99},
      {"entirely left of the view", Range(50, 149), Range(10, 40), true, true, true, 0, -1},
  };
  time.setLength(200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    time.setViewRange(TimeScale::SampleRange(c.view.min, c.view.max), false);
    overlay->setSelection(c.selection, value_range<float>(1.0f, 0.0f));
    ASSERT_EQ(overlay->getRects().size(), 1u);
    const UI::SelectionOverlay::SelectionRect& r = overlay->getRects().front();
    EXPECT_EQ(r.isEmpty(), c.invisible);
    EXPECT_EQ(r.openLeft, c.openLeft);
    EXPECT_EQ(r.openRight, c.openRight);
    EXPECT_EQ(r.x0, c.x0);
    EXPECT_EQ(r.x1, c.x1);
  }
  // An empty selection has no rectangle at all, unlike one that is out of view.
  overlay->setSelection(kEmpty, value_range<float>(1.0f, 0.0f));
  EXPECT_TRUE(overlay->getRects().empty());
}

// The column and rows of the playhead, and the selection's fill and edges,
// drawn over black.
TEST_F(SelectionOverlayTest, DrawsThePlayheadDottedAndTheSelectionEdges) {
  // An opaque fill makes the expected pixels exact, with no blending over the black ground.
  overlay->setFillColor(0xFF0000FFu, uint8_t(255));
  overlay->setEdgeColor(0xFFFF0000u);
  overlay->setPlayheadPosition(70);
  overlay->setSelection(Range(20, 40), value_range<float>(1.0f, 0.0f));
  for (bool dotted : {true, false}) {
    SCOPED_TRACE(dotted ? "dotted" : "solid");
    overlay->setProperty<bool>("Dotted Lines", dotted);
    const golden::Pixels p = widget_test::renderAlone(overlay, 0xFF000000u);
    for (int y = 0; y < 30; ++y) {
      // When dotted, the playhead paints rows 0, 3, 6 and so on, and the edges rows 0, 2, 4. The
      // gaps of an edge show the fill, those of the playhead the ground.
      const bool on = !dotted || y % 3 == 0;
      EXPECT_EQ(p.at(70, y), on ? kYellow : 0xFF000000u) << y;
      const bool edge = !dotted || y % 2 == 0;
      EXPECT_EQ(p.at(20, y), edge ? 0xFFFF0000u : 0xFF0000FFu) << y;
      EXPECT_EQ(p.at(40, y), edge ? 0xFFFF0000u : 0xFF0000FFu) << y;
      EXPECT_EQ(p.at(30, y), 0xFF0000FFu) << y;
    }
    EXPECT_EQ(p.at(19, 0), 0xFF000000u);
    EXPECT_EQ(p.at(41, 0), 0xFF000000u);
  }
  // The playhead on the selection's start takes the place of that edge (the
  // opaque fill covers the playhead, drawn first).
  overlay->setPlayheadPosition(20);
  // Dotted Lines is still off from the last round, so the expectations are the same for each row:
  // plain fill at column 20 and an unbroken edge at 40.
  const golden::Pixels p = widget_test::renderAlone(overlay, 0xFF000000u);
  for (int y = 0; y < 30; ++y) {
    EXPECT_EQ(p.at(20, y), 0xFF0000FFu) << y;
    EXPECT_EQ(p.at(40, y), 0xFFFF0000u) << y;
  }
}

TEST_F(SelectionOverlayTest, LooksAsDrawn) {
  overlay->setBounds(0, 0, 40, 16);
  time.setPixelLength(40);
  time.setLength(40);
  time.setViewRange(TimeScale::SampleRange(0, 39), true);
  // The fill is translucent here, so the playhead at 14, drawn beneath the selection, shows
  // through it in the picture.
  overlay->setFillColor(0xFF3C8CE6u, uint8_t(120));
  overlay->setEdgeColor(0xFFFFFFFFu);
  overlay->setSelection(Range(8, 30), value_range<float>(1.0f, 0.0f));
  overlay->setPlayheadPosition(14);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(overlay, 0xFF202020u), "selection_overlay"));
}

TEST_F(SelectionOverlayTest, PlayheadOutsideTheViewIsNotDrawn) {
  overlay->setPlayheadPosition(50);
  EXPECT_EQ(overlay->getPlayheadX().get(), 50);
  time.setViewRange(TimeScale::SampleRange(60, 99), false);
  EXPECT_FALSE(overlay->getPlayheadX().valid());
  const golden::Pixels p = widget_test::renderAlone(overlay, 0xFF000000u);
  // Row 0 is painted by a dotted and by a solid playhead alike, so this row is enough to find one.
  for (int x = 0; x < 100; ++x) ASSERT_EQ(p.at(x, 0), 0xFF000000u) << x;
}

TEST_F(SelectionOverlayTest, CtrlWheelZoomsTheAmplitudeAroundZero) {
  // The limits span 10 against a range of 2, which leaves room for zooming out. The mouse is at
  // row 10 of 30, away from the middle, so a zoom around the pointer would give an uneven range.
  amp.laneCount = 1;
  amp.setLength(30);
  amp.setLimits(value_range<float>(-5.0f, 5.0f));
  amp.setRange(value_range<float>(-1.0f, 1.0f), false);
  EXPECT_FALSE(overlay->onMouseWheel(UI::Point(50, 10), 120, 0)) << "without Ctrl the waveform takes the wheel";
  EXPECT_FLOAT_EQ(amp.getRange().max, 1.0f);

  EXPECT_TRUE(overlay->onMouseWheel(UI::Point(50, 10), 120, UI::EventFlagCommand));
  const value_range<float> one = amp.getRange();
  EXPECT_LT(one.max - one.min, 2.0f);
  EXPECT_NEAR(one.max, -one.min, 0.1f) << "around the zero line";

  for (int i = 0; i < 60; ++i) overlay->onMouseWheel(UI::Point(50, 10), 120, UI::EventFlagCommand);
  const value_range<float> in = amp.getRange();
  EXPECT_GE(in.max - in.min, 0.25f) << "the zoom-in stops at a span of 0.25";
  // The last step may stop a little above 0.25, so a span from 0.25 to just under 0.285 is
  // accepted; a larger one would mean the zoom stopped too early.
  EXPECT_LT(in.max - in.min, 0.25f * 1.1f + 0.01f);

  for (int i = 0; i < 60; ++i) overlay->onMouseWheel(UI::Point(50, 10), -120, UI::EventFlagCommand);
  EXPECT_FLOAT_EQ(amp.getRange().min, -5.0f) << "the zoom-out stops at the limits";
  EXPECT_FLOAT_EQ(amp.getRange().max, 5.0f);

  // The wheel is still taken with an empty range, but a zoom step must not turn it into a usable
  // one.
  amp.setRange(value_range<float>(1.0f, 0.0f), true);
  EXPECT_TRUE(overlay->onMouseWheel(UI::Point(50, 10), 120, UI::EventFlagCommand));
  EXPECT_GT(amp.getRange().min, amp.getRange().max) << "an empty range stays empty";
}

}  // namespace

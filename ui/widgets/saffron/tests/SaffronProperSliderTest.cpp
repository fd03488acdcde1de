/*
 * Checks a slider with a thumb 25 pixels long, a double groove, a readout text and an optional
 * marker line. Positions count pixels of travel, the track length less the thumb, and position p
 * puts the thumb's centre at column 12 + p, or at row H - 13 - p when vertical. Most checks lay
 * the slider out, draw it into a recording context and look for exact rectangles, colours and
 * opacities. Drawing uses coordinates local to the slider, while mouse events use frame
 * coordinates, so the slider's place at (20, 30) is added there. The readout press needs the
 * platform's mouse position and has a fixture with a host window.
 */
#include <string>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronProperSlider.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Rect;
using UI::SaffronProperSlider;
using Fill = widget_test::RecordingDrawContext::Fill;

// Passed as the modifiers of a mouse event; a press that carries it is left unhandled by the
// slider.
const unsigned kShift = 0x10;

class SaffronSliders : public widget_test::WidgetFixture {
 protected:
  SaffronSliders() {
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
  }
  // Where the platform reports the mouse, in frame coordinates.
  static void pointAt(int x, int y) { UI::Native::getHeadlessPlatform().setMouseScreenPosition(UI::Point(x, y)); }
  // Bounds are set after construction, and layoutChildren is called at once so that travel, thumb
  // and readout match the new size before anything is checked.
  SaffronProperSlider* make(int w, int h, UI::Orientation o = UI::OrientationHorizontal) {
    auto* s = new SaffronProperSlider(frame, root, "Drive Slider", o);
    s->setBounds(20, 30, w, h);
    s->layoutChildren();
    return s;
  }
  static std::vector<Fill> drawn(SaffronProperSlider* s) {
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    return dc.fills;
  }
  // Looks for one fill that matches in all four values, wherever it stands in the list, so the
  // drawing order is not checked.
  static bool has(const std::vector<Fill>& fills, const Rect& r, int style, unsigned color, unsigned alpha) {
    for (const Fill& f : fills)
      if (f.rect == r && f.style == style && f.color == color && f.alpha == alpha) return true;
    return false;
  }
  // For places where just the geometry matters; colour, style and opacity are ignored.
  static bool hasRect(const std::vector<Fill>& fills, const Rect& r) {
    for (const Fill& f : fills)
      if (f.rect == r) return true;
    return false;
  }
};

TEST_F(SaffronSliders, TravelIsTheTrackLessTheThumbAndTheThumbIsDrawnAroundItsCentre) {
  SaffronProperSlider* s = make(60, 20);
  EXPECT_EQ(s->getTrackLength(), 35u);
  EXPECT_EQ(s->getThumbLength(), 25);
  // The travel is 60 - 25 = 35, so the centre runs from 12 to 12 + 35 = 47. Position 99 is past
  // the end and is drawn like 35.
  struct Case {
    unsigned position;
    int centre;
  } cases[] = {{0, 12}, {35, 47}, {99, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    s->setPosition(c.position);
    const std::vector<Fill> fills = drawn(s);
    // Outline one pixel in from the window's edges, centre line, two halves.
    EXPECT_TRUE(has(fills, Rect(c.centre - 11, c.centre + 11, 1, 18), 0, 0xFF000000u, 255));
    EXPECT_TRUE(has(fills, Rect(c.centre, c.centre, 1, 18), 1, 0xFF000000u, 255));
    EXPECT_TRUE(hasRect(fills, Rect(c.centre - 10, c.centre - 1, 2, 17)));
    EXPECT_TRUE(hasRect(fills, Rect(c.centre + 1, c.centre + 10, 2, 17)));
  }
  // The slider is still at the last position of the table: 47 + 11 = 58, one column short of the
  // window's last, 59.
  EXPECT_TRUE(has(drawn(s), Rect(36, 58, 1, 18), 0, 0xFF000000u, 255)) << "the outline ends on column 58";

  // Vertical: the centre at row H - 13 - p, growing upwards.
  SaffronProperSlider* v = make(21, 100, UI::OrientationVertical);
  EXPECT_EQ(v->getTrackLength(), 75u);
  v->setPosition(10);
  // Position 10 gives the centre row 100 - 13 - 10 = 77, and the outline reaches 11 rows to either
  // side, 66 to 88.
  EXPECT_TRUE(has(drawn(v), Rect(1, 19, 66, 88), 0, 0xFF000000u, 255));
  EXPECT_TRUE(has(drawn(v), Rect(1, 19, 77, 77), 1, 0xFF000000u, 255));
}

TEST_F(SaffronSliders, ResizingRescalesThePositionHalvesAwayFromZeroAndAShortTrackKeepsIt) {
  SaffronProperSlider* s = make(125, 20);
  ASSERT_EQ(s->getTrackLength(), 100u);
  s->setPosition(33);
  s->setBounds(20, 30, 75, 20);
  s->layoutChildren();
  EXPECT_EQ(s->getTrackLength(), 50u);
  // The position keeps its share of the travel: 33 x 50 / 100 = 16.5.
  EXPECT_EQ(s->getPosition(), 17u) << "16.5 rounds up";

  // A width of 24 is less than the thumb and would make the travel negative; a height of 2 is too
  // low to lay out. Both sizes must leave travel and position as they were.
  struct Case {
    int w, h;
  } unchanged[] = {{24, 20}, {75, 2}};
  for (const Case& c : unchanged) {
    SCOPED_TRACE(c.w * 100 + c.h);
    s->setBounds(20, 30, c.w, c.h);
    s->layoutChildren();
    EXPECT_EQ(s->getTrackLength(), 50u);
    EXPECT_EQ(s->getPosition(), 17u);
  }
  // A track exactly one thumb long has no travel.
  s->setBounds(20, 30, 25, 20);
  s->layoutChildren();
  EXPECT_EQ(s->getTrackLength(), 0u);
  EXPECT_EQ(s->getPosition(), 0u);

  // Long tracks: the product of travel and position passes 32 bits.
  s->setBounds(20, 30, 80025, 20);
  // The travel was 0 just before, so this rescaling must not divide by the old travel.
  s->layoutChildren();
  ASSERT_EQ(s->getTrackLength(), 80000u);
  s->setPosition(60000);
  s->setBounds(20, 30, 40025, 20);
  s->layoutChildren();
  EXPECT_EQ(s->getTrackLength(), 40000u);
  // 60000 of 80000 is three quarters, and so is 30000 of 40000.
  EXPECT_EQ(s->getPosition(), 30000u);
}

TEST_F(SaffronSliders, GrooveBandsLeaveTwoMiddleRowsAtAnEvenHeightAndOneAtAnOddHeight) {
  // The bands lie between rows 2 and height - 3. At height 20 they take rows 2 to 8 and 11 to 17,
  // leaving 9 and 10; at height 21 they take 2 to 9 and 11 to 18, leaving 10.
  struct Case {
    int height;
    Rect band1, band2;
  } cases[] = {{20, Rect(12, 23, 2, 8), Rect(12, 23, 11, 17)}, {21, Rect(12, 23, 2, 9), Rect(12, 23, 11, 18)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    SaffronProperSlider* s = make(60, c.height);
    s->setPosition(0);
    const std::vector<Fill> fills = drawn(s);
    const unsigned active = 0xE67FD4FFu, passive = 0x597FD4FFu;
    // Even at position 0 the active part has a width: it runs from column 12 to 12 + 11 = 23,
    // where the thumb's outline ends. The expected opacities are the top bytes of the two colours.
    EXPECT_TRUE(has(fills, c.band1, 1, active, 0xE6));
    EXPECT_TRUE(has(fills, c.band2, 1, active, 0xE6));
    // The passive bands span the whole travel, columns 12 to 47, and so lie under the active part
    // as well.
    EXPECT_TRUE(has(fills, Rect(12, 47, c.band1.top, c.band1.bottom), 1, passive, 0x59));
    EXPECT_TRUE(has(fills, Rect(12, 47, c.band2.top, c.band2.bottom), 1, passive, 0x59));
    EXPECT_TRUE(has(fills, Rect(2, 11, 2, c.height - 3), 1, active, 0xE6)) << "start cap";
    EXPECT_TRUE(has(fills, Rect(48, 57, 2, c.height - 3), 1, passive, 0x59)) << "end cap";
    delete s;
  }
  // Vertical: the bands split the width by the same rule.
  SaffronProperSlider* v = make(20, 100, UI::OrientationVertical);
  v->setPosition(0);
  const std::vector<Fill> fills = drawn(v);
  // At position 0 the centre is on row 87 and the thumb's outline begins on row 76, so these bands
  // end on row 75, just above it.
  EXPECT_TRUE(hasRect(fills, Rect(2, 8, 12, 75)));
  EXPECT_TRUE(hasRect(fills, Rect(11, 17, 12, 75)));
}

TEST_F(SaffronSliders, TheThumbHalvesBlendTheHandleOverDarkGreyInsideAnOpaqueBlackOutline) {
  // For blue 0xF0 at a = 128 the sum is 30720 + 7620 + 128 = 38468, and divided by 256 this is 150
  // = 0x96. At full opacity the same formula would give (255 x 240 + 128) / 256 = 239, yet the
  // first row expects 240: an opaque handle must keep its colour exactly.
  struct Case {
    unsigned handle;
    unsigned char windowAlpha;
    unsigned expected;
  } cases[] = {
      {0xFF1080F0u, 255, 0xFF1080F0u},
      {0x001080F0u, 255, 0xFF3C3C3Cu},
      // a = 128: (128 c + 127 * 60 + 128) / 256 per channel.
      {0x801080F0u, 255, 0xFF265E96u},
      {0x011080F0u, 255, 0xFF3C3C3Cu},
      {0xFEFF0000u, 255, 0xFFFD0000u},
      // The window's alpha scales the handle's opacity: 255 * 128 / 255 = 128.
      {0xFF1080F0u, 128, 0xFF265E96u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    // The palette is changed before the slider is made, so the slider starts with this handle
    // colour.
    canvas->getPalette()->setColor("SliderHandleColor", c.handle);
    SaffronProperSlider* s = make(60, 20);
    s->setAlpha(c.windowAlpha);
    s->setPosition(0);
    const std::vector<Fill> fills = drawn(s);
    // The opacity is already worked into the colour, so the halves themselves are drawn at 255
    // even when the window's alpha is 128.
    EXPECT_TRUE(has(fills, Rect(2, 11, 2, 17), 1, c.expected, 255));
    EXPECT_TRUE(has(fills, Rect(13, 22, 2, 17), 1, c.expected, 255));
    EXPECT_TRUE(has(fills, Rect(1, 23, 1, 18), 0, 0xFF000000u, 255));
    delete s;
  }
  // The colour's own top byte, 0 here, is ignored; the opacity is the second argument. White gives
  // (128 x 255 + 7620 + 128) / 256 = 157 = 0x9D.
  EXPECT_EQ(SaffronProperSlider::blendHandleColor(0x00FFFFFFu, 128), 0xFF9D9D9Du);
}

TEST_F(SaffronSliders, ThePixelsOfADisabledSliderAtHalfAlpha) {
  // Outside oracle for the blend and the outline: the memory context's pixels.
  canvas->getPalette()->setColor("SliderHandleColor", 0xFF1080F0u);
  SaffronProperSlider* s = make(60, 20);
  s->setPosition(0);
  s->setAlpha(128);
  s->setEnabled(false);
  const golden::Pixels px = render(s, 0xFF000000u);
  EXPECT_EQ(px.at(1, 1), 0xFF000000u);
  EXPECT_EQ(px.at(12, 10), 0xFF000000u) << "centre line";
  // The background is black, so a half drawn at the window's alpha would come out darker than this
  // blend.
  EXPECT_EQ(px.at(5, 5), 0xFF265E96u) << "opaque whatever the window's alpha";
  EXPECT_EQ(s->getGroupAlpha(), 255) << "the slider itself is not dimmed";
  ASSERT_NE(s->getReadout(), nullptr);
  // Disabling dims the readout through its group alpha, while the slider shows the state in its
  // grooves.
  EXPECT_EQ(s->getReadout()->getGroupAlpha(), 135);
  EXPECT_FALSE(s->getReadout()->isEnabled());
  // The active groove takes the passive opacity: 0x59 * 128 / 255 rounds to 45.
  const std::vector<Fill> fills = drawn(s);
  // The start cap keeps the active colour when disabled; just the opacity drops to the passive
  // one.
  EXPECT_TRUE(has(fills, Rect(2, 11, 2, 17), 1, 0xE67FD4FFu, 45));
  s->setEnabled(true);
  EXPECT_EQ(s->getReadout()->getGroupAlpha(), 255);
  EXPECT_TRUE(has(drawn(s), Rect(12, 47, 2, 8), 1, 0x597FD4FFu, 45));
  // Enabled again, the active opacity returns: 0xE6 x 128 / 255 = 115.45, so 115.
  EXPECT_TRUE(has(drawn(s), Rect(2, 11, 2, 17), 1, 0xE67FD4FFu, 115));
}

TEST_F(SaffronSliders, ReadoutHeightsFromThePaletteSizeTheReadoutBoxNotTheThumb) {
  struct Case {
    UI::Orientation orientation;
    const char* name;
    int value;
  } cases[] = {{UI::OrientationHorizontal, "SliderHReadoutHeightInt", 6},
               {UI::OrientationVertical, "SliderVReadoutHeightInt", 9},
               {UI::OrientationHorizontal, "SliderHReadoutHeightInt", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    canvas->getPalette()->setInt(c.name, c.value);
    const bool vertical = c.orientation == UI::OrientationVertical;
    // The long side is 100 in both orientations, so the travel is 75 whatever the readout height
    // is.
    SaffronProperSlider* s = make(vertical ? 21 : 100, vertical ? 100 : 21, c.orientation);
    EXPECT_EQ(s->getThumbLength(), 25);
    EXPECT_EQ(s->getTrackLength(), 75u);
    const Rect box = vertical ? s->getReadoutRectVertical() : s->getReadoutRectHorizontal();
    // The palette value becomes the box height unchanged, and 0 is accepted as a height.
    EXPECT_EQ(box.height(), c.value);
    EXPECT_EQ(box.width(), vertical ? 30 : 50);
    EXPECT_TRUE(s->getReadout()->isVisible()) << "a zero height hides nothing";
    delete s;
  }
}

TEST_F(SaffronSliders, TheReadoutSitsRightOfAHorizontalSliderAndUnderAVerticalOne) {
  // The palette's readout offset is -1 rows.
  SaffronProperSlider* h = make(100, 21);
  UI::Text* r = h->getReadout();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getParent(), root);
  EXPECT_FALSE(r->isAutoSize());
  EXPECT_EQ(r->getWidth(), 32);
  EXPECT_EQ(r->getHAlignment(), UI::HAlignmentCenter);
  EXPECT_EQ(r->getRect().left, 20 + 100 + 5);
  EXPECT_EQ(r->getRect().top, 30 + 10 - 1 - r->getHeight() / 2);
  const Rect box = h->getReadoutRectHorizontal();
  // The box is local to the slider: it starts 5 columns after the width of 100, is 50 wide, and
  // covers 12 rows starting 6 above the middle row 10. The text's offset of -1 does not move it.
  EXPECT_EQ(box, Rect(105, 154, 10 - 6, 10 - 6 + 11));
  EXPECT_EQ(h->getInlineEditorPlacement().first, 50);
  // The point is the middle of the box: 105 + 25 = 130 and 4 + 6 = 10.
  EXPECT_EQ(h->getInlineEditorPlacement().second, UI::Point(130, 10));

  SaffronProperSlider* v = make(21, 100, UI::OrientationVertical);
  UI::Text* vr = v->getReadout();
  v->setReadoutXOffset(3);
  EXPECT_TRUE(vr->isAutoSize());
  EXPECT_EQ(vr->getRect().left, 20 + 10 + 3 - vr->getWidth() / 2);
  EXPECT_EQ(vr->getRect().top, 30 + 100 - 1);
  // The box is 30 wide around column 10, so its centre is column 10: the readout offset of 3 moves
  // the text but not the editor.
  EXPECT_EQ(v->getInlineEditorPlacement().second, UI::Point(10 - 15 + 15, 99 + 6));

  // Shown exactly when the slider is.
  h->hide();
  // The readout is a child of root, so hiding the slider would not take it along by itself.
  EXPECT_FALSE(r->isVisible());
  h->show();
  EXPECT_TRUE(r->isVisible());
}

TEST_F(SaffronSliders, APressWithinElevenPixelsOfTheCentreGrabsTheThumbAndShiftPressesPassThrough) {
  SaffronProperSlider* s = make(125, 21);
  struct Case {
    // At position 50 the centre is local column 62, frame column 82. A press at 82 + 11 = 93 keeps
    // position 50, and moving on by 2 gives 52. A press at 94 jumps to 94 - 20 - 12 = 62, and the
    // same move gives 64.
    int offset;
    unsigned modifiers;
    bool handled;
    unsigned positionAfter;
    int dragFromPlus2;
  } cases[] = {
      {11, 0, true, 50, 52},   // on the thumb: keeps the grab offset
      {-11, 0, true, 50, 52},
      {12, 0, true, 62, 64},   // off the thumb: jumps to the point
      {-12, 0, true, 38, 40},
      {0, kShift, false, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // Set again for each row, because the drag of the row before has moved the thumb.
    s->setPosition(50);
    const int x = 20 + 12 + 50 + c.offset;
    EXPECT_EQ(mouse(UI::MouseLeftDown, x, 40, c.modifiers), c.handled);
    EXPECT_EQ(s->getPosition(), c.positionAfter);
    mouse(UI::MouseMove, x + 2, 40, c.modifiers);
    EXPECT_EQ(s->getPosition(), static_cast<unsigned>(c.dragFromPlus2));
    mouse(UI::MouseLeftUp, x + 2, 40, c.modifiers);
  }
  // Vertical: position = (H - 1) - y - 12.
  SaffronProperSlider* v = make(21, 100, UI::OrientationVertical);
  EXPECT_EQ(v->positionFromPoint(UI::Point(5, 87), false), 0);
  // Row 0 would give 99 - 0 - 12 = 87 and row 95 would give -8; both are held to the ends of the
  // travel, 75 and 0.
  EXPECT_EQ(v->positionFromPoint(UI::Point(5, 0), true), 75);
  EXPECT_EQ(v->positionFromPoint(UI::Point(5, 95), true), 0);
}

// The readout handlers read the mouse position from the platform, which
// answers only for a frame in a host window.
class HostedSaffronSliders : public widget_test::HostedFixture {
 protected:
  HostedSaffronSliders() {
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
  }
  // Takes frame coordinates and adds (100, 200) to get the screen position that the platform
  // reports.
  void pointAt(int x, int y) { platform().setMouseScreenPosition(UI::Point(100 + x, 200 + y)); }
  bool mouse(unsigned type, int x, int y) { return frame->handleMouseEvent(type, UI::Point(x, y), 0, 0); }
};

TEST_F(HostedSaffronSliders, PressingTheReadoutSignalsAndThenPressesTheSliderThere) {
  auto* s = new SaffronProperSlider(frame, root, "Drive Slider", UI::OrientationHorizontal);
  s->setBounds(20, 30, 125, 21);
  s->layoutChildren();
  s->setPosition(0);
  std::vector<std::string> log;
  s->readoutPressed.connect(s, [&]() { log.push_back("readout " + std::to_string(s->getPosition())); });
  s->pressed.connect(s, [&]() { log.push_back("pressed"); });
  UI::Text* r = s->getReadout();
  const int x = r->getRect().left + 3, y = r->getRect().top + r->getHeight() / 2;
  // Must come before the event: the readout's handler takes the point from the platform, not from
  // the event, so both are given the same place.
  pointAt(x, y);
  ASSERT_TRUE(mouse(UI::MouseLeftDown, x, y));
  mouse(UI::MouseLeftUp, x, y);
  // The point lies in the readout box: the base takes the focus and moves nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"readout 0", "pressed"}));
  EXPECT_EQ(frame->getFocusWindow(), s);
  EXPECT_EQ(s->getPosition(), 0u);

  // A double click on the readout opens the inline editor on its box.
  std::vector<std::string> entered;
  s->textEntered.connect(s, [&](const String& t) { entered.push_back(t.StdString()); });
  UI::Point editorCentre;
  // The callback stands in for the editor: it notes where the editor would open, supplies the text
  // and returns true to accept it. The accepted text then arrives through textEntered.
  UI::setInlineEditor([&](UI::InlineEdit& e) {
    editorCentre = e.centre;
    e.text = String("3.5");
    return true;
  });
  s->onReadoutDoubleClicked();
  // The callback holds references to locals of this test, so it is taken out again before they
  // end.
  UI::setInlineEditor(UI::InlineEditor());
  EXPECT_EQ(entered, std::vector<std::string>{"3.5"});
  EXPECT_EQ(editorCentre, s->localToFrame(s->getInlineEditorPlacement().second));
}

TEST_F(SaffronSliders, TheMarkerIsALineAcrossTheGroovesAtItsPositionInThePrimaryColour) {
  SaffronProperSlider* s = make(60, 20);
  // Keeps the thumb away from the marker: its outline covers columns 31 to 53, while marker
  // position 10 lies on column 12 + 10 = 22.
  s->setPosition(30);
  EXPECT_EQ(s->getMarkerColor(), 0x407FD4FFu);
  s->markerPosition = 10u;
  EXPECT_TRUE(has(drawn(s), Rect(22, 22, 2, 17), 1, 0x407FD4FFu, 0x40));
  // A colour set by code outlives palette changes.
  s->setMarkerColor(0xFFFF0000u);
  s->onPaletteChanged();
  EXPECT_TRUE(has(drawn(s), Rect(22, 22, 2, 17), 1, 0xFFFF0000u, 255));
  // An empty value removes the marker, unlike 0, which is a position. Pure red was used for
  // nothing else here, so its absence shows that the line is gone.
  s->markerPosition = checked_value<unsigned int>();
  for (const Fill& f : drawn(s)) EXPECT_NE(f.color, 0xFFFF0000u);

  SaffronProperSlider* v = make(20, 100, UI::OrientationVertical);
  v->markerPosition = 5u;
  // Position 5 lies on row 100 - 13 - 5 = 82, and the line crosses the grooves from column 2 to
  // 17.
  EXPECT_TRUE(hasRect(drawn(v), Rect(2, 17, 82, 82)));
}

}  // namespace

/*
 * Checks a slider with a round knob, and the group that surrounds it with labels, by three routes:
 * the rounded rectangles and image blits taken down by a recording context, pixels of a rendered
 * bitmap, and the rectangles and visibility of the texts beside it. TavroSliders sends mouse
 * events straight to its frame, while HostedTavroSliders has a platform whose mouse position can
 * be set, which a press on the readout needs. Both constructors load the module's resources, the
 * test fonts and the palette before a test makes a slider. Positions count from the left end of a
 * horizontal track and from the bottom of a vertical one.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroSlider.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Rect;
using UI::TavroSlider;
using Fill = widget_test::RecordingDrawContext::Fill;

// Passed to mouse() as the key state, so that the press counts as made with shift held.
const unsigned kShift = 0x10;
// The parentheses images' colours (draw-slider-images.py).
const unsigned kActiveRing = 0xFFE0E6ECu, kInactiveRing = 0xFF70767Cu;

// A test that makes a slider or group in each round of a loop deletes it at the end of the round,
// so that the next one does not share root with its forerunner.
class TavroSliders : public widget_test::WidgetFixture {
 protected:
  // The palette is on the canvas before a slider exists, so the colours a slider starts with are
  // those that palette() reads back.
  TavroSliders() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
  }
  // Lays the children out at once, so the readout already stands beside the slider when this
  // returns. The bounds are in root's coordinates: a width of 120 covers columns 20 to 139.
  TavroSlider* make(int w, int h, UI::Orientation o = UI::OrientationHorizontal) {
    auto* s = new TavroSlider(frame, root, "Drive", o);
    s->setBounds(20, 30, w, h);
    s->layoutChildren();
    return s;
  }
  // A name the palette lacks gives 0x12345678 rather than 0, because 0 is itself a colour these
  // tests meet and a missing entry could then pass unnoticed.
  unsigned palette(const char* name) const { return canvas->getPalette()->getColor(name).value_or(0x12345678u); }
  struct Drawing {
    std::vector<Fill> rounds;
    std::vector<widget_test::RecordingDrawContext::Blit> blits;
  };
  // Each call draws into a fresh recorder, so the lists hold a single pass in drawing order: the
  // track, then the bar if there is one, then the knob. The tests rely on that order when they use
  // front() for the track and back() for the knob.
  static Drawing drawn(TavroSlider* s) {
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    return Drawing{dc.roundRects, dc.blits};
  }
};

// Rect takes left, right, top and bottom, with the last column and row included: Rect(5, 11, 7,
// 13) is a knob of 7 by 7 pixels centred on (8, 10). The thumb takes 17 pixels of the length,
// which leaves 120 - 17 = 103 steps of travel.
TEST_F(TavroSliders, TrackFillKnobAndParenthesesFollowThePositionInBothOrientations) {
  TavroSlider* h = make(120, 21);
  EXPECT_EQ(h->getThumbLength(), 17);
  EXPECT_EQ(h->getTrackLength(), 103u);
  EXPECT_EQ(h->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  ASSERT_TRUE(h->editorAlignment.valid());
  EXPECT_EQ(h->editorAlignment.get(), 1u);
  const unsigned fill = palette("BaseColor"), track = palette("DialogGreyButtons");
  // In the horizontal row at 103 the knob starts at 103 + 5 = 108, the bar ends at 103 + 6 = 109,
  // just under the knob, and the image lies at 103 - 2 = 101. In the vertical row at 40 the knob's
  // top is 108 - 40 = 68 and the image's 101 - 40 = 61.
  struct Case {
    TavroSlider* slider;
    unsigned position;
    std::vector<Rect> rounds;  // track, [bar,] knob
    UI::Point image;
  } cases[] = {
      // b = 2: no bar at 0, the knob's centre at x = 8 and at W - 9 at the end.
      {h, 0, {Rect(7, 112, 9, 11), Rect(5, 11, 7, 13)}, UI::Point(-2, 0)},
      {h, 103, {Rect(7, 112, 9, 11), Rect(7, 109, 9, 11), Rect(108, 114, 7, 13)}, UI::Point(101, 0)},
      // c = 2, t = H - 14 - p: the knob's centre at y = H - 9 at 0, its bar down to H - 6.
      {nullptr, 0, {Rect(9, 11, 5, 110), Rect(9, 11, 108, 114), Rect(7, 13, 108, 114)}, UI::Point(0, 101)},
      {nullptr, 40, {Rect(9, 11, 5, 110), Rect(9, 11, 68, 114), Rect(7, 13, 68, 74)}, UI::Point(0, 61)},
  };
  // Made after the table, whose vertical rows hold a null slider; the loop puts this one in before
  // the row is used.
  TavroSlider* v = make(21, 120, UI::OrientationVertical);
  for (Case& c : cases) {
    if (!c.slider) c.slider = v;
    SCOPED_TRACE(std::to_string(c.slider->isVertical()) + " " + std::to_string(c.position));
    c.slider->setPosition(c.position);
    const Drawing d = drawn(c.slider);
    ASSERT_EQ(d.rounds.size(), c.rounds.size());
    for (size_t i = 0; i < c.rounds.size(); ++i) {
      EXPECT_EQ(d.rounds[i].rect, c.rounds[i]) << i;
      EXPECT_EQ(d.rounds[i].color, i == 0 ? track : fill) << i;
      EXPECT_EQ(d.rounds[i].alpha, 255u);
    }
    ASSERT_EQ(d.blits.size(), 1u);
    EXPECT_EQ(d.blits[0].at, c.image);
    // The whole image of 21 by 21 pixels is copied, whatever the position or orientation.
    EXPECT_EQ(d.blits[0].source, Rect(0, 20, 0, 20));
  }
}

// Horizontally, a bar right of the origin runs from origin + 7 to position + 6, so 20 and 50 give
// 27 to 56. Left of it the bar runs from position + 10 to origin + 9, so 20 and 10 give 20 to 29.
// Vertically it runs from 108 less the greater value to 114 less the smaller, which is 58 to 94
// for 20 and 50 in either order.
TEST_F(TavroSliders, WithAnOriginTheBarJoinsTheOriginAndTheKnobOnEitherSide) {
  struct Case {
    UI::Orientation orientation;
    unsigned origin, position;
    Rect bar;
  } cases[] = {
      {UI::OrientationHorizontal, 20, 50, Rect(27, 56, 9, 11)},
      {UI::OrientationHorizontal, 20, 10, Rect(20, 29, 9, 11)},
      {UI::OrientationHorizontal, 20, 20, Rect(27, 26, 9, 11)},  // empty: not drawn
      {UI::OrientationVertical, 20, 50, Rect(9, 11, 58, 94)},
      {UI::OrientationVertical, 50, 20, Rect(9, 11, 58, 94)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.position));
    const bool vertical = c.orientation == UI::OrientationVertical;
    TavroSlider* s = make(vertical ? 21 : 120, vertical ? 120 : 21, c.orientation);
    s->originPosition = c.origin;
    s->setPosition(c.position);
    const Drawing d = drawn(s);
    // With inclusive edges a bar one pixel wide has equal left and right, so an empty one shows as
    // right less than left, as with 27 and 26.
    const bool empty = c.bar.right < c.bar.left;
    ASSERT_EQ(d.rounds.size(), empty ? 2u : 3u);
    if (!empty) { EXPECT_EQ(d.rounds[1].rect, c.bar); }
    delete s;
  }
}

// Position 0 brings the ring's leftmost pixel to column 0 of row 2 + 8 = 10, where the rendered
// bitmap is sampled. The two states must differ in the pixel's colour alone, with the group alpha
// left at 255.
TEST_F(TavroSliders, DisablingSwitchesColoursAndImageWithoutDimming) {
  TavroSlider* s = make(120, 21);
  s->setAlpha(200);
  s->setPosition(0);
  UI::Text* readout = s->getReadout();
  ASSERT_NE(readout, nullptr);
  // Kept from before the slider is disabled, because the readout takes the label colour meanwhile
  // and must come back to this one.
  const unsigned readoutColor = s->getProperty<unsigned int>("Readout Text Color").get();
  EXPECT_EQ(readoutColor, palette("SliderReadoutColor"));
  EXPECT_EQ(readout->getColor(), readoutColor);
  // The ring's leftmost pixel, image (2, 10), lies at (p, b + 8).
  // At the slider's alpha: 0xE0 x 200 / 255 over black.
  EXPECT_NEAR(static_cast<int>((render(s, 0xFF000000u).at(0, 10) >> 16) & 0xFF), 0xE0 * 200 / 255, 1);
  // At full alpha the pixel can be compared exactly; at 200 the blend gives 224 * 200 / 255 = 175,
  // give or take one for rounding.
  s->setAlpha(255);
  EXPECT_EQ(render(s, 0xFF000000u).at(0, 10), kActiveRing);

  s->setEnabled(false);
  EXPECT_EQ(s->getGroupAlpha(), 255) << "not dimmed";
  EXPECT_EQ(render(s, 0xFF000000u).at(0, 10), kInactiveRing);
  const unsigned inactive = palette("BandViewInactiveButtonColor");
  EXPECT_EQ(inactive >> 24, 0u) << "the product's entry is transparent";
  const Drawing d = drawn(s);
  // The knob is the last rectangle drawn. Its colour value is the palette's, zero alpha byte
  // included, so the recorded alpha of 255 has to come from the slider.
  EXPECT_EQ(d.rounds.back().color, inactive);
  EXPECT_EQ(d.rounds.back().alpha, 255u) << "drawn at the slider's alpha, not the colour's";
  EXPECT_EQ(readout->getColor(), palette("SliderLabelColor"));

  s->setEnabled(true);
  EXPECT_EQ(drawn(s).rounds.back().color, palette("BaseColor"));
  EXPECT_EQ(readout->getColor(), readoutColor);
}

// The slider keeps a resolved colour beside each palette name. These steps change the name, the
// colour and the palette in turn and look at what the next drawing uses.
TEST_F(TavroSliders, ColourPropertiesNamePaletteEntries) {
  TavroSlider* s = make(120, 21);
  canvas->getPalette()->setColor("AccentColor", 0xFF00FF00u);
  s->setProperty<String>("Fill Color Palette ID", String("AccentColor"));
  EXPECT_EQ(s->getFillColor().get(), 0xFF00FF00u);
  // A fill colour set directly gives way to the state's colour at once.
  s->setProperty<unsigned int>("Fill Color", 0xFFFF0000u);
  EXPECT_EQ(drawn(s).rounds.back().color, 0xFF00FF00u);

  // An unknown name leaves the track colour without a value, yet the track still gets its
  // rectangle, in colour 0.
  s->setProperty<String>("Track Color Palette ID", String("NoSuchColor"));
  EXPECT_FALSE(s->getTrackColor().valid());
  EXPECT_EQ(drawn(s).rounds.front().color, 0u) << "drawn black";
  // A palette change puts the track back on the DialogGreyButtons entry, so the empty colour left
  // by the unknown name does not last.
  s->onPaletteChanged();
  EXPECT_EQ(s->getTrackColor().get(), palette("DialogGreyButtons"));
}

// The readout is a child of root, so its left edge is 20 + 120 + 5 = 145 for the horizontal
// slider. The box and the editor's point are relative to the slider, where the same edge is 125.
TEST_F(TavroSliders, TheReadoutSitsRightOfTheSliderInBothOrientationsAndFollowsItsVisibility) {
  struct Case {
    UI::Orientation orientation;
    int w, h;
  } cases[] = {{UI::OrientationHorizontal, 120, 21}, {UI::OrientationVertical, 21, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    TavroSlider* s = make(c.w, c.h, c.orientation);
    UI::Text* r = s->getReadout();
    s->setReadoutText(String("12.5"));
    EXPECT_EQ(r->getParent(), root);
    EXPECT_EQ(r->getRect().left, 20 + c.w + 5);
    EXPECT_EQ(r->getRect().top, 30 + c.h / 2 - r->getHeight() / 2);
    const Rect box = s->isVertical() ? s->getReadoutRectVertical() : s->getReadoutRectHorizontal();
    EXPECT_EQ(box.left, c.w + 5);
    EXPECT_EQ(box.top, c.h / 2);
    const std::pair<int, UI::Point> editor = s->getInlineEditorPlacement();
    // A readout narrower than 20 pixels gets 6 more for its editor: 19 becomes 25, while 20 stays
    // 20. The point that goes with the width is the middle of the readout.
    EXPECT_EQ(editor.first, r->getWidth() < 20 ? r->getWidth() + 6 : r->getWidth());
    EXPECT_EQ(editor.second, UI::Point(r->getWidth() / 2 + c.w + 5, c.h / 2));

    s->hide();
    EXPECT_FALSE(r->isVisible());
    s->show();
    EXPECT_TRUE(r->isVisible());
    // A zero box height hides it at the next placement, even after showing.
    (s->isVertical() ? s->readoutHeightVertical : s->readoutHeightHorizontal) = 0;
    s->placeReadout();
    EXPECT_FALSE(r->isVisible());
    // Hiding and showing the slider carries over to the readout without regard to the box height;
    // the zero height counts when placeReadout() runs.
    s->hide();
    s->show();
    EXPECT_TRUE(r->isVisible());
    delete s;
  }
}

TEST_F(TavroSliders, ADisabledSliderIgnoresItsReadoutAndShiftPressesPassThrough) {
  TavroSlider* s = make(120, 21);
  int presses = 0, edits = 0;
  s->readoutPressed.connect(s, [&]() { ++presses; });
  // Counts the requests and returns false, so a double click is seen to reach the editor hook
  // without an editor being opened.
  UI::setInlineEditor([&](UI::InlineEdit&) {
    ++edits;
    return false;
  });
  s->setEnabled(false);
  s->onReadoutPressed();
  s->onReadoutDoubleClicked();
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  s->setEnabled(true);
  s->onReadoutDoubleClicked();
  EXPECT_EQ(edits, 1) << "the box's centre opens the editor";
  // The hook is not tied to this slider and refers to the local counter, so it is taken out before
  // the test returns; a later edit would otherwise write to a variable that is gone.
  UI::setInlineEditor(UI::InlineEditor());
  s->onMouseLeftRelease(UI::Point(0, 0), 0);

  s->setPosition(40);
  // Frame point (80, 40) is (60, 10) in the slider, beyond a thumb that starts at 40 and is 17
  // long. The false result says that the press was not taken, and the position stays as it was.
  EXPECT_FALSE(mouse(UI::MouseLeftDown, 20 + 60, 40, kShift));
  EXPECT_EQ(s->getPosition(), 40u);
}

// The readout press reads the mouse from the platform: a hosted frame.
class HostedTavroSliders : public widget_test::HostedFixture {
 protected:
  HostedTavroSliders() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
  }
  // Frame point (x, y) corresponds to screen point (100 + x, 200 + y) here.
  void pointAt(int x, int y) { platform().setMouseScreenPosition(UI::Point(100 + x, 200 + y)); }
  // The platform's mouse is moved before the event is sent, because the readout's press handler
  // reads it from there and would otherwise start the drag from the previous place.
  bool mouse(unsigned type, int x, int y) {
    pointAt(x, y);
    return frame->handleMouseEvent(type, UI::Point(x, y), 0, 0);
  }
};

TEST_F(HostedTavroSliders, PressingTheReadoutDragsTheThumbFromTheMouseAsOneGesture) {
  auto* s = new TavroSlider(frame, root, "Drive", UI::OrientationHorizontal);
  s->setBounds(20, 30, 120, 21);
  s->layoutChildren();
  s->setReadoutText(String("0"));
  s->setPosition(10);
  std::vector<std::string> log;
  // The signals are connected after setPosition(10), so the log holds just what the gesture
  // causes.
  s->readoutPressed.connect(s, [&]() { log.push_back("readout"); });
  s->gestureBegin.connect(s, [&]() { log.push_back("begin"); });
  s->gestureEnd.connect(s, [&]() { log.push_back("end"); });
  s->positionChanged.connect(s, [&](unsigned p) { log.push_back("at " + std::to_string(p)); });
  const Rect r = s->getReadout()->getRect();
  const int x = r.left + 1, y = r.top + r.height() / 2;
  ASSERT_TRUE(mouse(UI::MouseLeftDown, x, y));
  EXPECT_EQ(frame->getFocusWindow(), s);
  // Four pixels to the left take the position from 10 to 6. The thumb moves by the mouse's
  // distance from the press and does not jump to the mouse, which is far right of the track.
  mouse(UI::MouseMove, x - 4, y);
  mouse(UI::MouseLeftUp, x - 4, y);
  EXPECT_EQ(log, (std::vector<std::string>{"readout", "begin", "at 6", "end"}));
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

// The parameter is declared outside the loop and so outlives both groups bound to it. Its value
// -12 is already in the readout when the group has been made.
TEST_F(TavroSliders, TheLeastGroupMakesItsSliderAndTextsAroundIt) {
  Controller::FloatParamMemory param(String("dB"), -12.0f, {-24.0f, 24.0f});
  struct Case {
    UI::Orientation orientation;
    UI::Size size;
  } cases[] = {{UI::OrientationHorizontal, UI::Size(100, 18)}, {UI::OrientationVertical, UI::Size(18, 100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    auto* g = new UI::TavroSliderGroup(frame, root, "Gain", "Gain", c.orientation, &param);
    g->setPosition(100, 80);
    EXPECT_EQ(g->getSize(), c.size);
    EXPECT_EQ(g->getDynamicLayout(), UI::Window::LayoutFactoryMade);
    TavroSlider* s = g->getTavroSlider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getName(), String("GainSlider"));
    EXPECT_EQ(s->getOrientation(), c.orientation);
    EXPECT_EQ(s->getReadout()->getParent(), root);
    EXPECT_EQ(s->getReadoutText(), String("-12"));
    for (UI::Text* t : {g->getLabel(), g->getUnitLabel()}) {
      EXPECT_EQ(t->getParent(), root);
      // The texts hang on root, beside the group, but are not marked to be deleted along with
      // root.
      EXPECT_FALSE(t->isDeleteWithParent());
      EXPECT_EQ(t->getColor(), palette("SliderLabelColor"));
    }
    g->setProperty<String>("Units", String("dB"));
    EXPECT_EQ(g->getUnitLabel()->getText(), String("dB"));
    EXPECT_EQ(g->getUnitLabel()->getRect().left, s->getReadout()->getRect().right + 1);
    // The part after the line break goes to a second label, which exists just as long as the text
    // has two lines: setting "Low" takes it away again.
    g->setProperty<String>("Label", String("Low\nShelf"));
    ASSERT_NE(g->getSecondLabel(), nullptr);
    EXPECT_EQ(g->getSecondLabel()->getText(), String("Shelf"));
    g->setProperty<String>("Label", String("Low"));
    EXPECT_EQ(g->getSecondLabel(), nullptr);
    // A second label made while the group is hidden stays hidden with it.
    g->hide();
    g->setProperty<String>("Label", String("Low\nShelf"));
    ASSERT_NE(g->getSecondLabel(), nullptr);
    EXPECT_FALSE(g->getSecondLabel()->isVisible());
    g->show();
    EXPECT_TRUE(g->getSecondLabel()->isVisible());
    delete g;
  }
}

// The offsets (3, -5) and (2, 4) differ in both directions, so a swapped axis or a label given the
// unit's offset would show.
TEST_F(TavroSliders, TheGroupsLabelsStandAfterTheirOffsetsAndTheUnitsRightOfTheReadout) {
  Controller::FloatParamMemory param(String("dB"), -12.0f, {-24.0f, 24.0f});
  for (UI::Orientation o : {UI::OrientationHorizontal, UI::OrientationVertical}) {
    SCOPED_TRACE(o);
    auto* g = new UI::TavroSliderGroup(frame, root, "Gain", "Low\nShelf", o, &param);
    g->setPosition(100, 80);
    g->setLabelOffset(3, -5);
    g->setUnitLabelOffset(2, 4);
    g->setProperty<String>("Units", String("dB"));
    UI::Text* label = g->getLabel();
    UI::Text* second = g->getSecondLabel();
    UI::Text* unit = g->getUnitLabel();
    ASSERT_TRUE(label && second && unit && g->getSlider()->getReadout());
    const Rect r = g->getRect();
    const int lh = label->getHeight();
    // The second label starts on the label's left edge; the units follow the readout.
    EXPECT_EQ(second->getRect().left, label->getRect().left);
    EXPECT_EQ(unit->getRect().left, g->getSlider()->getReadout()->getRect().right + 1 + 2);
    // With the group's top at 80 and a label 14 high, the label starts at 80 + 9 - 5 - 7 - 5 = 72
    // and the second one at 84. In the vertical group the label's left edge is 100 + 9 + 3 = 112
    // and the units start at 80 + 100 + 4 = 184.
    if (o == UI::OrientationHorizontal) {
      // 18 high: the label pair is centred on row 9 less 5, the label raised by half its height less 2.
      EXPECT_EQ(label->getRect().left, r.left + 3);
      EXPECT_EQ(label->getRect().top, r.top + 9 - 5 - lh / 2 - (lh / 2 - 2));
      EXPECT_EQ(second->getRect().top, r.top + 9 - 5);
      EXPECT_EQ(unit->getRect().top, r.top + 9 + 4 - unit->getHeight() / 2);
    } else {
      // 18 wide, 100 high: the label starts at the centre column, half of it above the group.
      EXPECT_EQ(label->getRect().left, r.left + 9 + 3);
      EXPECT_EQ(label->getRect().top, r.top - 5 - lh / 2);
      EXPECT_EQ(second->getRect().top, label->getRect().bottom);
      EXPECT_EQ(unit->getRect().top, r.top + 100 + 4);
    }
    delete g;
  }
}

}  // namespace

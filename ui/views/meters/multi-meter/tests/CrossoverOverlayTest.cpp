/*
 * Checks the crossover overlay in a small window tree with a real frequency scale: which children
 * it makes and where they stand, how it follows parameter changes, drags and typed values, when it
 * refuses to work, and what it draws. Expected positions are mostly computed from the same scale
 * the overlay uses, with a few fixed numbers as an anchor. The fixture owns the scale and both
 * parameters and collects the overlay's undo texts. Tests delete the overlay themselves, or delete
 * the display that holds it, so that the effects of its end can be checked too.
 */
#include <cmath>
#include <string>
#include <vector>

#include "ui/panels/modules/base/GrabArea.h"
#include "ui/views/meters/multi-meter/CrossoverOverlay.h"
#include "ui/views/meters/multi-meter/EditableReadout.h"
#include "ui/views/meters/multi-meter/tests/CrossoverTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using crossover_test::FrequencyParam;
using UI::CrossoverOverlay;

// Root (the grandparent, which takes the readouts) > display at (20, 30) >
// overlay at (10, 5), 300 x 60, over a log scale of 20 Hz to 20 kHz.
class CrossoverOverlays : public widget_test::WidgetFixture {
 protected:
  // The scale is set up 300 pixels wide to match the default overlay width in make, so scale
  // pixels and overlay columns agree.
  CrossoverOverlays() : scale("Freq Scale", false), low(200.0f), high(2000.0f) {
    useTestFonts();
    crossover_test::setUpScale(scale, 300, UI::FreqScaleType::Log, value_range<float>(20.0f, 20000.0f));
    display = new UI::Window(frame, root, "Display");
    display->setBounds(20, 30, 340, 200);
  }
  // The left parameter is always low; a null right parameter gives an overlay with one frequency.
  // The caller deletes the result.
  CrossoverOverlay* make(Controller::FloatParam* right, int width = 300, int height = 60) {
    auto* o = new CrossoverOverlay(frame, display, "Meter", &scale, &low, right);
    o->setBounds(10, 5, width, height);
    o->undoDescription.connect([this](const String& text) { undo.push_back(text.StdString()); });
    return o;
  }
  // The unrounded column, from which the tests derive the truncated positions of the grab areas.
  double exact(float hz) const { return scale.getExactPixelForFreq(0, hz).get(); }

  UI::FreqScale scale;
  FrequencyParam low, high;
  UI::Window* display = nullptr;
  std::vector<std::string> undo;
};

TEST_F(CrossoverOverlays, ChildrenAreNamedAndTheReadoutsStandInTheGrandparent) {
  CrossoverOverlay* o = make(&high);
  ASSERT_NE(o->getRightGrabArea(), nullptr);
  EXPECT_EQ(o->getLeftGrabArea()->getName(), String("Meter Left Grab Area"));
  EXPECT_EQ(o->getRightGrabArea()->getName(), String("Meter Right Grab Area"));
  EXPECT_EQ(o->getLeftGrabArea()->getParent(), o);
  EXPECT_EQ(o->getLeftReadout()->getName(), String("Meter Left Editable Readout"));
  EXPECT_EQ(o->getRightReadout()->getName(), String("Meter Right Editable Readout"));
  EXPECT_EQ(o->getLeftReadout()->getParent(), root);
  EXPECT_EQ(o->getRightReadout()->getParent(), root);
  // Just the two grab areas: the readouts count as children of root.
  EXPECT_EQ(o->getChildCount(), 2u);
  EXPECT_EQ(o->getLeftGrabArea()->getHorizontalParam(), &low);
  EXPECT_EQ(o->getRightGrabArea()->getHorizontalParam(), &high);
  EXPECT_EQ(o->getLeftGrabArea()->getVerticalParam(), nullptr);
  o->setLeftUnits(String("Hz"));
  o->setLeftUndoPrefix(String("Low: "));
  o->setRightUndoPrefix(String("High: "));
  o->setLeftToolTip(String("Low crossover"));
  o->setRightToolTip(String("High crossover"));
  // The text changes at once, without a change of the parameter.
  EXPECT_EQ(o->getLeftReadout()->getLabel()->getText(), String("200.0Hz"));
  EXPECT_EQ(o->getRightReadout()->getLabel()->getText(), String("2000.0")) << "the right side keeps no units";
  EXPECT_EQ(o->getLeftGrabArea()->horizontalUnits, String("Hz"));
  EXPECT_EQ(o->getLeftGrabArea()->horizontalUndoPrefix, String("Low: "));
  EXPECT_EQ(o->getRightGrabArea()->horizontalUndoPrefix, String("High: "));
  EXPECT_EQ(o->getRightReadout()->getProperty<String>("UndoPrefix").value_or(String()), String("High: "));
  EXPECT_EQ(o->getRightGrabArea()->getToolTipText(), String("High crossover"));
  EXPECT_EQ(o->getLeftGrabArea()->getToolTipText(), String("Low crossover"));
  delete o;
}

TEST_F(CrossoverOverlays, WithoutARightParameterOnlyTheLeftSideExists) {
  // Counted before the overlay exists, so the difference is what the overlay adds to root: one
  // readout here.
  const unsigned before = root->getChildCount();
  CrossoverOverlay* o = make(nullptr);
  EXPECT_EQ(o->getRightGrabArea(), nullptr);
  EXPECT_EQ(o->getRightReadout(), nullptr);
  EXPECT_EQ(o->getChildCount(), 1u);
  EXPECT_EQ(root->getChildCount(), before + 1);
  // These setters and the change of high have no right side to act on and must pass without
  // effect. The left text stays "200.0" because no left units were given.
  o->setRightUnits(String("Hz"));
  o->setRightUndoPrefix(String("High: "));
  o->setRightToolTip(String("High"));
  high.set(5000.0f);
  EXPECT_EQ(o->getLeftReadout()->getLabel()->getText(), String("200.0"));
  delete o;
}

// The readouts follow the overlay's later shows and hides; an overlay that
// goes before its grandparent takes its readouts with it.
TEST_F(CrossoverOverlays, TheReadoutsFollowTheOverlaysVisibilityAndLifetime) {
  const unsigned before = root->getChildCount();
  CrossoverOverlay* o = make(&high);
  EXPECT_TRUE(o->getLeftReadout()->isVisible());
  // The overlay alone is hidden; the readouts are not its children, so they have to be hidden by
  // the overlay.
  o->hide();
  EXPECT_FALSE(o->getLeftReadout()->isVisible());
  EXPECT_FALSE(o->getRightReadout()->isVisible());
  o->show();
  EXPECT_TRUE(o->getLeftReadout()->isVisible());
  EXPECT_TRUE(o->getRightReadout()->isVisible());
  EXPECT_EQ(root->getChildCount(), before + 2);
  delete display;
  // Leaves no pointer to the deleted window in the fixture.
  display = nullptr;
  // The count before included the display. The two readouts raised it by 2, and deleting the
  // display removes it and both of them: before + 2 - 3.
  EXPECT_EQ(root->getChildCount(), before - 1) << "the display and both readouts are gone";
  EXPECT_EQ(root->findChild(String("Meter Left Editable Readout")), nullptr);
  low.set(300.0f);  // no overlay or readout listens any more
}

// A readout deleted with the grandparent before the overlay is forgotten.
TEST_F(CrossoverOverlays, AReadoutDeletedFirstIsForgotten) {
  CrossoverOverlay* o = make(&high);
  delete o->getLeftReadout();
  EXPECT_EQ(o->getLeftReadout(), nullptr);
  // Moves the left side while its readout is gone; the hide that follows must skip the missing
  // readout and still reach the right one.
  low.set(500.0f);
  o->hide();
  EXPECT_FALSE(o->getRightReadout()->isVisible());
  delete o;
}

// Grab area (trunc(x - 6), trunc(H div 2 - 19.5), 12, 39) and readout
// (grab x + 25, H + 8, 50, 16) in the grandparent's coordinates, as given.
TEST_F(CrossoverOverlays, GrabAreasAndReadoutsSitAtTheirFrequencies) {
  // The heights cover truncation with integer halving: 60 and 61 both give 30 - 19.5 = 10.5, so
  // top 10; 59 gives 29 - 19.5 = 9.5, so 9; 40 gives 0.5, so 0. The last case has low above high,
  // so the sides are placed by parameter and not by order.
  const struct {
    int height;
    float low, high;
  } cases[] = {{60, 200.0f, 2000.0f}, {61, 20.0f, 20000.0f}, {40, 1453.06f, 1500.0f}, {59, 5000.0f, 100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.low << " " << c.high);
    low.set(c.low);
    high.set(c.high);
    CrossoverOverlay* o = make(&high, 300, c.height);
    for (int side = 0; side < 2; ++side) {
      const double x = exact(side ? c.high : c.low);
      // Both branches need a common pointer type, so one is cast to Window and the other converts
      // by itself.
      UI::Window* grab = side ? static_cast<UI::Window*>(o->getRightGrabArea()) : o->getLeftGrabArea();
      UI::Window* readout = side ? static_cast<UI::Window*>(o->getRightReadout()) : o->getLeftReadout();
      const int gx = static_cast<int>(std::trunc(x - 6.0));
      // Rect takes left, right, top, bottom with inclusive ends, so a width of 12 ends at gx + 11
      // and a height of 39 at top + 38.
      EXPECT_EQ(grab->getRect(), UI::Rect(gx, gx + 11, static_cast<int>(c.height / 2 - 19.5),
                                          static_cast<int>(c.height / 2 - 19.5) + 38));
      EXPECT_EQ(readout->getRect(), UI::Rect(gx + 25, gx + 74, c.height + 8, c.height + 23));
    }
    delete o;
  }
  // The middle of the log(f + 100) range is the lane's middle: 1453.06 Hz at 149.5.
  low.set(1453.06f);
  CrossoverOverlay* o = make(nullptr);
  // By hand: 149.5 - 6 = 143.5 gives 143, 30 - 19.5 = 10.5 gives 10, the readout stands at 143 +
  // 25 = 168 and 60 + 8 = 68.
  EXPECT_EQ(o->getLeftGrabArea()->getRect().left, 143);
  EXPECT_EQ(o->getLeftGrabArea()->getRect().top, 10);
  EXPECT_EQ(o->getLeftReadout()->getRect().left, 168);
  EXPECT_EQ(o->getLeftReadout()->getRect().top, 68);
  // A parameter change moves them.
  low.set(20.0f);
  // 20 Hz lies at column 0, so the grab area starts outside the overlay at -6 and the readout at
  // -6 + 25 = 19.
  EXPECT_EQ(o->getLeftGrabArea()->getRect().left, -6);
  EXPECT_EQ(o->getLeftReadout()->getRect().left, 19);
  delete o;
}

// The marker column can change while the grab area stays where it is (x
// crosses a half pixel): the overlay is repainted all the same.
TEST_F(CrossoverOverlays, AMarkerThatMovesWithoutItsGrabAreaIsRepainted) {
  // Column 100.3 puts the grab area at trunc(94.3) = 94, and 100.7 further down gives trunc(94.7)
  // = 94 again, while the marker goes from column 100 to 101.
  low.set(static_cast<float>(scale.getFreqAtPixel(0, false, 100.3)));
  CrossoverOverlay* o = make(nullptr);
  const UI::Rect grab = o->getLeftGrabArea()->getRect();
  widget_test::RecordingDrawContext dc;
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&view, &dc);
  frame->setDrawEnabled(true);
  frame->paint(true);
  // Nothing may be dirty before the change, or the check below could pass on an old rectangle.
  ASSERT_TRUE(frame->getDirtyRects().empty());
  low.set(static_cast<float>(scale.getFreqAtPixel(0, false, 100.7)));
  ASSERT_EQ(o->getLeftGrabArea()->getRect(), grab);
  const UI::Point markerTop(30 + 101, 35);  // the overlay stands at (30, 35) in the frame
  bool repainted = false;
  for (const UI::Rect& r : frame->getDirtyRects()) repainted = repainted || r.contains(markerTop);
  EXPECT_TRUE(repainted);
  // The recording context is a local, so the frame must let go of it before the test ends.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&view, nullptr);
  delete o;
}

// Each pointer move sets the frequency under the pointer's absolute x as a
// gesture of its own, clamped to the visible range; the release names the
// change for the undo history.
TEST_F(CrossoverOverlays, DraggingAMarkerSetsItsFrequencyUnderThePointer) {
  CrossoverOverlay* o = make(&high);
  o->setLeftUnits(String("Hz"));
  o->setLeftUndoPrefix(String("Low Crossover: "));
  o->setRightUndoPrefix(String("High Crossover: "));
  // Display at (20, 30) plus overlay at (10, 5).
  const int ox = 30, oy = 35;  // the overlay in the frame
  const UI::Rect g = o->getLeftGrabArea()->getRect();
  // The marker stands about 6 pixels into the grab area, so a press at 8 is some 2 pixels off it.
  // The first move must still give the frequency at the pointer's own column, without keeping that
  // offset.
  const int px = ox + g.left + 8, py = oy + g.top + 20;  // off the marker's centre
  EXPECT_TRUE(mouse(UI::MouseLeftDown, px, py));
  EXPECT_TRUE(o->getLeftGrabArea()->isPressed());
  EXPECT_EQ(low.get(), 200.0f) << "a press moves nothing";
  mouse(UI::MouseMove, ox + 100, py);
  EXPECT_FLOAT_EQ(low.get(), static_cast<float>(scale.getFreqAtPixel(0, true, 100)));
  EXPECT_EQ(o->getLeftGrabArea()->getRect().left, static_cast<int>(std::trunc(exact(low.get()) - 6.0)));
  mouse(UI::MouseMove, ox - 50, py + 30);
  EXPECT_EQ(low.get(), 20.0f) << "beyond the left edge: the range's low end";
  mouse(UI::MouseMove, ox + 500, py);
  EXPECT_EQ(low.get(), 20000.0f) << "past the right marker and the right edge";
  // Three moves so far, each with one begin, one set and one end.
  EXPECT_EQ(low.begins, 3);
  EXPECT_EQ(low.ends, 3);
  EXPECT_EQ(low.setsInGesture, 3);
  // The moves set the value without naming it; the undo text comes with the release.
  EXPECT_TRUE(undo.empty());
  mouse(UI::MouseLeftUp, ox + 500, py);
  EXPECT_EQ(undo, std::vector<std::string>{"Low Crossover: 20000.0Hz"});
  EXPECT_EQ(high.get(), 2000.0f);
  EXPECT_EQ(o->getLeftReadout()->getLabel()->getText(), String("20000.0Hz"));

  // The right grab area moves the right frequency only.
  undo.clear();
  const UI::Rect r = o->getRightGrabArea()->getRect();
  mouse(UI::MouseLeftDown, ox + r.left + 6, oy + r.top + 5);
  mouse(UI::MouseMove, ox + 50, oy + r.top + 5);
  mouse(UI::MouseLeftUp, ox + 50, oy + r.top + 5);
  EXPECT_FLOAT_EQ(high.get(), static_cast<float>(scale.getFreqAtPixel(0, true, 50)));
  EXPECT_EQ(low.get(), 20000.0f);
  // The right side was given no units, so the text ends with the number.
  EXPECT_EQ(undo, std::vector<std::string>{"High Crossover: " + String("%1").Arg(high.get(), 1).StdString()});
  // A press and release on the same column names nothing.
  undo.clear();
  // Read again because the drag has moved the grab area to column 50.
  const UI::Rect r2 = o->getRightGrabArea()->getRect();
  mouse(UI::MouseLeftDown, ox + r2.left + 6, oy + r2.top + 5);
  // The pointer has moved 25 pixels down but not sideways, which leaves the frequency as it was.
  mouse(UI::MouseLeftUp, ox + r2.left + 6, oy + r2.top + 30);
  EXPECT_TRUE(undo.empty());
  delete o;
}

TEST_F(CrossoverOverlays, ATypedValueIsReemittedByTheOverlay) {
  CrossoverOverlay* o = make(&high);
  o->setRightUndoPrefix(String("High: "));
  // The typed "3k" becomes 3 x 1000 = 3000. The test listens to the overlay alone, so the text
  // must have been passed on from the readout's signal.
  EXPECT_TRUE(o->getRightReadout()->commitText(String("3k")));
  EXPECT_EQ(undo, std::vector<std::string>{"High: 3000.0"});
  // The typed value also moves the grab area, through the parameter's change.
  EXPECT_EQ(o->getRightGrabArea()->getRect().left, static_cast<int>(std::trunc(exact(3000.0f) - 6.0)));
  delete o;
}

// Without a scale, a left parameter or a grandparent there is nothing to
// show: the overlay makes nothing and draws nothing.
TEST_F(CrossoverOverlays, AnOverlayWithoutScaleLeftParameterOrGrandparentIsRefused) {
  // A window without a parent: an overlay in it has a parent but no grandparent.
  UI::Window* orphan = new UI::Window(frame, nullptr, "Orphan");
  // Each case lacks exactly one of the three requirements, so every refusal is tested by itself.
  const struct {
    const char* what;
    UI::FreqScale* scale;
    Controller::FloatParam* left;
    UI::Window* parent;
  } cases[] = {
      {"no scale", nullptr, &low, display},
      {"no left parameter", &scale, nullptr, display},
      {"no grandparent", &scale, &low, orphan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Readouts would be added to root, so its child count shows whether any were made.
    const unsigned rootChildren = root->getChildCount();
    auto* o = new CrossoverOverlay(frame, c.parent, "Meter", c.scale, c.left, &high);
    o->setBounds(10, 5, 40, 30);
    EXPECT_TRUE(o->isRefused());
    EXPECT_EQ(o->getChildCount(), 0u);
    EXPECT_EQ(root->getChildCount(), rootChildren);
    o->setLeftUnits(String("Hz"));
    o->setRightUnits(String("Hz"));
    o->setLeftUndoPrefix(String("x"));
    o->setLeftToolTip(String("x"));
    o->setRightToolTip(String("x"));
    // Parameter changes after the refusal must find nothing to move or update.
    low.set(1000.0f);
    high.set(3000.0f);
    widget_test::RecordingDrawContext dc;
    // Called directly, so an empty record means that draw itself put out no lines or fills.
    o->draw(dc);
    EXPECT_TRUE(dc.lines.empty());
    EXPECT_TRUE(dc.fills.empty());
    delete o;
  }
  delete orphan;
}

// Markers with ticks toward the band and grips, shading outside the band.
TEST_F(CrossoverOverlays, DrawnPixels) {
  // The scale is narrowed to 80 pixels to match the overlays below, so both markers of the first
  // one fall inside the small image.
  crossover_test::setUpScale(scale, 80, UI::FreqScaleType::Log, value_range<float>(20.0f, 20000.0f));
  low.set(200.0f);
  high.set(5000.0f);
  CrossoverOverlay* two = make(&high, 80, 40);
  EXPECT_TRUE(matchesGolden(render(two), "crossover-two"));
  delete two;
  // The middle of the log range, so the single marker stands at the centre of the picture.
  low.set(1453.06f);
  CrossoverOverlay* one = make(nullptr, 80, 40);
  EXPECT_TRUE(matchesGolden(render(one), "crossover-one"));
  delete one;
}

}  // namespace

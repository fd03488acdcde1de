/*
 * Checks what a control curve shows: its readout texts and where they sit, the images, lines and
 * fills it paints, and its cursor. The fixture supplies a 200 by 100 curve and the press and
 * release helpers. Painting goes into a recording context whose lists are compared in order, so
 * the expectations fix the paint order as well as places and alphas. Each recording is used for a
 * single draw call, which keeps the lists free of earlier passes.
 */
#include <gtest/gtest.h>

#include "controller/Param.h"
#include "ui/graphics/DIBits.h"
#include "ui/views/curves/tests/ControlCurveTestSupport.h"
#include "ui/widgets/Text.h"

namespace {

using curve_test::CurveFixture;
using curve_test::makePoint;
using UI::Point;
using UI::Rect;
using Recording = widget_test::RecordingDrawContext;

// The content does not matter, because blits prints size, place and alpha. Images that a test must
// tell apart therefore need different sizes.
std::shared_ptr<UI::DIBits> image(int w, int h) { return UI::DIBits::create(UI::Size(w, h), 0xFFFFFFFFu); }

// Blits as "WxH@x,y/alpha".
std::vector<std::string> blits(const Recording& dc) {
  std::vector<std::string> out;
  for (const auto& b : dc.blits)
    out.push_back(std::to_string(b.source.width()) + "x" + std::to_string(b.source.height()) + "@" +
                  std::to_string(b.at.x) + "," + std::to_string(b.at.y) + "/" + std::to_string(b.alpha));
  return out;
}

// Stands in for the parameter that switches the connection marker. The test flips the public value
// directly instead of calling set, so it relies on the curve asking get again at the next draw.
class StubBool : public Controller::BoolParam {
 public:
  bool get() const override { return value; }
  bool getDefault() const override { return false; }
  void set(const bool& v) override { value = v; }
  bool value = true;
};

// ---- Readouts ----------------------------------------------------------------------

TEST_F(CurveFixture, ReadoutTextsShowOnlyWithBothFlagsAPrimaryAndText) {
  addPoints({Point(100, 50)});
  UI::Text* x = curve->getReadouts()[0];
  curve->setReadoutText(0, "1000 Hz");
  EXPECT_FALSE(x->isVisible()) << "no primary";
  // Selecting a point shows the text stored earlier, without another setReadoutText call.
  curve->setSelectedPoint(0u, true);
  EXPECT_TRUE(x->isVisible());
  EXPECT_EQ(curve->getReadoutText(0), String("1000 Hz"));
  EXPECT_EQ(x->getColor(), 0xFFBFDFFFu) << "without a readout colour";
  curve->setReadoutText(0, "");
  EXPECT_FALSE(x->isVisible()) << "an empty text hides it though both flags are set";
  // Index 2 is the X-Handle readout. Its active flag is off at the start, so having a primary and
  // a text is not enough.
  curve->setReadoutText(2, "Q: 1.00");
  EXPECT_FALSE(curve->getReadouts()[2]->isVisible()) << "the X-Handle readout starts inactive";
  EXPECT_FALSE(curve->getReadoutRight(2).valid());
  curve->setReadoutActiveFlags({true, true, true, false});
  // readoutEnabled is a plain field, so the text is set again after each change to it before
  // visibility is checked.
  curve->readoutEnabled[2] = false;
  curve->setReadoutText(2, "Q: 1.00");
  EXPECT_FALSE(curve->getReadouts()[2]->isVisible()) << "active but not enabled";
  curve->readoutEnabled[2] = true;
  curve->setReadoutText(2, "Q: 1.00");
  EXPECT_TRUE(curve->getReadouts()[2]->isVisible());
  EXPECT_EQ(curve->getReadoutRight(2).value_or(-1), curve->getReadouts()[2]->getRect().right);

  curve->setProperty<checked_value<unsigned>>("Readout Color", checked_value<unsigned>(0xFF112233u));
  EXPECT_EQ(curve->readoutColor, 0xFF112233u);
  for (UI::Text* r : curve->getReadouts()) EXPECT_EQ(r->getColor(), 0xFF112233u);
  curve->setReadoutText(1, "-3.00 dB");
  EXPECT_EQ(curve->getReadouts()[1]->getColor(), 0xFF112233u);
  // An empty checked_value unsets the property; the readouts' fallback is then the curve's colour,
  // not the last one set.
  curve->setProperty<checked_value<unsigned>>("Readout Color", checked_value<unsigned>());
  EXPECT_EQ(curve->readoutColor, curve->getColor()) << "unset: the curve's own colour";
  curve->setProperty<bool>("Auto-size Readouts", true);
  for (UI::Text* r : curve->getReadouts()) EXPECT_TRUE(r->isAutoSize());
}

TEST_F(CurveFixture, ReadoutsStayInsideTheCurveAndFlipAwayFromTheEdges) {
  // One node near the bottom right corner, one near the top left and one in the middle, so that
  // each placement limit is met in turn.
  addPoints({Point(195, 85), Point(5, 5), Point(100, 50)});
  curve->setReadoutActiveFlags({true, true, true, true});
  // The short text does not shrink the readouts: their size comes from the sample text, and the
  // ASSERTs below make sure it is large enough to hit the limits.
  for (unsigned i = 0; i < 4; ++i) curve->setReadoutText(i, "x");
  const UI::Text* r[4] = {curve->getReadouts()[0], curve->getReadouts()[1], curve->getReadouts()[2],
                          curve->getReadouts()[3]};
  const int W = 200, H = 100;
  ASSERT_GT(r[0]->getWidth(), 20) << "readouts keep the size of their sample text";
  ASSERT_GT(r[0]->getHeight(), 5);
  const int rh1 = r[1]->getHeight();

  curve->setSelectedPoint(0u, false);
  EXPECT_EQ(r[0]->getRect().left, W - r[0]->getWidth()) << "X-Axis stops at the right edge";
  EXPECT_EQ(r[0]->getRect().top, H - r[0]->getHeight()) << "on the bottom edge";
  EXPECT_EQ(r[1]->getRect().left, W - r[1]->getWidth());
  // The readout then ends at row H - rh1 - 1, which leaves the bottom rows to the X-Axis readout
  // when both have the same height.
  EXPECT_EQ(r[1]->getRect().top, H - 2 * rh1) << "never below H - 2 rh";

  curve->setSelectedPoint(1u, false);
  // Node x 5 plus the gap of 10.
  EXPECT_EQ(r[0]->getRect().left, 15);
  EXPECT_EQ(r[1]->getRect().top, rh1 + 10) << "not above rh + 10";
  // To the left of the node it would start at 5 - 10 - width, which is negative.
  EXPECT_EQ(r[2]->getRect().left, 15) << "flipped to the right of the node";
  EXPECT_EQ(r[2]->getRect().top, r[2]->getHeight() + 10);

  curve->setSelectedPoint(2u, false);
  const int rw2 = r[2]->getWidth(), rh2 = r[2]->getHeight();
  const Rect y = r[1]->getRect();
  const Rect h = r[2]->getRect();
  // The wanted top is 10 rows clear above the node at row 50, bounded on both sides. With a height
  // of 14 that is 26; with 16 the wanted 24 gives way to the lower bound 26.
  EXPECT_EQ(h.top, std::max(rh2 + 10, std::min(50 - 10 - rh2, H - 2 * rh2)));
  // Text width depends on the font, so either outcome is accepted. Rect takes left, right, top,
  // bottom with both ends included: the second rectangle is where the handle readout would sit
  // left of the node, its right edge at 89.
  if (Rect::intersect(y, Rect(100 - 10 - rw2, 100 - 11, h.top, h.top + rh2 - 1)).isEmpty())
    EXPECT_EQ(h.left, 100 - 10 - rw2);
  else
    EXPECT_EQ(h.right, y.left - 7) << "moved 6 px left of the Y-Axis readout";
}

TEST_F(CurveFixture, AHandleReadoutOverlappingTheYAxisReadoutMovesLeftOfIt) {
  // A node two pixels from the right edge pushes the Y-Axis readout back over the place left of
  // the node, where the handle readout would go. This forces the overlap that the previous test
  // can only meet by chance of font size.
  curve->setBounds(0, 0, 400, 100);
  addPoints({Point(398, 5)});
  curve->setReadoutActiveFlags({true, true, true, false});
  curve->setReadoutText(1, "-3.00 dB");
  curve->setReadoutText(2, "Q: 1.00");
  curve->setSelectedPoint(0u, false);
  const Rect y = curve->getReadouts()[1]->getRect();
  const Rect h = curve->getReadouts()[2]->getRect();
  ASSERT_TRUE(curve->getReadouts()[1]->isVisible());
  // Right edges are inclusive, so a difference of 7 leaves 6 free columns.
  EXPECT_EQ(h.right, y.left - 7) << "its right edge 6 px clear of the Y-Axis readout";
  EXPECT_TRUE(Rect::intersect(y, h).isEmpty());
}

TEST_F(CurveFixture, HandleDragsAndTheWheelSwitchTheHandleReadouts) {
  curve->insertPoint(makePoint(100, 50, 0, 40, 0, 40), checked_value<unsigned>());
  curve->setSelectedPoint(0u, true);
  curve->setXHandleOffset(0, 15);
  curve->setYHandleOffset(0, 20);
  for (unsigned i = 0; i < 4; ++i) curve->setReadoutText(i, "x");
  std::vector<bool> active;
  // With an X offset of 15 the right handle covers columns 114 to 131, so this press takes hold of
  // it. The flags change on the press itself, before a move.
  press(120, 50);
  curve->getReadoutActiveFlags(active);
  EXPECT_EQ(active, (std::vector<bool>{true, true, true, false}));
  EXPECT_TRUE(curve->getReadouts()[2]->isVisible());
  release(120, 50);
  // Row 20 lies in the upper handle, which covers rows 14 to 31 at offset 20. Taking it swaps the
  // X-Handle readout for the Y-Handle one.
  press(100, 20);
  curve->getReadoutActiveFlags(active);
  EXPECT_EQ(active, (std::vector<bool>{true, true, false, true}));
  EXPECT_FALSE(curve->getReadouts()[2]->isVisible());
  EXPECT_TRUE(curve->getReadouts()[3]->isVisible());
  release(100, 20);
  press(100, 50);
  // One pixel is enough to count as moving the node.
  drag(101, 50);
  release(101, 50);
  curve->getReadoutActiveFlags(active);
  EXPECT_EQ(active, (std::vector<bool>{true, true, false, false})) << "moving the node drops both";
  EXPECT_FALSE(curve->getReadouts()[3]->isVisible());
}

// ---- Drawing -----------------------------------------------------------------------

TEST_F(CurveFixture, PointsDrawUnderlayFillBorderCentredWithTheSetAndAlphasTheyLookLike) {
  curve->nodeImages[0] = image(5, 5);   // selected border
  curve->nodeImages[1] = image(7, 7);   // selected fill
  curve->nodeImages[2] = image(9, 9);   // selected underlay
  curve->nodeImages[3] = image(4, 4);   // unselected border
  curve->nodeImages[4] = image(6, 6);   // unselected fill
  curve->nodeImages[5] = image(8, 8);   // unselected underlay
  // Slot 11 stays empty, which leaves the alternate set one image short.
  for (int i = 6; i < 11; ++i) curve->nodeImages[i] = image(3, 3);
  const unsigned char alphas[6] = {10, 20, 30, 40, 50, 60};
  std::copy(alphas, alphas + 6, curve->nodeImageAlphas);
  addPoints({Point(20, 30), Point(60, 30), Point(100, 30)});
  // Point 1 gets the selected look from its flag alone; no primary is set here.
  curve->getPoint(1)->selected = true;
  curve->getPoint(2)->alternate = true;
  curve->getPoint(0)->visible = false;
  {
    Recording dc;
    curve->drawPoints(dc);
    // Each image is centred with the half size rounded down: 9x9 at (60, 30) starts at 60 - 4 = 56
    // and 30 - 4 = 26. The alphas are 255 because useImageAlphas is not overridden on this curve,
    // so the six values set above play no part yet.
    EXPECT_EQ(blits(dc), (std::vector<std::string>{"9x9@56,26/255", "7x7@57,27/255", "5x5@58,28/255", "8x8@96,26/255",
                                                   "6x6@97,27/255", "4x4@98,28/255"}))
        << "hidden points are skipped; an incomplete alternate set falls back to the normal one";
  }
  struct AlphaCurve : curve_test::RecordingCurve {
    using RecordingCurve::RecordingCurve;
    // Switches the curve from the flat 255 to the values in nodeImageAlphas.
    bool useImageAlphas() override { return true; }
  };
  AlphaCurve own(frame, root, "Alpha");
  own.setBounds(0, 0, 200, 100);
  std::copy(curve->nodeImages, curve->nodeImages + 12, own.nodeImages);
  // Fills the slot left empty above, which completes the alternate set.
  own.nodeImages[11] = image(2, 2);
  std::copy(alphas, alphas + 6, own.nodeImageAlphas);
  own.insertPoint(makePoint(60, 30), checked_value<unsigned>());
  own.insertPoint(makePoint(100, 30), checked_value<unsigned>());
  own.getPoint(1)->alternate = true;
  own.setSelectedPoint(0u, true);
  Recording dc;
  own.drawPoints(dc);
  // Alphas go by slot: underlay, fill and border are slots 2, 1 and 0 for the selected look and 5,
  // 4 and 3 for the unselected one. The alternate images in slots 11, 10 and 9 reuse 60, 50 and
  // 40.
  EXPECT_EQ(blits(dc), (std::vector<std::string>{"9x9@56,26/30", "7x7@57,27/20", "5x5@58,28/10", "2x2@99,29/60",
                                                 "3x3@99,29/50", "3x3@99,29/40"}))
      << "the primary looks selected; a complete alternate set is used with the same alphas";
}

TEST_F(CurveFixture, AnAlternateSetWithAnEmptyImageIsIncomplete) {
  // An image that failed to load is an empty bitmap: the alternate set that
  // holds one is not complete, and the node keeps the normal set's look.
  for (int i = 0; i < 6; ++i) curve->nodeImages[i] = image(4 + i, 4 + i);
  for (int i = 6; i < 12; ++i) curve->nodeImages[i] = image(3, 3);
  // Slot 9 holds a non-null pointer to an empty bitmap, so a null test alone would call this set
  // complete.
  curve->nodeImages[9] = std::make_shared<UI::DIBits>();
  addPoints({Point(100, 30)});
  curve->getPoint(0)->alternate = true;
  Recording dc;
  curve->drawPoints(dc);
  // Sizes are 4 + slot, so 9x9, 8x8 and 7x7 are the normal unselected underlay, fill and border.
  EXPECT_EQ(blits(dc), (std::vector<std::string>{"9x9@96,26/255", "8x8@96,26/255", "7x7@97,27/255"}));
}

TEST_F(CurveFixture, NumberOverlaysAndHandlesSitAgainstTheNode) {
  // The second overlay is null on purpose; point 1 is switched to it further down.
  curve->numberOverlays = {image(6, 8), nullptr};
  curve->setNumberOverlayOffsets({Point(2, -1), Point(0, 0)});
  curve->numberOverlayAlphaSelected = 200;
  curve->numberOverlayAlphaUnselected = 100;
  curve->upperHandleImage = image(10, 4);
  curve->lowerHandleImage = image(10, 5);
  curve->leftHandleImage = image(3, 8);
  curve->rightHandleImage = image(4, 9);
  curve->alternateLeftHandleImage = image(2, 2);
  curve->handleAlpha = 90;
  curve->insertPoint(makePoint(100, 50, 0, 40, 0, 40), checked_value<unsigned>());
  curve->insertPoint(makePoint(30, 50), checked_value<unsigned>());
  curve->getPoint(0)->numberOverlay = 0u;
  curve->getPoint(1)->numberOverlay = 0u;
  curve->getPoint(0)->xHandleOffset = 12;
  curve->getPoint(0)->yHandleOffset = 7;
  // Fixed handles still have to be painted, although they cannot be dragged.
  curve->getPoint(0)->xHandleFixed = true;
  curve->setSelectedPoint(0u, true);
  curve->setAlpha(128);
  Recording dc;
  curve->drawPoints(dc);
  // The overlay is at 100 - 3 + 2 = 99 and 50 - 2 - 8 - 1 = 39, with alpha round(200 x 128 / 255)
  // = 100. The left handle starts at 100 - 12 - 3 = 85 and the right one at 100 + 12 + 1 = 113;
  // the upper starts at 50 - 7 - 4 = 39 and the lower at 50 + 7 + 1 = 58. Handle alpha 90 is not
  // scaled by the curve's alpha.
  EXPECT_EQ(blits(dc), (std::vector<std::string>{"6x8@99,39/100", "3x8@85,46/90", "4x9@113,46/90", "10x4@95,39/90",
                                                 "10x5@95,58/90", "6x8@29,39/50"}))
      << "overlay at (x - w/2 + dx, y - 2 - h + dy) scaled by the curve alpha; fixed X handles are drawn";

  curve->getPoint(0)->alternate = true;
  curve->getPoint(1)->numberOverlay = 1u;
  Recording alt;
  curve->drawPoints(alt);
  // Unlike node images, handles do not fall back to the normal picture when an alternate is
  // missing. Point 1 now refers to the null overlay and paints nothing.
  EXPECT_EQ(blits(alt), (std::vector<std::string>{"6x8@99,39/100", "2x2@85,46/90"}))
      << "the alternate left image at the normal image's place; alternates missing elsewhere draw nothing";
}

TEST_F(CurveFixture, TargetLinesCrossThePrimaryAndTheConnectionCarriesItsMarker) {
  addPoints({Point(20, 30), Point(120, 70)});
  Recording none;
  curve->drawTargetLines(none);
  EXPECT_TRUE(none.fills.empty()) << "no primary";
  curve->setSelectedPoint(1u, true);
  curve->targetLineColor = 0xFF00FF00u;
  curve->targetLineAlpha = 200;
  curve->setTargetLineThickness(2);
  curve->setAlpha(128);
  Recording lines;
  curve->drawTargetLines(lines);
  ASSERT_EQ(lines.fills.size(), 2u);
  // The lines start at the node's row and column and grow down and right with the thickness. They
  // span the full 200 by 100 curve, not just the plot rows.
  EXPECT_EQ(lines.fills[0].rect, Rect(0, 199, 70, 71));
  EXPECT_EQ(lines.fills[1].rect, Rect(120, 121, 0, 99));
  EXPECT_EQ(lines.fills[0].alpha, 100u) << "round(200 x 128 / 255)";
  curve->setTargetLineThickness(0);
  Recording thin;
  curve->drawTargetLines(thin);
  EXPECT_TRUE(thin.fills.empty());

  StubBool show;
  curve->markerParam = &show;
  curve->connectionMarkerImage = image(5, 4);
  curve->connectionLineAlpha = 200;
  curve->setConnection(0u, 1u);
  curve->setConnectionPosition(0.25f);
  // Repeated with the same ends to show that even an unchanged connection drops the marker
  // position set just before.
  curve->setConnection(0u, 1u);
  Recording lineOnly;
  curve->drawPoints(lineOnly);
  ASSERT_EQ(lineOnly.lines.size(), 1u);
  EXPECT_EQ(lineOnly.lines[0].from, Point(20, 30));
  EXPECT_EQ(lineOnly.lines[0].to, Point(120, 70));
  EXPECT_EQ(lineOnly.lines[0].alpha, 255u) << "min(255, 200 + 128)";
  EXPECT_TRUE(lineOnly.blits.empty()) << "setConnection clears the position";
  curve->setConnectionPosition(0.25f);
  Recording marker;
  curve->drawPoints(marker);
  // A quarter of the way from (20, 30) to (120, 70) is (45, 40); half of 5x4, rounded down, is (2,
  // 2).
  EXPECT_EQ(blits(marker), (std::vector<std::string>{"5x4@43,38/235"})) << "(45, 40) less half the marker";
  show.value = false;
  Recording hidden;
  curve->drawPoints(hidden);
  EXPECT_EQ(hidden.lines.size(), 1u);
  EXPECT_TRUE(hidden.blits.empty()) << "a false marker parameter hides the marker, not the line";
  // With two points, index 2 is the first one past the end.
  curve->setConnection(0u, 2u);
  Recording past;
  curve->drawPoints(past);
  EXPECT_TRUE(past.lines.empty()) << "an end past the points draws nothing";
}


// The headless frame has no host window, so its mouse position is (0, 0):
// the rubber band and the cursor are measured against that corner.
TEST_F(CurveFixture, TheRubberBandDrawsItsOutlineAndFillInsideThePlotAndNothingForOnePixel) {
  addPoints({Point(150, 50)});
  press(40, 30);
  Recording dc;
  curve->drawPoints(dc);
  ASSERT_EQ(dc.fills.size(), 2u);
  // The band runs from the pressed pixel (40, 30) to the pointer at (0, 0), and the plot begins at
  // row 10, so rows 0 to 9 are cut off. The second fill is the same rectangle drawn in by one
  // pixel on each side.
  EXPECT_EQ(dc.fills[0].rect, Rect(0, 40, 10, 30)) << "cut to the plot";
  EXPECT_EQ(dc.fills[0].style, 0);
  EXPECT_EQ(dc.fills[0].alpha, 128u);
  EXPECT_EQ(dc.fills[1].rect, Rect(1, 39, 11, 29));
  EXPECT_EQ(dc.fills[1].style, 1);
  EXPECT_EQ(dc.fills[1].alpha, 55u);
  release(40, 30);
  struct Case {
    Point origin;
    const char* what;
  };
  // Each band again ends at (0, 0). From (0, 10) a single pixel is left after the cut and from (1,
  // 10) two, while the one from (30, 5) lies above row 10. The middle case is the one expected to
  // paint, with both outline and fill.
  for (const Case& c : {Case{Point(0, 10), "a band of one pixel"}, Case{Point(1, 10), "two pixels side by side"},
                        Case{Point(30, 5), "a band wholly in the top margin"}}) {
    press(c.origin.x, c.origin.y);
    Recording tiny;
    curve->drawPoints(tiny);
    EXPECT_TRUE(c.origin.x == 1 ? tiny.fills.size() == 2 : tiny.fills.empty()) << c.what;
    release(c.origin.x, c.origin.y);
  }
  Recording after;
  curve->drawPoints(after);
  EXPECT_TRUE(after.fills.empty());
}

TEST_F(CurveFixture, TheCursorFollowsWhatLiesUnderThePointer) {
  const UI::Cursor hover(UI::Cursor::PointingHand), grab(UI::Cursor::ClosedHand);
  const UI::Cursor arrow(UI::Cursor::Arrow);
  curve->setLevelLine(4);
  curve->onMouseMove(Point(0, 0), 0);
  EXPECT_EQ(curve->getCursor(), curve->levelLineCursor.get()) << "within the grab distance of the line";
  // The point's click margin of 12 reaches the corner, so the point and the level line now both
  // lie under the pointer.
  curve->insertPoint(makePoint(5, 5), checked_value<unsigned>());
  curve->onMouseMove(Point(0, 0), 0);
  EXPECT_EQ(curve->getCursor(), arrow) << "a point over the line wins, with the fallback";
  curve->setSelectedPoint(0u, true);
  curve->grabCursor = grab;
  curve->onMouseMove(Point(0, 0), 0);
  EXPECT_EQ(curve->getCursor(), grab) << "over the primary";
  // The hover cursor takes precedence over the grab cursor, even on the primary.
  curve->pointHoverCursor = hover;
  curve->onMouseMove(Point(0, 0), 0);
  EXPECT_EQ(curve->getCursor(), hover);
  curve->setEnabled(false);
  curve->onMouseMove(Point(0, 0), 0);
  EXPECT_EQ(curve->getCursor(), arrow) << "a disabled curve shows the fallback";
}

}  // namespace

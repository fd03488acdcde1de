/*
 * Exercises how a control curve reacts to mouse, wheel and keys: picking, multi-selection, and
 * dragging or stepping nodes, handles and the level line. Most tests run on a fixture curve of 200
 * by 100 pixels whose plot covers columns 0 to 199 and rows 10 to 89. They send events, then read
 * the resulting positions together with the recording curve's commit count, hook log and change
 * lists. The emitted list holds the selections made by user actions, with -1 for none. The last
 * test uses a fixture with a host window to check that arrow keys are first offered to the host's
 * key handler.
 */
#include <gtest/gtest.h>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/views/curves/tests/ControlCurveTestSupport.h"
#include "ui/cocoa/KeyboardMessageHandler.h"
#include "ui/widgets/Text.h"

namespace {

using curve_test::CurveFixture;
using curve_test::makePoint;
using curve_test::RecordingCurve;
using UI::Point;
using UI::Rect;

// Modifier bits reach the curve in two ways: as an argument of the event, and as the held-key
// state set by setModifierKeys. Option with an arrow key, and Shift in setSelectedPoint, are
// tested through the held state, so passing them with the event would not exercise the same path.
constexpr unsigned kShift = 0x10, kCommand = 0x20, kOption = 0x40;

TEST_F(CurveFixture, ConstructionMakesTheStylePropertiesHiddenReadoutsAndThePlotRect) {
  struct Prop {
    const char* name;
    int value;
  };
  for (const Prop& p : {Prop{"Click Margin", 12}, Prop{"Target Click Margin", 12}, Prop{"Top Margin", 10},
                        Prop{"Bottom Margin", 10}, Prop{"Left Margin", 0}, Prop{"Right Margin", 0}})
    EXPECT_EQ(curve->getProperty<int>(p.name).value_or(-1), p.value) << p.name;
  EXPECT_TRUE(curve->getProperty<bool>("Enable Rubber Band Drag").value_or(false));
  EXPECT_FALSE(curve->getProperty<bool>("Auto-size Readouts").value_or(true));
  EXPECT_TRUE(curve->getProperty<checked_value<unsigned>>("Readout Color").valid());
  // Rect is left, right, top, bottom with both ends included: margins of 10 above and below a
  // height of 100 leave rows 10 to 89, which is 80 rows.
  EXPECT_EQ(curve->getPlotRect(), Rect(0, 199, 10, 89));
  EXPECT_EQ(curve->getPlotWidth(), 200);
  EXPECT_EQ(curve->getPlotHeight(), 80);

  // This order is also the index used by setReadoutText, the active flags and getReadoutRight.
  const char* names[] = {"X-Axis Readout", "Y-Axis Readout", "X-Handle Readout", "Y-Handle Readout"};
  ASSERT_EQ(curve->getReadouts().size(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    UI::Text* r = curve->getReadouts()[i];
    EXPECT_EQ(r->getName(), String(names[i]));
    EXPECT_EQ(r->getParent(), curve);
    EXPECT_FALSE(r->isVisible()) << names[i];
    EXPECT_TRUE(r->getText().IsEmpty());
    EXPECT_FALSE(r->isAutoSize());
  }
  std::vector<bool> active;
  curve->getReadoutActiveFlags(active);
  EXPECT_EQ(active, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(curve->getSelection().valid());
  EXPECT_FALSE(curve->getLevelLine().valid());
  EXPECT_TRUE(curve->tracksMouseEnterLeave()) << "hover moves must arrive without a button";

  curve->setProperty<int>("Top Margin", 20);
  curve->setProperty<int>("Right Margin", 5);
  // The plot follows a margin change at once: 200 - 5 - 1 = 194 on the right and 20 at the top.
  EXPECT_EQ(curve->getPlotRect(), Rect(0, 194, 20, 89));
  curve->setProperty<bool>("Enable Rubber Band Drag", false);
  EXPECT_FALSE(curve->rubberBandEnabled);
}

}  // namespace

namespace {

// ---- Picking and the multi-selection --------------------------------------------

TEST_F(CurveFixture, APressPicksTheLatestPointUnderItAndTestsThePrimaryOnlyByItsTargetMargin) {
  // With a click margin of 12 the first two points cover columns 38 to 62 and 43 to 67, so column
  // 52 lies in both.
  addPoints({Point(50, 50), Point(55, 50), Point(120, 50)});
  EXPECT_TRUE(press(52, 50));
  EXPECT_EQ(primary(), 1) << "overlapping points: the later one wins";
  release(52, 50);
  EXPECT_EQ(emitted, (std::vector<int>{1}));
  EXPECT_EQ(curve->log, (std::vector<std::string>{"begin1", "end1"}));
  // A commit marks a finished edit, so selecting alone must not produce one.
  EXPECT_EQ(curve->commits, 0) << "a press and release without a move commits nothing";

  // Point 1 is the primary now and answers only within columns 51 to 59. Column 61 misses that but
  // still lies in point 0's 38 to 62.
  curve->setProperty<int>("Target Click Margin", 4);
  EXPECT_TRUE(press(61, 50)) << "inside the click margin of point 1, outside its target margin";
  EXPECT_EQ(primary(), 0) << "the primary is skipped; point 0's rectangle holds the press";
  release(61, 50);
  press(164, 90);
  EXPECT_EQ(primary(), -1) << "empty area clears the primary";
  release(164, 90);
  EXPECT_EQ(emitted, (std::vector<int>{1, 0, -1}));
}

TEST_F(CurveFixture, ShiftAndCommandBuildAMultiSelectionThatMovesWithThePrimary) {
  // Spaced 50 pixels apart so that the click margins of 12 do not overlap.
  addPoints({Point(30, 50), Point(80, 50), Point(130, 50)});
  press(30, 50);
  release(30, 50);
  press(80, 50, kShift);
  release(80, 50, kShift);
  EXPECT_EQ(primary(), 0) << "Shift adds without moving the primary";
  EXPECT_TRUE(selected(0) && selected(1));
  press(130, 50, kCommand);
  release(130, 50, kCommand);
  EXPECT_TRUE(selected(2));
  press(130, 50, kCommand);
  release(130, 50, kCommand);
  EXPECT_FALSE(selected(2)) << "Command toggles";
  EXPECT_EQ(emitted, (std::vector<int>{0})) << "additions and toggles emit no selection";

  press(80, 50);
  EXPECT_EQ(primary(), 1);
  EXPECT_TRUE(selected(0)) << "a press inside the multi-selection keeps it";
  // The pointer moves by (5, -3). Point 0 is still flagged and takes the same move, from (30, 50)
  // to (35, 47), while point 2 was toggled off and stays.
  drag(85, 47);
  release(85, 47);
  EXPECT_EQ(pos(1), Point(85, 47));
  EXPECT_EQ(pos(0), Point(35, 47));
  EXPECT_EQ(pos(2), Point(130, 50));
  EXPECT_EQ(curve->commits, 1);

  press(130, 50);
  release(130, 50);
  EXPECT_FALSE(selected(0) || selected(1)) << "a press outside the multi-selection clears it";
  EXPECT_EQ(primary(), 2);
}

TEST_F(CurveFixture, SetSelectedPointKeepsTheGroupOnlyForItsMembersOrUnderShiftAndReportsTheNodeX) {
  // The curve starts 30 pixels from its parent's left edge, which tells the reported node x apart
  // from the x inside the curve.
  curve->setBounds(30, 0, 200, 100);
  addPoints({Point(10, 50), Point(60, 50), Point(110, 50)});
  std::vector<int> xs;
  SignalConnection c = curve->selectedNodeX.connect(
      [&xs](checked_value<int> x) { xs.push_back(x.valid() ? x.get() : -1); });
  curve->getPoint(0)->selected = true;
  curve->getPoint(1)->selected = true;
  curve->setSelectedPoint(1u, true);
  EXPECT_TRUE(selected(0)) << "the new primary is a member";
  curve->setSelectedPoint(2u, true);
  EXPECT_FALSE(selected(0) || selected(1));
  curve->getPoint(0)->selected = true;
  // Neither point 1 nor point 2 is flagged at this moment, so without Shift this selection would
  // clear point 0 as the previous one did.
  setModifierKeys(kShift);
  curve->setSelectedPoint(1u, true);
  setModifierKeys(0);
  EXPECT_TRUE(selected(0)) << "Shift held keeps the flags";
  curve->setSelectedPoint(1u, true);
  curve->setSelectedPoint(checked_value<unsigned>(), true);
  // Node x plus the curve's left edge: 60 + 30 = 90 and 110 + 30 = 140; -1 is the cleared
  // selection.
  EXPECT_EQ(xs, (std::vector<int>{90, 140, 90, -1})) << "the same primary again does nothing";
  EXPECT_EQ(curve->selectionChanges, 4);
  EXPECT_TRUE(emitted.empty()) << "only user actions emit selectionSignal";
  // The slot writes to the local vector, so it is disconnected before that goes out of scope.
  c.disconnect();
}

TEST_F(CurveFixture, InsertingAndRemovingKeepThePrimaryOnTheSamePoint) {
  addPoints({Point(10, 50), Point(60, 50), Point(110, 50)});
  // Kept to check identity: indexes shift below, but the primary must stay on this very object.
  const auto b = curve->getPoint(1);
  curve->getPoint(0)->selected = true;
  curve->getPoint(1)->selected = true;
  curve->setSelectedPoint(1u, false);
  curve->insertPoint(makePoint(5, 20), 0u);
  EXPECT_EQ(primary(), 2);
  EXPECT_EQ(curve->getPoint(2), b);
  EXPECT_TRUE(selected(1) && selected(2)) << "the multi-selection survives the shift of the primary";
  EXPECT_FALSE(selected(3));
  curve->insertPoint(makePoint(7, 20), 99u);
  EXPECT_EQ(curve->getPoint(4)->position, Point(7, 20)) << "an index past the end appends";
  EXPECT_EQ(primary(), 2);
  curve->removePoint(0);
  EXPECT_EQ(primary(), 1);
  EXPECT_EQ(curve->getPoint(1), b);
  EXPECT_TRUE(selected(0) && selected(1)) << "and the removal of a point before it";
  // An index past the end removes nothing, and the count stays at 4.
  curve->removePoint(9);
  EXPECT_EQ(curve->getPointCount(), 4u);
  // This removes the primary itself, which clears the selection instead of passing it to a
  // neighbour.
  curve->removePoint(1);
  EXPECT_EQ(primary(), -1);
  EXPECT_EQ(curve->getPointCount(), 3u);
  EXPECT_EQ(curve->getPoint(3), nullptr);
  curve->setSelectedPoint(2u, true);
  curve->removeAllPoints(true);
  EXPECT_EQ(primary(), -1);
  EXPECT_EQ(curve->getPointCount(), 0u);
}

// ---- Rectangles and the hit test -------------------------------------------------

TEST_F(CurveFixture, HandleRectanglesAndTheHitTestFollowTheOffsetsOfThePrimary) {
  curve->insertPoint(makePoint(100, 50, 0, 40, 0, 40), checked_value<unsigned>());
  // This inverted rectangle is the empty result; getPointRect returns the same for an index past
  // the end.
  EXPECT_EQ(curve->getHandleRect(0), Rect(0, -1, 0, -1)) << "no primary";
  curve->setSelectedPoint(0u, true);
  curve->setXHandleOffset(0, 15);
  curve->setYHandleOffset(0, 20);
  // Handle rectangles are numbered upper, left, lower, right. Each is 18 by 18 here, and its inner
  // edge lies one pixel short of the offset: 50 - 20 + 1 = 31 for the upper one and 100 + 15 - 1 =
  // 114 for the right one.
  EXPECT_EQ(curve->getHandleRect(0), Rect(91, 108, 14, 31));
  EXPECT_EQ(curve->getHandleRect(1), Rect(69, 86, 41, 58));
  EXPECT_EQ(curve->getHandleRect(2), Rect(91, 108, 69, 86));
  EXPECT_EQ(curve->getHandleRect(3), Rect(114, 131, 41, 58));
  EXPECT_EQ(curve->getPointRect(0), Rect(88, 112, 38, 62));
  EXPECT_EQ(curve->getPointRect(1), Rect(0, -1, 0, -1));
  EXPECT_EQ(curve->getPointExtent(0), Rect(44, 155, -6, 105)) << "both handle pairs at their largest offsets";

  struct Case {
    Point at;
    int kind;
    Point grab;
  };
  // The kinds are 1 for the node, then 2 upper, 3 lower, 4 left and 5 right, an order that differs
  // from the rectangle indexes above. Along a handle's own axis the grab is measured from the node
  // shifted by the offset: row 20 against 50 - 20 = 30 gives -10. Across it, the grab is measured
  // from the rectangle's edge: 100 - 91 = 9.
  for (const Case& c : {Case{Point(100, 20), 2, Point(9, -10)}, Case{Point(100, 80), 3, Point(9, 10)},
                        Case{Point(75, 50), 4, Point(-10, 9)}, Case{Point(120, 50), 5, Point(5, 9)},
                        Case{Point(103, 46), 1, Point(3, -4)}, Case{Point(100, 5), 0, Point(0, 0)}}) {
    // An odd starting value shows that grab is written in each case, including the miss, which
    // resets it to (0, 0).
    Point grab(77, 77);
    EXPECT_EQ(curve->hitTestSelected(c.at, grab), c.kind) << c.at.x << "," << c.at.y;
    EXPECT_EQ(grab, c.grab) << c.at.x << "," << c.at.y;
  }
  curve->setXHandleOffset(0, 99);
  curve->setYHandleOffset(0, -5);
  EXPECT_EQ(curve->getPoint(0)->xHandleOffset, 40) << "clamped to the range";
  EXPECT_EQ(curve->getPoint(0)->yHandleOffset, 0);
  // A maximum below the minimum means that there is no range, so there is nothing to clamp to.
  curve->getPoint(0)->yHandleRange.max = -1;
  curve->setYHandleOffset(0, -5);
  EXPECT_EQ(curve->getPoint(0)->yHandleOffset, -5) << "without a range it is stored as given";
}

// ---- Drags -------------------------------------------------------------------------

TEST_F(CurveFixture, ShiftLocksTheDominantAxisFromTwoPixelsOn) {
  struct Case {
    Point first, second, locked, third, stillLocked;
  };
  // In the first case the pointer is 3 across and 1 down from the press point, so y returns to 50;
  // in the second it is 1 across and 3 down, so x returns to 100. The third is a 20/20 tie. Its
  // last move is 27 across and 29 down, which would pick the vertical axis if the choice were made
  // again.
  for (const Case& c : {Case{Point(101, 50), Point(103, 51), Point(103, 50), Point(110, 60), Point(110, 50)},
                        Case{Point(100, 51), Point(101, 53), Point(100, 53), Point(108, 60), Point(100, 60)},
                        Case{Point(101, 51), Point(120, 70), Point(120, 50), Point(127, 79), Point(127, 50)}}) {
    curve->removeAllPoints(true);
    addPoints({Point(100, 50)});
    press(100, 50);
    drag(c.first.x, c.first.y, kShift);
    EXPECT_EQ(pos(0), c.first) << "the first pixel is free";
    drag(c.second.x, c.second.y, kShift);
    EXPECT_EQ(pos(0), c.locked) << "decided from the press point at 2 px; a tie locks horizontally";
    drag(c.third.x, c.third.y, kShift);
    EXPECT_EQ(pos(0), c.stillLocked) << "locked once decided";
    release(0, 0);
  }
}

TEST_F(CurveFixture, CommandDragsAtATenthOfThePointerAndTruncatesTowardZero) {
  addPoints({Point(100, 50)});
  press(100, 50);
  // This plain move puts the node and the pointer at (101, 50), the point from which the slow
  // moves below are measured.
  drag(101, 50);
  drag(121, 30, kCommand);
  // From (101, 50) the pointer went (20, -20); a tenth of that is (2, -2).
  EXPECT_EQ(pos(0), Point(103, 48));
  // Measured from the point where Command took over, not from the last move: (-9, 9) / 10
  // truncates to (0, 0), so the node returns to (101, 50).
  drag(92, 59, kCommand);
  EXPECT_EQ(pos(0), Point(101, 50)) << "-9 / 10 is 0, not -1";
  drag(81, 50, kCommand);
  EXPECT_EQ(pos(0), Point(99, 50));
  drag(60, 50);
  EXPECT_EQ(pos(0), Point(60, 50)) << "a plain move follows the pointer again";
}

TEST_F(CurveFixture, DragsStayInsideThePlotAndRespectTheAxisLocks) {
  addPoints({Point(100, 50), Point(150, 40)});
  curve->getPoint(1)->yLocked = true;
  press(100, 50);
  // The pointer may leave the curve during a drag; the node stops at the plot's edges, here column
  // 0 and row 89.
  drag(-40, 300);
  EXPECT_EQ(pos(0), Point(0, 89));
  drag(500, -300);
  EXPECT_EQ(pos(0), Point(199, 10));
  release(500, -300);
  press(150, 40);
  drag(120, 70);
  EXPECT_EQ(pos(1), Point(120, 40)) << "y locked";
  release(120, 70);
  EXPECT_EQ(curve->commits, 2);
}

TEST_F(CurveFixture, GroupOffsetsPlaceFollowersRelativeToThePrimary) {
  addPoints({Point(100, 50), Point(20, 20), Point(180, 80)});
  // One entry for each point. Point 1 has a fixed offset to the primary, while the empty entries
  // leave a point at its own distance.
  curve->groupOffsets = {checked_value<Point>(), Point(-10, 5), checked_value<Point>()};
  curve->getPoint(1)->selected = true;
  curve->getPoint(2)->selected = true;
  curve->getPoint(0)->selected = true;
  curve->setSelectedPoint(0u, true);
  press(100, 50);
  drag(104, 48);
  // 100 - 10 + 4 = 94 and 50 + 5 - 2 = 53, regardless of where point 1 was. Point 2 has no offset
  // and simply moves by (4, -2).
  EXPECT_EQ(pos(1), Point(94, 53)) << "old primary position + offset + move";
  EXPECT_EQ(pos(2), Point(184, 78));
  drag(150, 48);
  // 180 + 50 would be 230.
  EXPECT_EQ(pos(2), Point(199, 78)) << "followers are clamped too";
}

TEST_F(CurveFixture, HandleDragsCarryTheChangeToTheSelectedPointsAndCommitOnRelease) {
  curve->insertPoint(makePoint(100, 50, 0, 40, 0, 40), checked_value<unsigned>());
  curve->insertPoint(makePoint(30, 50, 0, 100, 0, 100), checked_value<unsigned>());
  curve->getPoint(1)->yHandleOffset = 20;
  curve->getPoint(1)->selected = true;
  curve->getPoint(0)->selected = true;
  // The factor for point 1 doubles the change it takes over from the primary.
  curve->stepScales = {1.0f, 2.0f};
  curve->setSelectedPoint(0u, true);
  curve->setYHandleOffset(0, 20);
  std::vector<std::string> ySignals;
  SignalConnection a = curve->yHandleDragStarted.connect(
      [&](Point p, unsigned i) { ySignals.push_back("start" + std::to_string(p.x) + "/" + std::to_string(i)); });
  SignalConnection b = curve->yHandleDragEnded.connect([&](Point p) { ySignals.push_back("end" + std::to_string(p.y)); });
  press(100, 20);
  EXPECT_EQ(curve->dragType, 2);
  // A first move of one pixel sets the baseline, so that the next check measures exactly the five
  // rows from 21 to 16.
  drag(100, 21);
  const int primaryFirst = curve->getPoint(0)->yHandleOffset, otherFirst = curve->getPoint(1)->yHandleOffset;
  drag(100, 16);
  EXPECT_EQ(curve->getPoint(0)->yHandleOffset - primaryFirst, 5) << "up grows the upper handle";
  EXPECT_EQ(curve->getPoint(1)->yHandleOffset - otherFirst, 10) << "scaled by the point's step scale";
  EXPECT_EQ(pos(0), Point(100, 50)) << "the node stays";
  release(100, 16);
  EXPECT_EQ(curve->commits, 1);
  // The end signal reports row 50, the node's row, although the button was released at row 16.
  EXPECT_EQ(ySignals, (std::vector<std::string>{"start100/0", "end50"}));
  EXPECT_EQ(curve->log, (std::vector<std::string>{"begin2", "end2"}));

  curve->getPoint(0)->xHandleFixed = true;
  curve->setXHandleOffset(0, 15);
  // Column 120 is inside the right handle, which covers 114 to 131 at offset 15, so the press does
  // grab it and the fixed flag is what stops the move.
  press(120, 50);
  drag(130, 50);
  release(130, 50);
  EXPECT_EQ(curve->getPoint(0)->xHandleOffset, 15) << "a fixed X handle does not drag";
  EXPECT_EQ(curve->commits, 2) << "a handle press and release commits even without a change";
  a.disconnect();
  b.disconnect();
}

TEST_F(CurveFixture, AGrabbedHandleFollowsThePointerFromItsFirstPixel) {
  // Handle rectangles at offsets x 15, y 20: upper (91..108, 14..31), lower (91..108, 69..86),
  // left (69..86, 41..58), right (114..131, 41..58). Pressed anywhere on a handle, a move that
  // keeps the pointer leaves the offset as it is and each pixel outward adds one.
  struct Case {
    Point at;
    int kind;
    Point outward;
  };
  // The press points sit on the edges of the handle rectangles, where an offset computed from the
  // pointer alone would jump furthest.
  for (const Case& c : {Case{Point(100, 14), 2, Point(0, -1)}, Case{Point(91, 31), 2, Point(0, -1)},
                        Case{Point(100, 69), 3, Point(0, 1)}, Case{Point(108, 86), 3, Point(0, 1)},
                        Case{Point(69, 50), 4, Point(-1, 0)}, Case{Point(86, 58), 4, Point(-1, 0)},
                        Case{Point(114, 50), 5, Point(1, 0)}, Case{Point(131, 41), 5, Point(1, 0)}}) {
    curve->removeAllPoints(true);
    curve->insertPoint(makePoint(100, 50, 0, 40, 0, 40), checked_value<unsigned>());
    curve->setSelectedPoint(0u, true);
    curve->setXHandleOffset(0, 15);
    curve->setYHandleOffset(0, 20);
    const bool y = c.kind <= 3;
    // Looks the point up on each call, because it is created anew for each case.
    auto offset = [&] { return y ? curve->getPoint(0)->yHandleOffset : curve->getPoint(0)->xHandleOffset; };
    press(c.at.x, c.at.y);
    ASSERT_EQ(curve->dragType, c.kind) << c.at.x << "," << c.at.y;
    drag(c.at.x, c.at.y);
    EXPECT_EQ(offset(), y ? 20 : 15) << "no jump when grabbed at " << c.at.x << "," << c.at.y;
    drag(c.at.x + c.outward.x, c.at.y + c.outward.y);
    EXPECT_EQ(offset(), y ? 21 : 16) << "one pixel outward from " << c.at.x << "," << c.at.y;
    // Three pixels on the inner side of the press point, so 20 - 3 = 17 and 15 - 3 = 12.
    drag(c.at.x - 3 * c.outward.x, c.at.y - 3 * c.outward.y);
    EXPECT_EQ(offset(), y ? 17 : 12) << "three pixels inward from " << c.at.x << "," << c.at.y;
    release(c.at.x, c.at.y);
  }
}

TEST_F(CurveFixture, AHandleGrabbedInTheMarginDoesNotJumpIntoThePlot) {
  // The plot spans rows 10..89. An upper handle of a node at row 20 with offset 20 lies at
  // rows -16..1 and a lower one of a node at row 80 at rows 99..120: both outside the plot.
  // Grabbed there, the handle keeps its offset, moves back towards the plot freely and
  // goes no further out than where it was grabbed. Range 0..100.
  struct Case {
    Point node, press;
    std::vector<std::pair<int, int>> moves;  // pointer row, expected offset
  };
  // In the first case row 5 is five rows inward, so 20 - 5 = 15, while rows -6 and -3 lie beyond
  // the press at row 0 and leave 20. In the last case row -20 would give 20 + 40 = 60, but the
  // handle's row 50 - offset may not go above 10, so it ends at 40.
  for (const Case& c : {Case{Point(100, 20), Point(100, 0), {{0, 20}, {1, 19}, {-6, 20}, {5, 15}, {-3, 20}}},
                        Case{Point(100, 80), Point(100, 99), {{99, 20}, {98, 19}, {104, 20}, {95, 16}}},
                        // Grabbed inside the plot, the handle stops at its top row 10.
                        Case{Point(100, 50), Point(100, 20), {{20, 20}, {-20, 40}, {25, 15}}}}) {
    curve->removeAllPoints(true);
    // The X range of 0 to -1 means no X handles, which leaves just the upper and lower ones to
    // grab.
    curve->insertPoint(makePoint(c.node.x, c.node.y, 0, -1, 0, 100), checked_value<unsigned>());
    curve->setSelectedPoint(0u, true);
    curve->setYHandleOffset(0, 20);
    press(c.press.x, c.press.y);
    ASSERT_EQ(curve->dragType, c.press.y < c.node.y ? 2 : 3);
    for (const auto& m : c.moves) {
      drag(c.press.x, m.first);
      EXPECT_EQ(curve->getPoint(0)->yHandleOffset, m.second) << "node row " << c.node.y << ", pointer row " << m.first;
    }
    release(c.press.x, c.moves.back().first);
  }
}

TEST_F(CurveFixture, ARubberBandSelectsWhatItMeetsAndMakesASingleCatchThePrimary) {
  addPoints({Point(30, 50), Point(40, 55), Point(150, 50)});
  int background = 0;
  SignalConnection c = curve->backgroundPressed.connect([&background]() { ++background; });
  // Presses an empty spot: the nearest point rectangle starts at column 138. Such a press starts
  // the band and emits backgroundPressed.
  press(100, 20);
  EXPECT_TRUE(curve->isRubberBandActive());
  drag(160, 60);
  EXPECT_TRUE(selected(2));
  EXPECT_FALSE(selected(0) || selected(1));
  release(160, 60);
  EXPECT_FALSE(curve->isRubberBandActive());
  EXPECT_EQ(primary(), 2);
  EXPECT_EQ(emitted, (std::vector<int>{2}));

  press(199, 99);
  drag(0, 0);
  release(0, 0);
  EXPECT_TRUE(selected(0) && selected(1) && selected(2));
  EXPECT_EQ(primary(), -1) << "several points leave no primary";
  // The cleared primary is emitted too.
  EXPECT_EQ(emitted, (std::vector<int>{2, -1}));

  press(190, 95);
  // The band covers columns 170 to 190, beyond point 2's rectangle, which ends at 162. It meets no
  // point, so the flags from the full sweep go.
  drag(170, 90);
  EXPECT_FALSE(selected(0)) << "a band without Shift drops what it does not meet";
  release(170, 90);
  press(5, 15, kShift);
  drag(45, 60, kShift);
  // Shrinks the band after it has caught points 0 and 1. Without Shift they would be dropped
  // again.
  drag(10, 20, kShift);
  release(10, 20, kShift);
  EXPECT_TRUE(selected(0) && selected(1)) << "with Shift flags are only added";
  // Four presses on empty space so far, each counted once.
  EXPECT_EQ(background, 4);

  curve->setProperty<bool>("Enable Rubber Band Drag", false);
  press(100, 20);
  EXPECT_FALSE(curve->isRubberBandActive());
  release(100, 20);
  c.disconnect();
}

TEST_F(CurveFixture, TheLevelLineIsGrabbedWithinItsDistanceAndStaysInThePlot) {
  curve->setLevelLine(50);
  press(100, 56);
  EXPECT_EQ(curve->dragType, 0) << "6 px away";
  release(100, 56);
  // Five rows is the furthest distance that still grabs the line. The grab offset of 5 is kept
  // during the drag, so pointer row 30 puts the line at 25.
  press(100, 55);
  EXPECT_EQ(curve->dragType, 6);
  EXPECT_EQ(curve->getCursor(), curve->levelLineCursor.get());
  drag(100, 300);
  EXPECT_EQ(curve->getLevelLine().value_or(0), 89) << "grab offset kept, clamped";
  drag(100, 30);
  EXPECT_EQ(curve->getLevelLine().value_or(0), 25);
  // Sent while the button is still down, so the double click meets the line at its new row without
  // disturbing the drag.
  curve->onMouseLeftDoubleClick(Point(100, 30), 0);
  release(100, 30);
  // levelMoves holds the row before each move, 50 and then 89, not the row reached.
  EXPECT_EQ(curve->levelMoves, (std::vector<int>{50, 89}));
  EXPECT_EQ(curve->commits, 1);
  EXPECT_EQ(curve->log, (std::vector<std::string>{"level2x"})) << "no drag hooks for the level line";
}

TEST_F(CurveFixture, DoubleClicksAndTheRightButtonReachTheirHooks) {
  curve->insertPoint(makePoint(100, 50, 0, 40, 0, 40), checked_value<unsigned>());
  curve->setSelectedPoint(0u, true);
  curve->setXHandleOffset(0, 15);
  curve->setYHandleOffset(0, 20);
  // The points hit the node, the upper handle, the right handle and empty space. The last is
  // reported as handled although it adds nothing to the log.
  for (const Point& p : {Point(100, 50), Point(100, 20), Point(120, 50), Point(10, 80)})
    EXPECT_TRUE(curve->onMouseLeftDoubleClick(p, 0));
  EXPECT_EQ(curve->log, (std::vector<std::string>{"node2x", "yhandle2x", "xhandle2x"}));
  int rights = 0;
  SignalConnection c = curve->rightButtonPressed.connect([&rights]() { ++rights; });
  EXPECT_TRUE(curve->onMouseRightPress(Point(5, 5), 0));
  EXPECT_TRUE(curve->onMouseRightDoubleClick(Point(5, 5), 0));
  // Press and double click both raise the signal.
  EXPECT_EQ(rights, 2);
  c.disconnect();
}

// ---- Wheel and keys ----------------------------------------------------------------

TEST_F(CurveFixture, TheWheelStepsTheLevelLineWithoutAPrimaryAndIsRefusedWithNeither) {
  // Without a level line or a primary the event is refused, so it can be handled elsewhere.
  EXPECT_FALSE(curve->onMouseWheel(Point(50, 50), 120, 0));
  curve->setLevelLine(50);
  struct Case {
    int delta;
    unsigned modifiers;
    int expected;
  };
  // A notch of 120 moves the line up by one row, Shift makes it three, and Command makes it half a
  // row. The first half step leaves the line at 52 and is carried over, so the second one reaches
  // 51. Forty notches down would give 91 and stop at 89.
  for (const Case& c : {Case{120, 0, 49}, Case{-120, kShift, 52}, Case{120, kCommand, 52}, Case{120, kCommand, 51},
                        Case{-120 * 40, 0, 89}})
    EXPECT_TRUE(curve->onMouseWheel(Point(50, 50), c.delta, c.modifiers));
  EXPECT_EQ(curve->getLevelLine().value_or(0), 89);
  // All five events commit, including the half step that moved nothing.
  EXPECT_EQ(curve->commits, 5);
}

TEST_F(CurveFixture, TheWheelChoosesTheHandleAxisByCommandAndTheRanges) {
  // dx and dy are the change expected from one notch. The Command rows leave them at 0 because the
  // branch below checks those separately.
  struct Case {
    int xMax, yMax;
    bool fixed;
    unsigned modifiers;
    bool consumed;
    int dx, dy;
  };
  // X is the default axis. Y takes over when X has no range or is fixed, and when Command is held
  // and Y has a range. With neither axis usable, the event is refused.
  for (const Case& c : {Case{40, 40, false, 0, true, 1, 0}, Case{40, 40, false, kCommand, true, 0, 0},
                        Case{40, 40, false, kShift, true, 3, 0}, Case{40, -1, false, kCommand, true, 0, 0},
                        Case{-1, 40, false, 0, true, 0, 1}, Case{40, 40, true, 0, true, 0, 1},
                        Case{40, -1, true, 0, false, 0, 0}, Case{-1, -1, false, 0, false, 0, 0}}) {
    curve->removeAllPoints(true);
    curve->insertPoint(makePoint(100, 50, 0, c.xMax, 0, c.yMax), checked_value<unsigned>());
    // Written to the field directly, at 10 from either side's nearest limit or more, so that no
    // step is clamped.
    curve->getPoint(0)->xHandleOffset = 10;
    curve->getPoint(0)->yHandleOffset = 10;
    curve->getPoint(0)->xHandleFixed = c.fixed;
    curve->setSelectedPoint(0u, true);
    const int commits = curve->commits;
    // Two notches so that Command's half steps make one pixel.
    bool consumed = curve->onMouseWheel(Point(0, 0), 120, c.modifiers);
    // The call comes first in the expression, so the second notch is sent even if the first was
    // refused.
    consumed = curve->onMouseWheel(Point(0, 0), 120, c.modifiers) && consumed;
    const int dx = curve->getPoint(0)->xHandleOffset - 10, dy = curve->getPoint(0)->yHandleOffset - 10;
    SCOPED_TRACE(testing::Message() << c.xMax << "/" << c.yMax << "/" << c.fixed << "/" << c.modifiers);
    EXPECT_EQ(consumed, c.consumed);
    if (c.modifiers == kCommand && c.yMax >= 0) {
      EXPECT_EQ(dy, 1) << "Command: the Y axis at half steps";
    } else if (c.modifiers == kCommand) {
      EXPECT_EQ(dx, 1) << "Command without Y keeps X at half steps";
    } else {
      EXPECT_EQ(dx, 2 * c.dx);
      EXPECT_EQ(dy, 2 * c.dy);
    }
    // Each accepted notch commits, even the first half step under Command, which changes no offset
    // yet.
    EXPECT_EQ(curve->commits - commits, c.consumed ? 2 : 0);
  }
}

TEST_F(CurveFixture, TheWheelClampsThePrimaryAndCarriesItsStepToTheSelection) {
  curve->insertPoint(makePoint(100, 50, 0, -1, 0, 12), checked_value<unsigned>());
  curve->insertPoint(makePoint(30, 50, 0, -1, 0, 100), checked_value<unsigned>());
  curve->getPoint(0)->yHandleOffset = 10;
  curve->getPoint(1)->yHandleOffset = 10;
  curve->getPoint(1)->selected = true;
  curve->stepScales = {1.0f, 0.5f};
  curve->setSelectedPoint(0u, true);
  // Set again because selecting point 0, which is not itself flagged, cleared the flag set above.
  curve->getPoint(1)->selected = true;
  // A delta of 240 is two notches, and Shift makes each of them three steps, so the step is 6. The
  // primary stops at 12, but its follower takes half of the full 6 instead of half of the 2 that
  // were left.
  EXPECT_TRUE(curve->onMouseWheel(Point(0, 0), 240, kShift));
  EXPECT_EQ(curve->getPoint(0)->yHandleOffset, 12) << "6 steps, clamped to the range";
  EXPECT_EQ(curve->getPoint(1)->yHandleOffset, 13) << "trunc(0.5 x 6 + 10)";
  std::vector<bool> active;
  curve->getReadoutActiveFlags(active);
  EXPECT_EQ(active, (std::vector<bool>{true, true, false, true}));
  // The follower is reported before the primary.
  EXPECT_EQ(curve->changes, (std::vector<std::string>{"1y", "0y"}));
}

TEST_F(CurveFixture, ArrowKeysSelectCycleAndMoveThePrimaryAndItsGroup) {
  // Key codes 37 to 40 are left, up, right and down.
  EXPECT_TRUE(curve->onKeyDown(37, 0u)) << "an arrow key is handled even with nothing to do";
  EXPECT_FALSE(curve->onKeyDown(65, 0u));
  addPoints({Point(10, 50), Point(50, 50), Point(90, 50), Point(130, 50), Point(195, 50)});
  EXPECT_TRUE(curve->onKeyDown(39, 0u));
  EXPECT_EQ(primary(), 0) << "the first key selects point 0";
  EXPECT_EQ(pos(0), Point(10, 50));
  // Cycling is driven by the held Option key; the event itself carries no modifier.
  setModifierKeys(kOption);
  curve->onKeyDown(37, 0u);
  EXPECT_EQ(primary(), 4) << "Option+Left wraps";
  curve->onKeyDown(39, 0u);
  EXPECT_EQ(primary(), 0);
  setModifierKeys(0);
  // Selecting and cycling by key count as user actions and are emitted.
  EXPECT_EQ(emitted, (std::vector<int>{0, 4, 0}));

  curve->getPoint(4)->selected = true;
  // Point 4 is about to become the primary. Both flags are set first, because a new primary that
  // is a member keeps the group.
  curve->getPoint(0)->selected = true;
  curve->setSelectedPoint(4u, true);
  curve->getPoint(1)->selected = true;
  struct Case {
    unsigned key, modifiers;
    Point primary, member;
  };
  // A step is 1 pixel, or 10 with Shift. The primary goes from 195 towards 205 and stops at 199,
  // while point 1 takes the full 10 from 50 to 60. The distances inside the group can therefore
  // change at an edge.
  for (const Case& c : {Case{39, kShift, Point(199, 50), Point(60, 50)}, Case{40, 0, Point(199, 51), Point(60, 51)},
                        Case{38, kShift, Point(199, 41), Point(60, 41)}, Case{37, 0, Point(198, 41), Point(59, 41)}}) {
    EXPECT_TRUE(curve->onKeyDown(static_cast<int>(c.key), c.modifiers));
    EXPECT_EQ(pos(4), c.primary) << c.key;
    EXPECT_EQ(pos(1), c.member) << "the group moves by the signed step, not by the clamped one";
  }
  EXPECT_TRUE(curve->isKeyEditPending());
  // Key moves collect into one pending edit: four key presses lead to a single commit when
  // commitKeyEdit is called, and a second call finds nothing left.
  EXPECT_EQ(curve->commits, 0);
  EXPECT_TRUE(curve->commitKeyEdit());
  EXPECT_FALSE(curve->commitKeyEdit());
  EXPECT_EQ(curve->commits, 1);

  curve->removeAllPoints(true);
  addPoints({Point(10, 50)});
  curve->setSelectedPoint(0u, true);
  setModifierKeys(kOption);
  curve->onKeyDown(39, 0u);
  setModifierKeys(0);
  EXPECT_EQ(primary(), 0) << "a single point does not cycle";
}

TEST_F(CurveFixture, CommandArrowsStepTheHandlesAndOptionArrowsTheLevelLine) {
  curve->insertPoint(makePoint(100, 50, 0, 20, 0, 20), checked_value<unsigned>());
  curve->insertPoint(makePoint(30, 50), checked_value<unsigned>());
  curve->getPoint(0)->xHandleOffset = 10;
  curve->getPoint(0)->yHandleOffset = 19;
  curve->setSelectedPoint(0u, true);
  struct Case {
    int key;
    unsigned modifiers;
    int x, y;
  };
  // Right and Up enlarge the offsets, Left and Down reduce them, by 1 or by 3 with Shift: 11 - 3 =
  // 8 and 20 - 3 = 17. The fourth row is already at the limit of 20 and stays there.
  for (const Case& c : {Case{39, kCommand, 11, 19}, Case{37, kCommand | kShift, 8, 19}, Case{38, kCommand, 8, 20},
                        Case{38, kCommand | kShift, 8, 20}, Case{40, kCommand | kShift, 8, 17}}) {
    EXPECT_TRUE(curve->onKeyDown(c.key, c.modifiers));
    EXPECT_EQ(curve->getPoint(0)->xHandleOffset, c.x) << c.key << "/" << c.modifiers;
    EXPECT_EQ(curve->getPoint(0)->yHandleOffset, c.y) << c.key << "/" << c.modifiers;
  }
  EXPECT_EQ(pos(0), Point(100, 50));
  curve->setSelectedPoint(1u, true);
  // Drops what the handle steps above recorded, so that an empty list proves the next key changed
  // nothing.
  curve->changes.clear();
  EXPECT_TRUE(curve->onKeyDown(39, kCommand));
  EXPECT_TRUE(curve->changes.empty()) << "a point without handles changes nothing";

  curve->setLevelLine(12);
  setModifierKeys(kOption);
  curve->onKeyDown(38, 0u);
  EXPECT_EQ(curve->getLevelLine().value_or(0), 11);
  // With Shift the line moves 5 rows: 11 - 5 would be 6 and stops at the plot's top row 10; the
  // step down below goes from 10 to 15.
  curve->onKeyDown(38, kShift);
  EXPECT_EQ(curve->getLevelLine().value_or(0), 10) << "clamped to the plot top";
  curve->onKeyDown(40, kShift);
  setModifierKeys(0);
  EXPECT_EQ(curve->getLevelLine().value_or(0), 15);
  // These are again the rows before each move.
  EXPECT_EQ(curve->levelMoves, (std::vector<int>{12, 11, 10}));
  EXPECT_EQ(pos(1), Point(30, 50)) << "the level line step moves no point";
}

}  // namespace

namespace {

// Takes the keys it is given; records every key it is asked about.
class TakingHandler : public UI::KeyboardMessageHandler {
 public:
  // Returning true claims the key; here that happens for one key code. The question is noted
  // before the answer, so refused keys are recorded as well.
  bool handleKeyMessage(int stage, unsigned, unsigned key, signed char, unsigned modifiers, bool,
                        bool&) override {
    asked.push_back(std::to_string(stage) + ":" + std::to_string(key) + "/" + std::to_string(modifiers));
    return key == taken;
  }
  unsigned taken = 37;
  std::vector<std::string> asked;
};

// Adds nothing to its base. The test needs the host window, so it builds its own curve instead of
// using CurveFixture's.
class HostedCurve : public widget_test::HostedFixture {};

TEST_F(HostedCurve, AnArrowKeyTakenByTheHostsKeyHandlerIsLeftAlone) {
  auto* curve = new curve_test::RecordingCurve(frame, root, "Curve");
  curve->setBounds(0, 0, 200, 100);
  curve->insertPoint(makePoint(100, 50), checked_value<unsigned>());
  curve->setSelectedPoint(0u, true);
  TakingHandler handler;
  host->setKeyHandlers(&handler, nullptr);
  // Left with Shift would otherwise move the point by 10; a taken key must change nothing, and
  // false tells the caller that the curve did not use it.
  EXPECT_FALSE(curve->onKeyDown(37, kShift)) << "taken: reported as not handled";
  EXPECT_EQ(curve->getPoint(0)->position, Point(100, 50));
  EXPECT_TRUE(curve->onKeyDown(39, 0u));
  EXPECT_EQ(curve->getPoint(0)->position, Point(101, 50));
  EXPECT_FALSE(curve->onKeyDown(65, 0u));
  // Written as stage, key and modifiers: 16 is the Shift bit 0x10. Key 65 is refused without
  // asking the handler.
  EXPECT_EQ(handler.asked, (std::vector<std::string>{"0:37/16", "0:39/0"})) << "only arrow keys are offered";
  // The handler is a local object, so the host must let go of it before the test ends.
  host->setKeyHandlers(nullptr, nullptr);
}

}  // namespace

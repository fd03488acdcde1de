// The grab area's cursors as the headless platform records them: the open
// hand under the pointer, the closed hand while dragging, the open hand
// again after the release; and the drag itself.
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Cursor.h"
#include "ui/panels/modules/base/GrabArea.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Cursor;

// Sends mouse events to the frame in its own coordinates, so hit testing and capture take part,
// and reads back the cursor kind that the platform recorded.
class GrabAreaCursors : public widget_test::HostedFixture {
 protected:
  unsigned shownKind() { return platform().getCursorKind(); }
  void move(int x, int y, unsigned flags = 0) { frame->handleMouseEvent(UI::MouseMove, UI::Point(x, y), flags, 0); }
  void press(int x, int y) { frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(x, y), UI::EventFlagButton, 0); }
  void release(int x, int y) { frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(x, y), 0, 0); }
};

TEST_F(GrabAreaCursors, OpenHandOverTheAreaClosedHandWhileDraggingAndOpenAgainAfter) {
  Controller::FloatParamMemory horizontal(String("Hz"), 10.0f, value_range<float>(0.0f, 100.0f));
  std::vector<UI::Point> moves;
  auto* area = new UI::GrabArea(
      frame, root, String("Test Grab Area"),
      [&moves](const UI::Point& pressed, const UI::Point& now, Controller::FloatParam* h, Controller::FloatParam*) {
        moves.push_back(now);
        // The value follows the distance from the press point, so it does not depend on how many
        // moves are sent.
        h->set(10.0f + static_cast<float>(now.x - pressed.x));
      },
      &horizontal, nullptr);
  // Covers x from 100 and y from 100, 20 wide and 40 high: (110, 120) lies inside, (150, 125)
  // outside.
  area->setBounds(100, 100, 20, 40);
  std::vector<String> undo;
  area->undoDescription.connect([&undo](const String& text) { undo.push_back(text); });
  area->horizontalUndoPrefix = String("Low: ");
  area->horizontalUnits = String(" Hz");

  move(10, 10);
  EXPECT_NE(unsigned(Cursor::OpenHand), shownKind()) << "away from the area";
  move(110, 120);
  EXPECT_EQ(unsigned(Cursor::OpenHand), shownKind());
  press(110, 120);
  EXPECT_EQ(unsigned(Cursor::ClosedHand), shownKind());
  // The drag goes on outside the area and keeps the closed hand.
  move(150, 125, UI::EventFlagButton);
  EXPECT_EQ(unsigned(Cursor::ClosedHand), shownKind());
  ASSERT_FALSE(moves.empty());
  // The pointer went from x 110 to 150, so the handler set 10 + 40.
  EXPECT_EQ(50.0f, horizontal.get());
  release(150, 125);
  // One text only: y changed too, from 120 to 125, but there is no vertical parameter.
  EXPECT_EQ(std::vector<String>({String("Low: 50.0 Hz")}), undo);
  move(112, 121);
  EXPECT_EQ(unsigned(Cursor::OpenHand), shownKind()) << "back over the area after the drag";
  move(10, 10);
  // The release ended the capture, so away from the area the hand gives way to the arrow.
  EXPECT_EQ(unsigned(Cursor::Arrow), shownKind());
}

// The handler sees points in the parent's coordinates, also while it moves
// the area along with the pointer.
TEST_F(GrabAreaCursors, ADragReportsPointsInTheParentsCoordinatesWhileTheAreaMoves) {
  // The range has room for the pointer positions 150 and 160, which become the values.
  Controller::FloatParamMemory horizontal(String("Hz"), 10.0f, value_range<float>(0.0f, 1000.0f));
  auto* parent = new UI::Window(frame, root, "Parent");
  parent->setBounds(200, 50, 400, 300);
  UI::Point pressed;
  std::vector<UI::Point> moves;
  // Declared before it is made because the handler captures the variable by reference and uses it
  // at the first move.
  UI::GrabArea* area = nullptr;
  area = new UI::GrabArea(
      frame, parent, String("Moving Grab Area"),
      [&](const UI::Point& press, const UI::Point& now, Controller::FloatParam* h, Controller::FloatParam*) {
        pressed = press;
        moves.push_back(now);
        h->set(static_cast<float>(now.x));
        // Keeps the pointer 10 to the right of the area's left edge, as at the press.
        area->setBounds(now.x - 10, 100, 20, 40);
      },
      &horizontal, nullptr);
  area->setBounds(100, 100, 20, 40);
  std::vector<String> undo;
  area->undoDescription.connect([&undo](const String& text) { undo.push_back(text); });

  // The parent stands at (200, 50), so this is (110, 120) in the parent.
  press(310, 170);
  // Checked during the drag, since the release sets the origin back to an empty point.
  EXPECT_EQ(100, area->getPressOrigin().x);
  EXPECT_EQ(100, area->getPressOrigin().y);
  move(350, 175, UI::EventFlagButton);
  move(360, 175, UI::EventFlagButton);
  EXPECT_EQ(110, pressed.x);
  EXPECT_EQ(120, pressed.y);
  ASSERT_EQ(2u, moves.size());
  EXPECT_EQ(150, moves[0].x);
  // The first move put the area at left 140, so the second arrives at local x 20 and gives 160;
  // with the old left of 100 it would give 120.
  EXPECT_EQ(160, moves[1].x);
  EXPECT_EQ(125, moves[1].y);
  release(360, 175);
  // Prefix and units were not set, so the text is the value alone, with one decimal.
  EXPECT_EQ(std::vector<String>({String("160.0")}), undo);
  EXPECT_FALSE(area->isPressed());
}

}  // namespace

/*
 * Turns a Knob with press, move and release, and checks its position and the changes it reports.
 */
#include "ui/widgets/Knob.h"

#include <vector>

#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

class Knobs : public widget_test::WidgetFixture {};

TEST_F(Knobs, DragsTurnThePositionWithinTheRange) {
  UI::Knob* k = new UI::Knob(frame, root, "Drive", 0, 20);
  std::vector<int> moves;
  k->positionChangedByUser.connect(k, [&moves](int p) { moves.push_back(p); });
  EXPECT_EQ(k->getPosition(), 0);
  EXPECT_TRUE(k->onMouseLeftPress(Point(10, 20), 0));
  EXPECT_TRUE(k->onMouseMove(Point(10, 15), 0));  // five rows up
  EXPECT_EQ(k->getPosition(), 5);
  // Sixty rows above the press is far past the maximum, so the position stops at 20. The further
  // move to -50 changes nothing and is not reported.
  k->onMouseMove(Point(10, -40), 0);
  EXPECT_EQ(k->getPosition(), 20) << "clamped to the maximum";
  k->onMouseMove(Point(10, -50), 0);
  EXPECT_TRUE(k->onMouseLeftRelease(Point(10, -50), 0));
  // After the release, moves are refused until another press.
  EXPECT_FALSE(k->onMouseMove(Point(10, 0), 0));
  EXPECT_EQ(moves, std::vector<int>({5, 20})) << "no report without a change";
  k->setPositionFromUser(-3);
  EXPECT_EQ(k->getPosition(), 0);
  EXPECT_EQ(k->getTypeName(), String("Knob"));
}

}  // namespace
